#ifndef VANDREL_FACTORY_MEMORYMAP_H
#define VANDREL_FACTORY_MEMORYMAP_H

#include "addressrange.h"
#include "memorymapkeys.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// What a region of the map holds in the factory file.
enum class RegionContentKind {
    Erased, // nothing: the erased value in the .bin, no records
    Image,  // the profile's stamped image, as its conversion writes it
    File,   // a raw binary at the region's start, or an ELF, Intel HEX or S-record file
};

// "erased", "image", "file": as the settings file and JSON name them.
QString RegionContentName(RegionContentKind kind);

struct MapRegion
{
    QString name;
    QString section; // "Dev0Region1": where its keys are
    AddressRange range;
    RegionContentKind content = RegionContentKind::Erased;
    QString file; // File, for RegionContentKind::File
};

// A device's flash as one profile declares it, in declaration order.
struct MemoryMap
{
    static constexpr quint8 DefaultErased = 0xFF;

    quint8 erased = DefaultErased;
    std::vector<MapRegion> regions;
    std::optional<size_t> bootRegion; // index into regions
    QString factoryPath;              // Factory: the .bin; empty when not given

    std::optional<size_t> imageRegion() const;
};

struct MemoryMapReading
{
    std::optional<MemoryMap> map;
    // Why the keys give no map, naming the section, key and value as
    // written: [Dev0Region1] Start="8000G" is not ...
    QString refusal;
};

// Reads the map that keys declare (keys.declared()). Each value is read as
// its kin elsewhere in the file: Start as [Sys] Addr, Size as --max-size,
// Erased as [Sys] Fill. Where the regions lie is not judged here: overlaps
// and the 4 GiB bound are refused with the contents (see PlanFactory).
MemoryMapReading ReadMemoryMap(const MemoryMapKeys &keys);

#endif
