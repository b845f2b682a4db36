#include "manifestreader.h"

#include "jsonvocabulary.h"

#include "manifestvalues.h"
#include "messagetext.h"
#include "outputkind.h"
#include "signature.h"
#include "sourceformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int MaxOutputs = 3;

// The keys that version 2 renamed, as version 1 spells them.
struct ManifestKeys
{
    QString imageAddress;
    QString version;
    QString stampTime;
    bool crcInTrailer;
};

ManifestKeys keysOf(int version)
{
    if (version == 1)
        return {QStringLiteral("startAddress"), QStringLiteral("softwareVersion"), QStringLiteral("calendar"), false};
    return {QStringLiteral("imageAddress"), QStringLiteral("version"), QStringLiteral("stampTime"), true};
}

// The formats a source is read in; never "auto": a release names what it read.
QStringList sourceFormatNames()
{
    QStringList names;
    for (const SourceFormat format :
         {SourceFormat::Binary, SourceFormat::Elf, SourceFormat::IntelHex, SourceFormat::SRecord})
        names << SourceFormatName(format);
    return names;
}

ManifestFile readFile(ManifestValues &values, const QJsonObject &object, const QString &place)
{
    ManifestFile file;
    file.path = values.path(object, QStringLiteral("path"), place);
    file.size = values.size(object, QStringLiteral("size"), place);
    file.sha256 = values.sha256(object, QStringLiteral("sha256"), place);
    return file;
}

ImageHeader readHeader(ManifestValues &values, const QJsonObject &object, const QString &place)
{
    ImageHeader header;
    header.length = quint32(values.whole(object, QStringLiteral("length"), place, 0xFFFFFFFFLL));
    header.magic = values.hexNumber(object, QStringLiteral("magic"), place, 8);
    header.seconds = quint32(values.whole(object, QStringLiteral("seconds"), place, 0xFFFFFFFFLL));
    header.milliseconds = quint16(values.whole(object, QStringLiteral("milliseconds"), place, 0xFFFF));
    header.version = quint16(values.whole(object, QStringLiteral("version"), place, 0xFFFF));
    header.littleEndian = quint32(values.whole(object, QStringLiteral("littleEndian"), place, 0xFFFFFFFFLL));
    header.checksum = quint16(values.hexNumber(object, QStringLiteral("checksum"), place, 4));
    return header;
}

void readOutputs(ManifestValues &values, const QJsonObject &object, const QString &place, ManifestProfile &profile)
{
    const QJsonArray outputs = values.array(object, QStringLiteral("outputs"), place, 1, MaxOutputs);
    for (int i = 0; i < outputs.size() && values.ok(); ++i) {
        const QString outputPlace = QStringLiteral("%1.outputs[%2]").arg(place).arg(i);
        const QJsonObject output = values.object(outputs.at(i), outputPlace);
        ManifestFile file = readFile(values, output, outputPlace);
        file.kind = values.oneOf(output, QStringLiteral("kind"), outputPlace,
                                 ManifestOutputNames());
        for (const ManifestFile &earlier : std::as_const(profile.outputs)) {
            if (earlier.kind == file.kind)
                values.fail(outputPlace + QStringLiteral(".kind"), QStringLiteral("names a second %1").arg(file.kind));
        }
        if ((i == 0) != (file.kind == ManifestName(OutputKind::Image)))
            values.fail(outputPlace + QStringLiteral(".kind"), QStringLiteral("the image must come first"));
        profile.outputs.push_back(file);
    }
}

// The largest region count a map declares, well past any device's.
constexpr int MaxFactoryRegions = 256;

ManifestSource readSource(ManifestValues &values, const QJsonObject &object, const QString &place)
{
    const QJsonObject source = values.object(object.value(QStringLiteral("source")), place);
    const ManifestFile file = readFile(values, source, place);
    return ManifestSource{file.path, values.oneOf(source, QStringLiteral("format"), place, sourceFormatNames()),
                          file.size, file.sha256};
}

