/*
 * Holds what the record formats share. WriteRecordFile streams a whole image in fixed blocks
 * through a format's block formatter. RecordStreamWriter gathers data handed out at addresses into
 * records of up to 16 adjacent bytes. It buffers their text and writes it in 256 KiB runs, then
 * adds the format's tail in finish(). RecordFileReader turns device lines into steps, handling
 * blank lines and lines after the end record before the format's take() sees a line.
 * RecordLayoutCheck keeps only the first difference it is told.
 */
#include "recordfile.h"

#include "deviceio.h"
#include "hexdigits.h"

#include <QIODevice>

#include <cstring>

Failure WriteRecordFile(QIODevice *image, QIODevice *output, const QByteArray &head, const QByteArray &tail,
                        int maxTextPerBlock, const RecordBlockFormatter &formatBlock,
                        const RecordBlockWritten &blockWritten)
{
    const auto imageUnread = [image]() {
        // A null image has no device to ask, so its cause is left empty.
        return Failure(FailureKind::FileUnreadable, QString(), image ? image->errorString() : QString());
    };
    const auto outputUnwritten = [output]() {
        return Failure(FailureKind::FileUnwritable, QString(), output->errorString());
    };
    // A null output is reported through imageUnread, since outputUnwritten would have no device to
    // ask for its error.
    if (!image || !output || !image->seek(0))
        return imageUnread();
    if (!WriteAll(output, head.constData(), head.size()))
        return outputUnwritten();

    QByteArray block(RecordFileBlockSize, Qt::Uninitialized);
    QByteArray text(maxTextPerBlock, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const qint64 n = ReadUpTo(image, reinterpret_cast<quint8 *>(block.data()), RecordFileBlockSize);
        if (n < 0)
            return imageUnread();
        if (n == 0)
            break;
        const char *end = formatBlock(text.data(), offset, reinterpret_cast<const quint8 *>(block.constData()), int(n));
        if (!WriteAll(output, text.constData(), end - text.constData()))
            return outputUnwritten();
        offset += n;
        // The stop is checked after a block's text is written. A cancelled output therefore holds
        // the records of every block so far, but no tail.
        if (blockWritten && !blockWritten(n))
            return Failure(FailureKind::Cancelled, QStringLiteral("stopped on request"));
        // A block shorter than RecordFileBlockSize ends the loop without another read.
        if (n < RecordFileBlockSize)
            break;
    }
    return WriteAll(output, tail.constData(), tail.size()) ? Failure() : outputUnwritten();
}

namespace {
constexpr int RecordStreamBytes = 16;
constexpr int RecordStreamTextBlock = 256 * 1024;
} // namespace

// The text buffer holds one full run plus one record. flushRecord formats a record while the text
// is still under a run, so the record always fits before it is flushed.
RecordStreamWriter::RecordStreamWriter(QIODevice *output, const QByteArray &head, int maxRecordText)
    : m_output(output), m_head(head), m_text(RecordStreamTextBlock + maxRecordText, Qt::Uninitialized)
{
}

Failure RecordStreamWriter::unwritten() const
{
    return Failure(FailureKind::FileUnwritable, QString(), m_output->errorString());
}

Failure RecordStreamWriter::data(quint64 address, const quint8 *bytes, qint64 size)
{
    // The head is written on the first call, even one with no bytes. Because finish() makes such a
    // call, a file without data still gets its head.
    if (!m_head.isEmpty()) {
        if (!WriteAll(m_output, m_head.constData(), m_head.size()))
            return unwritten();
        m_head.clear();
    }
    while (size > 0) {
        // A record holds bytes that follow each other: a gap ends it.
        if (m_recordSize > 0 && address != m_recordAddress + quint64(m_recordSize)) {
            if (const Failure failure = flushRecord())
                return failure;
        }
        if (m_recordSize == 0)
            m_recordAddress = address;
        // The bytes are taken in pieces that fill the held record up to 16 bytes. For example, 40
        // bytes from an empty record fill 16, 16 and 8, and the last 8 stay held.
        const int n = int(qMin<qint64>(size, RecordStreamBytes - m_recordSize));
        memcpy(m_record + m_recordSize, bytes, size_t(n));
        m_recordSize += n;
        address += quint64(n);
        bytes += n;
        size -= n;
        if (m_recordSize == RecordStreamBytes) {
            if (const Failure failure = flushRecord())
                return failure;
        }
    }
    return Failure();
}

Failure RecordStreamWriter::flushRecord()
{
    if (m_recordSize == 0)
        return Failure();
    // The cast keeps the address to 32 bits, which holds because address + size never exceeds
    // 2^32.
    char *end = formatRecord(m_text.data() + m_textSize, quint32(m_recordAddress), m_record, m_recordSize);
    m_textSize = end - m_text.constData();
    m_recordSize = 0;
    return flushText(false);
}

Failure RecordStreamWriter::flushText(bool always)
{
    // Text stays buffered until it reaches 256 KiB, unless always forces out whatever is held.
    if (!always && m_textSize < RecordStreamTextBlock)
        return Failure();
    if (!WriteAll(m_output, m_text.constData(), m_textSize))
        return unwritten();
    m_textSize = 0;
    return Failure();
}

Failure RecordStreamWriter::finish(std::optional<quint32> entry)
{
    // This writes the head if no data call did. The held record is then formatted, all text is
    // flushed, and the tail follows last.
    if (const Failure failure = data(0, nullptr, 0))
        return failure;
    if (const Failure failure = flushRecord())
        return failure;
    if (const Failure failure = flushText(true))
        return failure;
    const QByteArray end = tail(entry);
    return WriteAll(m_output, end.constData(), end.size()) ? Failure() : unwritten();
}

QString LineFault(qint64 lineNumber, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(lineNumber).arg(what);
}

QString EmptyFileText()
{
    return QStringLiteral("the file is empty");
}

QString ChecksumFault(quint8 stored, quint8 computed)
{
    return QStringLiteral("checksum %1, the record sums to %2").arg(HexDigits(stored, 2), HexDigits(computed, 2));
}

RecordFileReader::RecordFileReader(QIODevice *device, int maxLineLength) : m_lines(device, maxLineLength) {}

RecordStep RecordFileReader::next()
{
    switch (m_lines.next()) {
    case RecordLineReader::EndOfFile:
        return RecordStep::Ended;
    case RecordLineReader::ReadFailed:
        return fail(RecordStep::ReadFailed, m_lines.readError());
    case RecordLineReader::TooLong:
        return fail(RecordStep::TooLong, tooLongText());
    case RecordLineReader::LineRead:
        break;
    }
    const RecordLine &line = m_lines.line();
    // Blank lines return before the after-end check, so blank lines after the end record are
    // Blank, not a fault.
    if (line.isBlank())
        return RecordStep::Blank;
    // Loaders stop at the end record: data behind it would not be loaded.
    if (m_endLine)
        return fail(RecordStep::LineFault, afterEndText(m_endLine));
    return take(line);
}

void RecordLayoutCheck::differ(qint64 lineNumber, const QString &what)
{
    if (m_difference.isEmpty())
        m_difference = LineFault(lineNumber, what);
}

void RecordLayoutCheck::differInFile(const QString &what)
{
    if (m_difference.isEmpty())
        m_difference = what;
}
