#ifndef VANDREL_FACTORY_FACTORYPLAN_H
#define VANDREL_FACTORY_FACTORYPLAN_H

#include "addressrange.h"
#include "memorymap.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// Takes bytes in address order, in pieces; false stops the reading.
using ChunkSink = std::function<bool(const quint8 *data, qint64 size)>;

// What one region of the map is filled with, as the plan sees it: data at
// addresses, whatever file or conversion gave it.
struct RegionContent
{
    // What filled it, for the layout report: "stamped image out/app.bin",
    // "ELF firmware/boot.elf".
    QString what;
    // Where its data lies: ascending, apart from each other, not empty.
    std::vector<AddressRange> data;
    // The start address its file states (an ELF's entry, a start-address
    // record), if any.
    std::optional<quint64> entry;
    // Hands out the bytes from the first data address to the end of the
    // last, in address order; bytes between data ranges are not looked at.
    // Returns an empty text, or why the bytes could not be read; a sink
    // that stops the reading gives an empty text as well.
    std::function<QString(const ChunkSink &take)> read;

    AddressRange span() const { return {data.front().start, data.back().end}; }
};

// Why a map and its contents give no factory file.
enum class FactoryRefusal {
    None,
    RegionPastAddressSpace, // a region ends past 0xFFFFFFFF
    RegionsOverlap,
    ContentTooLarge,        // its data spans more than its region
    ContentOutsideRegion,   // it has data in another region
    ContentOutsideMap,      // it has data in no region at all
    StartAddressConflict,   // no boot region, and two contents state different start addresses
    BinaryTooLarge,         // the .bin would be larger than its limit
};

// Where the record files' entry address came from.
enum class EntrySource {
    None,        // no boot region: address 0
    Content,     // the boot region's content states it
    RegionStart, // the boot region's own start
};

// One region as it lies in the factory file.
struct PlannedRegion
{
    size_t index = 0; // in the map
    QString name;
    AddressRange range;
    RegionContentKind kind = RegionContentKind::Erased;
    QString filledBy;                // RegionContent::what, or "erased"
    std::vector<AddressRange> data;  // the content's data ranges
    quint64 dataBytes = 0;
    quint64 fillBytes = 0;           // the erased value in the .bin, nothing in the record files
};

struct FactoryPlan
{
    quint8 erased = MemoryMap::DefaultErased;
    std::vector<PlannedRegion> regions; // in address order
    // The .bin: from the lowest region's start to the highest one's end.
    AddressRange binary;
    // The addresses of the .bin that no region holds: the erased value there.
    std::vector<AddressRange> gaps;
    quint32 entry = 0;
    EntrySource entrySource = EntrySource::None;
    // The content that stated the entry (EntrySource::Content).
    QString entryFrom;
    quint64 binaryLimit = 0;

    // The regions' data and fill in the .bin; the gaps between them count
    // as fill as well.
    quint64 dataBytes() const;
};

struct FactoryPlanning
{
    std::optional<FactoryPlan> plan;
    FactoryRefusal refusal = FactoryRefusal::None;
    // One English line naming the regions, contents and addresses; empty
    // when planned.
    QString refusalText;
};

// Lays the map's regions and their contents out, or refuses them before
// anything is written. contents holds one entry per region of the map, in
// its order: null for an erased region. binaryLimit is the largest .bin
// allowed; without one, the sum of the regions' sizes (so an undeclared
// stretch between regions is refused unless a limit allows it).
FactoryPlanning PlanFactory(const MemoryMap &map, const std::vector<const RegionContent *> &contents,
                            std::optional<quint64> binaryLimit = std::nullopt);

#endif