ManifestRegion readRegion(ManifestValues &values, const QJsonValue &value, const QString &place)
{
    const QJsonObject object = values.object(value, place);
    ManifestRegion region;
    region.name = values.text(object, QStringLiteral("name"), place);
    region.start = values.hexNumber(object, QStringLiteral("start"), place, 8);
    region.size = quint64(values.whole(object, QStringLiteral("size"), place, 0x100000000LL - region.start));
    region.content = values.oneOf(object, QStringLiteral("content"), place, FactoryContentNames());
    const QJsonValue boot = object.value(QStringLiteral("boot"));
    if (!boot.isUndefined() && !boot.isBool())
        values.fail(place + QStringLiteral(".boot"), QStringLiteral("is not true or false"));
    region.boot = boot.toBool();
    if (values.ok() && region.content == QLatin1String("file"))
        region.source = readSource(values, object, place + QStringLiteral(".source"));
    region.dataBytes = quint64(values.whole(object, QStringLiteral("dataBytes"), place, qint64(region.size)));
    region.fillBytes = quint64(values.whole(object, QStringLiteral("fillBytes"), place, qint64(region.size)));
    region.sha256 = values.sha256(object, QStringLiteral("sha256"), place);
    return region;
}

std::optional<ManifestFactory> readFactory(ManifestValues &values, const QJsonObject &profile, const QString &place)
{
    if (!profile.contains(QStringLiteral("factory")))
        return std::nullopt;
    const QJsonObject object = values.object(profile.value(QStringLiteral("factory")), place);
    ManifestFactory factory;
    factory.erased = quint8(values.hexNumber(object, QStringLiteral("erased"), place, 2));
    const QJsonArray files = values.array(object, QStringLiteral("files"), place, 1, FactoryFileKinds().size());
    for (int i = 0; i < files.size() && values.ok(); ++i) {
        const QString filePlace = QStringLiteral("%1.files[%2]").arg(place).arg(i);
        const QJsonObject fileObject = values.object(files.at(i), filePlace);
        ManifestFile file = readFile(values, fileObject, filePlace);
        file.kind = values.oneOf(fileObject, QStringLiteral("kind"), filePlace, FactoryFileKinds());
        for (const ManifestFile &earlier : std::as_const(factory.files)) {
            if (earlier.kind == file.kind)
                values.fail(filePlace + QStringLiteral(".kind"), QStringLiteral("names a second %1").arg(file.kind));
        }
        if ((i == 0) != (file.kind == FactoryFileKinds().front()))
            values.fail(filePlace + QStringLiteral(".kind"), QStringLiteral("the .bin must come first"));
        factory.files.push_back(file);
    }
    const QJsonArray regions = values.array(object, QStringLiteral("regions"), place, 1, MaxFactoryRegions);
    for (int i = 0; i < regions.size() && values.ok(); ++i)
        factory.regions.push_back(readRegion(values, regions.at(i), QStringLiteral("%1.regions[%2]").arg(place).arg(i)));
    return factory;
}

ManifestProfile readProfile(ManifestValues &values, const QJsonValue &value, const QString &place,
                            const ManifestKeys &keys)
{
    ManifestProfile profile;
    const QJsonObject object = values.object(value, place);
    profile.index = int(values.whole(object, QStringLiteral("index"), place, MaxManifestProfiles - 1));
    profile.name = values.text(object, QStringLiteral("name"), place);
    const QString sourcePlace = place + QStringLiteral(".source");
    const QJsonObject source = values.object(object.value(QStringLiteral("source")), sourcePlace);
    const ManifestFile sourceFile = readFile(values, source, sourcePlace);
    profile.source = ManifestSource{sourceFile.path,
                                    values.oneOf(source, QStringLiteral("format"), sourcePlace, sourceFormatNames()),
                                    sourceFile.size, sourceFile.sha256};
    profile.startAddress = values.hexNumber(object, keys.imageAddress, place, 8);
    profile.softwareVersion = quint16(values.whole(object, keys.version, place, 0xFFFF));
    profile.littleEndian = values.oneOf(object, QStringLiteral("byteOrder"), place,
                                        {QStringLiteral("big"), QStringLiteral("little")})
                               == QLatin1String("little");
    const QString headerPlace = place + QStringLiteral(".header");
    profile.header = readHeader(values, values.object(object.value(QStringLiteral("header")), headerPlace),
                                headerPlace);
    if (keys.crcInTrailer) {
        const QString trailerPlace = place + QStringLiteral(".trailer");
        const QJsonObject trailer = values.object(object.value(QStringLiteral("trailer")), trailerPlace);
        profile.crc = quint16(values.hexNumber(trailer, QStringLiteral("crc"), trailerPlace, 4));
    } else {
        profile.crc = quint16(values.hexNumber(object, QStringLiteral("crc"), place, 4));
    }
    readOutputs(values, object, place, profile);
    if (values.ok())
        profile.factory = readFactory(values, object, place + QStringLiteral(".factory"));
    return profile;
}

