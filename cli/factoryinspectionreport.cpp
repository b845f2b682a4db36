#include "factoryinspectionreport.h"

#include "inspectionreport.h"
#include "messagetext.h"
#include "sourcesummary.h"

#include <QJsonArray>
#include <QStringList>

namespace {
QString Mark(bool passed)
{
    return passed ? QStringLiteral("ok  ") : QStringLiteral("FAIL");
}

bool RegionPassed(const RegionVerdict &verdict)
{
    return verdict.passed && (!verdict.image || verdict.image->passed());
}

QString Detail(const RegionVerdict &verdict)
{
    if (verdict.image && !verdict.image->passed())
        return verdict.detail + QStringLiteral("; the stamped image fails its checks");
    return verdict.detail;
}

InspectionReport ImageReport(const QString &path, const RegionVerdict &verdict)
{
    InspectionReport report;
    report.imagePath = QStringLiteral("%1 at %2").arg(path, AddressJson(verdict.region.range.start));
    report.image = *verdict.image;
    return report;
}
} // namespace

QString FactoryInspectionText(const QString &path, const QString &profile, const FactoryInspection &inspection)
{
    QStringList lines;
    lines << QStringLiteral("Factory file %1 against the memory map of %2").arg(path, profile);
    if (!inspection.sizeFault.isEmpty())
        lines << QStringLiteral("  FAIL %1").arg(inspection.sizeFault);
    for (const RegionVerdict &verdict : inspection.regions) {
        lines << QStringLiteral("  %1 region \"%2\" %3: %4")
                     .arg(Mark(RegionPassed(verdict)), verdict.region.name, AddressRangeText(verdict.region.range),
                          Detail(verdict));
        if (!verdict.image)
            continue;
        for (const QString &line : ImageReport(path, verdict).text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << QStringLiteral("    ") + line;
    }
    lines << (inspection.passed() ? QStringLiteral("Result: every region is as the map says")
                                  : QStringLiteral("Result: FAILED"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QJsonObject FactoryInspectionJson(const QString &path, const QString &profile, const FactoryInspection &inspection)
{
    QJsonArray regions;
    for (const RegionVerdict &verdict : inspection.regions) {
        QJsonObject region{
            {QStringLiteral("name"), verdict.region.name},
            {QStringLiteral("start"), AddressJson(verdict.region.range.start)},
            {QStringLiteral("end"), AddressJson(verdict.region.range.end)},
            {QStringLiteral("content"), RegionContentName(verdict.region.kind)},
            {QStringLiteral("filledBy"), verdict.region.filledBy},
            {QStringLiteral("passed"), RegionPassed(verdict)},
            {QStringLiteral("detail"), Detail(verdict)},
        };
        if (verdict.image)
            region.insert(QStringLiteral("image"), ImageReport(path, verdict).jsonObject());
        regions.append(region);
    }
    QJsonObject report{{QStringLiteral("path"), path},
                       {QStringLiteral("profile"), profile},
                       {QStringLiteral("regions"), regions},
                       {QStringLiteral("passed"), inspection.passed()}};
    if (!inspection.sizeFault.isEmpty())
        report.insert(QStringLiteral("sizeFault"), inspection.sizeFault);
    return report;
}

QStringList FactoryInspectionFailures(const QString &path, const FactoryInspection &inspection)
{
    QStringList lines;
    if (!inspection.sizeFault.isEmpty())
        lines << QStringLiteral("%1: %2").arg(Quoted(path), inspection.sizeFault);
    for (const RegionVerdict &verdict : inspection.regions) {
        if (!RegionPassed(verdict))
            lines << QStringLiteral("%1: region %2: %3").arg(Quoted(path), Quoted(verdict.region.name), Detail(verdict));
    }
    return lines;
}
