/*
 * Reads an ELF file's identification, file header, program headers and section headers, turns them
 * into load pieces, then streams each piece's bytes to a sink. ElfReader::read runs readIdent,
 * readHeader, readSegments and readSections in that order, and the chain stops at the first
 * failure. readIdent picks the class layout and byte order that every later Fields read depends
 * on. Header reads land in the shared m_buffer through readAt's window, so a Fields built on it is
 * valid only until the next read. When section headers exist, sections are placed through the
 * PT_LOAD segment that loads them; otherwise the PT_LOAD segments themselves become the pieces.
 */
#include "elffile.h"

#include "addressspace.h"
#include "hexdigits.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace {
namespace Elf {
// These are offsets into e_ident, the first IdentSize bytes of every ELF file. The class and data
// bytes choose Layout32 or Layout64 and the byte order used for all later fields.
constexpr int IdentSize = 16;
constexpr int ClassIndex = 4;
constexpr int DataIndex = 5;
constexpr int VersionIndex = 6;
constexpr quint8 Class32 = 1;
constexpr quint8 Class64 = 2;
constexpr quint8 LittleEndian = 1;
constexpr quint8 BigEndian = 2;
constexpr quint8 CurrentVersion = 1;

constexpr quint16 TypeRelocatable = 1;
constexpr quint16 TypeExecutable = 2;
constexpr quint16 TypeShared = 3;
constexpr quint32 SegmentLoad = 1;
constexpr quint32 SectionNoBits = 8;
constexpr quint64 SectionAlloc = 0x2;
constexpr quint16 ProgramHeaderEscape = 0xFFFF; // PN_XNUM
constexpr quint16 SectionIndexEscape = 0xFFFF;  // SHN_XINDEX
}

// Where the fields lie in the headers of one ELF class.
struct ElfClassLayout
{
    int headerSize;
    int wordSize; // of addresses, offsets and sizes
    // These are the offsets of e_entry, e_phoff, e_shoff, e_phentsize, e_phnum, e_shentsize,
    // e_shnum and e_shstrndx in the file header, in that order.
    int entry, programOffset, sectionOffset, programEntrySize, programCount, sectionEntrySize, sectionCount,
        nameIndex;
    // programSize is the number of bytes a program header entry must have. The rest are the
    // offsets of p_type, p_offset, p_paddr, p_vaddr, p_filesz and p_memsz inside the entry.
    int programSize, pType, pOffset, pPhysical, pVirtual, pFileSize, pMemorySize;
    // sectionSize is the number of bytes a section header entry must have. The rest are the
    // offsets of sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link and sh_info.
    int sectionSize, shName, shType, shFlags, shAddress, shOffset, shSize, shLink, shInfo;
};

// Values follow the struct's field order: the header and word sizes, the eight header offsets, the
// program entry size and its six offsets, then the section entry size and its eight offsets.
constexpr ElfClassLayout Layout32{52, 4, 24, 28, 32, 42, 44, 46, 48, 50,
                                  32, 0, 4, 12, 8, 16, 20,
                                  40, 0, 4, 8, 12, 16, 20, 24, 28};
constexpr ElfClassLayout Layout64{64, 8, 24, 32, 40, 54, 56, 58, 60, 62,
                                  56, 0, 8, 24, 16, 32, 40,
                                  64, 0, 4, 8, 16, 24, 32, 40, 44};
// This is the offset of e_type, which sits right after e_ident in both classes.
constexpr int Type = 16;

// Each sink call in ReadElfSource receives at most this many bytes, and its one buffer has this
// size.
constexpr qint64 ChunkSize = qint64(AddressPageSize);
// A section name longer than this is cut to this many bytes.
constexpr int MaxNameLength = 256;
// More section headers than any linked program has; the table is held whole.
constexpr quint64 MaxSectionCount = 1 << 20;
// Each allocated section is laid against the PT_LOAD segments to find its
// load address: more pairs than this are refused rather than compared.
constexpr quint64 MaxPlacementChecks = 1 << 24;
// Headers read between two looks at a stop request.
constexpr quint64 StopCheckInterval = 1024;
// Headers and names are read through a window of the file this large, not
// one read per entry.
constexpr quint64 WindowSize = AddressPageSize;

