/*
 * Encodes and decodes Intel HEX records, and builds the three Intel HEX users of the shared
 * record-file code on them. WriteIntelHex hands HexBlockFormatter to WriteRecordFile.
 * IntelHexStream feeds FormatHexData one record at a time. Both keep the current upper 16 address
 * bits, so a type 04 line is written only where those bits change. IntelHexFileReader parses each
 * line, checks its type and tracks the address base and the entry address. IntelHexLayoutCheck
 * takes the reader's lines in order and names the first way the file leaves this tool's own
 * layout.
 */
#include "intelhex.h"

#include "hexdigits.h"
#include "showncharacter.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {
using namespace IntelHexLayout;

// Count, two offset bytes, type and checksum.
constexpr int FrameBytes = 5;

// Data bytes each record type holds, beyond data records.
int DataBytesOfType(quint8 type)
{
    // Types 03 and 05 reach the default. Type 00 also lands there, but its count is free and
    // callers skip this check for it.
    switch (type) {
    case EndOfFile:
        return 0;
    case ExtendedSegmentAddress:
    case ExtendedLinearAddress:
        return 2;
    default: // the start addresses
        return 4;
    }
}
// Reads the record's data bytes most significant first. For a type 02 record with data 12 34 the
// value is 0x1234.
quint32 BigEndianValue(const IntelHexRecord &record)
{
    quint32 value = 0;
    for (int i = 0; i < record.count; ++i)
        value = value << 8 | record.data[size_t(i)];
    return value;
}

// A data record under a type 02 record whose bytes would cross the end of
// its segment: the fault naming segmentLine, the line of the type 02 record,
// or an empty text.
QString SegmentCrossing(const IntelHexRecord &record, qint64 segmentLine)
{
    // Only an offset plus count above 0x10000 crosses. For example, 16 bytes at offset 0xFFF0 end
    // exactly at the boundary and pass, while 17 bytes there fail.
    if (record.type != IntelHexLayout::Data || quint32(record.offset) + quint32(record.count) <= IntelHexLayout::SegmentSize)
        return QString();
    return QStringLiteral("the data record's %1 bytes from offset 0x%2 cross the end of the 64 KiB segment set by "
                          "the type 02 record on line %3, which tools place in two ways (wrapped to the segment's "
                          "start, or run on): split the record at the segment's end")
        .arg(record.count)
        .arg(HexDigits(record.offset, 4))
        .arg(segmentLine);
}
} // namespace

// The sum of count, both offset bytes, type and data, negated in its low byte. For the end-of-file
// record the sum is 1, giving FF. A low byte of 0 gives 0x100, which the cast turns back into 0.
quint8 IntelHexChecksum(quint8 type, quint16 offset, const quint8 *data, int count)
{
    unsigned sum = unsigned(count) + (offset >> 8) + (offset & 0xFF) + type;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return quint8(0x100 - (sum & 0xFF));
}

// Every count, offset, type and data field goes through PutHexByte, two characters each. The
// result is 12 + 2 * count characters in all, with the LF counted.
char *FormatIntelHexRecord(char *out, quint8 type, quint16 offset, const quint8 *data, int count)
{
    *out++ = ':';
    out = PutHexByte(out, quint8(count));
    out = PutHexByte(out, quint8(offset >> 8));
    out = PutHexByte(out, quint8(offset));
    out = PutHexByte(out, type);
    for (int i = 0; i < count; ++i)
        out = PutHexByte(out, data[i]);
    out = PutHexByte(out, IntelHexChecksum(type, offset, data, count));
    *out++ = '\n';
    return out;
}

QString ParseIntelHexRecord(const char *text, int length, IntelHexRecord &record)
{
    // The checks run from cheapest to most specific: the leading colon, then hex digits only, then
    // length. Because of this order, the HexByteAt calls below read only valid digit pairs.
    if (length < 1 || text[0] != ':')
        return QStringLiteral("not an Intel HEX line (no ':' at its start)");
    const char *nonHex = FirstNonHexDigit(text + 1, text + length);
    if (nonHex != text + length)
        return NotHexDigitFault(text, nonHex);
    // Eleven characters is the shortest record, the colon plus five frame bytes, as in the
    // end-of-file line. An even length would leave half a byte.
    if (length < 1 + 2 * FrameBytes || (length - 1) % 2 != 0)
        return QStringLiteral("%1 characters is not a whole record").arg(length);

    // The count is a single byte, at most 255, so it always fits record.data.
    record.count = HexByteAt(text + 1);
    const int bytesOnLine = (length - 1) / 2;
    // The byte count must match the line length exactly; trailing extra pairs are refused, not
    // ignored.
    if (record.count + FrameBytes != bytesOnLine)
        return QStringLiteral("byte count %1 does not match the %2 data bytes that follow it")
            .arg(HexDigits(quint32(record.count), 2))
            .arg(bytesOnLine - FrameBytes);
    record.offset = quint16(HexByteAt(text + 3) << 8 | HexByteAt(text + 5));
    record.type = HexByteAt(text + 7);
    for (int i = 0; i < record.count; ++i)
        record.data[size_t(i)] = HexByteAt(text + 9 + 2 * i);
    // The stored checksum is kept beside the computed one; a mismatch is not treated as a fault
    // here.
    record.checksum = HexByteAt(text + 9 + 2 * record.count);
    record.computedChecksum = IntelHexChecksum(record.type, record.offset, record.data.data(), record.count);
    return QString();
}

