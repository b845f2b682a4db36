#ifndef VANDREL_FACTORY_FACTORYWALK_H
#define VANDREL_FACTORY_FACTORYWALK_H

#include "factoryplan.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// Takes a factory file's bytes in address order, from the .bin's first
// address to its end: the contents' data, and the erased value wherever no
// data is (inside a region and between regions). A .bin writes both, a
// record file only the data. Each call returns false to stop the walk.
class FactorySink
{
public:
    virtual ~FactorySink() = default;
    virtual bool beginRegion(const PlannedRegion &) { return true; }
    virtual bool endRegion(const PlannedRegion &) { return true; }
    virtual bool data(quint64 address, const quint8 *bytes, qint64 size) = 0;
    // size bytes of the erased value from address on.
    virtual bool fill(quint64 address, quint64 size) = 0;
};

struct FactoryWalk
{
    // Why a content's bytes could not be read; empty when they were.
    QString readError;
    // A sink stopped the walk (it knows why).
    bool stopped = false;

    bool complete() const { return readError.isEmpty() && !stopped; }
};

// Hands the planned file to every sink at once, reading each content once,
// so memory stays the same whatever the gaps. contents as for PlanFactory.
FactoryWalk WalkFactory(const FactoryPlan &plan, const std::vector<const RegionContent *> &contents,
                        const std::vector<FactorySink *> &sinks);

#endif