// Fields of one header read in the file's byte order.
class Fields
{
public:
    // Fields holds a reference to bytes, so the vector must outlive it and must not be refilled
    // while its values are still wanted.
    Fields(const std::vector<quint8> &bytes, bool bigEndian, int wordSize)
        : m_bytes(bytes), m_bigEndian(bigEndian), m_wordSize(wordSize)
    {
    }
    // The integer is built from the most significant byte down. Big-endian walks forward from
    // offset; little-endian walks back from offset + size - 1. For example, bytes 34 12 at offset
    // 0 with size 2 give 0x1234 little-endian and 0x3412 big-endian. The bytes must hold at least
    // offset + size entries.
    quint64 value(int offset, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            const int index = m_bigEndian ? offset + i : offset + size - 1 - i;
            value = value << 8 | m_bytes[size_t(index)];
        }
        return value;
    }
    quint16 half(int offset) const { return quint16(value(offset, 2)); }
    quint32 word(int offset) const { return quint32(value(offset, 4)); }
    // Addresses, offsets and sizes are 4 bytes in 32-bit files and 8 in 64-bit ones, widened to
    // quint64 either way.
    quint64 wide(int offset) const { return value(offset, m_wordSize); }

private:
    const std::vector<quint8> &m_bytes;
    bool m_bigEndian;
    int m_wordSize;
};

// Holds the fields of a PT_LOAD program header that placement needs: p_offset, p_filesz, p_paddr,
// p_vaddr and p_memsz.
struct Segment
{
    quint64 offset, fileSize, physical, virtualAddress, memorySize;
};

// Holds one section header's fields; name is a byte offset into the section name table.
struct Section
{
    quint32 name, type;
    quint64 flags, address, offset, size;
    quint32 link, info;
};

// The whole of one reading of the headers.
class ElfReader
{
public:
    // The file size is taken once here, and every bound check below measures against it.
    ElfReader(QIODevice *device, const SourceStopRequest &stopRequested)
        : m_device(device), m_fileSize(quint64(device->size())), m_stopRequested(stopRequested)
    {
    }
    ElfLoadLayout read();

private:
    bool readIdent();
    bool readHeader();
    bool readAt(quint64 offset, int size, std::vector<quint8> &bytes);
    bool tableFits(quint64 offset, quint64 count, quint64 entrySize, int needed, const char *what);
    bool readSegments();
    bool readSections();
    bool readSectionHeader(quint64 index, Section &section);
    bool placeSections();
    bool placeSegments();
    QString sectionName(const Section &section, quint64 index);
    // The bytes [offset, offset + size) that what names ("segment 2", a
    // section) must lie inside the file.
    bool insideFile(const QString &what, quint64 offset, quint64 size)
    {
        // The check compares size with the room left after offset, so offset + size is never
        // computed and cannot wrap.
        if (offset <= m_fileSize && size <= m_fileSize - offset)
            return true;
        return fail(QStringLiteral("%1 (%2 bytes at offset 0x%3) runs past the end of the file (%4 bytes)")
                        .arg(what)
                        .arg(size)
                        .arg(HexDigits(offset, 1))
                        .arg(m_fileSize));
    }
    bool fail(const QString &fault)
    {
        // A later fail replaces an earlier fault. Returning false lets callers write return
        // fail(...).
        m_layout.failure = Failure(FailureKind::SourceFormatInvalid, fault);
        return false;
    }
    // Asked every so many headers; true (and the layout marked stopped) once a stop is requested.
    bool stopRequestedAt(quint64 index)
    {
        // Only indices that are multiples of StopCheckInterval ask, index 0 included, so a
        // 1500-entry table asks at 0 and at 1024. The stop is recorded as Cancelled, not through
        // fail.
        if (index % StopCheckInterval != 0 || !m_stopRequested || !m_stopRequested())
            return false;
        m_layout.failure = Failure(FailureKind::Cancelled, QStringLiteral("stopped on request"));
        return true;
    }