QString IntelHexTypeFault(const IntelHexRecord &record)
{
    // Types run 00 to 05, so anything above StartLinearAddress is unknown.
    if (record.type > StartLinearAddress)
        return QStringLiteral("record type %1 is not one of 00 to 05").arg(HexDigits(record.type, 2));
    if (record.type != Data && record.count != DataBytesOfType(record.type))
        return QStringLiteral("a type %1 record holds %2 data bytes, not %3")
            .arg(HexDigits(record.type, 2))
            .arg(record.count)
            .arg(DataBytesOfType(record.type));
    return QString();
}


namespace {
// 65536 / 16 gives 4096 full records per block.
constexpr int RecordsPerBlock = RecordFileBlockSize / DataBytesPerRecord;
// A block crosses at most two 64 KiB boundaries, each costing a type 04 line
// and a split data line: room for a few more lines than the records.
constexpr int MaxTextPerBlock = (RecordsPerBlock + 8) * FullLineLength;

// Data records for count bytes at address, split at a 64 KiB boundary, with
// a type 04 record first wherever the upper 16 bits differ from upper.
char *FormatHexData(char *out, quint32 address, const quint8 *data, int count, quint16 &upper)
{
    // Each pass emits at most one type 04 line and one data line, ending at the 64 KiB boundary or
    // at count. With 16 bytes from 0x0000FFF8, the first pass writes 8 bytes at FFF8. The second
    // writes a type 04 record for upper 0001, then 8 bytes at offset 0000.
    while (count > 0) {
        const quint16 upperHere = quint16(address >> 16);
        if (upperHere != upper) {
            const quint8 upperBytes[2] = {quint8(upperHere >> 8), quint8(upperHere)};
            out = FormatIntelHexRecord(out, ExtendedLinearAddress, UpperAddressRecordOffset, upperBytes, 2);
            upper = upperHere;
        }
        const quint32 room = SegmentSize - (address & 0xFFFF);
        const int n = int(qMin<quint32>(quint32(count), room));
        out = FormatIntelHexRecord(out, Data, quint16(address), data, n);
        address += quint32(n);
        data += n;
        count -= n;
    }
    return out;
}

class HexBlockFormatter
{
public:
    // m_upper carries the upper bits from one call to the next. Because of this, a type 04 line
    // appears only where a block's records change segment, not at every block.
    explicit HexBlockFormatter(quint32 startAddress) : m_startAddress(startAddress) {}

    char *operator()(char *out, qint64 offset, const quint8 *data, int size)
    {
        // Records are cut every 16 bytes from the block's start, so a 64 KiB block yields 4096
        // pieces before any segment split.
        for (int i = 0; i < size; i += DataBytesPerRecord)
            out = FormatHexData(out, m_startAddress + quint32(offset + i), data + i,
                                qMin(DataBytesPerRecord, size - i), m_upper);
        return out;
    }

private:
    quint32 m_startAddress;
    quint16 m_upper = FirstUpperAddress;
};
} // namespace

Failure WriteIntelHex(QIODevice *image, quint32 startAddress, QIODevice *output,
                               const RecordBlockWritten &blockWritten)
{
    return WriteRecordFile(image, output, QByteArray(), QByteArray(EndOfFileLine), MaxTextPerBlock,
                           HexBlockFormatter(startAddress), blockWritten);
}

// A split record and a type 04 record before each half, at most.
IntelHexStream::IntelHexStream(QIODevice *output) : RecordStreamWriter(output, QByteArray(), 4 * FullLineLength) {}

char *IntelHexStream::formatRecord(char *out, quint32 address, const quint8 *data, int count)
{
    return FormatHexData(out, address, data, count, m_upper);
}

