/*
 * Looks formats up in the FactoryFormats table by enum value or by name, lists their names,
 * derives each format's path from the map's Factory path, and sorts a list of formats into table
 * order with no repeats.
 */
#include "factoryformat.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

const FactoryFormatInfo &InfoOf(FactoryFormat format)
{
    for (const FactoryFormatInfo &info : FactoryFormats) {
        if (info.format == format)
            return info;
    }
    // An enum value not in the table falls back to its first entry.
    return FactoryFormats[0];
}

std::optional<FactoryFormat> FactoryFormatNamed(const QString &name)
{
    for (const FactoryFormatInfo &info : FactoryFormats) {
        if (name == QLatin1String(info.name))
            return info.format;
    }
    return std::nullopt;
}

QStringList FactoryFormatNames()
{
    QStringList names;
    for (const FactoryFormatInfo &info : FactoryFormats)
        names << QLatin1String(info.name);
    return names;
}

QString FactoryPathOf(const QString &factoryPath, FactoryFormat format)
{
    const QFileInfo info(factoryPath);
    // A path with a suffix loses it, so "out/fw.img" gives "out/fw.s19"; one without keeps its
    // whole name, so "out/fw" gives "out/fw.s19".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir::cleanPath(info.path() + QLatin1Char('/') + base + QLatin1String(InfoOf(format).suffix));
}

std::vector<FactoryFormat> InTableOrder(std::vector<FactoryFormat> formats)
{
    // Sorting by enum value is table order because the table lists the formats in the enum's own
    // order.
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    return formats;
}
