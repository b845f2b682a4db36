#ifndef VANDREL_VECTORS_DEVICEVECTORS_H
#define VANDREL_VECTORS_DEVICEVECTORS_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

// What every vector is stamped from.
struct VectorSource
{
    QByteArray payload; // at least one byte, so a payload byte can be damaged
    quint16 version = 0;
    quint32 seconds = 0;
};

// How a device is to check one file: held whole (the file's size is the
// image's), or as the start of a slot of the given size.
enum class VectorCheck { Image, Slot };

// One file of the set and the verdict the device check must give for it, by
// the name the device library gives its verdicts ("ok", "bad-magic", ...).
struct DeviceVector
{
    QString fileName;
    VectorCheck check = VectorCheck::Image;
    qint64 size = 0; // the file's size for Image, the slot's for Slot
    QString verdict;
    QString damage; // what differs from a good image, one line; empty for a good one
    QByteArray contents;
};

// The vectors, built in memory with this tool's own codec: a good image in
// each byte order, one in a slot of erased flash, and one damaged image for
// each refusal of the device check.
class DeviceVectorSet
{
public:
    explicit DeviceVectorSet(const VectorSource &source);

    int count() const { return int(m_recipes.size()); }
    // Built on demand: a large payload is held a few times only.
    DeviceVector vector(int index) const;

    // The index file: one line per vector, FILE CHECK SIZE VERDICT VERSION
    // SECONDS PAYLOAD, after comment lines that say what they mean.
    QByteArray index() const;
    static QString indexFileName() { return QStringLiteral("index.txt"); }

    // The payload sizes the set can be made of.
    static constexpr qint64 MinPayloadSize = 1;
    static constexpr qint64 MaxPayloadSize = 16 * 1024 * 1024;

    struct Recipe;

private:
    QByteArray goodImage(int littleEndian) const;

    VectorSource m_source;
    std::vector<const Recipe *> m_recipes;
};

#endif
