#ifndef VANDREL_TESTS_CRAFTEDELF_H
#define VANDREL_TESTS_CRAFTEDELF_H

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

// ELF files made field by field, so that every count, size and offset a
// reader takes from a file can hold what a hostile file holds. The file is
// the ELF header, the program headers, the section headers, then data; each
// header field is written as given, never checked.
struct CraftedSegment
{
    quint32 type = 1; // PT_LOAD
    quint64 offset = 0;
    quint64 virtualAddress = 0;
    quint64 physicalAddress = 0;
    quint64 fileSize = 0;
    quint64 memorySize = 0;
};

struct CraftedSection
{
    quint32 name = 0;
    quint32 type = 1;  // SHT_PROGBITS
    quint64 flags = 2; // SHF_ALLOC
    quint64 address = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

struct CraftedElf
{
    bool is64 = false;
    bool bigEndian = false;
    quint16 type = 2; // ET_EXEC
    std::vector<CraftedSegment> segments;
    std::vector<CraftedSection> sections;
    QByteArray data; // at dataOffset()
    // Written instead of the values the tables above give, when set.
    std::optional<quint64> programOffset;
    std::optional<quint64> sectionOffset;
    std::optional<quint16> programEntrySize;
    std::optional<quint16> programCount;
    std::optional<quint16> sectionEntrySize;
    std::optional<quint16> sectionCount;
    std::optional<quint16> nameIndex;

    int headerSize() const { return is64 ? 64 : 52; }
    int programHeaderSize() const { return is64 ? 56 : 32; }
    int sectionHeaderSize() const { return is64 ? 64 : 40; }
    // Where the data starts: behind every header.
    quint64 dataOffset() const;
    QByteArray bytes() const;
};

#endif
