#ifndef VANDREL_PROFILES_MEMORYMAPKEYS_H
#define VANDREL_PROFILES_MEMORYMAPKEYS_H

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

// A profile's memory map as the settings file writes it, unparsed: the
// device's flash in regions, for a factory file. The keys are new to the
// file, so a profile without them reads exactly as before:
//
//   [Dev0]                     the profile's own keys, then
//   Regions=3                  the map's regions: [Dev0Region0] to [Dev0Region2]
//   Boot=bootloader            the region whose entry the record files end with
//   Erased=FF                  the flash's erased value
//   Factory=out/board.bin      the factory file; .s19 and .hex beside it
//
//   [Dev0Region1]
//   Name=application
//   Start=08004000             hexadecimal, as [Sys] Addr
//   Size=112K                  as --max-size: decimal, K or M, or 0x hex
//   Content=image              image, file (File=PATH) or erased
namespace MapKey {
inline QString regions() { return QStringLiteral("Regions"); }
inline QString boot() { return QStringLiteral("Boot"); }
inline QString erased() { return QStringLiteral("Erased"); }
inline QString factory() { return QStringLiteral("Factory"); }
inline QString name() { return QStringLiteral("Name"); }
inline QString start() { return QStringLiteral("Start"); }
inline QString size() { return QStringLiteral("Size"); }
inline QString content() { return QStringLiteral("Content"); }
inline QString file() { return QStringLiteral("File"); }
} // namespace MapKey

// A map with more regions is refused rather than read: no flash has them,
// so the count is a typing error.
constexpr int MaxMapRegions = 256;

// "Dev0Region1": the section of region 1 of profile 0.
QString RegionSection(int profile, int region);

// The keys of a profile's section that belong to its map, and those of a
// region's section, in the order a file writes them.
const QStringList &MapProfileKeys();
const QStringList &MapRegionKeys();

// One region's keys as written; a key the section lacks is none.
struct RegionKeys
{
    QString section; // "Dev0Region1", where the keys are
    std::optional<QString> name;
    std::optional<QString> start;
    std::optional<QString> size;
    std::optional<QString> content;
    std::optional<QString> file;
};

// A profile's map keys as written. regionCount is set only when Regions is
// a whole number from 0 to MaxMapRegions; regions then holds that many.
struct MemoryMapKeys
{
    QString profileSection; // "Dev0"
    std::optional<QString> regionsText;
    std::optional<int> regionCount;
    std::optional<QString> boot;
    std::optional<QString> erased;
    std::optional<QString> factory;
    QVector<RegionKeys> regions;

    // The profile declares a map: Regions is given and not 0. Without one
    // the profile behaves as if no map key existed.
    bool declared() const { return regionsText && regionCount != 0; }
};

// Reads the map keys of a profile through value(key path), which gives an
// invalid QVariant for a key the file lacks.
MemoryMapKeys ReadMemoryMapKeys(int profile, const std::function<QVariant(const QString &)> &value);

#endif
