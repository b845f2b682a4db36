/*
 * Collects payload bytes into pages of PageSize held in m_pages, tracking which bytes were given,
 * so a second write to an address must agree with the first. place splits a write at page
 * boundaries. byteAt and forEachChunk read bytes back, using m_fill where no page exists, and
 * fillGaps writes m_fill into each ungiven byte of the pages that do exist.
 */
#include "payloadpages.h"

#include <algorithm>
#include <cstring>
#include <vector>

// When none of the bytes were given, the whole range is copied at once. Otherwise bytes are copied
// one by one, stopping at the first given byte that differs, whose page offset is returned; -1
// means all agree. Bytes before the differing one are written but not marked given.
qint64 PayloadPages::layInPage(PageMap::Page &page, quint64 offset, const quint8 *data, quint64 count)
{
    if (page.noneGiven(offset, count)) {
        std::memcpy(page.bytes.get() + offset, data, size_t(count));
    } else {
        for (quint64 i = 0; i < count; ++i) {
            const quint64 at = offset + i;
            if (page.isGiven(at) && page.bytes[size_t(at)] != data[i])
                return qint64(at);
            page.bytes[size_t(at)] = data[i];
        }
    }
    page.markGiven(offset, count);
    return -1;
}

// Returns the address of the first disagreeing byte. For example, a 10-byte write at page offset
// PageSize - 4 lays 4 bytes in that page and 6 at the start of the next.
std::optional<quint64> PayloadPages::place(quint64 address, const quint8 *data, qint64 size)
{
    quint64 done = 0;
    while (done < quint64(size)) {
        const quint64 at = address + done;
        const quint64 offset = at % PageSize;
        const quint64 count = std::min(PageSize - offset, quint64(size) - done);
        const qint64 differs = layInPage(m_pages.page(at / PageSize), offset, data + done, count);
        if (differs >= 0)
            return at - offset + quint64(differs);
        done += count;
    }
    return std::nullopt;
}

quint8 PayloadPages::byteAt(quint64 address) const
{
    const PageMap::Page *page = m_pages.find(address / PageSize);
    const quint64 offset = address % PageSize;
    return page && page->isGiven(offset) ? page->bytes[size_t(offset)] : m_fill;
}

// Ungiven bytes of an existing page are handed out as stored, which is m_fill once fillGaps has
// run.
bool PayloadPages::forEachChunk(quint64 start, quint64 end,
                                const std::function<bool(const quint8 *, qint64)> &take) const
{
    std::vector<quint8> fillPage;
    for (quint64 at = start; at < end;) {
        const quint64 offset = at % PageSize;
        const quint64 count = std::min(PageSize - offset, end - at);
        const PageMap::Page *page = m_pages.find(at / PageSize);
        const quint8 *bytes = nullptr;
        if (page) {
            bytes = page->bytes.get() + offset;
        } else {
            if (fillPage.empty())
                fillPage.assign(PageSize, m_fill);
            bytes = fillPage.data();
        }
        if (!take(bytes, qint64(count)))
            return false;
        at += count;
    }
    return true;
}

void PayloadPages::fillGaps()
{
    m_pages.forEachPage([this](quint64, PageMap::Page &page) {
        // given holds the given-bits for WordBits bytes at offset. All ones skips the word, zero
        // fills all its bytes, and anything else fills the bytes whose bits are clear.
        page.forEachGivenWord(PageSize, [&](quint64 offset, quint64 given) {
            if (given == ~quint64(0))
                return;
            quint8 *bytes = page.bytes.get() + offset;
            if (given == 0) {
                std::memset(bytes, m_fill, PageMap::WordBits);
                return;
            }
            for (quint64 bit = 0; bit < PageMap::WordBits; ++bit) {
                if (!(given >> bit & 1))
                    bytes[bit] = m_fill;
            }
        });
    });
}
