/*
 * Rewinds the device and hands the reading to the reader of the given format. Also turns piece
 * origins into text for messages.
 */
#include "sourcereader.h"

#include "elffile.h"
#include "recordsourcereader.h"

#include <QIODevice>

QString SourceReading::originText(qint64 origin) const
{
    // With no names, the origin is a record file's line number. An origin outside the range of an
    // ELF's names falls back to "piece N".
    if (originNames.empty())
        return QStringLiteral("line %1").arg(origin);
    if (origin >= 0 && size_t(origin) < originNames.size())
        return originNames[size_t(origin)];
    return QStringLiteral("piece %1").arg(origin);
}

SourceReading ReadSourcePieces(QIODevice *device, SourceFormat format, const SourcePieceSink &sink,
                               const SourceStopRequest &stopRequested)
{
    // A failed seek is reported with the device's error string as the system's cause, before any
    // reader runs.
    if (!device->seek(0)) {
        SourceReading reading;
        reading.failure = Failure(FailureKind::SourceReadFailed, QString(), device->errorString());
        return reading;
    }
    switch (format) {
    case SourceFormat::Elf:
        return ReadElfSource(device, sink, stopRequested);
    case SourceFormat::IntelHex:
        return ReadIntelHexSource(device, sink, stopRequested);
    case SourceFormat::SRecord:
        return ReadSRecordSource(device, sink, stopRequested);
    default:
        break;
    }
    // Auto and Binary reach this point: they give no addresses to place.
    SourceReading reading;
    reading.failure = Failure(FailureKind::SourceFormatInvalid,
                              QStringLiteral("a %1 file is not an addressed source").arg(SourceFormatTitle(format)));
    return reading;
}
