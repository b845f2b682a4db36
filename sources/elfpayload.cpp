/*
 * Holds ELF load pieces as address ranges mapped to file offsets and reads their bytes from the
 * device only as they are needed. checkOverlaps joins pieces that map addresses to the file the
 * same way, then sorts by start address. It refuses overlap beyond a budget and otherwise compares
 * overlapping bytes chunk by chunk. forEachChunk expects the start order that checkOverlaps
 * leaves, using it to stream a span with m_fill in the gaps.
 */
#include "elfpayload.h"

#include "addressspace.h"
#include "hexdigits.h"

#include <QIODevice>

#include <algorithm>
#include <numeric>

namespace {
constexpr qint64 ChunkSize = qint64(AddressPageSize);
} // namespace

bool ElfPayload::readAt(QIODevice *device, quint64 offset, quint8 *data, qint64 count) const
{
    // A short read counts as failure, just like a failed seek.
    return device->seek(qint64(offset)) && device->read(reinterpret_cast<char *>(data), count) == count;
}

// Two pieces whose address and file offset differ by the same amount give
// the same file byte for every address both cover: where they overlap they
// agree, so they are joined without reading, into the one that starts
// lowest. The others keep their order.
void ElfPayload::joinAlike()
{
    // Equal deltas mean the same file byte for every address, and that still holds when the
    // subtraction wraps.
    const auto delta = [this](size_t i) { return m_pieces[i].start - m_pieces[i].fileOffset; }; // may wrap
    std::vector<size_t> order(m_pieces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorting by delta, then by start, puts joinable pieces next to each other with the
    // lowest-starting one first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return delta(a) != delta(b) ? delta(a) < delta(b) : m_pieces[a].start < m_pieces[b].start;
    });
    std::vector<bool> joined(m_pieces.size(), false);
    size_t into = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        // A piece is folded in only if it starts before the current target's end. For example,
        // delta-equal pieces [0x100,0x200) and [0x180,0x300) join into [0x100,0x300), while
        // [0x300,0x400) then starts a new target.
        if (k > 0 && delta(into) == delta(i) && m_pieces[i].start < m_pieces[into].end) {
            m_pieces[into].end = std::max(m_pieces[into].end, m_pieces[i].end);
            joined[i] = true;
        } else {
            into = i;
        }
    }
    size_t kept = 0;
    // Survivors are compacted in place and keep their original order.
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        if (!joined[i])
            m_pieces[kept++] = std::move(m_pieces[i]);
    }
    m_pieces.resize(kept);
}

// The pieces in address order: the bytes they lay beyond the first at each
// address are what checkOverlaps reads twice.
Failure ElfPayload::overlapBudget() const
{
    // Requires the pieces sorted by start. laid sums every piece's size, while covered counts each
    // address once. For example, [0,100) and [50,150) give a laid of 200 and a covered of 150, so
    // 50 bytes would be compared.
    quint64 covered = 0;
    quint64 laid = 0;
    quint64 reached = 0;
    for (const Piece &piece : m_pieces) {
        const quint64 size = piece.end - piece.start;
        // The sum saturates at the largest quint64 instead of wrapping.
        laid = size > ~quint64(0) - laid ? ~quint64(0) : laid + size;
        if (piece.end > reached) {
            covered += piece.end - std::max(piece.start, reached);
            reached = piece.end;
        }
    }
    const quint64 budget = MaxOverlapFactor * std::max(covered, MinOverlapBudget);
    if (laid - covered <= budget)
        return Failure();
    return Failure(FailureKind::SourceFormatInvalid,
                   QStringLiteral("its sections or segments give %1 bytes for %2 addresses, more than %3 times over: "
                                "overlaps that large are refused rather than compared")
                     .arg(laid)
                     .arg(covered)
                       .arg(MaxOverlapFactor));
}