    QIODevice *m_device;
    quint64 m_fileSize;
    SourceStopRequest m_stopRequested;
    ElfLoadLayout m_layout;
    // This stays Layout32 until readIdent chooses; every field offset read later comes from it.
    const ElfClassLayout *m_class = &Layout32;
    bool m_bigEndian = false;
    // Most readAt calls write here, and each Fields view built on it goes stale after the next
    // read.
    std::vector<quint8> m_buffer;
    std::vector<quint8> m_window; // the file's bytes from m_windowStart on, as last read
    quint64 m_windowStart = 0;
    // Table positions and sizes come from the file header; tableFits checks them before any entry
    // is read.
    quint64 m_programOffset = 0, m_programCount = 0, m_programEntrySize = 0;
    // m_nameIndex is the index of the section holding section names. Section 0 may replace it and
    // m_sectionCount in readSections.
    quint64 m_sectionOffset = 0, m_sectionCount = 0, m_sectionEntrySize = 0, m_nameIndex = 0;
    // Holds only the PT_LOAD segments that passed the file and size checks, in header order.
    std::vector<Segment> m_segments;
    std::vector<Section> m_sections;
};

// A request is served from m_window when the whole range lies inside it. Otherwise the window is
// refilled from offset with at least WindowSize bytes, cut at the file's end. For example, a
// 64-byte read at offset 100 in a 1000-byte file, with the window empty, reads min(max(64,
// WindowSize), 900) bytes from 100. A following entry at 164 is then copied from the window
// without another device read.
bool ElfReader::readAt(quint64 offset, int size, std::vector<quint8> &bytes)
{
    bytes.resize(size_t(size));
    // Comparing size against what remains after offset keeps offset + size from wrapping.
    if (offset > m_fileSize || quint64(size) > m_fileSize - offset)
        return false;
    const bool inWindow = offset >= m_windowStart && offset - m_windowStart <= m_window.size()
                          && quint64(size) <= m_window.size() - (offset - m_windowStart);
    if (!inWindow) {
        const quint64 length = std::min(std::max<quint64>(quint64(size), WindowSize), m_fileSize - offset);
        m_window.resize(size_t(length));
        m_windowStart = offset;
        // On a failed seek or short read the window is emptied, so no later call copies partial
        // bytes from it.
        if (!m_device->seek(qint64(offset))
            || m_device->read(reinterpret_cast<char *>(m_window.data()), qint64(length)) != qint64(length)) {
            m_window.clear();
            return false;
        }
    }
    const auto from = m_window.cbegin() + std::ptrdiff_t(offset - m_windowStart);
    std::copy(from, from + size, bytes.begin());
    return true;
}

// Checks the magic, class, data encoding and version in e_ident. m_class and m_bigEndian are set
// only if all of these pass, and every later read relies on them.
bool ElfReader::readIdent()
{
    if (!readAt(0, Elf::IdentSize, m_buffer))
        return fail(QStringLiteral("the file ends inside its ELF identification (%1 bytes)").arg(m_fileSize));
    if (m_buffer[0] != 0x7F || m_buffer[1] != 'E' || m_buffer[2] != 'L' || m_buffer[3] != 'F')
        return fail(QStringLiteral("the file does not start with the ELF magic"));
    const quint8 elfClass = m_buffer[Elf::ClassIndex];
    const quint8 data = m_buffer[Elf::DataIndex];
    if (elfClass != Elf::Class32 && elfClass != Elf::Class64)
        return fail(QStringLiteral("ELF class %1 is neither 32- nor 64-bit").arg(elfClass));
    if (data != Elf::LittleEndian && data != Elf::BigEndian)
        return fail(QStringLiteral("ELF data encoding %1 is neither little- nor big-endian").arg(data));
    if (m_buffer[Elf::VersionIndex] != Elf::CurrentVersion)
        return fail(QStringLiteral("ELF version %1 is not 1").arg(m_buffer[Elf::VersionIndex]));
    m_class = elfClass == Elf::Class32 ? &Layout32 : &Layout64;
    m_bigEndian = data == Elf::BigEndian;
    return true;
}

