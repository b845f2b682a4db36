/*
 * Places an addressed source's data and checks it before any payload is handed out. For record
 * files, read streams pieces through take, which clips each piece to the crop range, records its
 * range and lays its bytes into pages. For ELF files, placement comes from the section headers,
 * passed through clip into ElfPayload. Both paths end in checkSpan, which refuses an empty or too
 * wide result. m_failure holds the refusal. The overlap fields carry what take saw to nameOverlap,
 * which reads the file again to name the earlier origin.
 */
#include "sourcelayout.h"

#include "elffile.h"
#include "hexdigits.h"
#include "sourcereader.h"

#include <QIODevice>

#include <algorithm>

namespace {
QString AddressText(quint64 address)
{
    return QStringLiteral("0x") + HexDigits(address, 8);
}
} // namespace

SourceLayout::SourceLayout(SourceFormat format, const SourceLayoutOptions &options)
    : m_format(format), m_options(options), m_pages(options.fill), m_elf(options.fill)
{
}

bool SourceLayout::refuse(const Failure &failure)
{
    m_failure = failure;
    return false;
}

// The crop is applied before the 32-bit check, so data past 0xFFFFFFFF is accepted when the crop
// cuts it away. A piece wholly outside the crop leaves start at or above end and returns true with
// nothing recorded.
bool SourceLayout::clip(quint64 &start, quint64 &end)
{
    if (end < start) // a size that wraps past 2^64
        return refuse(FailureKind::SourceSpanTooLarge,
                      QStringLiteral("data at %1 runs past the end of the address space").arg(AddressText(start)));
    if (m_options.crop) {
        start = std::max(start, m_options.crop->start);
        end = std::min(end, m_options.crop->end);
        if (start >= end)
            return true;
    }
    if (end > AddressSpaceEnd)
        return refuse(FailureKind::SourceSpanTooLarge,
                      QStringLiteral("data at %1 to %2 lies past 0xFFFFFFFF, outside a 32-bit image")
                          .arg(AddressText(start), AddressText(end - 1)));
    m_data.add({start, end});
    if (m_data.count() > MaxRanges)
        return refuse(FailureKind::SourceSpanTooLarge,
                      QStringLiteral("the data lies in more than %1 separate ranges").arg(MaxRanges));
    return true;
}

// Returns true after setting the Cancelled failure when a stop was asked; callers then return
// false so the reading ends.
bool SourceLayout::stopIfRequested()
{
    if (!m_stopRequested || !m_stopRequested())
        return false;
    refuse(FailureKind::Cancelled, QStringLiteral("stopped on request"));
    return true;
}

bool SourceLayout::take(const SourcePiece &piece)
{
    if (stopIfRequested())
        return false;
    quint64 start = piece.address;
    // A size that wraps past 2^64 gives an end below start, which clip refuses. For example,
    // address 0xFFFFFFFFFFFFFFF0 with 32 bytes gives an end of 0x10.
    quint64 end = piece.address + quint64(piece.size);
    if (!clip(start, end))
        return false;
    if (start >= end)
        return true;
    // Once the span passes maxSize, the pages are dropped and no more bytes are laid. take keeps
    // returning true so that clip still records every range for checkSpan's message.
    if (!m_overLimit && m_data.span().size() > quint64(m_options.maxSize)) {
        // Still read to the end: the refusal lists every range.
        m_overLimit = true;
        m_pages.clear();
    }
    if (m_overLimit)
        return true;
    // The pointer moves forward by what the crop cut from the front: a piece at 0x1000 cropped to
    // start at 0x1010 begins 16 bytes in.
    const quint8 *data = piece.data + (start - piece.address);
    const std::optional<quint64> differs = m_pages.place(start, data, qint64(end - start));
    if (!differs)
        return true;
    // The overlap is only remembered here. Returning false stops the reading, and readRecords
    // names the overlap once the reading has ended.
    m_overlapAddress = differs;
    m_overlapOrigin = piece.origin;
    // This is the later piece's byte at the first differing address; byteAt later gives the
    // earlier byte from the pages.
    m_overlapByte = data[*differs - start];
    return false;
}

