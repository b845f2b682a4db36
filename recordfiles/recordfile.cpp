#include "recordfile.h"

#include "deviceio.h"
#include "hexdigits.h"

#include <QIODevice>

Failure WriteRecordFile(QIODevice *image, QIODevice *output, const QByteArray &head, const QByteArray &tail,
                        int maxTextPerBlock, const RecordBlockFormatter &formatBlock,
                        const RecordBlockWritten &blockWritten)
{
    const auto imageUnread = [image]() {
        return Failure(FailureKind::FileUnreadable, QString(), image ? image->errorString() : QString());
    };
    const auto outputUnwritten = [output]() {
        return Failure(FailureKind::FileUnwritable, QString(), output->errorString());
    };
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
        if (blockWritten && !blockWritten(n))
            return Failure(FailureKind::Cancelled, QStringLiteral("stopped on request"));
        if (n < RecordFileBlockSize)
            break;
    }
    return WriteAll(output, tail.constData(), tail.size()) ? Failure() : outputUnwritten();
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