// Reads the file header with the chosen layout. Only executables and shared objects pass, and
// relocatable objects get their own message. Counts and entry sizes are 16-bit half fields, so
// they are below 65536 before any table check.
bool ElfReader::readHeader()
{
    const ElfClassLayout &c = *m_class;
    if (!readAt(0, c.headerSize, m_buffer))
        return fail(QStringLiteral("the file ends inside its ELF header (%1 bytes, the header takes %2)")
                        .arg(m_fileSize)
                        .arg(c.headerSize));
    const Fields header(m_buffer, m_bigEndian, c.wordSize);
    const quint16 type = header.half(Type);
    if (type == Elf::TypeRelocatable)
        return fail(QStringLiteral("it is a relocatable object (ET_REL), not linked to addresses: give the linked "
                                   "executable"));
    if (type != Elf::TypeExecutable && type != Elf::TypeShared)
        return fail(QStringLiteral("ELF type %1 is not an executable").arg(type));
    m_layout.entryAddress = header.wide(c.entry);
    m_programOffset = header.wide(c.programOffset);
    m_programEntrySize = header.half(c.programEntrySize);
    m_programCount = header.half(c.programCount);
    m_sectionOffset = header.wide(c.sectionOffset);
    m_sectionEntrySize = header.half(c.sectionEntrySize);
    m_sectionCount = header.half(c.sectionCount);
    m_nameIndex = header.half(c.nameIndex);
    // PN_XNUM marks a program header count held outside the header; such files are refused rather
    // than followed.
    if (m_programCount == Elf::ProgramHeaderEscape)
        return fail(QStringLiteral("more than 65534 program headers are not read"));
    return true;
}

// An empty table passes whatever its offset and entry size. Entries may be larger than needed:
// only the first needed bytes of each are read, and entries are stepped by entrySize. For example,
// 10 entries of 56 bytes at offset 64 in a 600-byte file fail, since (600 - 64) / 56 is 9.
bool ElfReader::tableFits(quint64 offset, quint64 count, quint64 entrySize, int needed, const char *what)
{
    if (count == 0)
        return true;
    // entrySize must cover the fields read from each entry. Once it does, it is also nonzero for
    // the division below.
    if (entrySize < quint64(needed))
        return fail(QStringLiteral("%1 entries of %2 bytes are shorter than the %3 they take")
                        .arg(QLatin1String(what))
                        .arg(entrySize)
                        .arg(needed));
    // Divided, not multiplied: a count from the file times the entry size can wrap.
    if (offset > m_fileSize || count > (m_fileSize - offset) / entrySize)
        return fail(QStringLiteral("the %1 table (%2 entries at offset 0x%3) runs past the end of the file (%4 bytes)")
                        .arg(QLatin1String(what))
                        .arg(count)
                        .arg(HexDigits(offset, 1))
                        .arg(m_fileSize));
    return true;
}

