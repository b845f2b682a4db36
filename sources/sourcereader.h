#ifndef VANDREL_SOURCES_SOURCEREADER_H
#define VANDREL_SOURCES_SOURCEREADER_H

#include "sourceformat.h"
#include "sourcepiece.h"

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// Reads an addressed source (ELF, Intel HEX or S-records) from offset 0,
// handing each piece of data to sink in file order. stopRequested, when
// given, is asked as the reading goes on, also between lines without data.
SourceReading ReadSourcePieces(QIODevice *device, SourceFormat format, const SourcePieceSink &sink,
                               const SourceStopRequest &stopRequested = SourceStopRequest());

#endif
