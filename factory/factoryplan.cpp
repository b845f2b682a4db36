/*
 * Turns a memory map and one content per region into a FactoryPlan, or into a refusal whose text
 * names the regions and addresses at fault. PlanFactory sorts the regions by start and refuses any
 * region past the 32-bit space or overlapping another. It then checks that each content fits its
 * region, builds the planned regions in address order and chooses the entry address. Last, it
 * checks the .bin's span, from the lowest start to the highest end, against a limit. The first
 * refusal found is returned and later checks do not run.
 */
#include "factoryplan.h"

#include "addressranges.h"
#include "hexdigits.h"

#include <algorithm>

namespace {

// Data ranges a refusal lists before "and N more".
constexpr int ShownRanges = 16;

QString Address(quint64 address)
{
    return QStringLiteral("0x") + HexDigits(address, 8);
}

// region "app" (0x08004000-0x08020000 (114688 bytes))
QString RegionText(const MapRegion &region)
{
    return QStringLiteral("region \"%1\" (%2)").arg(region.name, AddressRangeText(region.range));
}

QString Bytes(quint64 count)
{
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

FactoryPlanning Refused(FactoryRefusal refusal, const QString &text)
{
    return FactoryPlanning{std::nullopt, refusal, text};
}

// The map's regions by start address, the declaration order kept among equals.
std::vector<size_t> ByAddress(const MemoryMap &map)
{
    std::vector<size_t> order(map.regions.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return map.regions[a].range.start < map.regions[b].range.start;
    });
    return order;
}

std::optional<FactoryPlanning> RefuseRegions(const MemoryMap &map, const std::vector<size_t> &order)
{
    for (const MapRegion &region : map.regions) {
        // Every region's end is checked before any overlap. The excess reported is the region's
        // end less AddressSpaceEnd.
        if (region.range.end > AddressSpaceEnd)
            return Refused(FactoryRefusal::RegionPastAddressSpace,
                           QStringLiteral("%1 runs %2 past 0xFFFFFFFF, the end of a 32-bit address space")
                               .arg(RegionText(region), Bytes(region.range.end - AddressSpaceEnd)));
    }
    // Sorted by start, a region overlaps an earlier one exactly when it
    // starts below the end of the one that reaches furthest.
    const MapRegion *furthest = nullptr;
    for (size_t index : order) {
        const MapRegion &region = map.regions[index];
        // Example: A 0x1000-0x3000 and B 0x1800-0x2000. B starts below A's end, so they overlap by
        // 0x800 bytes, from 0x1800 to 0x1FFF.
        if (furthest && region.range.start < furthest->range.end) {
            const AddressRange common{region.range.start, std::min(region.range.end, furthest->range.end)};
            return Refused(FactoryRefusal::RegionsOverlap,
                           QStringLiteral("%1 and %2 overlap by %3, from %4 to %5")
                               .arg(RegionText(*furthest), RegionText(region), Bytes(common.size()),
                                    Address(common.start), Address(common.end - 1)));
        }
        if (!furthest || region.range.end > furthest->range.end)
            furthest = &region;
    }
    return std::nullopt;
}

// The first address of data that the region does not hold, if any.
std::optional<quint64> FirstOutside(const AddressRange &data, const AddressRange &region)
{
    // Against region 0x1000-0x2000, data 0x0FF0-0x1010 gives 0x0FF0 and data 0x1F00-0x2100 gives
    // 0x2000. Data 0x2100-0x2200 gives 0x2100 through the max.
    if (data.start < region.start)
        return data.start;
    if (data.end > region.end)
        return std::max(data.start, region.end);
    return std::nullopt;
}

QString RangesText(const std::vector<AddressRange> &ranges)
{
    AddressRanges joined;
    for (const AddressRange &range : ranges)
        joined.add(range);
    return joined.text(ShownRanges);
}

// The region that holds address, if any.
const MapRegion *RegionAt(const MemoryMap &map, quint64 address)
{
    for (const MapRegion &region : map.regions) {
        if (region.range.contains(address))
            return &region;
    }
    return nullptr;
}

std::optional<FactoryPlanning> RefuseContent(const MemoryMap &map, const MapRegion &region,
                                             const RegionContent &content)
{
    // Content with no data ranges is never refused, which also keeps span() from reading
    // data.front() of an empty list.
    if (content.data.empty())
        return std::nullopt;
    const AddressRange span = content.span();
    const QString named = QStringLiteral("the content of %1, %2,").arg(RegionText(region), content.what);
    // Size is checked first, since content spanning more than its region fits nowhere in it. A
    // 0x5000-byte span in a 0x4000-byte region is 0x1000 bytes more.
    if (span.size() > region.range.size())
        return Refused(FactoryRefusal::ContentTooLarge,
                       QStringLiteral("%1 spans %2 from %3 to %4: %5 more than the region holds")
                           .arg(named, Bytes(span.size()), Address(span.start), Address(span.end - 1),
                                Bytes(span.size() - region.range.size())));
    for (const AddressRange &data : content.data) {
        const std::optional<quint64> outside = FirstOutside(data, region.range);
        if (!outside)
            continue;
        // Only the first range with data outside is reported. An address inside another region is
        // ContentOutsideRegion; otherwise the refusal is ContentOutsideMap and lists all the
        // content's ranges.
        if (const MapRegion *other = RegionAt(map, *outside))
            return Refused(FactoryRefusal::ContentOutsideRegion,
                           QStringLiteral("%1 has data at %2, inside %3").arg(named, Address(*outside), RegionText(*other)));
        return Refused(FactoryRefusal::ContentOutsideMap,
                       QStringLiteral("%1 has data at %2, outside every region of the map; its data ranges: %3")
                           .arg(named, Address(*outside), RangesText(content.data)));
    }
    return std::nullopt;
}

PlannedRegion Planned(const MemoryMap &map, size_t index, const RegionContent *content)
{
    const MapRegion &region = map.regions[index];
    PlannedRegion planned;
    planned.index = index;
    planned.name = region.name;
    planned.range = region.range;
    planned.kind = region.content;
    planned.filledBy = content ? content->what : RegionContentName(RegionContentKind::Erased);
    if (content)
        planned.data = content->data;
    for (const AddressRange &data : planned.data)
        planned.dataBytes += data.size();
    // Example: a 0x4000-byte region with data ranges of 0x1000 and 0x200 bytes gets 0x2E00 bytes
    // of fill.
    planned.fillBytes = region.range.size() - planned.dataBytes;
    return planned;
}

// The boot region's entry; without one, 0, once no two contents disagree.
std::optional<FactoryPlanning> ChooseEntry(const MemoryMap &map, const std::vector<const RegionContent *> &contents,
                                           FactoryPlan &plan)
{
    if (map.bootRegion) {
        const MapRegion &boot = map.regions[*map.bootRegion];
        const RegionContent *content = contents[*map.bootRegion];
        // plan.entry is 32-bit, so an entry at or past AddressSpaceEnd is refused rather than cut
        // short.
        if (content && content->entry && *content->entry >= AddressSpaceEnd)
            return Refused(FactoryRefusal::StartAddressConflict,
                           QStringLiteral("%1 of the boot %2 states the start address %3, past 0xFFFFFFFF")
                               .arg(content->what, RegionText(boot), Address(*content->entry)));
        if (content && content->entry) {
            plan.entry = quint32(*content->entry);
            plan.entrySource = EntrySource::Content;
            plan.entryFrom = content->what;
        } else {
            // A boot region whose content states no entry, or that has no content, starts at its
            // own first address.
            plan.entry = quint32(boot.range.start);
            plan.entrySource = EntrySource::RegionStart;
        }
        return std::nullopt;
    }
    // With no boot region, contents are only checked for agreement. plan.entry stays 0 and
    // entrySource None even when they all agree.
    const RegionContent *first = nullptr;
    size_t firstRegion = 0;
    for (size_t i = 0; i < contents.size(); ++i) {
        const RegionContent *content = contents[i];
        if (!content || !content->entry)
            continue;
        if (!first) {
            first = content;
            firstRegion = i;
        } else if (*content->entry != *first->entry) {
            return Refused(FactoryRefusal::StartAddressConflict,
                           QStringLiteral("%1 of %2 states the start address %3 and %4 of %5 states %6; "
                                          "name the region to start from with Boot=")
                               .arg(first->what, RegionText(map.regions[firstRegion]), Address(*first->entry),
                                    content->what, RegionText(map.regions[i]), Address(*content->entry)));
        }
    }
    return std::nullopt;
}

std::vector<AddressRange> Gaps(const std::vector<PlannedRegion> &regions)
{
    std::vector<AddressRange> gaps;
    // Regions come in address order without overlaps, so each gap lies between one region's end
    // and the next one's start; touching regions give none.
    for (size_t i = 1; i < regions.size(); ++i) {
        if (regions[i - 1].range.end < regions[i].range.start)
            gaps.push_back({regions[i - 1].range.end, regions[i].range.start});
    }
    return gaps;
}

std::optional<FactoryPlanning> RefuseBinarySize(const FactoryPlan &plan, bool limitGiven)
{
    // Example: regions 0x08000000-0x08004000 and 0x08010000-0x08020000 hold 0x14000 bytes, but the
    // .bin spans 0x20000. With no limit given it is refused, and the gap 0x08004000-0x08010000 is
    // listed.
    if (plan.binary.size() <= plan.binaryLimit)
        return std::nullopt;
    const QString limit = limitGiven
        ? QStringLiteral("more than the limit of %1").arg(Bytes(plan.binaryLimit))
        : QStringLiteral("more than the %1 its regions hold, the default limit").arg(Bytes(plan.binaryLimit));
    QString text = QStringLiteral("the factory .bin would span %1 from %2 to %3, %4")
                       .arg(Bytes(plan.binary.size()), Address(plan.binary.start), Address(plan.binary.end - 1),
                            limit);
    if (!plan.gaps.empty())
        text += QStringLiteral("; stretches no region declares: ") + RangesText(plan.gaps);
    return Refused(FactoryRefusal::BinaryTooLarge, text);
}

} // namespace

