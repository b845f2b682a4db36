#ifndef VANDREL_SOURCES_PAYLOADPAGES_H
#define VANDREL_SOURCES_PAYLOADPAGES_H

#include "pagemap.h"

#include <QtGlobal>

#include <functional>
#include <optional>

// The bytes of an addressed source laid by address in a page map: memory
// follows the data given, never the addresses between. Bytes no data gives
// hold the fill byte.
class PayloadPages
{
public:
    static constexpr quint64 PageSize = PageMap::PageSize;

    explicit PayloadPages(quint8 fill) : m_fill(fill) {}

    // Lays size bytes from address on. Bytes already given must be given
    // again alike: the address of the first that differs is returned, and
    // the bytes from it on are not laid.
    std::optional<quint64> place(quint64 address, const quint8 *data, qint64 size);

    // The byte at an address: given, or the fill.
    quint8 byteAt(quint64 address) const;
    // Puts the fill byte wherever no data was given, once all is placed:
    // a page is filled only where needed, so most of it is written once.
    void fillGaps();
    void clear() { m_pages.clear(); }

    // Hands out the bytes from start up to end in address order, in pieces
    // of at most a page; false as soon as take returns false.
    bool forEachChunk(quint64 start, quint64 end, const std::function<bool(const quint8 *, qint64)> &take) const;

private:
    // Within one page; the offset of the first byte that differs, or -1.
    static qint64 layInPage(PageMap::Page &page, quint64 offset, const quint8 *data, quint64 count);

    quint8 m_fill;
    PageMap m_pages; // only the bytes given are set until fillGaps
};

#endif