// Reads each program header at offset + i * entry size and keeps only the PT_LOAD entries. Each
// kept segment's file bytes must lie inside the file, and its memory size must not be below its
// file size.
bool ElfReader::readSegments()
{
    const ElfClassLayout &c = *m_class;
    if (!tableFits(m_programOffset, m_programCount, m_programEntrySize, c.programSize, "program header"))
        return false;
    for (quint64 i = 0; i < m_programCount; ++i) {
        if (stopRequestedAt(i))
            return false;
        // i * m_programEntrySize cannot wrap, because tableFits proved that count entries fit
        // after m_programOffset.
        if (!readAt(m_programOffset + i * m_programEntrySize, c.programSize, m_buffer))
            return fail(m_device->errorString());
        const Fields entry(m_buffer, m_bigEndian, c.wordSize);
        if (entry.word(c.pType) != Elf::SegmentLoad)
            continue;
        const Segment segment{entry.wide(c.pOffset), entry.wide(c.pFileSize), entry.wide(c.pPhysical),
                              entry.wide(c.pVirtual), entry.wide(c.pMemorySize)};
        if (!insideFile(QStringLiteral("segment %1").arg(i), segment.offset, segment.fileSize))
            return false;
        // A loader maps p_memsz bytes: file bytes beyond them would land nowhere.
        if (segment.fileSize > segment.memorySize)
            return fail(QStringLiteral("segment %1 has %2 bytes in the file but only %3 in memory (p_filesz is above "
                                       "p_memsz)")
                            .arg(i)
                            .arg(segment.fileSize)
                            .arg(segment.memorySize));
        m_segments.push_back(segment);
    }
    return true;
}

// index must be below a count that has already passed tableFits, so the entry lies inside the
// file.
bool ElfReader::readSectionHeader(quint64 index, Section &section)
{
    const ElfClassLayout &c = *m_class;
    if (!readAt(m_sectionOffset + index * m_sectionEntrySize, c.sectionSize, m_buffer))
        return fail(QStringLiteral("section header %1 cannot be read").arg(index));
    const Fields entry(m_buffer, m_bigEndian, c.wordSize);
    section = Section{entry.word(c.shName), entry.word(c.shType), entry.wide(c.shFlags), entry.wide(c.shAddress),
                      entry.wide(c.shOffset),  entry.wide(c.shSize), entry.word(c.shLink),   entry.word(c.shInfo)};
    return true;
}

bool ElfReader::readSections()
{
    const ElfClassLayout &c = *m_class;
    // A zero e_shoff means there is no section table. m_sections then stays empty, and read places
    // segments instead.
    if (m_sectionOffset == 0)
        return true;
    // More than 65279 sections: the count and the name table's index are
    // kept in section 0.
    if (m_sectionCount == 0 || m_nameIndex == Elf::SectionIndexEscape) {
        // When the header's fields are escaped, section 0's sh_size holds the real count and its
        // sh_link the real name-table index.
        Section first{};
        if (!tableFits(m_sectionOffset, 1, m_sectionEntrySize, c.sectionSize, "section header")
            || !readSectionHeader(0, first))
            return false;
        if (m_sectionCount == 0)
            m_sectionCount = first.size;
        if (m_nameIndex == Elf::SectionIndexEscape)
            m_nameIndex = first.link;
    }
    // The file check comes before the count cap, so a count the file could not hold is reported as
    // running past the end.
    if (!tableFits(m_sectionOffset, m_sectionCount, m_sectionEntrySize, c.sectionSize, "section header"))
        return false;
    // This caps the table held in memory, since the file check alone allows as many entries as the
    // file has bytes for.
    if (m_sectionCount > MaxSectionCount)
        return fail(QStringLiteral("more than %1 section headers (%2) are not read").arg(MaxSectionCount).arg(m_sectionCount));
    m_sections.resize(size_t(m_sectionCount));
    for (quint64 i = 0; i < m_sectionCount; ++i) {
        if (stopRequestedAt(i) || !readSectionHeader(i, m_sections[size_t(i)]))
            return false;
    }
    return true;
}

