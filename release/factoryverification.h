#ifndef VANDREL_RELEASE_FACTORYVERIFICATION_H
#define VANDREL_RELEASE_FACTORYVERIFICATION_H

#include "releasemanifest.h"

#include <QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QFile;
QT_END_NAMESPACE

// Where a factory .bin that matched its hash starts: its lowest region's start.
quint64 FactoryBinStart(const ManifestFactory &factory);

// One region of a factory .bin against the manifest: its bytes' SHA-256,
// then its bytes against what filled it, laid out again the way the
// factory files were: image (the member's image file at imageAddress),
// sourcePath (a region file, raw at the region's start or addressed), or
// the erased value. An empty sourcePath for a file region checks the hash
// alone. Returns an empty text, or why the region fails.
struct RegionCheck
{
    QFile *bin = nullptr;
    quint64 binStart = 0;
    quint8 erased = 0xFF;
    QFile *image = nullptr;
    quint32 imageAddress = 0;
    QString imagePath;
    QString sourcePath;
};

QString FactoryRegionProblem(const ManifestRegion &region, const RegionCheck &check);

#endif
