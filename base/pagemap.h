#ifndef VANDREL_BASE_PAGEMAP_H
#define VANDREL_BASE_PAGEMAP_H

#include "addressspace.h"

#include <QtGlobal>

#include <map>
#include <memory>

// Bytes by address in pages of 64 KiB, each made when data first reaches it
// and holding a "given" bit per byte: memory follows the data given, never
// the addresses between. A source's payload (PayloadPages) and an image that
// a record file's data is laid against (PlacedImage) are both kept in one.
class PageMap
{
public:
    static constexpr quint64 PageSize = AddressPageSize;

    struct Page
    {
        std::unique_ptr<quint8[]> bytes;  // what the owner set: the given bytes, or its own
        std::unique_ptr<quint64[]> given; // one bit a byte

        bool isGiven(quint64 offset) const;
        // Whether no byte from offset on, count of them, is given yet.
        bool noneGiven(quint64 offset, quint64 count) const;
        // Marks count bytes from offset on as given.
        void markGiven(quint64 offset, quint64 count);
        // Calls visit(offset, word) for each word of given bits of a page
        // of length bytes, offset counting bytes.
        template <typename Visit>
        void forEachGivenWord(quint64 length, Visit visit) const
        {
            for (quint64 word = 0; word < wordsFor(length); ++word)
                visit(word * WordBits, given[word]);
        }
    };

    static constexpr quint64 WordBits = 64;
    static quint64 wordsFor(quint64 length) { return (length + WordBits - 1) / WordBits; }

    // The page of that index (address / PageSize), or null when none is made.
    Page *find(quint64 index);
    const Page *find(quint64 index) const;
    // The page of that index, made with length bytes (its bytes unset, none
    // given) when there is none.
    Page &page(quint64 index, quint64 length = PageSize);
    // Forgets a page: its memory is given back.
    void drop(quint64 index);
    void clear();

    // Calls visit(index, page) for each page made, in address order.
    template <typename Visit>
    void forEachPage(Visit visit)
    {
        for (auto &entry : m_pages)
            visit(entry.first, entry.second);
    }

private:
    std::map<quint64, Page> m_pages;
    quint64 m_lastIndex = 0;
    Page *m_last = nullptr; // the page found last: data mostly comes in address order
};

#endif