// Which version the document is: version 1 says "format", later ones "$schema".
int readVersion(ManifestValues &values, const QJsonObject &top)
{
    if (top.contains(QStringLiteral("format")) && !top.contains(JsonSchemaKey())) {
        values.oneOf(top, QStringLiteral("format"), QString(), {ManifestVersion1Format()});
        return 1;
    }
    values.oneOf(top, JsonSchemaKey(), QString(), {JsonSchemaId(ManifestDocumentName(), ManifestVersion)});
    return ManifestVersion;
}

// The key a manifest names as its signer: its key number and fingerprint.
ManifestSigner readSigner(ManifestValues &values, const QJsonObject &top)
{
    const QString place = QStringLiteral("signer");
    const QJsonObject object = values.object(top.value(place), place);
    ManifestSigner signer;
    const QString number = values.text(object, QStringLiteral("keyNumber"), place);
    signer.keyNumber = QByteArray::fromHex(number.toLatin1());
    if (values.ok() && (number.size() != 2 * KeyNumberSize || QString::fromLatin1(signer.keyNumber.toHex()) != number))
        values.fail(place + QStringLiteral(".keyNumber"),
                    QStringLiteral("is not %1 lower-case hexadecimal digits").arg(2 * KeyNumberSize));
    signer.fingerprint = QString::fromLatin1(values.sha256(object, QStringLiteral("fingerprint"), place));
    return signer;
}

void readTop(ManifestValues &values, const QJsonObject &top, ReleaseManifest &manifest)
{
    const int version = readVersion(values, top);
    const ManifestKeys keys = keysOf(version);
    if (version >= 2 && top.contains(QStringLiteral("signer")))
        manifest.signer = readSigner(values, top);
    const QJsonObject tool = values.object(top.value(QStringLiteral("tool")), QStringLiteral("tool"));
    manifest.toolName = values.text(tool, QStringLiteral("name"), QStringLiteral("tool"));
    manifest.toolVersion = values.text(tool, QStringLiteral("version"), QStringLiteral("tool"));
    const QJsonObject time = values.object(top.value(QStringLiteral("time")), QStringLiteral("time"));
    manifest.seconds = quint32(values.whole(time, QStringLiteral("seconds"), QStringLiteral("time"), 0xFFFFFFFFLL));
    manifest.calendar = values.text(time, keys.stampTime, QStringLiteral("time"));
    manifest.settings = readFile(values, values.object(top.value(QStringLiteral("settings")),
                                                       QStringLiteral("settings")),
                                 QStringLiteral("settings"));
    const QJsonArray profiles = values.array(top, QStringLiteral("profiles"), QString(), 1, MaxManifestProfiles);
    for (int i = 0; i < profiles.size() && values.ok(); ++i)
        manifest.profiles.push_back(readProfile(values, profiles.at(i), QStringLiteral("profiles[%1]").arg(i), keys));
}
} // namespace

ManifestReading ParseManifest(const QByteArray &bytes)
{
    ManifestReading reading;
    reading.bytes = bytes;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reading.error = QStringLiteral("is not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return reading;
    }
    if (!document.isObject()) {
        reading.error = QStringLiteral("is not a JSON object");
        return reading;
    }
    ManifestValues values;
    readTop(values, document.object(), reading.manifest);
    if (!values.ok()) {
        reading.error = values.error();
        reading.manifest = ReleaseManifest();
    }
    return reading;
}
