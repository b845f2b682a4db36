#ifndef VANDREL_FACTORY_FACTORYRUN_H
#define VANDREL_FACTORY_FACTORYRUN_H

#include "conversion.h"
#include "conversionset.h"
#include "factoryformat.h"
#include "factoryplan.h"
#include "failure.h"
#include "memorymap.h"
#include "regionfile.h"

#include <QByteArray>
#include <QString>

#include <memory>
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
    bool hashRecordFiles = false;       // the .s19 and .hex read back for their size and SHA-256 too
};

struct FactoryFileFacts
{
    FactoryFormat format = FactoryFormat::Binary;
    QString path;
    qint64 size = 0;    // as read back: the .bin always, record files when asked
    QByteArray sha256;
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

// A profile's region files, open until the set is in place.
struct FactoryInputs
{
    std::vector<std::unique_ptr<RegionFile>> files; // one per region; null but for File regions

    // One content per region of the map: the image region's is image.
    std::vector<const RegionContent *> contents(const MemoryMap &map, const RegionContent *image) const;
};

// The pieces of a set that writes factory files beside other files (a
// release): the region files opened and the map planned without the image,
// every refusal before the set is claimed; the factory files and region
// files added to the set; once the member is staged, the factory files
// written under their temporary names, at the set's added files from
// firstAdded on.
Failure PrepareFactory(const FactoryRequest &request, FactoryInputs &inputs);
void AddFactoryFiles(const FactoryRequest &request, ConversionSetFiles &set);
Failure WriteFactoryFiles(ConversionSet &set, std::size_t member, std::size_t firstAdded,
                          const FactoryRequest &request, const FactoryInputs &inputs, FactoryResult &result);

// Writes the factory files of every request together with each profile's
// conversion, all or none (see ConversionSet): every refusal (the map
// against its contents, a region's file that is missing or unreadable, two
// files of the set that are one, a locked output) comes before anything is
// put in place, and a failure later leaves every previous file as it was.
Failure RunFactory(const std::vector<FactoryRequest> &requests, std::vector<FactoryResult> *results);

#endif