quint64 FactoryPlan::dataBytes() const
{
    quint64 total = 0;
    for (const PlannedRegion &region : regions)
        total += region.dataBytes;
    return total;
}

FactoryPlanning PlanFactory(const MemoryMap &map, const std::vector<const RegionContent *> &contents,
                            std::optional<quint64> binaryLimit)
{
    // contents is indexed by map position, not by address order.
    Q_ASSERT(contents.size() == map.regions.size());
    const std::vector<size_t> order = ByAddress(map);
    if (std::optional<FactoryPlanning> refused = RefuseRegions(map, order))
        return *refused;
    FactoryPlan plan;
    plan.erased = map.erased;
    quint64 regionBytes = 0;
    for (size_t index : order) {
        const RegionContent *content = contents[index];
        if (content) {
            if (std::optional<FactoryPlanning> refused = RefuseContent(map, map.regions[index], *content))
                return *refused;
        }
        plan.regions.push_back(Planned(map, index, content));
        regionBytes += map.regions[index].range.size();
    }
    if (std::optional<FactoryPlanning> refused = ChooseEntry(map, contents, plan))
        return *refused;
    // With no regions, binary keeps its default and there are no gaps.
    if (!plan.regions.empty())
        plan.binary = {plan.regions.front().range.start, plan.regions.back().range.end};
    plan.gaps = Gaps(plan.regions);
    // The default limit, the sum of the region sizes, equals the span exactly when there are no
    // gaps.
    plan.binaryLimit = binaryLimit.value_or(regionBytes);
    if (std::optional<FactoryPlanning> refused = RefuseBinarySize(plan, binaryLimit.has_value()))
        return *refused;
    return FactoryPlanning{plan, FactoryRefusal::None, QString()};
}
