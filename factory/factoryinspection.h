#ifndef VANDREL_FACTORY_FACTORYINSPECTION_H
#define VANDREL_FACTORY_FACTORYINSPECTION_H

#include "factoryplan.h"
#include "failure.h"
#include "imageinspection.h"
#include "memorymap.h"

#include <QString>

#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// One region of a factory file against what the map says it holds.
struct RegionVerdict
{
    PlannedRegion region;
    bool passed = false;
    QString detail; // one English line: what it holds, or where it first differs
    // The image region: the stamped image found at the start of its slot.
    std::optional<ImageInspection> image;
};

struct FactoryInspection
{
    FactoryPlan plan;
    // The file is not the size of the map's .bin; the regions are then not read.
    QString sizeFault;
    std::vector<RegionVerdict> regions; // in address order

    bool passed() const;
};

// Reads a factory .bin (open for reading) against a map: the stamped image
// at the image region's start and its verdict, every other region equal to
// its file or erased, every byte no content gives the erased value. Returns
// none, or why the map or its files give no layout to check against.
Failure InspectFactory(QIODevice *file, const MemoryMap &map, FactoryInspection *inspection);

#endif
