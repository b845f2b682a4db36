#ifndef VANDREL_SOURCES_ELFPAYLOAD_H
#define VANDREL_SOURCES_ELFPAYLOAD_H

#include "failure.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// An ELF's loadable pieces placed by address without holding their bytes:
// they stay in the file and are read from it in chunks as the payload is
// handed out, so memory stays at a chunk whatever the span.
class ElfPayload
{
public:
    struct Piece
    {
        quint64 start = 0; // address
        quint64 end = 0;   // excluded
        quint64 fileOffset = 0;
        QString name;
    };

    // Overlaps are compared byte for byte up to this many times the bytes
    // the pieces cover (at least a MiB's worth); beyond, the file is refused.
    static constexpr quint64 MaxOverlapFactor = 16;
    static constexpr quint64 MinOverlapBudget = 1024 * 1024;

    explicit ElfPayload(quint8 fill) : m_fill(fill) {}

    void add(const Piece &piece) { m_pieces.push_back(piece); }

    // Orders the pieces by address and compares the bytes wherever two
    // overlap, each overlapping byte against the piece that first gave it.
    // Pieces that read the same file bytes for the same addresses are joined
    // unread first, so that a file repeating one segment costs nothing;
    // the work left is bounded by MaxOverlapFactor. stopRequested, when
    // given, is asked between chunks. Returns none, or: SourceOverlap (two
    // pieces give one address different bytes, named), SourceFormatInvalid
    // (they overlap more than MaxOverlapFactor times over), SourceReadFailed
    // (the device's cause) or Cancelled (stopped on request).
    Failure checkOverlaps(QIODevice *device, const std::function<bool()> &stopRequested = std::function<bool()>());

    // Hands out the bytes from start up to end (the span of the pieces) in
    // address order, gaps filled; false as soon as take returns false, or
    // with readError set when the device fails.
    bool forEachChunk(QIODevice *device, quint64 start, quint64 end,
                      const std::function<bool(const quint8 *, qint64)> &take, QString *readError) const;

private:
    bool readAt(QIODevice *device, quint64 offset, quint8 *data, qint64 count) const;
    void joinAlike();
    Failure overlapBudget() const;

    quint8 m_fill;
    std::vector<Piece> m_pieces;
};

#endif