// A type 05 line, when an entry address is given, goes before the end-of-file line, with the
// address most significant byte first.
QByteArray IntelHexStream::tail(std::optional<quint32> entry) const
{
    QByteArray text;
    if (entry) {
        const quint8 bytes[4] = {quint8(*entry >> 24), quint8(*entry >> 16), quint8(*entry >> 8), quint8(*entry)};
        text.resize(FullLineLength);
        const char *end = FormatIntelHexRecord(text.data(), StartLinearAddress, 0, bytes, 4);
        text.resize(end - text.constData());
    }
    return text + QByteArray(EndOfFileLine);
}

IntelHexFileReader::IntelHexFileReader(QIODevice *device) : RecordFileReader(device, MaxLineLength) {}

QString IntelHexFileReader::tooLongText() const
{
    return QStringLiteral("longer than any Intel HEX line");
}

QString IntelHexFileReader::afterEndText(qint64 endLine) const
{
    return QStringLiteral("a record after the end-of-file record on line %1").arg(endLine);
}

RecordStep IntelHexFileReader::take(const RecordLine &line)
{
    // A fault of form is reported before a type fault, so the type check only sees a record whose
    // fields were fully read.
    QString fault = ParseIntelHexRecord(line.text, line.length, m_record);
    if (fault.isEmpty())
        fault = IntelHexTypeFault(m_record);
    if (!fault.isEmpty())
        return fail(RecordStep::LineFault, fault);
    switch (m_record.type) {
    case Data:
        // m_segmentLine is nonzero only while a type 02 record set the base last; under a type 04
        // base, data may run past the boundary.
        if (m_segmentLine > 0) {
            const QString crossing = SegmentCrossing(m_record, m_segmentLine);
            if (!crossing.isEmpty())
                return fail(RecordStep::LineFault, crossing);
        }
        break;
    case EndOfFile:
        m_endLine = line.number;
        break;
    case ExtendedSegmentAddress:
        // The segment times 16: data 12 34 gives a base of 0x12340.
        m_base = quint64(BigEndianValue(m_record)) << 4;
        m_segmentLine = line.number;
        break;
    case ExtendedLinearAddress:
        m_base = quint64(BigEndianValue(m_record)) << 16;
        // Clearing it turns off the segment-crossing check for the data records that follow.
        m_segmentLine = 0;
        break;
    case StartSegmentAddress: // CS:IP
        // CS times 16 plus IP. For example, CS 1000 and IP 0100 give 0x10100.
        m_entryAddress = (quint64(BigEndianValue(m_record) >> 16) << 4) + (BigEndianValue(m_record) & 0xFFFF);
        break;
    default:
        // Only type 05 reaches here, since IntelHexTypeFault refused types above 05; its four
        // bytes are the entry address as is.
        m_entryAddress = BigEndianValue(m_record);
        break;
    }
    return RecordStep::Record;
}

QString IntelHexFileReader::fileFault() const
{
    // The number of the last line read equals the count of lines in the file.
    const qint64 lineCount = line().number;
    if (m_endLine)
        return QString();
    if (lineCount == 0)
        return EmptyFileText();
    return QStringLiteral("the file ends after line %1 without the end-of-file record (type 01): it may be cut short")
        .arg(lineCount);
}

namespace {
int EndOfFileLength()
{
    // The same text without its trailing LF, as lines are compared after their line end is
    // removed: 11 characters.
    return int(std::strlen(EndOfFileLine)) - 1;
}

QString EndOfFileText()
{
    return QString::fromLatin1(EndOfFileLine, EndOfFileLength());
}

QString TypeText(quint8 type)
{
    return HexDigits(type, 2);
}

} // namespace

void IntelHexLayoutCheck::line(const RecordLine &line, const IntelHexRecord *record, const QString &fault)
{
    // Once a difference is recorded, later lines are skipped; they would be measured against a
    // layout the file has already left.
    if (differs())
        return;
    if (m_ended)
        differ(line.number, QStringLiteral("text after the end-of-file line"));
    else if (line.isBlank())
        differ(line.number, QStringLiteral("an empty line"));
    else if (!record)
        differ(line.number, fault);
    else
        this->record(line, *record);
}

void IntelHexLayoutCheck::record(const RecordLine &line, const IntelHexRecord &record)
{
    switch (record.type) {
    case Data:
        dataRecord(line.number, record);
        break;
    case ExtendedLinearAddress:
        upperAddressRecord(line.number, record);
        break;
    case EndOfFile:
        endOfFileRecord(line);
        break;
    default:
        differ(line.number, QStringLiteral("a type %1 record; this tool writes only types %2, %3 and %4")
                                .arg(TypeText(record.type), TypeText(Data), TypeText(ExtendedLinearAddress),
                                     TypeText(EndOfFile)));
        break;
    }
    // The written form is checked after the type-specific checks, so when both differ on one line,
    // the type or address difference is the one kept.
    const QString form = WrittenFormDifference(line);
    if (!form.isEmpty())
        differ(line.number, form);
}

