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
    const auto ended = [&](const QString &fault) {
        reading.fault = fault;
        reading.entryAddress = reader.entryAddress();
        return reading;
    };
    for (;;) {
        const RecordStep step = reader.next();
        const qint64 lineNumber = reader.line().number;
        if (step == RecordStep::Ended)
            return ended(reader.fileFault());
        if (lineNumber % StopCheckInterval == 0 && stopRequested && stopRequested()) {
            reading.stopped = true;
            return ended(QString());
        }
        switch (step) {
        case RecordStep::Blank:
            continue;
        case RecordStep::ReadFailed:
            reading.readFailed = true;
            return ended(reader.fault());
        case RecordStep::Record:
        case RecordStep::CountFault:
            break;
        default:
            return ended(LineFault(lineNumber, reader.fault()));
        }
        const auto &record = reader.record();
        if (!record.checksumMatches())
            return ended(LineFault(lineNumber, ChecksumFault(record.checksum, record.computedChecksum)));
        if (step == RecordStep::CountFault)
            return ended(LineFault(lineNumber, reader.fault()));
        if (reader.isData() && record.count > 0
            && !sink({reader.address(), record.data.data(), record.count, lineNumber})) {
            reading.stopped = true;
            return ended(QString());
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