// Reads the name at offset section.name in the name table, up to MaxNameLength bytes or the
// table's end, and stops at the first zero byte. For example, name 5 in a 20-byte table reads
// min(256, 15) bytes from names.offset + 5. An out-of-range index, a SHT_NOBITS name table, a
// failed read or an empty name all give "section N" instead.
QString ElfReader::sectionName(const Section &section, quint64 index)
{
    const QString fallback = QStringLiteral("section %1").arg(index);
    if (m_nameIndex >= m_sections.size() || m_sections[size_t(m_nameIndex)].type == Elf::SectionNoBits)
        return fallback;
    const Section &names = m_sections[size_t(m_nameIndex)];
    // Checking section.name < names.size first keeps names.size - section.name below from
    // wrapping.
    if (section.name >= names.size || names.offset > m_fileSize || section.name > m_fileSize - names.offset)
        return fallback;
    const quint64 length = std::min<quint64>(MaxNameLength, names.size - section.name);
    if (!readAt(names.offset + section.name, int(length), m_buffer))
        return fallback;
    const auto end = std::find(m_buffer.cbegin(), m_buffer.cend(), quint8(0));
    const QString name =
        QString::fromLatin1(reinterpret_cast<const char *>(m_buffer.data()), int(end - m_buffer.cbegin()));
    return name.isEmpty() ? fallback : QStringLiteral("section ") + name;
}

// The PT_LOAD segment through which a section is loaded: one that holds its
// bytes and whose memory also holds its run address first, else the first
// that holds its bytes; none when no segment holds them.
const Segment *LoadingSegment(const Section &section, const std::vector<Segment> &segments)
{
    const Segment *holder = nullptr;
    for (const Segment &segment : segments) {
        // Offsets are compared by subtraction after the >= and size checks, so offset + size is
        // never needed. For example, a segment at offset 0x1000 with 0x800 file bytes holds a
        // 0x100-byte section at 0x1700, since 0x700 <= 0x700, but not one at 0x1701.
        const bool holdsBytes = section.offset >= segment.offset
                                && section.size <= segment.fileSize
                                && section.offset - segment.offset <= segment.fileSize - section.size;
        if (!holdsBytes)
            continue;
        const bool holdsRun = section.address >= segment.virtualAddress
                              && section.address - segment.virtualAddress < segment.memorySize;
        // The first segment holding the bytes is kept as a fallback. A holder whose memory range
        // also contains the run address replaces it and ends the search.
        if (!holder || holdsRun)
            holder = &segment;
        if (holdsRun)
            break;
    }
    return holder;
}

// The segments a section may be loaded through, each kept once: a segment
// equal to an earlier one is never the first to hold a section.
std::vector<Segment> DistinctSegments(const std::vector<Segment> &segments)
{
    const auto fields = [](const Segment &s) {
        return std::make_tuple(s.offset, s.fileSize, s.physical, s.virtualAddress, s.memorySize);
    };
    std::vector<size_t> order(segments.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indices stably by all five fields puts equal segments side by side with the earliest
    // first, so each run of equal segments keeps only its first.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return fields(segments[a]) < fields(segments[b]); });
    std::vector<bool> kept(segments.size(), false);
    for (size_t i = 0; i < order.size(); ++i)
        kept[order[i]] = i == 0 || fields(segments[order[i]]) != fields(segments[order[i - 1]]);
    std::vector<Segment> distinct;
    // The output keeps header order, so LoadingSegment picks the same segment as it would with the
    // duplicates present.
    for (size_t i = 0; i < segments.size(); ++i) {
        if (kept[i])
            distinct.push_back(segments[i]);
    }
    return distinct;
}

// Each allocated section with file bytes goes at its holder's p_paddr plus its offset in that
// segment. A section that no segment holds keeps its sh_addr. For example, a section at file
// offset 0x2100, in a segment with p_offset 0x2000 and p_paddr 0x8000, lands at 0x8100.
bool ElfReader::placeSections()
{
    const std::vector<Segment> segments = DistinctSegments(m_segments);
    quint64 checks = 0;
    for (quint64 i = 0; i < m_sections.size(); ++i) {
        const Section &section = m_sections[size_t(i)];
        // Skipped sections are unallocated ones, SHT_NOBITS ones (no file bytes), empty ones and
        // SHT_NULL (type 0).
        if (!(section.flags & Elf::SectionAlloc) || section.type == Elf::SectionNoBits || section.size == 0
            || section.type == 0)
            continue;
        if (stopRequestedAt(i))
            return false;
        // Section-segment pairs are counted before LoadingSegment compares them, so the bound
        // holds however many there are.
        checks += segments.size();
        if (checks > MaxPlacementChecks)
            return fail(QStringLiteral("its %1 PT_LOAD segments and %2 section headers are more than are placed "
                                       "(at most %3 section and segment pairs)")
                            .arg(segments.size())
                            .arg(m_sections.size())
                            .arg(MaxPlacementChecks));
        const QString name = sectionName(section, i);
        // A section's bytes must lie in the file before its offset is compared with segments or
        // used to stream.
        if (!insideFile(name, section.offset, section.size))
            return false;
        quint64 address = section.address;
        if (const Segment *holder = LoadingSegment(section, segments)) {
            const quint64 offsetInSegment = section.offset - holder->offset;
            // p_paddr + offsetInSegment must fit in 64 bits.
            if (offsetInSegment > ~quint64(0) - holder->physical)
                return fail(QStringLiteral("%1 is loaded past the end of the address space").arg(name));
            address = holder->physical + offsetInSegment;
        }
        m_layout.pieces.push_back({address, section.offset, section.size, name});
    }
    return true;
}

// Runs only without section headers. Segments with no file bytes are skipped, and each piece is
// placed at p_paddr.
bool ElfReader::placeSegments()
{
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Segment &segment = m_segments[i];
        if (segment.fileSize > 0)
            m_layout.pieces.push_back({segment.physical, segment.offset, segment.fileSize,
                                       QStringLiteral("segment %1").arg(i)});
    }
    return true;
}

