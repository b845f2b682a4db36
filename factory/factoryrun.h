#ifndef VANDREL_FACTORY_FACTORYRUN_H
#define VANDREL_FACTORY_FACTORYRUN_H

#include "conversion.h"
#include "factoryformat.h"
#include "factoryplan.h"
#include "failure.h"
#include "memorymap.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// One profile's factory file: its conversion (the stamped image and the
// profile's own files), its map, and the formats to write.
struct FactoryRequest
{
    QString label; // profile 0 "Main board", as messages name it
    ConversionRequest conversion;
    MemoryMap map;
    std::vector<FactoryFormat> formats; // in table order
    std::optional<quint64> maxSize;     // of the .bin; none: the sum of the regions
};

struct FactoryFileFacts
{
    FactoryFormat format = FactoryFormat::Binary;
    QString path;
};

// What a profile's factory file holds, for the layout report.
struct FactoryResult
{
    QString label;
    FactoryPlan plan;
    std::vector<FactoryFileFacts> files;
    std::vector<QByteArray> regionSha256; // in the plan's region order
    QByteArray sha256;                    // of the whole .bin, written or not
    ConversionFacts conversion;
};

// Writes the factory files of every request together with each profile's
// conversion, all or none (see ConversionSet): every refusal (the map
// against its contents, a region's file that is missing or unreadable, two
// files of the set that are one, a locked output) comes before anything is
// put in place, and a failure later leaves every previous file as it was.
Failure RunFactory(const std::vector<FactoryRequest> &requests, std::vector<FactoryResult> *results);

#endif
