/*
 * Checks a factory .bin against a memory map. InspectFactory opens each file region's content and
 * finds the stamped image at its slot inside the file being checked. It then plans the map with
 * those contents. A file whose size differs from the plan's .bin span gets a size fault and no
 * region checks. Otherwise a walk of the plan feeds FileComparison, which reads the file at each
 * address less the .bin's first address and produces one verdict per region. The image region's
 * verdict also carries the image's own inspection.
 */
#include "factoryinspection.h"

#include "factorywalk.h"
#include "hexdigits.h"
#include "regionfile.h"
#include "spandevice.h"

#include <QIODevice>

#include <cstring>
#include <memory>

namespace {
// The size of one read and of the erased buffer, so data and fill of any length are compared in
// pieces of at most this many bytes.
constexpr qint64 CompareChunk = 256 * 1024;
// A header, an empty payload and the trailer: the smallest image.
constexpr qint64 SmallestImage = 36;

QString Address(quint64 address)
{
    return QStringLiteral("0x") + HexDigits(address, 8);
}

QString Byte(quint8 value)
{
    return QStringLiteral("0x") + HexDigits(value, 2);
}

// Compares the file, from the .bin's first address on, with the bytes the
// walk gives: the first difference and the count of bytes that differ, per region.
class FileComparison : public FactorySink
{
public:
    // m_erased holds CompareChunk copies of the erased value for fill to compare against; m_chunk
    // is the read buffer; both are sized once here.
    FileComparison(QIODevice *file, quint64 binaryStart, quint8 erased)
        : m_file(file), m_start(binaryStart), m_erased(int(CompareChunk), char(erased)),
          m_chunk(int(CompareChunk), Qt::Uninitialized)
    {
    }

    bool beginRegion(const PlannedRegion &) override
    {
        // Resetting per region makes each verdict count and report only its own region's
        // differences.
        m_differing = 0;
        m_first.reset();
        return true;
    }
    bool endRegion(const PlannedRegion &region) override
    {
        RegionVerdict verdict;
        verdict.region = region;
        verdict.passed = m_differing == 0;
        // A differing region names its first difference and the count, such as "at 0x08004010:
        // 0xFF in the file, 0x00 expected (3 bytes differ)". A matching region with data says how
        // many bytes it holds. One with no data says "erased".
        verdict.detail = m_first ? QStringLiteral("differs from %1 at %2: %3 in the file, %4 expected (%5 differ)")
                                       .arg(region.filledBy, Address(m_first->address), Byte(m_first->found),
                                            Byte(m_first->wanted),
                                            m_differing == 1 ? QStringLiteral("1 byte")
                                                             : QStringLiteral("%1 bytes").arg(m_differing))
                                 : region.dataBytes > 0
                ? QStringLiteral("holds %1 (%2 bytes) and the erased value elsewhere")
                      .arg(region.filledBy)
                      .arg(region.dataBytes)
                : QStringLiteral("erased");
        m_verdicts.push_back(verdict);
        return true;
    }
    bool data(quint64 address, const quint8 *bytes, qint64 size) override
    {
        return compare(address, reinterpret_cast<const char *>(bytes), size);
    }
    bool fill(quint64 address, quint64 size) override
    {
        // m_erased holds only CompareChunk bytes, so a longer fill is compared in pieces of that
        // size.
        while (size > 0) {
            const qint64 n = qint64(qMin<quint64>(size, CompareChunk));
            if (!compare(address, m_erased.constData(), n))
                return false;
            address += quint64(n);
            size -= quint64(n);
        }
        return true;
    }

    const QString &readError() const { return m_readError; }
    std::vector<RegionVerdict> &verdicts() { return m_verdicts; }

private:
    struct Difference
    {
        quint64 address;
        quint8 found;
        quint8 wanted;
    };

    bool compare(quint64 address, const char *wanted, qint64 size)
    {
        while (size > 0) {
            const qint64 n = qMin(size, CompareChunk);
            // The file offset is the address less the .bin's first address. A failed seek or short
            // read keeps the device's error text and returns false, which stops the walk.
            if (!m_file->seek(qint64(address - m_start)) || m_file->read(m_chunk.data(), n) != n) {
                m_readError = m_file->errorString();
                return false;
            }
            // One memcmp clears a matching piece quickly; only a piece that differs is scanned
            // byte by byte.
            if (std::memcmp(m_chunk.constData(), wanted, size_t(n)) != 0)
                count(address, wanted, n);
            address += quint64(n);
            wanted += n;
            size -= n;
        }
        return true;
    }
    void count(quint64 address, const char *wanted, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            if (m_chunk.at(int(i)) == wanted[i])
                continue;
            // Only the region's lowest differing address is kept, but every differing byte is
            // counted.
            if (!m_first)
                m_first = Difference{address + quint64(i), quint8(m_chunk.at(int(i))), quint8(wanted[i])};
            ++m_differing;
        }
    }

