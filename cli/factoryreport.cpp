#include "factoryreport.h"

#include "messagetext.h"
#include "sourcesummary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>

namespace {
QString Bytes(quint64 count)
{
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

QString EntryText(const FactoryPlan &plan)
{
    const QString address = AddressJson(plan.entry);
    switch (plan.entrySource) {
    case EntrySource::Content:
        return QStringLiteral("%1, stated by %2 of the boot region").arg(address, plan.entryFrom);
    case EntrySource::RegionStart:
        return QStringLiteral("%1, the start of the boot region (its content states none)").arg(address);
    case EntrySource::None:
        break;
    }
    return QStringLiteral("%1 (no boot region)").arg(address);
}

QString EntrySourceName(EntrySource source)
{
    switch (source) {
    case EntrySource::Content:
        return QStringLiteral("content");
    case EntrySource::RegionStart:
        return QStringLiteral("regionStart");
    case EntrySource::None:
        break;
    }
    return QStringLiteral("none");
}

QString FilesText(const FactoryResult &result)
{
    QStringList files;
    for (const FactoryFileFacts &file : result.files)
        files << Quoted(file.path);
    return files.join(QStringLiteral(", "));
}

QString ProfileText(const FactoryResult &result)
{
    const FactoryPlan &plan = result.plan;
    QString text = QStringLiteral("%1: factory file %2\n").arg(result.label, FilesText(result));
    text += QStringLiteral("  .bin %1, erased value %2\n").arg(AddressRangeText(plan.binary), ByteJson(plan.erased));
    for (std::size_t i = 0; i < plan.regions.size(); ++i) {
        const PlannedRegion &region = plan.regions[i];
        text += QStringLiteral("  region \"%1\" %2: %3; %4 data, %5 fill; SHA-256 %6\n")
                    .arg(region.name, AddressRangeText(region.range), region.filledBy, Bytes(region.dataBytes),
                         Bytes(region.fillBytes), QString::fromLatin1(result.regionSha256.at(i)));
    }
    for (const AddressRange &gap : plan.gaps)
        text += QStringLiteral("  between regions %1: fill\n").arg(AddressRangeText(gap));
    text += QStringLiteral("  entry address %1\n").arg(EntryText(plan));
    text += QStringLiteral("  gaps: the .bin holds the erased value %1 in each; the .s19 and .hex leave them out\n")
                .arg(ByteJson(plan.erased));
    text += QStringLiteral("  SHA-256 of the .bin %1\n").arg(QString::fromLatin1(result.sha256));
    return text;
}

QJsonObject RegionJson(const PlannedRegion &region, const QByteArray &sha256)
{
    return QJsonObject{
        {QStringLiteral("name"), region.name},
        {QStringLiteral("start"), AddressJson(region.range.start)},
        {QStringLiteral("end"), AddressJson(region.range.end)},
        {QStringLiteral("size"), double(region.range.size())},
        {QStringLiteral("content"), RegionContentName(region.kind)},
        {QStringLiteral("filledBy"), region.filledBy},
        {QStringLiteral("dataRanges"), AddressRangesJson(region.data)},
        {QStringLiteral("dataBytes"), double(region.dataBytes)},
        {QStringLiteral("fillBytes"), double(region.fillBytes)},
        {QStringLiteral("sha256"), QString::fromLatin1(sha256)},
    };
}

std::optional<QJsonObject> FileJson(const FactoryFileFacts &file, QString *error)
{
    QFile read(file.path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!read.open(QIODevice::ReadOnly) || !hash.addData(&read)) {
        *error = QStringLiteral("cannot read back %1: %2").arg(Quoted(file.path), read.errorString());
        return std::nullopt;
    }
    return QJsonObject{{QStringLiteral("format"), QLatin1String(InfoOf(file.format).name)},
                       {QStringLiteral("path"), file.path},
                       {QStringLiteral("size"), double(read.size())},
                       {QStringLiteral("sha256"), QString::fromLatin1(hash.result().toHex())}};
}

std::optional<QJsonObject> ProfileJson(const FactoryResult &result, QString *error)
{
    const FactoryPlan &plan = result.plan;
    QJsonArray files;
    for (const FactoryFileFacts &file : result.files) {
        const std::optional<QJsonObject> json = FileJson(file, error);
        if (!json)
            return std::nullopt;
        files.append(*json);
    }
    QJsonArray regions;
    for (std::size_t i = 0; i < plan.regions.size(); ++i)
        regions.append(RegionJson(plan.regions[i], result.regionSha256.at(i)));
    return QJsonObject{
        {QStringLiteral("profile"), result.label},
        {QStringLiteral("files"), files},
        {QStringLiteral("erased"), ByteJson(plan.erased)},
        {QStringLiteral("binary"), QJsonObject{{QStringLiteral("start"), AddressJson(plan.binary.start)},
                                               {QStringLiteral("end"), AddressJson(plan.binary.end)},
                                               {QStringLiteral("size"), double(plan.binary.size())},
                                               {QStringLiteral("sha256"), QString::fromLatin1(result.sha256)}}},
        {QStringLiteral("regions"), regions},
        {QStringLiteral("gaps"), AddressRangesJson(plan.gaps)},
        {QStringLiteral("entryAddress"), AddressJson(plan.entry)},
        {QStringLiteral("entryFrom"), EntrySourceName(plan.entrySource)},
        {QStringLiteral("imageAddress"), AddressJson(result.conversion.startAddress)},
    };
}
} // namespace

QString FactoryReportText(const std::vector<FactoryResult> &results)
{
    QString text;
    for (const FactoryResult &result : results)
        text += ProfileText(result);
    return text;
}

std::optional<QJsonObject> FactoryReportJson(const std::vector<FactoryResult> &results, QString *error)
{
    QJsonArray profiles;
    for (const FactoryResult &result : results) {
        const std::optional<QJsonObject> profile = ProfileJson(result, error);
        if (!profile)
            return std::nullopt;
        profiles.append(*profile);
    }
    return QJsonObject{{QStringLiteral("profiles"), profiles}};
}