void IntelHexLayoutCheck::dataRecord(qint64 lineNumber, const IntelHexRecord &record)
{
    // The offset joins the upper bits set by the last type 04 line, which start at 0.
    const quint32 address = quint32(m_upper) << 16 | record.offset;
    if (!m_firstAddress)
        m_firstAddress = address;
    // Records hold 16 bytes counted from the first address, cut at segment boundaries.
    const quint32 full = std::min<quint32>(DataBytesPerRecord - (address - *m_firstAddress) % DataBytesPerRecord,
                                           SegmentSize - address % SegmentSize);
    // Only the first failing check is reported. The state below is still updated, so the expected
    // next address follows what the file actually holds.
    if (m_nextAddress && address != *m_nextAddress)
        differ(lineNumber, QStringLiteral("data record at address %1, expected %2 (each record follows the one before)")
                               .arg(HexDigits(address, 8), HexDigits(*m_nextAddress, 8)));
    else if (m_lastShort)
        differ(lineNumber, QStringLiteral("a data record follows a short one (only the last holds fewer bytes)"));
    else if (record.count == 0 || quint32(record.count) > full)
        differ(lineNumber, QStringLiteral("holds %1 data bytes; the record at address %2 holds 1 to %3")
                               .arg(record.count)
                               .arg(HexDigits(address, 8))
                               .arg(full));
    m_lastShort = quint32(record.count) < full;
    m_nextAddress = address + quint32(record.count);
    m_upperUnused = false;
    ++m_dataRecords;
}

void IntelHexLayoutCheck::upperAddressRecord(qint64 lineNumber, const IntelHexRecord &record)
{
    const quint16 upper = quint16(record.data[0] << 8 | record.data[1]);
    // The upper bits are taken from the first two data bytes. A type 04 line that repeats the
    // current upper bits differs from the layout, so one giving 0000 before any other type 04
    // record also differs.
    if (record.offset != UpperAddressRecordOffset)
        differ(lineNumber, QStringLiteral("a type %1 record with offset %2, not %3")
                               .arg(TypeText(ExtendedLinearAddress), HexDigits(record.offset, 4),
                                    HexDigits(UpperAddressRecordOffset, 4)));
    else if (upper == m_upper)
        differ(lineNumber, QStringLiteral("a type %1 record that does not change the upper address %2")
                               .arg(TypeText(ExtendedLinearAddress), HexDigits(upper, 4)));
    else if (m_upperUnused)
        differ(lineNumber, QStringLiteral("a type %1 record follows another without data between them")
                               .arg(TypeText(ExtendedLinearAddress)));
    m_upper = upper;
    m_upperUnused = true;
    ++m_upperRecords;
}

void IntelHexLayoutCheck::endOfFileRecord(const RecordLine &line)
{
    // The line must match the end-of-file text byte for byte, so a lower-case or otherwise
    // different spelling differs even though it parses as type 01.
    if (line.length != EndOfFileLength() || std::memcmp(line.text, EndOfFileLine, size_t(line.length)) != 0)
        differ(line.number, QStringLiteral("\"%1\" is not the end-of-file line \"%2\"")
                                .arg(QuotedText(line.text, line.length), EndOfFileText()));
    else if (m_upperUnused)
        differ(line.number, QStringLiteral("the end-of-file line follows a type %1 record without data")
                                .arg(TypeText(ExtendedLinearAddress)));
    // It is set even when the line differs, so any later text is still reported as coming after
    // the end.
    m_ended = true;
}

void IntelHexLayoutCheck::finish(qint64 lineCount)
{
    // An empty file is told apart from one that merely lacks the end-of-file line.
    if (lineCount == 0)
        differInFile(EmptyFileText());
    else if (!m_ended)
        differInFile(QStringLiteral("the file ends after line %1 without the end-of-file line \"%2\"")
                         .arg(lineCount)
                         .arg(EndOfFileText()));
}

QString IntelHexLayoutCheck::sameText() const
{
    return QStringLiteral("%1 data records in address order, %2 type %3 records where the upper address changes, "
                          "end-of-file line")
        .arg(m_dataRecords)
        .arg(m_upperRecords)
        .arg(TypeText(ExtendedLinearAddress));
}