    QIODevice *m_file;
    quint64 m_start;
    QByteArray m_erased;
    QByteArray m_chunk;
    qint64 m_differing = 0;
    std::optional<Difference> m_first;
    std::vector<RegionVerdict> m_verdicts;
    QString m_readError;
};

quint64 LowestStart(const MemoryMap &map)
{
    // With no regions the result stays AddressSpaceEnd.
    quint64 lowest = AddressSpaceEnd;
    for (const MapRegion &region : map.regions)
        lowest = qMin(lowest, region.range.start);
    return lowest;
}

// The stamped image at the start of its slot: as long as its header says,
// when that fits the slot; else the whole slot, which the inspection refuses.
std::unique_ptr<SpanDevice> ImageAtSlot(QIODevice *file, qint64 offset, qint64 slotSize, ImageInspection *inspection)
{
    SpanDevice slot(file, offset, slotSize);
    const ImageInspection header = InspectImage(&slot);
    qint64 size = slotSize;
    // The header's length is taken only between SmallestImage and the slot size. For a 0x4000-byte
    // slot, a length of 0x1200 gives a 0x1200-byte image, while 20 or 0x5000 keeps the whole slot.
    if (header.hasHeader && qint64(header.header.length) >= SmallestImage && qint64(header.header.length) <= slotSize)
        size = qint64(header.header.length);
    auto image = std::make_unique<SpanDevice>(file, offset, size);
    *inspection = InspectImage(image.get());
    return image;
}
} // namespace

bool FactoryInspection::passed() const
{
    // A size fault or an empty region list fails the inspection. Otherwise every region must pass,
    // and so must any region's attached image inspection.
    if (!sizeFault.isEmpty() || regions.empty())
        return false;
    for (const RegionVerdict &verdict : regions) {
        if (!verdict.passed || (verdict.image && !verdict.image->passed()))
            return false;
    }
    return true;
}

Failure InspectFactory(QIODevice *file, const MemoryMap &map, FactoryInspection *inspection)
{
    std::vector<std::unique_ptr<RegionFile>> files;
    std::vector<const RegionContent *> contents;
    const quint64 start = LowestStart(map);
    std::unique_ptr<SpanDevice> image;
    ImageInspection imageInspection;
    RegionContent imageContent;
    // files and contents keep one entry per map region, in map order, as PlanFactory needs.
    // Regions with nothing to compare against stay null.
    for (const MapRegion &region : map.regions) {
        files.emplace_back();
        contents.push_back(nullptr);
        if (region.content == RegionContentKind::File) {
            files.back() = std::make_unique<RegionFile>();
            if (const Failure failure = files.back()->open(region, map.erased))
                return failure;
            contents.back() = &files.back()->content();
        } else if (region.content == RegionContentKind::Image && region.range.end <= AddressSpaceEnd
                   && region.range.start >= start && qint64(region.range.end - start) <= file->size()) {
            image = ImageAtSlot(file, qint64(region.range.start - start), qint64(region.range.size()), &imageInspection);
            imageContent = RawContent(image.get(), region.range.start, QStringLiteral("the stamped image found at its slot"));
            contents.back() = &imageContent;
        }
    }
    // AddressSpaceEnd as the limit keeps a map with gaps from being refused for its .bin size; the
    // file's size is checked against the span next.
    const FactoryPlanning planning = PlanFactory(map, contents, AddressSpaceEnd);
    if (!planning.plan)
        return Failure(FailureKind::SettingsInvalid, planning.refusalText);
    inspection->plan = *planning.plan;
    if (file->size() != qint64(inspection->plan.binary.size())) {
        inspection->sizeFault = QStringLiteral("the file holds %1 bytes; the map's .bin spans %2 bytes, %3")
                                    .arg(file->size())
                                    .arg(inspection->plan.binary.size())
                                    .arg(AddressRangeText(inspection->plan.binary));
        // A wrong size is a finding of the inspection, not a failure, so an empty Failure is
        // returned.
        return Failure();
    }
    FileComparison comparison(file, inspection->plan.binary.start, map.erased);
    const FactoryWalk walk = WalkFactory(inspection->plan, contents, {&comparison});
    // Errors reading the region contents are reported before errors reading the factory file
    // itself.
    if (!walk.readError.isEmpty())
        return Failure(FailureKind::FileUnreadable, walk.readError);
    if (!comparison.readError().isEmpty())
        return Failure(FailureKind::FileUnreadable, QStringLiteral("the factory file cannot be read"),
                       comparison.readError());
    inspection->regions = std::move(comparison.verdicts());
    for (RegionVerdict &verdict : inspection->regions) {
        // Every image-kind region gets the image inspection, but only when an image was found at
        // its slot.
        if (verdict.region.kind == RegionContentKind::Image && image)
            verdict.image = imageInspection;
    }
    return Failure();
}