ElfLoadLayout ElfReader::read()
{
    if (readIdent() && readHeader() && readSegments() && readSections()) {
        // placed is false only when placeSections failed.
        const bool placed = m_sections.empty() ? placeSegments() : placeSections();
        if (placed && m_layout.pieces.empty())
            fail(QStringLiteral("it holds no loadable data"));
    }
    // Any failure empties the pieces, so callers never see a partial layout.
    if (m_layout.failure)
        m_layout.pieces.clear();
    return m_layout;
}
} // namespace

ElfLoadLayout ReadElfLayout(QIODevice *device, const SourceStopRequest &stopRequested)
{
    return ElfReader(device, stopRequested).read();
}

// A Cancelled layout sets stopped and leaves failure empty; any other failure is passed on. Each
// piece gets an origin equal to its name's index in originNames. Its bytes go to the sink in
// chunks of at most ChunkSize, the chunk at done going to address + done. A sink returning false
// ends the reading as stopped, not failed.
SourceReading ReadElfSource(QIODevice *device, const SourcePieceSink &sink, const SourceStopRequest &stopRequested)
{
    SourceReading reading;
    const ElfLoadLayout layout = ReadElfLayout(device, stopRequested);
    if (layout.failure.kind() == FailureKind::Cancelled)
        reading.stopped = true;
    else
        reading.failure = layout.failure;
    if (layout.failure)
        return reading;
    reading.entryAddress = layout.entryAddress;
    // One buffer serves every chunk of every piece.
    std::vector<quint8> chunk(static_cast<size_t>(ChunkSize));
    for (const ElfLoadPiece &piece : layout.pieces) {
        const qint64 origin = qint64(reading.originNames.size());
        reading.originNames.push_back(piece.name);
        // Each piece needs one seek; its chunks are then read one after another.
        if (!device->seek(qint64(piece.fileOffset))) {
            reading.failure = Failure(FailureKind::SourceReadFailed, QString(), device->errorString());
            return reading;
        }
        for (quint64 done = 0; done < piece.size;) {
            const qint64 want = qint64(std::min<quint64>(piece.size - done, ChunkSize));
            if (device->read(reinterpret_cast<char *>(chunk.data()), want) != want) {
                reading.failure = Failure(FailureKind::SourceReadFailed, QStringLiteral("%1 cannot be read").arg(piece.name),
                                          device->errorString());
                return reading;
            }
            if (!sink({piece.address + done, chunk.data(), want, origin})) {
                reading.stopped = true;
                return reading;
            }
            done += quint64(want);
        }
    }
    return reading;
}
