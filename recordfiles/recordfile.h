#ifndef VANDREL_RECORDFILES_RECORDFILE_H
#define VANDREL_RECORDFILES_RECORDFILE_H

#include "failure.h"
#include "recordline.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// What the record formats (srecord.h, intelhex.h) share: how a file of
// records is written a block at a time, read a line at a time, and checked
// against the layout this tool writes.

// ---- Writing -------------------------------------------------------------

// Formats the records of one block of the image at out and returns the end.
// offset is the block's offset in the image; blocks hold whole records.
using RecordBlockFormatter = std::function<char *(char *out, qint64 offset, const quint8 *data, int size)>;

// Told after each block how many image bytes it held; false stops the writing.
using RecordBlockWritten = std::function<bool(qint64 imageBytes)>;

// Writes a text file of records: head, the records of the image read from
// offset 0 to its end, then tail. The image is read and the text written a
// block at a time, so memory stays the same for an image of any size.
// maxTextPerBlock bounds what formatBlock writes for one block. Returns
// none, or: FileUnreadable (the image could not be read), FileUnwritable
// (the output could not be written; the causes are the devices'), or
// Cancelled (blockWritten asked to stop).
Failure WriteRecordFile(QIODevice *image, QIODevice *output, const QByteArray &head, const QByteArray &tail,
                        int maxTextPerBlock, const RecordBlockFormatter &formatBlock,
                        const RecordBlockWritten &blockWritten = {});

// Bytes of the image in one block: whole records of 16 bytes.
constexpr int RecordFileBlockSize = 4096 * 16;

// Writes a record file of data handed out at addresses, ascending, in
// pieces of any size: records of up to 16 bytes, never across a gap, and
// gaps left as gaps; text goes out a block at a time, so memory stays the
// same whatever the data or the gaps. Each format's writer (SRecordStream,
// IntelHexStream) formats the records and the lines around them. Methods
// return none, or FileUnwritable with the output's cause.
class RecordStreamWriter
{
public:
    virtual ~RecordStreamWriter() = default;
    RecordStreamWriter(const RecordStreamWriter &) = delete;
    RecordStreamWriter &operator=(const RecordStreamWriter &) = delete;

    // address + size is at most 2^32, and address is not below the end of
    // the data handed out before.
    Failure data(quint64 address, const quint8 *bytes, qint64 size);
    // The records still held, then the end lines; entry is the start address
    // the file ends with, when it states one.
    Failure finish(std::optional<quint32> entry);

protected:
    // maxRecordText: the longest text formatRecord writes for one record.
    RecordStreamWriter(QIODevice *output, const QByteArray &head, int maxRecordText);

    // Formats one record of 1 to 16 bytes at out and returns the end.
    virtual char *formatRecord(char *out, quint32 address, const quint8 *data, int count) = 0;
    virtual QByteArray tail(std::optional<quint32> entry) const = 0;

private:
    Failure flushRecord();
    Failure flushText(bool always);
    Failure unwritten() const;

    QIODevice *m_output;
    QByteArray m_head;
    QByteArray m_text;
    qint64 m_textSize = 0;
    quint8 m_record[16] = {};
    int m_recordSize = 0;
    quint64 m_recordAddress = 0;
};

// ---- Reading -------------------------------------------------------------

// What one step of a record file reader met (see RecordFileReader::next).
enum class RecordStep {
    Record,     // a well-formed record; its checksum may still be wrong
    Blank,      // an empty line
    CountFault, // a well-formed record that says the file is wrong (an S5
                // count): fault() says how; the lines after it can be read
    LineFault,  // a line that is no record of the format, a record after the
                // end record, or one that cannot be placed: fault() says why;
                // nothing after it can be trusted
    TooLong,    // a line longer than any record: fault() says so, and the line
                // itself is not read
    Ended,      // no line is left; fileFault() says what the file lacks
    ReadFailed, // the device failed; fault() says why
};

// "line 7: what", as every message about one line begins.
QString LineFault(qint64 lineNumber, const QString &what);

// A file without a line.
QString EmptyFileText();

// A record whose checksum is not the one its fields give.
QString ChecksumFault(quint8 stored, quint8 computed);

// Reads a record file line by line, in bounded memory whatever it holds:
// any record length, any order, hex digits of either case, LF or CR LF.
// The rules every format shares are here; each format's reader
// (SRecordFileReader, IntelHexFileReader) parses its lines and keeps what
// its records say (addresses, the entry address, the end). A consumer calls
// next() until Ended, or stops at the first fault it will not read past.
class RecordFileReader
{
public:
    virtual ~RecordFileReader() = default;
    RecordFileReader(const RecordFileReader &) = delete;
    RecordFileReader &operator=(const RecordFileReader &) = delete;

    // Reads the next line: a line after the end record is a LineFault, and
    // a well-formed one goes to the format to be taken.
    RecordStep next();

    // The line just read (its number is the count of lines so far).
    const RecordLine &line() const { return m_lines.line(); }
    // Why the line or the device failed, without the line number.
    const QString &fault() const { return m_fault; }
    // Once Ended: what the file as a whole lacks, or an empty text.
    virtual QString fileFault() const = 0;

    // The execution start address its records give, if any.
    std::optional<quint64> entryAddress() const { return m_entryAddress; }

protected:
    RecordFileReader(QIODevice *device, int maxLineLength);

    virtual QString tooLongText() const = 0;
    virtual QString afterEndText(qint64 endLine) const = 0;
    // Parses the line (not blank) and takes its record: Record, CountFault or
    // LineFault (with fault set).
    virtual RecordStep take(const RecordLine &line) = 0;

    RecordStep fail(RecordStep step, const QString &fault)
    {
        m_fault = fault;
        return step;
    }

    qint64 m_endLine = 0; // of the end record, once read
    std::optional<quint64> m_entryAddress;

private:
    RecordLineReader m_lines;
    QString m_fault;
};

// ---- Checking this tool's own layout ---------------------------------------

// What the layout checks of the formats share: the first line that differs
// from the layout this tool writes.
class RecordLayoutCheck
{
public:
    // A line that could not be read as a record at all (too long).
    void unreadable(qint64 lineNumber, const QString &fault) { differ(lineNumber, fault); }

    bool differs() const { return !m_difference.isEmpty(); }
    // The first difference, "line 7: ..." or one of the whole file.
    const QString &difference() const { return m_difference; }

protected:
    // Keeps only the first difference: what follows it is measured against a
    // layout the file has already left.
    void differ(qint64 lineNumber, const QString &what);
    // A difference of the whole file (it is empty, it ends too soon).
    void differInFile(const QString &what);

private:
    QString m_difference;
};

#endif
