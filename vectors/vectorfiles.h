#ifndef VANDREL_VECTORS_VECTORFILES_H
#define VANDREL_VECTORS_VECTORFILES_H

#include "failure.h"

#include <QString>

class DeviceVectorSet;

// Writes every vector of the set and its index into folder, whole or
// nothing, as a conversion writes its outputs: each file under a temporary
// name beside its target, all put in place together once all are on the
// disk, previous files given back when one cannot be placed; a second run
// onto the same files is refused while one writes them. The folder is made
// when it is missing (its parent must exist) and removed again when the run
// fails. No output may be the input the vectors were made from (inputPath;
// empty for none). Returns none, or the failure naming the file.
Failure WriteVectorFiles(const QString &folder, const DeviceVectorSet &set, const QString &inputPath);

#endif
