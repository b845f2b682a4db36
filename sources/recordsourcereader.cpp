/*
 * Runs one loop for both record formats. The format's reader yields a step per line, and each step
 * either is skipped, ends the reading with a failure or a stop, or hands a data record to the sink
 * as one piece whose origin is its line number. The entry address the reader has seen so far is
 * reported however the reading ends, so a stopped reading still carries it.
 */
#include "recordsourcereader.h"

#include "intelhex.h"
#include "srecord.h"

namespace {
// Lines read between two looks at a stop request.
constexpr qint64 StopCheckInterval = 4096;

// A source takes every record of its file or none: the first fault of any
// kind, a wrong checksum or count among them, makes the file unusable, as
// loading part of a firmware is worse than none.
template <typename Reader>
SourceReading ReadRecordSource(Reader &reader, const SourcePieceSink &sink, const SourceStopRequest &stopRequested)
{
    SourceReading reading;
    // Every exit goes through ended, so the failure and the entry address are always reported
    // together.
    const auto ended = [&](const Failure &failure) {
        reading.failure = failure;
        reading.entryAddress = reader.entryAddress();
        return reading;
    };
    // An empty fault text means the reader found nothing wrong, so the reading ends with no
    // failure.
    const auto malformed = [](const QString &fault) {
        return fault.isEmpty() ? Failure() : Failure(FailureKind::SourceFormatInvalid, fault);
    };
    for (;;) {
        const RecordStep step = reader.next();
        const qint64 lineNumber = reader.line().number;
        if (step == RecordStep::Ended)
            return ended(malformed(reader.fileFault()));
        // The stop request is asked only on lines whose number is a multiple of 4096. The check
        // comes before the switch, so blank lines and faulty lines count towards it too.
        if (lineNumber % StopCheckInterval == 0 && stopRequested && stopRequested()) {
            reading.stopped = true;
            return ended(Failure());
        }
        switch (step) {
        case RecordStep::Blank:
            continue;
        case RecordStep::ReadFailed:
            return ended(Failure(FailureKind::SourceReadFailed, QString(), reader.fault()));
        case RecordStep::Record:
        case RecordStep::CountFault:
            break;
        default:
            return ended(malformed(LineFault(lineNumber, reader.fault())));
        }
        const auto &record = reader.record();
        // The checksum is checked before the count fault, so a line with both faults is reported
        // by its checksum.
        if (!record.checksumMatches())
            return ended(malformed(LineFault(lineNumber, ChecksumFault(record.checksum, record.computedChecksum))));
        if (step == RecordStep::CountFault)
            return ended(malformed(LineFault(lineNumber, reader.fault())));
        // Only data records that hold bytes become pieces. A false from the sink marks the reading
        // stopped, with no failure.
        if (reader.isData() && record.count > 0
            && !sink({reader.address(), record.data.data(), record.count, lineNumber})) {
            reading.stopped = true;
            return ended(Failure());
        }
    }
}
} // namespace

SourceReading ReadIntelHexSource(QIODevice *device, const SourcePieceSink &sink,
                                 const SourceStopRequest &stopRequested)
{
    IntelHexFileReader reader(device);
    return ReadRecordSource(reader, sink, stopRequested);
}

SourceReading ReadSRecordSource(QIODevice *device, const SourcePieceSink &sink, const SourceStopRequest &stopRequested)
{
    SRecordFileReader reader(device);
    return ReadRecordSource(reader, sink, stopRequested);
}
