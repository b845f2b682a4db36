/*
 * Turns a ReleaseManifest into the manifest's JSON bytes. Each helper builds one OrderedJson
 * object from one struct: a file, an image header, a signer, a region, a factory or a profile.
 * ManifestJson nests these under the document's top-level parts. Optional keys (kind, boot, a
 * region's source, factory, signer) are added only when their value is present. The whole document
 * goes through InVocabularyOrder before toJson.
 */
#include "manifestwriter.h"

#include "jsonvocabulary.h"
#include "messagetext.h"
#include "orderedjson.h"

namespace {
// Fixed-width hex text from HexNumber. The callers use 8 digits for magic and addresses, 4 for
// checksum and CRC, and 2 for the erased byte, so 0xFF is written with width 2.
OrderedJson hex(quint32 value, int width)
{
    return OrderedJson::string(HexNumber(value, width));
}

OrderedJson fileJson(const ManifestFile &file)
{
    OrderedJson object = OrderedJson::object();
    // Sources and the settings file are built with an empty kind, so they carry no "kind" key;
    // only entries that were given a kind show one.
    if (!file.kind.isEmpty())
        object.add(QStringLiteral("kind"), OrderedJson::string(file.kind));
    // add returns the object, which lets the calls chain. sha256 already holds hex text, so it is
    // only converted from Latin-1.
    return object.add(QStringLiteral("path"), OrderedJson::string(file.path))
        .add(QStringLiteral("size"), OrderedJson::number(file.size))
        .add(QStringLiteral("sha256"), OrderedJson::string(QString::fromLatin1(file.sha256)));
}

OrderedJson headerJson(const ImageHeader &header)
{
    return OrderedJson::object()
        .add(QStringLiteral("length"), OrderedJson::number(header.length))
        .add(QStringLiteral("magic"), hex(header.magic, 8))
        .add(QStringLiteral("seconds"), OrderedJson::number(header.seconds))
        .add(QStringLiteral("milliseconds"), OrderedJson::number(header.milliseconds))
        .add(QStringLiteral("version"), OrderedJson::number(header.version))
        .add(QStringLiteral("littleEndian"), OrderedJson::number(header.littleEndian))
        .add(QStringLiteral("checksum"), hex(header.checksum, 4));
}

OrderedJson signerJson(const ManifestSigner &signer)
{
    return OrderedJson::object()
        .add(QStringLiteral("keyNumber"), OrderedJson::string(QString::fromLatin1(signer.keyNumber.toHex())))
        .add(QStringLiteral("fingerprint"), OrderedJson::string(signer.fingerprint));
}

OrderedJson regionJson(const ManifestRegion &region)
{
    OrderedJson object = OrderedJson::object()
                             .add(QStringLiteral("name"), OrderedJson::string(region.name))
                             .add(QStringLiteral("start"), hex(region.start, 8))
                             .add(QStringLiteral("size"), OrderedJson::number(qint64(region.size)))
                             .add(QStringLiteral("content"), OrderedJson::string(region.content));
    if (region.boot)
        object.add(QStringLiteral("boot"), OrderedJson::boolean(true));
    // Only a region whose content is "file" gets a "source". It reuses fileJson with an empty
    // kind, so no "kind" key, and then appends "format" after that object's "sha256".
    if (region.content == QLatin1String("file"))
        object.add(QStringLiteral("source"),
                   fileJson(ManifestFile{QString(), region.source.path, region.source.size, region.source.sha256})
                       .add(QStringLiteral("format"), OrderedJson::string(region.source.format)));
    // These three keys come after the optional boot and source keys, so they end every region
    // object.
    return object.add(QStringLiteral("dataBytes"), OrderedJson::number(qint64(region.dataBytes)))
        .add(QStringLiteral("fillBytes"), OrderedJson::number(qint64(region.fillBytes)))
        .add(QStringLiteral("sha256"), OrderedJson::string(QString::fromLatin1(region.sha256)));
}

OrderedJson factoryJson(const ManifestFactory &factory)
{
    OrderedJson files = OrderedJson::array();
    for (const ManifestFile &file : factory.files)
        files.append(fileJson(file));
    OrderedJson regions = OrderedJson::array();
    for (const ManifestRegion &region : factory.regions)
        regions.append(regionJson(region));
    // "files" and "regions" keep the vectors' order. Per the struct's comments, that is the .bin
    // first and regions in address order.
    return OrderedJson::object()
        .add(QStringLiteral("erased"), hex(factory.erased, 2))
        .add(QStringLiteral("files"), files)
        .add(QStringLiteral("regions"), regions);
}

OrderedJson profileJson(const ManifestProfile &profile)
{
    // The source is written as a kind-less file entry, then "format" is appended after its hash.
    OrderedJson source = fileJson(ManifestFile{QString(), profile.source.path, profile.source.size,
                                               profile.source.sha256});
    source.add(QStringLiteral("format"), OrderedJson::string(profile.source.format));
    OrderedJson outputs = OrderedJson::array();
    for (const ManifestFile &output : profile.outputs)
        outputs.append(fileJson(output));
    OrderedJson object = OrderedJson::object();
    object.add(QStringLiteral("index"), OrderedJson::number(profile.index))
        .add(QStringLiteral("name"), OrderedJson::string(profile.name))
        .add(QStringLiteral("source"), source)
        .add(QStringLiteral("imageAddress"), hex(profile.startAddress, 8))
        .add(QStringLiteral("version"), OrderedJson::number(profile.softwareVersion))
        .add(QStringLiteral("byteOrder"), OrderedJson::string(JsonByteOrder(profile.littleEndian)))
        .add(QStringLiteral("header"), headerJson(profile.header))
        .add(QStringLiteral("trailer"), OrderedJson::object().add(QStringLiteral("crc"), hex(profile.crc, 4)))
        .add(QStringLiteral("outputs"), outputs);
    // A new key: a manifest without maps stays as it was.
    if (profile.factory)
        object.add(QStringLiteral("factory"), factoryJson(*profile.factory));
    return object;
}
} // namespace

QByteArray ManifestJson(const ReleaseManifest &manifest)
{
    OrderedJson profiles = OrderedJson::array();
    for (const ManifestProfile &profile : manifest.profiles)
        profiles.append(profileJson(profile));
    // The document's parts as a list in one place: a signed manifest's signer
    // is one more part.
    const std::pair<QString, OrderedJson> parts[] = {
        {JsonSchemaKey(), OrderedJson::string(JsonSchemaId(ManifestDocumentName(), ManifestVersion))},
        {QStringLiteral("tool"), OrderedJson::object()
                                     .add(QStringLiteral("name"), OrderedJson::string(manifest.toolName))
                                     .add(QStringLiteral("version"), OrderedJson::string(manifest.toolVersion))},
        {QStringLiteral("time"), OrderedJson::object()
                                     .add(QStringLiteral("seconds"), OrderedJson::number(manifest.seconds))
                                     .add(QStringLiteral("stampTime"), OrderedJson::string(manifest.calendar))},
        {QStringLiteral("settings"), fileJson(manifest.settings)},
        {QStringLiteral("profiles"), profiles},
    };
    // Parts are added in the array's order. "signer" is appended after them only when the manifest
    // has one, so an unsigned manifest has no such key.
    OrderedJson document = OrderedJson::object();
    for (const auto &part : parts)
        document.add(part.first, part.second);
    if (manifest.signer)
        document.add(QStringLiteral("signer"), signerJson(*manifest.signer));
    // Key order in the output is whatever InVocabularyOrder gives the finished document, not
    // necessarily the order the keys were added.
    return InVocabularyOrder(document).toJson();
}
