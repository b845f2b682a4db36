/*
 * Stores sparse bytes in 64 KiB pages held in a std::map keyed by page index, with one bit per
 * byte recording which bytes were set. EachWord splits a bit range into masks of at most 64 bits,
 * so that checking and marking touch a whole word at a time. find keeps a pointer to the last page
 * found, for data that arrives in address order.
 */
#include "pagemap.h"

#include <algorithm>

namespace {
// Calls visit(word, mask) for the bits from begin up to end, a word at a
// time; stops when visit returns false, and returns whether none did.
template <typename Visit>
bool EachWord(quint64 begin, quint64 end, Visit visit)
{
    constexpr quint64 WordBits = PageMap::WordBits;
    while (begin < end) {
        const quint64 bit = begin % WordBits;
        const quint64 n = std::min(WordBits - bit, end - begin);
        // A full word needs ~0, since shifting 1 left by 64 is undefined; e.g. begin 70 and end 75
        // give bit 6, n 5 and mask 0x1F shifted left by 6, in word 1.
        const quint64 mask = (n == WordBits ? ~quint64(0) : (quint64(1) << n) - 1) << bit;
        if (!visit(size_t(begin / WordBits), mask))
            return false;
        begin += n;
    }
    return true;
}
} // namespace

bool PageMap::Page::isGiven(quint64 offset) const
{
    return given[size_t(offset / WordBits)] >> (offset % WordBits) & 1;
}

bool PageMap::Page::noneGiven(quint64 offset, quint64 count) const
{
    return EachWord(offset, offset + count, [this](size_t word, quint64 mask) { return (given[word] & mask) == 0; });
}

void PageMap::Page::markGiven(quint64 offset, quint64 count)
{
    EachWord(offset, offset + count, [this](size_t word, quint64 mask) {
        given[word] |= mask;
        return true;
    });
}

PageMap::Page *PageMap::find(quint64 index)
{
    if (m_last && m_lastIndex == index)
        return m_last;
    const auto found = m_pages.find(index);
    if (found == m_pages.end())
        return nullptr;
    m_lastIndex = index;
    m_last = &found->second;
    return m_last;
}

const PageMap::Page *PageMap::find(quint64 index) const
{
    // The const lookup leaves the last-found cache untouched.
    const auto found = m_pages.find(index);
    return found == m_pages.end() ? nullptr : &found->second;
}

PageMap::Page &PageMap::page(quint64 index, quint64 length)
{
    if (Page *made = find(index))
        return *made;
    // The bytes are not set here: their owner writes each byte once.
    Page fresh{std::unique_ptr<quint8[]>(new quint8[length]), std::make_unique<quint64[]>(wordsFor(length))};
    m_last = &m_pages.emplace(index, std::move(fresh)).first->second;
    m_lastIndex = index;
    return *m_last;
}

void PageMap::drop(quint64 index)
{
    // The cached pointer is cleared first, since after the erase it would point into freed memory.
    if (m_last && m_lastIndex == index)
        m_last = nullptr;
    m_pages.erase(index);
}

void PageMap::clear()
{
    m_pages.clear();
    m_last = nullptr;
}
