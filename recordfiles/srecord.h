#ifndef VANDREL_RECORDFILES_SRECORD_H
#define VANDREL_RECORDFILES_SRECORD_H

#include "recordfile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// Motorola S-records: the line codec, the file writer, the file reader and
// the check of this tool's own layout.
//
// A line is "S", the type digit, then hex pairs: the
// byte count (address, data and checksum bytes), the address (2 bytes for
// S0 S1 S5 S9, 3 for S2 S6 S8, 4 for S3 S7), the data, and the checksum, the
// ones' complement of the low byte of the sum of every pair before it.
namespace SRecordLayout {
// The lines this tool writes around its S3 records, the same in every file.
constexpr char HeaderLine[] = "S01000005570646174654170702E73313960\n";
constexpr char EndLine[] = "S705080052910F\n";
// The record types of the lines between them: S3 data records.
constexpr int DataRecordType = 3;
// The record type of the end line: S7.
constexpr int EndRecordType = 7;
// Data bytes in each S3 record this tool writes (the last may hold fewer).
constexpr int DataBytesPerRecord = 16;
// A full S3 line: "S3", count, 8 address digits, 16 data bytes, checksum, LF.
constexpr int FullLineLength = 2 + 2 + 8 + 2 * DataBytesPerRecord + 2 + 1;
// The byte count is one byte: address, data and checksum together.
constexpr int MaxByteCount = 255;
// Characters of the longest line a reader need accept, line end excluded.
constexpr int MaxLineLength = 4 + 2 * MaxByteCount;
}

// Address bytes of a record type, or 0 for a type that does not exist (S4,
// anything but a digit).
int SRecordAddressBytes(int type);

// The checksum of a record: byte count, address bytes and data summed, low
// byte complemented.
quint8 SRecordChecksum(int addressBytes, quint32 address, const quint8 *data, int count);

// Formats one record (upper-case hex, LF end) at out and returns the end.
// out must have room for 4 + 2 * (addressBytes + count + 1) + 1 characters;
// count is at most MaxByteCount - addressBytes - 1.
char *FormatSRecord(char *out, int type, quint32 address, const quint8 *data, int count);

// One record as read from a file.
struct SRecord
{
    int type = 0;     // 0-9
    int addressBytes = 0;
    quint32 address = 0;
    int count = 0;    // data bytes
    std::array<quint8, SRecordLayout::MaxByteCount> data = {};
    quint8 checksum = 0;         // as stored
    quint8 computedChecksum = 0; // of the fields read
    bool checksumMatches() const { return checksum == computedChecksum; }
};

// Parses one line, its line end removed. Hex digits of either case are
// read. Returns an empty text, or one line saying what is wrong with its form;
// a wrong checksum is not a fault of form (see SRecord::checksumMatches).
QString ParseSRecord(const char *text, int length, SRecord &record);

// ---- Writing -------------------------------------------------------------

// Appends one S3 line for 1 to 16 bytes at address: upper-case hex, LF end.
void AppendS3Record(QByteArray &text, quint32 address, const quint8 *data, int count);

// Reads the image from offset 0 to its end and writes the S-record file:
// the fixed header line, S3 records of 16 bytes from startAddress, the fixed
// end line. Addresses wrap modulo 2^32. blockWritten is told after each
// block (see WriteRecordFile).
Failure WriteSRecords(QIODevice *image, quint32 startAddress, QIODevice *output,
                      const RecordBlockWritten &blockWritten = {});

// An S-record file of data at any addresses below 2^32, gaps left as gaps:
// an S0 line naming the file, S3 records of up to 16 bytes, and an S7 line
// with the entry address (0 when none is stated).
class SRecordStream : public RecordStreamWriter
{
public:
    // name: the S0 line's text (its first 64 bytes).
    SRecordStream(QIODevice *output, const QByteArray &name);

protected:
    char *formatRecord(char *out, quint32 address, const quint8 *data, int count) override;
    QByteArray tail(std::optional<quint32> entry) const override;
};

// ---- Reading -------------------------------------------------------------

// Any well-formed S-record file: S0 with any text, S1/S2/S3 data records,
// S5/S6 counts (a wrong one is a CountFault), S7/S8/S9 ends, which give the
// entry address and after which no record may follow (the end is optional,
// as srec_cat leaves it out without a start address).
class SRecordFileReader : public RecordFileReader
{
public:
    explicit SRecordFileReader(QIODevice *device);

    // After Record: the record, and whether it holds data (S1, S2, S3) at
    // its address.
    const SRecord &record() const { return m_record; }
    bool isData() const { return m_record.type >= 1 && m_record.type <= 3; }
    quint64 address() const { return m_record.address; }
    // Data records read so far.
    qint64 dataRecords() const { return m_dataRecords; }

    // The file is empty, or holds no record at all.
    QString fileFault() const override;

protected:
    QString tooLongText() const override;
    QString afterEndText(qint64 endLine) const override;
    RecordStep take(const RecordLine &line) override;

private:
    SRecord m_record;
    qint64 m_dataRecords = 0;
    qint64 m_otherRecords = 0; // S0, S5, S6
};

// ---- This tool's own layout ----------------------------------------------

// Whether an S-record file has the layout this tool writes: the fixed header
// line, S3 records of 16 data bytes each following the one before (the last
// may hold fewer), the fixed end line and nothing after it; upper-case hex,
// every line ended by LF alone. Names the first difference.
class SRecordLayoutCheck : public RecordLayoutCheck
{
public:
    // Each line as read; record is null when the line is not a record, and
    // fault then says why.
    void line(const RecordLine &line, const SRecord *record, const QString &fault);
    // Once the reading has ended after lineCount lines.
    void finish(qint64 lineCount);

    // What the file holds when it has the layout.
    QString sameText() const;

private:
    void betweenFixedLines(const RecordLine &line, const SRecord *record, const QString &fault);
    void dataRecord(const RecordLine &line, const SRecord &record);

    enum class Section { Header, Records, End };
    Section m_section = Section::Header;
    qint64 m_records = 0;
    std::optional<quint32> m_nextAddress;
    int m_lastCount = 0;
};

#endif
