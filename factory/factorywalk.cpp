/*
 * Drives a planned factory file through a list of sinks in address order. WalkFactory fills the
 * gap before each planned region and hands the region to WalkRegion. WalkRegion opens the region
 * on every sink, fills up to the content's span, lets WalkContent read the content once, then
 * fills to the region's end and closes it. Sinks fans each call out to all sinks, and a false from
 * any of them ends the walk as stopped. A content's read error, or a byte count that disagrees
 * with its data ranges, ends it with a text instead.
 */
#include "factorywalk.h"

namespace {

// Calls every sink in turn; false as soon as one stops.
class Sinks
{
public:
    explicit Sinks(const std::vector<FactorySink *> &sinks) : m_sinks(sinks) {}

    template <typename Call>
    bool each(Call call)
    {
        for (FactorySink *sink : m_sinks) {
            if (!call(*sink))
                return false;
        }
        return true;
    }
    bool data(quint64 address, const quint8 *bytes, qint64 size)
    {
        // Empty pieces are never passed on, so a sink never sees a zero-size call; a region that
        // starts right where the previous one ended gives no fill.
        return size == 0 || each([&](FactorySink &sink) { return sink.data(address, bytes, size); });
    }
    bool fill(quint64 address, quint64 size)
    {
        return size == 0 || each([&](FactorySink &sink) { return sink.fill(address, size); });
    }

private:
    // Refers to the caller's vector, which must outlive this object.
    const std::vector<FactorySink *> &m_sinks;
};

// Splits the content's bytes, as its reader hands them out, into data and
// the fill between its data ranges.
class ContentSplitter
{
public:
    // The reader's first byte is taken to lie at the span's start, and every later byte follows on
    // from it.
    ContentSplitter(const RegionContent &content, Sinks &sinks)
        : m_ranges(content.data), m_sinks(sinks), m_address(content.span().start)
    {
    }

    bool take(const quint8 *bytes, qint64 size)
    {
        // Bytes the reader hands out in gaps between data ranges are dropped, and the sinks get a
        // fill instead. For example, with ranges [0x100,0x110) and [0x120,0x130) and one 0x30-byte
        // chunk from 0x100, the chunk gives data 0x10, then fill 0x10, then data 0x10, leaving
        // m_next at 2 and size at 0.
        while (size > 0 && m_next < m_ranges.size()) {
            const AddressRange &range = m_ranges[m_next];
            if (m_address < range.start) {
                // The count is bounded by both the gap and what is left of the chunk, so a gap or
                // range can span several chunks.
                const qint64 count = qint64(qMin<quint64>(range.start - m_address, quint64(size)));
                if (!m_sinks.fill(m_address, quint64(count)))
                    return stop();
                advance(bytes, size, count);
            } else {
                const qint64 count = qint64(qMin<quint64>(range.end - m_address, quint64(size)));
                if (!m_sinks.data(m_address, bytes, count))
                    return stop();
                advance(bytes, size, count);
                // m_next moves only once a range is given in full, so a range split across chunks
                // resumes at the same index.
                if (m_address == range.end)
                    ++m_next;
            }
        }
        // Bytes past the last range are more than the content said it has.
        return size == 0 || overrun();
    }

    quint64 address() const { return m_address; }
    bool stopped() const { return m_stopped; }
    bool overran() const { return m_overran; }

private:
    void advance(const quint8 *&bytes, qint64 &size, qint64 count)
    {
        bytes += count;
        size -= count;
        m_address += quint64(count);
    }
    bool stop()
    {
        m_stopped = true;
        return false;
    }
    bool overrun()
    {
        m_overran = true;
        return false;
    }

    const std::vector<AddressRange> &m_ranges;
    Sinks &m_sinks;
    quint64 m_address;
    size_t m_next = 0;
    bool m_stopped = false;
    bool m_overran = false;
};

// The content's bytes; its span is then covered exactly.
FactoryWalk WalkContent(const PlannedRegion &region, const RegionContent &content, Sinks &sinks)
{
    ContentSplitter splitter(content, sinks);
    // A stop is checked first: it means a sink failed and holds its own reason, so any read error
    // text matters only otherwise.
    const QString failed = content.read([&](const quint8 *bytes, qint64 size) { return splitter.take(bytes, size); });
    if (splitter.stopped())
        return FactoryWalk{QString(), true};
    if (!failed.isEmpty())
        return FactoryWalk{failed, false};
    // Too few bytes leave the address short of the span end, and too many set overran. For
    // example, data ranges ending at 0x2000 with a reader that yields bytes only up to 0x1F00 end
    // here.
    if (splitter.overran() || splitter.address() != content.span().end)
        return FactoryWalk{QStringLiteral("%1 gave other bytes than its data ranges while the factory file of "
                                          "region \"%2\" was written")
                               .arg(content.what, region.name),
                           false};
    return FactoryWalk{};
}

FactoryWalk WalkRegion(const PlannedRegion &region, const RegionContent *content, Sinks &sinks)
{
    // Every sink is told the region begins before any byte of it arrives.
    if (!sinks.each([&](FactorySink &sink) { return sink.beginRegion(region); }))
        return FactoryWalk{QString(), true};
    quint64 address = region.range.start;
    // A region with no content, or with no data ranges, is all fill; an erased region of 0x4000
    // bytes gives one fill of 0x4000.
    if (content && !content->data.empty()) {
        const AddressRange span = content->span();
        // The leading gap is an unsigned difference, so the content's span must start at or after
        // the region's start.
        if (!sinks.fill(address, span.start - address))
            return FactoryWalk{QString(), true};
        const FactoryWalk walked = WalkContent(region, *content, sinks);
        if (!walked.complete())
            return walked;
        address = span.end;
    }
    if (!sinks.fill(address, region.range.end - address)
        || !sinks.each([&](FactorySink &sink) { return sink.endRegion(region); }))
        return FactoryWalk{QString(), true};
    return FactoryWalk{};
}

} // namespace

// Regions are taken in plan order, and each must start at or after the previous one's end, because
// the gap before it is an unsigned difference. contents is indexed by region.index, not by the
// region's place in the plan.
FactoryWalk WalkFactory(const FactoryPlan &plan, const std::vector<const RegionContent *> &contents,
                        const std::vector<FactorySink *> &sinks)
{
    Sinks all(sinks);
    quint64 address = plan.binary.start;
    for (const PlannedRegion &region : plan.regions) {
        if (!all.fill(address, region.range.start - address))
            return FactoryWalk{QString(), true};
        const FactoryWalk walked = WalkRegion(region, contents[region.index], all);
        if (!walked.complete())
            return walked;
        address = region.range.end;
    }
    return FactoryWalk{};
}
