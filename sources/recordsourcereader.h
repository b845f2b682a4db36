#ifndef VANDREL_SOURCES_RECORDSOURCEREADER_H
#define VANDREL_SOURCES_RECORDSOURCEREADER_H

#include "sourcepiece.h"

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// Record files as sources, read through their format's file reader
// (IntelHexFileReader, SRecordFileReader), whose rules they follow. The first
// line that is not a well-formed record, a wrong checksum, a wrong count or a
// record after the end record makes the file unusable: loading part of a
// firmware is worse than none. Each data record is one piece, its origin the
// line number.
SourceReading ReadIntelHexSource(QIODevice *device, const SourcePieceSink &sink,
                                 const SourceStopRequest &stopRequested = SourceStopRequest());
SourceReading ReadSRecordSource(QIODevice *device, const SourcePieceSink &sink,
                                const SourceStopRequest &stopRequested = SourceStopRequest());

#endif
