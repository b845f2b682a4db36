/*
 * Reads a profile's memory-map keys through a caller-given lookup and keeps each value as written
 * text, or none. The Regions text is parsed into a count first, and only that many region sections
 * are then read, each named by RegionSection. The static key lists give the profile and region
 * keys in the order a file writes them.
 */
#include "memorymapkeys.h"

namespace {

std::optional<QString> Text(const QVariant &value)
{
    // An invalid QVariant is the lookup's mark for a missing key; any other value, even an empty
    // one, is kept as text.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// Regions as Devs reads: a whole decimal number, here bounded.
std::optional<int> RegionCount(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int count = text->trimmed().toInt(&ok, 10);
    // A value that is negative, above MaxMapRegions or not decimal leaves no count: for example
    // "0x10" or "300" both give none.
    if (!ok || count < 0 || count > MaxMapRegions)
        return std::nullopt;
    return count;
}

} // namespace

QString RegionSection(int profile, int region)
{
    return QStringLiteral("Dev%1Region%2").arg(profile).arg(region);
}

const QStringList &MapProfileKeys()
{
    static const QStringList keys{MapKey::regions(), MapKey::boot(), MapKey::erased(), MapKey::factory()};
    return keys;
}

const QStringList &MapRegionKeys()
{
    static const QStringList keys{MapKey::name(), MapKey::start(), MapKey::size(), MapKey::content(),
                                  MapKey::file()};
    return keys;
}

MemoryMapKeys ReadMemoryMapKeys(int profile, const std::function<QVariant(const QString &)> &value)
{
    MemoryMapKeys keys;
    keys.profileSection = QStringLiteral("Dev%1").arg(profile);
    const QString group = keys.profileSection + QLatin1Char('/');
    keys.regionsText = Text(value(group + MapKey::regions()));
    keys.regionCount = RegionCount(keys.regionsText);
    keys.boot = Text(value(group + MapKey::boot()));
    keys.erased = Text(value(group + MapKey::erased()));
    keys.factory = Text(value(group + MapKey::factory()));
    // Without a valid count no region is read, so regions stays empty while regionsText still
    // keeps what was written.
    for (int i = 0; i < keys.regionCount.value_or(0); ++i) {
        RegionKeys region;
        region.section = RegionSection(profile, i);
        const QString regionGroup = region.section + QLatin1Char('/');
        region.name = Text(value(regionGroup + MapKey::name()));
        region.start = Text(value(regionGroup + MapKey::start()));
        region.size = Text(value(regionGroup + MapKey::size()));
        region.content = Text(value(regionGroup + MapKey::content()));
        region.file = Text(value(regionGroup + MapKey::file()));
        keys.regions.append(region);
    }
    return keys;
}