void SourceLayout::nameOverlap(QIODevice *device, quint64 address, const QString &later, quint8 laterByte)
{
    // Read again to the first piece that gives the address: the earlier one.
    QString earlier = QStringLiteral("earlier data");
    SourceReading reading = ReadSourcePieces(
        device, m_format,
        [&](const SourcePiece &piece) {
            // Written as a subtraction so that address plus size cannot wrap. Only a piece that
            // covers the address stops this second reading.
            if (address < piece.address || address - piece.address >= quint64(piece.size))
                return true;
            m_overlapOrigin = piece.origin;
            return false;
        },
        m_stopRequested);
    if (stopIfRequested())
        return;
    // A stop request was handled just above, so a stopped reading here means the sink found the
    // earlier piece. Otherwise the text stays "earlier data".
    if (reading.stopped)
        earlier = reading.originText(m_overlapOrigin);
    refuse(FailureKind::SourceOverlap,
           QStringLiteral("data given twice with different bytes at %1: %2 gives 0x%3, %4 gives 0x%5")
               .arg(AddressText(address), earlier, HexDigits(m_pages.byteAt(address), 2), later,
                    HexDigits(laterByte, 2)));
}

Failure SourceLayout::read(QIODevice *device, const SourceStopRequest &stopRequested)
{
    m_stopRequested = stopRequested;
    const bool placed = m_format == SourceFormat::Elf ? readElf(device) : readRecords(device);
    if (!placed)
        return m_failure;
    // Only record files fill their gaps in memory. An ELF's bytes are read from the file when the
    // payload is handed out.
    if (m_format != SourceFormat::Elf)
        m_pages.fillGaps();
    return Failure();
}

bool SourceLayout::readRecords(QIODevice *device)
{
    const SourceReading reading = ReadSourcePieces(
        device, m_format, [this](const SourcePiece &piece) { return take(piece); }, m_stopRequested);
    m_entryAddress = reading.entryAddress;
    // A format fault or read failure from the reader takes precedence over anything take set.
    if (reading.failure)
        return refuse(reading.failure);
    // Here m_failure is a refusal from clip or a cancel heard by take.
    if (m_failure)
        return false;
    // A stop that the reader heard by itself sets no failure, so it becomes Cancelled here. When
    // an overlap was recorded, the stop came from take instead.
    if (reading.stopped && !m_overlapAddress)
        return refuse(FailureKind::Cancelled, QStringLiteral("stopped on request"));
    if (m_overlapAddress) {
        nameOverlap(device, *m_overlapAddress, reading.originText(m_overlapOrigin), m_overlapByte);
        return false;
    }
    return checkSpan();
}

// The sections are placed by their headers alone; their bytes are read only
// where two overlap, and again as the payload is handed out.
bool SourceLayout::readElf(QIODevice *device)
{
    const ElfLoadLayout elf = ReadElfLayout(device, m_stopRequested);
    if (elf.failure)
        return refuse(elf.failure);
    m_entryAddress = elf.entryAddress;
    for (const ElfLoadPiece &piece : elf.pieces) {
        quint64 start = piece.address;
        quint64 end = piece.address + piece.size;
        if (!clip(start, end))
            return false;
        if (start < end)
            m_elf.add({start, end, piece.fileOffset + (start - piece.address), piece.name});
    }
    // The span is checked before the overlaps, so a file that is too wide is refused without
    // reading any section bytes.
    if (!checkSpan())
        return false;
    if (const Failure overlaps = m_elf.checkOverlaps(device, m_stopRequested))
        return refuse(overlaps);
    // The device is kept for forEachChunk, which reads the ELF's bytes from it again.
    m_device = device;
    return true;
}

bool SourceLayout::checkSpan()
{
    if (m_data.isEmpty())
        return refuse(FailureKind::SourceEmpty,
                      m_options.crop ? QStringLiteral("no data lies inside %1").arg(AddressRangeText(*m_options.crop))
                                     : QStringLiteral("it holds no data"));
    const AddressRange span = m_data.span();
    // The limit is inclusive: a span of exactly maxSize bytes is accepted.
    if (span.size() <= quint64(m_options.maxSize))
        return true;
    return refuse(FailureKind::SourceSpanTooLarge,
                  QStringLiteral("its data spans %1 bytes from %2 to %3, more than the limit of %4 bytes; "
                                 "data ranges: %5")
                      .arg(span.size())
                      .arg(AddressText(span.start), AddressText(span.end - 1))
                      .arg(m_options.maxSize)
                      .arg(m_data.text(ShownRanges)));
}

bool SourceLayout::forEachChunk(const std::function<bool(const quint8 *, qint64)> &take) const
{
    // The payload runs over the whole span, gaps included. After fillGaps, the pages hold the fill
    // byte in those gaps.
    const AddressRange span = m_data.span();
    if (m_format == SourceFormat::Elf)
        return m_device && m_elf.forEachChunk(m_device, span.start, span.end, take, &m_readError);
    return m_pages.forEachChunk(span.start, span.end, take);
}
