/*
 * Turns the raw keys of a profile's memory map into a MemoryMap, or into the first refusal, naming
 * the section, key and value as written. ReadMemoryMap first checks the region count. ReadRegions
 * then reads each region in declaration order through ReadRegion, refusing duplicate names and a
 * second image region. Last, ReadMapValues reads the erased byte, the boot region and the factory
 * path.
 */
#include "memorymap.h"

#include "conversionfields.h"
#include "sourcefields.h"

#include <QSet>

namespace {

QString ImageContent() { return QStringLiteral("image"); }
QString FileContent() { return QStringLiteral("file"); }
QString ErasedContent() { return QStringLiteral("erased"); }

// [Dev0Region1] Start="8000G"
QString KeyText(const QString &section, const QString &key, const QString &value)
{
    return QStringLiteral("[%1] %2=\"%3\"").arg(section, key, value);
}

QString MissingKey(const QString &section, const QString &key, const QString &what)
{
    return QStringLiteral("[%1] has no %2 key (%3)").arg(section, key, what);
}

// Reads one region's keys into region; an empty text, or the refusal.
QString ReadRegion(const RegionKeys &keys, MapRegion &region)
{
    region.section = keys.section;
    // A missing Name falls back to the section name; a given Name is trimmed, so one made only of
    // spaces is refused as empty.
    region.name = keys.name ? keys.name->trimmed() : keys.section;
    if (region.name.isEmpty())
        return QStringLiteral("[%1] Name is empty").arg(keys.section);

    if (!keys.start)
        return MissingKey(keys.section, MapKey::start(), QStringLiteral("the region's first address, hexadecimal"));
    const std::optional<quint32> start = ParseStartAddress(*keys.start);
    if (!start)
        return StartAddressRefusal(KeyText(keys.section, MapKey::start(), *keys.start));
    if (!keys.size)
        return MissingKey(keys.section, MapKey::size(), QStringLiteral("the region's size in bytes"));
    const std::optional<qint64> size = ParseSizeLimit(*keys.size);
    if (!size)
        return QStringLiteral("%1 is not a size from 1 byte to 4 GiB (e.g. 16K, 0x4000, 16384)")
            .arg(KeyText(keys.section, MapKey::size(), *keys.size));
    // The end is exclusive and computed in 64 bits, so it can pass 4 GiB: Start 0xFFFF0000 with
    // Size 64K gives an end of 0x100000000. Whether that is allowed is not judged here.
    region.range = AddressRange{*start, *start + quint64(*size)};

    // Content is trimmed and matched without regard to case. Without Content, a File key makes the
    // region a file region, and otherwise it is erased: File="boot.elf" alone gives File, and
    // neither key gives Erased.
    const QString content = keys.content ? keys.content->trimmed().toLower() : QString();
    if (content == ImageContent()) {
        region.content = RegionContentKind::Image;
    } else if (content == FileContent() || (content.isEmpty() && keys.file)) {
        region.content = RegionContentKind::File;
    } else if (content == ErasedContent() || content.isEmpty()) {
        region.content = RegionContentKind::Erased;
    } else {
        return QStringLiteral("%1 is none of image, file, erased")
            .arg(KeyText(keys.section, MapKey::content(), *keys.content));
    }
    // A file region needs a non-empty File, and any other kind that is given a File is refused
    // rather than left to ignore it.
    if (region.content == RegionContentKind::File) {
        region.file = keys.file.value_or(QString());
        if (region.file.isEmpty())
            return keys.file ? QStringLiteral("[%1] File is empty").arg(keys.section)
                             : MissingKey(keys.section, MapKey::file(), QStringLiteral("the file the region holds"));
    } else if (keys.file) {
        return QStringLiteral("[%1] gives File=\"%2\" for a region whose content is %3")
            .arg(keys.section, *keys.file, RegionContentName(region.content));
    }
    return QString();
}

QString ReadRegions(const MemoryMapKeys &keys, MemoryMap &map)
{
    QSet<QString> names;
    for (const RegionKeys &regionKeys : keys.regions) {
        MapRegion region;
        const QString refusal = ReadRegion(regionKeys, region);
        if (!refusal.isEmpty())
            return refusal;
        // Names are compared exactly as trimmed, so two names that differ only in case are both
        // accepted.
        if (names.contains(region.name))
            return QStringLiteral("[%1] Name=\"%2\" is the name of an earlier region too")
                .arg(region.section, region.name);
        names.insert(region.name);
        // imageRegion sees only the regions read so far, so the refusal names the first image
        // region and this second one.
        if (region.content == RegionContentKind::Image && map.imageRegion())
            return QStringLiteral("[%1] and [%2] both hold the stamped image (Content=image); it has one place")
                .arg(map.regions[*map.imageRegion()].section, region.section);
        map.regions.push_back(region);
    }
    return QString();
}

QString ReadMapValues(const MemoryMapKeys &keys, MemoryMap &map)
{
    if (keys.erased) {
        const std::optional<quint8> erased = ParseFillByte(*keys.erased);
        if (!erased)
            return QStringLiteral("%1 is not a byte in hexadecimal (00 to FF)")
                .arg(KeyText(keys.profileSection, MapKey::erased(), *keys.erased));
        map.erased = *erased;
    }
    if (keys.boot) {
        const QString boot = keys.boot->trimmed();
        // Boot is matched against the trimmed names of the regions already read, and the search
        // stops at the first match.
        for (size_t i = 0; i < map.regions.size() && !map.bootRegion; ++i) {
            if (map.regions[i].name == boot)
                map.bootRegion = i;
        }
        if (!map.bootRegion)
            return QStringLiteral("%1 names no region of the map").arg(
                KeyText(keys.profileSection, MapKey::boot(), *keys.boot));
    }
    // A missing Factory key leaves the path empty.
    map.factoryPath = keys.factory.value_or(QString());
    return QString();
}

} // namespace

QString RegionContentName(RegionContentKind kind)
{
    // Erased leaves the switch and reaches the final return, so any value outside the three cases
    // also reads as erased.
    switch (kind) {
    case RegionContentKind::Image:
        return ImageContent();
    case RegionContentKind::File:
        return FileContent();
    case RegionContentKind::Erased:
        break;
    }
    return ErasedContent();
}

// Gives the first Image region; ReadRegions refuses a second one, so there is at most one.
std::optional<size_t> MemoryMap::imageRegion() const
{
    for (size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].content == RegionContentKind::Image)
            return i;
    }
    return std::nullopt;
}

MemoryMapReading ReadMemoryMap(const MemoryMapKeys &keys)
{
    // Without a count, the refusal quotes Regions as written, or an empty value when there is no
    // text.
    if (!keys.regionCount)
        return {std::nullopt, QStringLiteral("%1 is not a whole number from 0 to %2")
                                  .arg(KeyText(keys.profileSection, MapKey::regions(), keys.regionsText.value_or(QString())))
                                  .arg(MaxMapRegions)};
    MemoryMap map;
    // Map values are read only after every region, because Boot is looked up among the region
    // names.
    QString refusal = ReadRegions(keys, map);
    if (refusal.isEmpty())
        refusal = ReadMapValues(keys, map);
    if (!refusal.isEmpty())
        return {std::nullopt, refusal};
    return {map, QString()};
}