Failure ElfPayload::checkOverlaps(QIODevice *device, const std::function<bool()> &stopRequested)
{
    joinAlike();
    std::stable_sort(m_pieces.begin(), m_pieces.end(),
                     [](const Piece &a, const Piece &b) { return a.start < b.start; });
    if (const Failure budget = overlapBudget())
        return budget;
    std::vector<quint8> earlier(static_cast<size_t>(ChunkSize));
    std::vector<quint8> later(static_cast<size_t>(ChunkSize));
    // The piece reaching furthest so far: by then every byte up to its end
    // agrees with it, so a later piece need only be laid against it.
    size_t holder = 0;
    for (size_t i = 1; i < m_pieces.size(); ++i) {
        const Piece &piece = m_pieces[i];
        const Piece &held = m_pieces[holder];
        const quint64 overlapEnd = std::min(piece.end, held.end);
        // Only the part of the piece inside held is compared; past held.end it is new ground for
        // later pieces.
        for (quint64 at = piece.start; at < overlapEnd;) {
            if (stopRequested && stopRequested())
                return Failure(FailureKind::Cancelled, QStringLiteral("stopped on request"));
            const qint64 count = qint64(std::min<quint64>(overlapEnd - at, ChunkSize));
            // Both ranges are read again for each chunk, since the two pieces may lie anywhere in
            // the file.
            if (!readAt(device, held.fileOffset + (at - held.start), earlier.data(), count)
                || !readAt(device, piece.fileOffset + (at - piece.start), later.data(), count))
                return Failure(FailureKind::SourceReadFailed, QString(), device->errorString());
            const auto mismatch = std::mismatch(earlier.cbegin(), earlier.cbegin() + count, later.cbegin());
            if (mismatch.first != earlier.cbegin() + count) {
                const quint64 address = at + quint64(mismatch.first - earlier.cbegin());
                return Failure(FailureKind::SourceOverlap,
                               QStringLiteral("data given twice with different bytes at 0x%1: %2 gives 0x%3, %4 "
                                              "gives 0x%5")
                                   .arg(HexDigits(address, 8), held.name, HexDigits(*mismatch.first, 2), piece.name,
                                        HexDigits(*mismatch.second, 2)));
            }
            at += quint64(count);
        }
        if (piece.end > held.end)
            holder = i;
    }
    return Failure();
}

// at walks from start to end. Gaps before a piece and after the last are handed out from a
// ChunkSize buffer of m_fill, and piece bytes are read from the file. A piece starting below at
// resumes from at, so each address goes out once. readError is written only when the device fails.
bool ElfPayload::forEachChunk(QIODevice *device, quint64 start, quint64 end,
                              const std::function<bool(const quint8 *, qint64)> &take, QString *readError) const
{
    std::vector<quint8> chunk(static_cast<size_t>(ChunkSize));
    std::vector<quint8> fill;
    quint64 at = start;
    const auto fillUpTo = [&](quint64 until) {
        // The fill buffer is built only when a gap first appears.
        if (fill.empty())
            fill.assign(static_cast<size_t>(ChunkSize), m_fill);
        for (; at < until;) {
            const qint64 count = qint64(std::min<quint64>(until - at, ChunkSize));
            if (!take(fill.data(), count))
                return false;
            at += quint64(count);
        }
        return true;
    };
    for (const Piece &piece : m_pieces) {
        if (piece.end <= at || piece.start >= end)
            continue;
        if (piece.start > at && !fillUpTo(piece.start))
            return false;
        for (const quint64 until = std::min(piece.end, end); at < until;) {
            const qint64 count = qint64(std::min<quint64>(until - at, ChunkSize));
            if (!readAt(device, piece.fileOffset + (at - piece.start), chunk.data(), count)) {
                *readError = QStringLiteral("%1 cannot be read: %2").arg(piece.name, device->errorString());
                return false;
            }
            if (!take(chunk.data(), count))
                return false;
            at += quint64(count);
        }
    }
    return fillUpTo(end);
}
