#include "srecord.h"

#include "hexdigits.h"
#include "showncharacter.h"

#include <cstring>

namespace {
using namespace SRecordLayout;

constexpr int CountBytes = 1;
constexpr int ChecksumBytes = 1;
constexpr int RecordsPerBlock = RecordFileBlockSize / DataBytesPerRecord;
} // namespace

int SRecordAddressBytes(int type)
{
    switch (type) {
    case 0: case 1: case 5: case 9:
        return 2;
    case 2: case 6: case 8:
        return 3;
    case 3: case 7:
        return 4;
    default:
        return 0;
    }
}

quint8 SRecordChecksum(int addressBytes, quint32 address, const quint8 *data, int count)
{
    unsigned sum = unsigned(addressBytes + count + ChecksumBytes);
    for (int i = 0; i < addressBytes; ++i)
        sum += (address >> (8 * i)) & 0xFF;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return quint8(~sum);
}

char *FormatSRecord(char *out, int type, quint32 address, const quint8 *data, int count)
{
    const int addressBytes = SRecordAddressBytes(type);
    *out++ = 'S';
    *out++ = char('0' + type);
    out = PutHexByte(out, quint8(addressBytes + count + ChecksumBytes));
    for (int i = addressBytes - 1; i >= 0; --i)
        out = PutHexByte(out, quint8(address >> (8 * i)));
    for (int i = 0; i < count; ++i)
        out = PutHexByte(out, data[i]);
    out = PutHexByte(out, SRecordChecksum(addressBytes, address, data, count));
    *out++ = '\n';
    return out;
}

QString ParseSRecord(const char *text, int length, SRecord &record)
{
    if (length < 2 || text[0] != 'S')
        return QStringLiteral("not an S-record line");
    record.type = text[1] - '0';
    record.addressBytes = SRecordAddressBytes(record.type);
    if (record.addressBytes == 0)
        return QStringLiteral("%1 is not a record type").arg(ShownCharacter(text[1]));
    const char *nonHex = FirstNonHexDigit(text + 2, text + length);
    if (nonHex != text + length)
        return NotHexDigitFault(text, nonHex);
    const int minimum = 2 + 2 * (CountBytes + record.addressBytes + ChecksumBytes);
    if (length < minimum || length % 2 != 0)
        return QStringLiteral("%1 characters is not a whole S%2 record").arg(length).arg(record.type);

    const int byteCount = HexByteAt(text + 2);
    const int bytesOnLine = (length - 4) / 2;
    if (byteCount != bytesOnLine)
        return QStringLiteral("byte count %1 does not match the %2 bytes that follow it")
            .arg(HexDigits(quint32(byteCount), 2))
            .arg(bytesOnLine);

    record.address = 0;
    for (int i = 0; i < record.addressBytes; ++i)
        record.address = record.address << 8 | HexByteAt(text + 4 + 2 * i);
    record.count = byteCount - record.addressBytes - ChecksumBytes;
    const int dataStart = 4 + 2 * record.addressBytes;
    for (int i = 0; i < record.count; ++i)
        record.data[size_t(i)] = HexByteAt(text + dataStart + 2 * i);
    record.checksum = HexByteAt(text + dataStart + 2 * record.count);
    record.computedChecksum = SRecordChecksum(record.addressBytes, record.address, record.data.data(), record.count);
    return QString();
}

void AppendS3Record(QByteArray &text, quint32 address, const quint8 *data, int count)
{
    if (count < 1 || count > DataBytesPerRecord)
        return;
    const auto oldSize = text.size();
    text.resize(oldSize + FullLineLength);
    const char *end = FormatSRecord(text.data() + oldSize, DataRecordType, address, data, count);
    text.resize(end - text.constData());
}

Failure WriteSRecords(QIODevice *image, quint32 startAddress, QIODevice *output,
                               const RecordBlockWritten &blockWritten)
{
    const auto formatBlock = [startAddress](char *out, qint64 offset, const quint8 *data, int size) {
        for (int i = 0; i < size; i += DataBytesPerRecord) {
            const quint32 address = startAddress + quint32(offset + i); // wraps modulo 2^32
            out = FormatSRecord(out, DataRecordType, address, data + i, qMin(DataBytesPerRecord, size - i));
        }
        return out;
    };
    return WriteRecordFile(image, output, QByteArray(HeaderLine), QByteArray(EndLine),
                           RecordsPerBlock * FullLineLength, formatBlock, blockWritten);
}

namespace {
constexpr int MaxHeaderText = 64;
constexpr int HeaderRecordType = 0;

QByteArray OneRecord(int type, quint32 address, const QByteArray &data)
{
    QByteArray line(4 + 2 * (4 + data.size() + 1) + 1, Qt::Uninitialized);
    const char *end = FormatSRecord(line.data(), type, address, reinterpret_cast<const quint8 *>(data.constData()),
                                    int(data.size()));
    line.resize(end - line.constData());
    return line;
}
} // namespace

SRecordStream::SRecordStream(QIODevice *output, const QByteArray &name)
    : RecordStreamWriter(output, OneRecord(HeaderRecordType, 0, name.left(MaxHeaderText)), FullLineLength)
{
}

char *SRecordStream::formatRecord(char *out, quint32 address, const quint8 *data, int count)
{
    return FormatSRecord(out, DataRecordType, address, data, count);
}

QByteArray SRecordStream::tail(std::optional<quint32> entry) const
{
    return OneRecord(EndRecordType, entry.value_or(0), QByteArray());
}

SRecordFileReader::SRecordFileReader(QIODevice *device) : RecordFileReader(device, MaxLineLength) {}

