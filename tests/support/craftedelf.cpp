#include "craftedelf.h"

namespace {
// Appends the low size bytes of value in the file's byte order.
class FieldWriter
{
public:
    FieldWriter(QByteArray &out, bool bigEndian, bool is64) : m_out(out), m_bigEndian(bigEndian), m_is64(is64) {}

    void put(quint64 value, int size)
    {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (m_bigEndian ? size - 1 - i : i);
            m_out.append(char((value >> shift) & 0xFF));
        }
    }
    void half(quint64 value) { put(value, 2); }
    void word(quint64 value) { put(value, 4); }
    void wide(quint64 value) { put(value, m_is64 ? 8 : 4); } // addresses, offsets, sizes

private:
    QByteArray &m_out;
    bool m_bigEndian;
    bool m_is64;
};
} // namespace

quint64 CraftedElf::dataOffset() const
{
    return quint64(headerSize()) + segments.size() * quint64(programHeaderSize())
        + sections.size() * quint64(sectionHeaderSize());
}

QByteArray CraftedElf::bytes() const
{
    QByteArray out;
    FieldWriter field(out, bigEndian, is64);
    out.append("\x7F" "ELF", 4);
    out.append(char(is64 ? 2 : 1));
    out.append(char(bigEndian ? 2 : 1));
    out.append(char(1));
    out.append(QByteArray(9, '\0'));
    const quint64 programs = segments.empty() ? 0 : quint64(headerSize());
    const quint64 sectionTable =
        sections.empty() ? 0 : quint64(headerSize()) + segments.size() * quint64(programHeaderSize());
    field.half(type);
    field.half(is64 ? 62 : 40); // x86-64, ARM: not read
    field.word(1);
    field.wide(0); // entry
    field.wide(programOffset.value_or(programs));
    field.wide(sectionOffset.value_or(sectionTable));
    field.word(0); // flags
    field.half(quint64(headerSize()));
    field.half(programEntrySize.value_or(quint16(programHeaderSize())));
    field.half(programCount.value_or(quint16(segments.size())));
    field.half(sectionEntrySize.value_or(quint16(sectionHeaderSize())));
    field.half(sectionCount.value_or(quint16(sections.size())));
    field.half(nameIndex.value_or(0));
    for (const CraftedSegment &segment : segments) {
        field.word(segment.type);
        if (is64) {
            field.word(5); // flags
            field.wide(segment.offset);
            field.wide(segment.virtualAddress);
            field.wide(segment.physicalAddress);
            field.wide(segment.fileSize);
            field.wide(segment.memorySize);
            field.wide(4); // alignment
        } else {
            field.wide(segment.offset);
            field.wide(segment.virtualAddress);
            field.wide(segment.physicalAddress);
            field.wide(segment.fileSize);
            field.wide(segment.memorySize);
            field.word(5);
            field.word(4);
        }
    }
    for (const CraftedSection &section : sections) {
        field.word(section.name);
        field.word(section.type);
        field.wide(section.flags);
        field.wide(section.address);
        field.wide(section.offset);
        field.wide(section.size);
        field.word(section.link);
        field.word(0); // info
        field.wide(4); // alignment
        field.wide(0); // entry size
    }
    return out + data;
}
