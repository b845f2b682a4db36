#include "factoryverification.h"

#include "factoryplan.h"
#include "factorywalk.h"
#include "memorymap.h"
#include "messagetext.h"
#include "regionfile.h"
#include "sha256.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
constexpr qint64 Chunk = 1024 * 1024;

// The .bin's bytes against the bytes a walk of the region hands out; stops
// at the first address that differs.
class BinComparison : public FactorySink
{
public:
    BinComparison(QFile *bin, quint64 binStart, quint8 erased)
        : m_bin(bin), m_binStart(binStart), m_erased(erased), m_buffer(int(Chunk), Qt::Uninitialized)
    {
    }

    bool data(quint64 address, const quint8 *bytes, qint64 size) override
    {
        return compare(address, quint64(size), bytes);
    }
    bool fill(quint64 address, quint64 size) override { return compare(address, size, nullptr); }

    const QString &problem() const { return m_problem; }

private:
    // bytes null: the erased value.
    bool compare(quint64 address, quint64 size, const quint8 *bytes)
    {
        while (size > 0) {
            const qint64 n = qint64(std::min<quint64>(size, quint64(Chunk)));
            if (!m_bin->seek(qint64(address - m_binStart)) || m_bin->read(m_buffer.data(), n) != n) {
                m_problem = QStringLiteral("the factory .bin cannot be read at %1").arg(HexNumber(quint32(address), 8));
                return false;
            }
            for (qint64 i = 0; i < n; ++i) {
                const quint8 expected = bytes ? bytes[i] : m_erased;
                if (quint8(m_buffer.at(int(i))) != expected) {
                    m_problem = QStringLiteral("its byte at %1 is %2, not %3 as %4")
                                    .arg(HexNumber(quint32(address + quint64(i)), 8),
                                         HexNumber(quint8(m_buffer.at(int(i))), 2), HexNumber(expected, 2),
                                         bytes ? QStringLiteral("its content holds") : QStringLiteral("erased"));
                    return false;
                }
            }
            address += quint64(n);
            size -= quint64(n);
            if (bytes)
                bytes += n;
        }
        return true;
    }

    QFile *m_bin;
    quint64 m_binStart;
    quint8 m_erased;
    QByteArray m_buffer;
    QString m_problem;
};

QString regionSha256(QFile *bin, quint64 offset, quint64 size, QByteArray *hex)
{
    if (!bin->seek(qint64(offset)))
        return bin->errorString();
    Sha256 hash;
    QByteArray chunk(int(Chunk), Qt::Uninitialized);
    while (size > 0) {
        const qint64 n = qint64(std::min<quint64>(size, quint64(Chunk)));
        if (bin->read(chunk.data(), n) != n)
            return QStringLiteral("the factory .bin ends early");
        hash.add(chunk.constData(), n);
        size -= quint64(n);
    }
    *hex = hash.hex();
    return QString();
}

RegionContentKind contentKind(const QString &name)
{
    for (const RegionContentKind kind : {RegionContentKind::Erased, RegionContentKind::Image, RegionContentKind::File}) {
        if (RegionContentName(kind) == name)
            return kind;
    }
    return RegionContentKind::Erased;
}

// The region laid out again from what filled it, against the .bin's bytes.
QString contentProblem(const ManifestRegion &region, const RegionCheck &check)
{
    MemoryMap map;
    map.erased = check.erased;
    MapRegion mapRegion;
    mapRegion.name = region.name;
    mapRegion.range = AddressRange{region.start, region.start + region.size};
    mapRegion.content = contentKind(region.content);
    mapRegion.file = check.sourcePath;
    map.regions.push_back(mapRegion);

    RegionContent image;
    RegionFile file;
    const RegionContent *content = nullptr;
    if (mapRegion.content == RegionContentKind::Image) {
        image = RawContent(check.image, check.imageAddress, QStringLiteral("stamped image ") + Quoted(check.imagePath));
        content = &image;
    } else if (mapRegion.content == RegionContentKind::File) {
        if (const Failure failure = file.open(mapRegion, check.erased))
            return failure.text();
        content = &file.content();
    }
    const FactoryPlanning planning = PlanFactory(map, {content}, AddressSpaceEnd);
    if (!planning.plan)
        return planning.refusalText;
    BinComparison comparison(check.bin, check.binStart, check.erased);
    const FactoryWalk walk = WalkFactory(*planning.plan, {content}, {&comparison});
    if (!walk.readError.isEmpty())
        return walk.readError;
    return comparison.problem();
}
} // namespace

quint64 FactoryBinStart(const ManifestFactory &factory)
{
    quint64 start = AddressSpaceEnd;
    for (const ManifestRegion &region : factory.regions)
        start = std::min<quint64>(start, region.start);
    return start;
}

QString FactoryRegionProblem(const ManifestRegion &region, const RegionCheck &check)
{
    const quint64 end = quint64(region.start) + region.size;
    if (region.start < check.binStart || end > AddressSpaceEnd
        || end - check.binStart > quint64(check.bin->size()))
        return QStringLiteral("lies outside the factory .bin (%1 to %2)")
            .arg(HexNumber(quint32(check.binStart), 8))
            .arg(HexNumber(quint32(check.binStart + quint64(check.bin->size()) - 1), 8));
    QByteArray sha256;
    const QString unread = regionSha256(check.bin, region.start - check.binStart, region.size, &sha256);
    if (!unread.isEmpty())
        return QStringLiteral("cannot be read: ") + unread;
    if (sha256 != region.sha256)
        return QStringLiteral("the SHA-256 of its bytes differs from the manifest's");
    if (region.content == QLatin1String("file") && check.sourcePath.isEmpty())
        return QString();
    return contentProblem(region, check);
}