QString SRecordFileReader::tooLongText() const
{
    return QStringLiteral("longer than any S-record line");
}

QString SRecordFileReader::afterEndText(qint64 endLine) const
{
    return QStringLiteral("a record after the end record on line %1").arg(endLine);
}

RecordStep SRecordFileReader::take(const RecordLine &line)
{
    const QString fault = ParseSRecord(line.text, line.length, m_record);
    if (!fault.isEmpty())
        return fail(RecordStep::LineFault, fault);
    switch (m_record.type) {
    case 0:
        ++m_otherRecords;
        break;
    case 1:
    case 2:
    case 3:
        ++m_dataRecords;
        break;
    case 5:
    case 6:
        ++m_otherRecords;
        if (m_record.address != quint64(m_dataRecords))
            return fail(RecordStep::CountFault, QStringLiteral("the S%1 record counts %2 data records, %3 precede it")
                                                    .arg(m_record.type)
                                                    .arg(m_record.address)
                                                    .arg(m_dataRecords));
        break;
    default: // 7, 8, 9
        m_endLine = line.number;
        m_entryAddress = m_record.address;
        break;
    }
    return RecordStep::Record;
}

// The end record is optional: srec_cat leaves it out when it has no start
// address to give.
QString SRecordFileReader::fileFault() const
{
    if (m_endLine || m_dataRecords > 0 || m_otherRecords > 0)
        return QString();
    return line().number == 0 ? EmptyFileText() : QStringLiteral("the file holds no records");
}

namespace {
// The fixed lines without their LF.
int FixedLength(const char *line)
{
    return int(std::strlen(line)) - 1;
}

bool IsFixedLine(const RecordLine &line, const char *fixed)
{
    return line.length == FixedLength(fixed) && std::memcmp(line.text, fixed, size_t(line.length)) == 0;
}

QString FixedText(const char *fixed)
{
    return QString::fromLatin1(fixed, FixedLength(fixed));
}

// Whether the line starts as a record of the given type ('0' to '9').
bool StartsAs(const RecordLine &line, char typeDigit)
{
    return line.length >= 2 && line.text[0] == 'S' && line.text[1] == typeDigit;
}

char TypeDigit(int type)
{
    return char('0' + type);
}
} // namespace

void SRecordLayoutCheck::line(const RecordLine &line, const SRecord *record, const QString &fault)
{
    if (differs())
        return;
    switch (m_section) {
    case Section::Header:
        if (!IsFixedLine(line, HeaderLine))
            differ(line.number, QStringLiteral("\"%1\" is not the header line \"%2\"")
                                    .arg(QuotedText(line.text, line.length), FixedText(HeaderLine)));
        m_section = Section::Records;
        break;
    case Section::Records:
        betweenFixedLines(line, record, fault);
        break;
    case Section::End:
        differ(line.number, QStringLiteral("text after the end line"));
        break;
    }
    const QString form = WrittenFormDifference(line);
    if (!form.isEmpty())
        differ(line.number, form);
}

void SRecordLayoutCheck::betweenFixedLines(const RecordLine &line, const SRecord *record, const QString &fault)
{
    if (IsFixedLine(line, EndLine)) {
        m_section = Section::End;
    } else if (StartsAs(line, TypeDigit(DataRecordType))) {
        if (record)
            dataRecord(line, *record);
        else
            differ(line.number, fault);
    } else if (StartsAs(line, TypeDigit(EndRecordType))) {
        differ(line.number, QStringLiteral("\"%1\" is not the end line \"%2\"")
                                .arg(QuotedText(line.text, line.length), FixedText(EndLine)));
    } else if (line.length >= 2 && line.text[0] == 'S' && line.text[1] >= '0' && line.text[1] <= '9') {
        differ(line.number, QStringLiteral("an S%1 record; only S%2 records stand between the header and end lines")
                                .arg(QLatin1Char(line.text[1]))
                                .arg(DataRecordType));
    } else if (line.isBlank()) {
        differ(line.number, QStringLiteral("an empty line"));
    } else {
        differ(line.number, fault);
    }
}

void SRecordLayoutCheck::dataRecord(const RecordLine &line, const SRecord &record)
{
    if (record.count < 1 || record.count > DataBytesPerRecord) {
        differ(line.number, QStringLiteral("holds %1 data bytes; records hold 1 to %2").arg(record.count).arg(DataBytesPerRecord));
    } else if (m_nextAddress && record.address != *m_nextAddress) {
        differ(line.number, QStringLiteral("record at address %1, expected %2 (each record follows the one before)")
                                .arg(HexDigits(record.address, 8), HexDigits(*m_nextAddress, 8)));
    } else if (m_lastCount != 0 && m_lastCount < DataBytesPerRecord) {
        differ(line.number, QStringLiteral("a record follows one of %1 data bytes (only the last holds fewer than %2)")
                                .arg(m_lastCount)
                                .arg(DataBytesPerRecord));
    }
    ++m_records;
    m_lastCount = record.count;
    m_nextAddress = record.address + quint32(record.count);
}

void SRecordLayoutCheck::finish(qint64 lineCount)
{
    if (m_section == Section::Header)
        differInFile(QStringLiteral("%1; expected the header line \"%2\"").arg(EmptyFileText(), FixedText(HeaderLine)));
    else if (m_section == Section::Records)
        differInFile(QStringLiteral("the file ends after line %1 without the end line \"%2\"")
                         .arg(lineCount)
                         .arg(FixedText(EndLine)));
}

QString SRecordLayoutCheck::sameText() const
{
    return QStringLiteral("header line, %1 S%2 records, end line").arg(m_records).arg(DataRecordType);
}
