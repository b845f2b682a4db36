#ifndef VANDREL_CLI_SOURCESUMMARY_H
#define VANDREL_CLI_SOURCESUMMARY_H

#include "conversion.h"

#include <QJsonArray>
#include <QJsonObject>

// The summary of "convert --json" with what the source gave added to its
// "source" object: "format" (binary, elf, ihex, srec) and, for an addressed
// source, "dataRanges", "fill", "filledRanges" and "entryAddress" when it
// gives one. A range is {"start", "end", "size"}, end excluded.
QJsonObject WithSourceFacts(const QJsonObject &summary, const SourceFacts &facts);

// The pieces of that vocabulary other documents share: an address as
// "0x08000000", a byte as "0xFF", ranges as above.
QString AddressJson(quint64 address);
QString ByteJson(quint8 value);
QJsonArray AddressRangesJson(const std::vector<AddressRange> &ranges);

#endif
