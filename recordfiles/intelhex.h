#ifndef VANDREL_RECORDFILES_INTELHEX_H
#define VANDREL_RECORDFILES_INTELHEX_H

#include "addressspace.h"
#include "recordfile.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// Intel HEX: the line codec, the file writer, the file reader and the check
// of this tool's own layout.
//
// A line is ":" then hex pairs: the data byte count, a 16-bit
// offset, the record type, the data, and the checksum, the two's complement
// of the low byte of the sum of every pair before it.
namespace IntelHexLayout {
enum RecordType : quint8 {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02, // data: segment, address = segment * 16 + offset
    StartSegmentAddress = 0x03,    // data: CS:IP
    ExtendedLinearAddress = 0x04,  // data: the upper 16 bits of the address
    StartLinearAddress = 0x05,     // data: EIP
};
// Offsets are 16-bit: a record's data stays within one 64 KiB segment, so
// this tool splits a record where it would cross a segment boundary.
constexpr quint32 SegmentSize = quint32(AddressPageSize);
// This tool writes data records, a type 04 record (offset 0) wherever the
// upper 16 address bits change, starting from these, and the end-of-file
// record.
constexpr quint16 FirstUpperAddress = 0;
constexpr quint16 UpperAddressRecordOffset = 0;
// Data bytes in each data record this tool writes (the last may hold fewer).
constexpr int DataBytesPerRecord = 16;
// A full data line: ":", count, offset, type, 16 data bytes, checksum, LF.
constexpr int FullLineLength = 1 + 2 + 4 + 2 + 2 * DataBytesPerRecord + 2 + 1;
constexpr int MaxDataBytes = 255;
// Characters of the longest line a reader need accept, line end excluded.
constexpr int MaxLineLength = 1 + 2 * (1 + 2 + 1 + MaxDataBytes + 1);
constexpr char EndOfFileLine[] = ":00000001FF\n";
}

quint8 IntelHexChecksum(quint8 type, quint16 offset, const quint8 *data, int count);

// Formats one record (upper-case hex, LF end) at out and returns the end.
// out must have room for 12 + 2 * count characters; count is at most 255.
char *FormatIntelHexRecord(char *out, quint8 type, quint16 offset, const quint8 *data, int count);

// One record as read from a file.
struct IntelHexRecord
{
    quint8 type = 0;
    quint16 offset = 0;
    int count = 0;
    std::array<quint8, IntelHexLayout::MaxDataBytes> data = {};
    quint8 checksum = 0;         // as stored
    quint8 computedChecksum = 0; // of the fields read
    bool checksumMatches() const { return checksum == computedChecksum; }
};

// Parses one line, its line end removed. Hex digits of either case are
// read. Returns an empty text, or one line saying what is wrong with its
// form; a wrong checksum is not a fault of form, and neither is a record
// type this tool does not know (the reader decides).
QString ParseIntelHexRecord(const char *text, int length, IntelHexRecord &record);

// What is wrong with a parsed record's type: one that is not 00 to 05, or a
// record other than data whose data bytes are not the count its type holds.
// Empty when it is right.
QString IntelHexTypeFault(const IntelHexRecord &record);

// ---- Writing -------------------------------------------------------------

// Reads the image from offset 0 to its end and writes it as Intel HEX from
// startAddress: data records of 16 bytes (a record that would cross a 64 KiB
// boundary is split there), a type 04 record whenever the upper 16 address
// bits change, and the end-of-file record. The image must end at or below
// FFFFFFFF. blockWritten is told after each block (see WriteRecordFile).
Failure WriteIntelHex(QIODevice *image, quint32 startAddress, QIODevice *output,
                      const RecordBlockWritten &blockWritten = {});

// An Intel HEX file of data at any addresses below 2^32, gaps left as gaps:
// data records of up to 16 bytes (split at 64 KiB boundaries), a type 04
// record wherever the upper 16 address bits change, a type 05 record with
// the entry address when one is stated, and the end-of-file record.
class IntelHexStream : public RecordStreamWriter
{
public:
    explicit IntelHexStream(QIODevice *output);

protected:
    char *formatRecord(char *out, quint32 address, const quint8 *data, int count) override;
    QByteArray tail(std::optional<quint32> entry) const override;

private:
    quint16 m_upper = IntelHexLayout::FirstUpperAddress;
};

// ---- Reading -------------------------------------------------------------

// Any well-formed Intel HEX file: types 00 to 05, the end-of-file record
// required (every tool writes one, so a file without it was cut short) and
// last. A data record's address is the offset on the base that the last
// type 02 (segment * 16) or type 04 (upper 16 bits) record set; after a type
// 04 record a record's data runs on past a 64 KiB boundary to the next
// address. After a type 02 record, one whose bytes would cross the end of
// its segment is a LineFault: Intel's definition and srec_cat wrap them to
// the segment's start, python-intelhex and objcopy run on, so it is refused
// as ambiguous. Type 03 (CS:IP) and 05 give the entry address.
class IntelHexFileReader : public RecordFileReader
{
public:
    explicit IntelHexFileReader(QIODevice *device);

    // After Record: the record, and whether it is data, at address.
    const IntelHexRecord &record() const { return m_record; }
    bool isData() const { return m_record.type == IntelHexLayout::Data; }
    quint64 address() const { return m_base + m_record.offset; }

    // The file is empty, or ends without its end-of-file record.
    QString fileFault() const override;

protected:
    QString tooLongText() const override;
    QString afterEndText(qint64 endLine) const override;
    RecordStep take(const RecordLine &line) override;

private:
    IntelHexRecord m_record;
    quint64 m_base = 0;       // from the last type 02 or 04 record
    qint64 m_segmentLine = 0; // of the last type 02 record, when it was the last of the two
};

// ---- This tool's own layout ----------------------------------------------

// Whether an Intel HEX file has the layout this tool writes: data records of
// 16 bytes in address order, each following the one before (a record is
// split where it would cross a 64 KiB boundary, and the last may hold fewer),
// a type 04 record wherever the upper 16 address bits change (they start at
// 0), the end-of-file line and nothing after it; upper-case hex, every line
// ended by LF alone. Names the first difference.
class IntelHexLayoutCheck : public RecordLayoutCheck
{
public:
    // Each line as read; record is null when the line is not a record, and
    // fault then says why.
    void line(const RecordLine &line, const IntelHexRecord *record, const QString &fault);
    // Once the reading has ended after lineCount lines.
    void finish(qint64 lineCount);

    // What the file holds when it has the layout.
    QString sameText() const;

private:
    void record(const RecordLine &line, const IntelHexRecord &record);
    void dataRecord(qint64 lineNumber, const IntelHexRecord &record);
    void upperAddressRecord(qint64 lineNumber, const IntelHexRecord &record);
    void endOfFileRecord(const RecordLine &line);

    bool m_ended = false;
    bool m_upperUnused = false; // a type 04 record without data behind it yet
    quint16 m_upper = IntelHexLayout::FirstUpperAddress;
    std::optional<quint32> m_firstAddress;
    std::optional<quint32> m_nextAddress;
    bool m_lastShort = false;
    qint64 m_dataRecords = 0;
    qint64 m_upperRecords = 0;
};

#endif
