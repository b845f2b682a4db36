/*
 * Names and recognises source formats. Two constant tables drive the lookups: FormatNames maps
 * each format to its option name and its message title, and Suffixes maps file suffixes to
 * formats. Detection by content tries the ELF magic first, then parses the first line as an Intel
 * HEX record and then as an S-record, and otherwise falls back to raw binary. ChooseSourceFormat
 * ranks the three sources of a format: a forced one first, then the file's suffix, then the
 * content.
 */
#include "sourceformat.h"

#include "intelhex.h"
#include "recordline.h"
#include "srecord.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
struct FormatName
{
    SourceFormat format;
    const char *name;
    const char *title;
};

// Each format appears once, so a lookup finds at most one entry. A format that is not listed gives
// an empty string.
constexpr FormatName FormatNames[] = {
    {SourceFormat::Auto, "auto", "automatic"},
    {SourceFormat::Binary, "binary", "raw binary"},
    {SourceFormat::Elf, "elf", "ELF"},
    {SourceFormat::IntelHex, "ihex", "Intel HEX"},
    {SourceFormat::SRecord, "srec", "S-record"},
};

struct Suffix
{
    const char *suffix;
    SourceFormat format;
};

// Suffixes are compared after lowering, so "FW.HEX" counts as Intel HEX.
constexpr Suffix Suffixes[] = {
    {"bin", SourceFormat::Binary},  {"hex", SourceFormat::IntelHex}, {"ihex", SourceFormat::IntelHex},
    {"s19", SourceFormat::SRecord}, {"s28", SourceFormat::SRecord},  {"s37", SourceFormat::SRecord},
    {"srec", SourceFormat::SRecord}, {"mot", SourceFormat::SRecord}, {"elf", SourceFormat::Elf},
    {"axf", SourceFormat::Elf},     {"out", SourceFormat::Elf},
};

constexpr char ElfMagic[] = "\x7F" "ELF";
constexpr int ElfMagicSize = 4;

// A line counts only when it parses, its record type is accepted and its checksum matches. One
// such line decides the format of the whole file.
bool IsIntelHexLine(const RecordLine &line)
{
    IntelHexRecord record;
    return ParseIntelHexRecord(line.text, line.length, record).isEmpty() && IntelHexTypeFault(record).isEmpty()
           && record.checksumMatches();
}

bool IsSRecordLine(const RecordLine &line)
{
    SRecord record;
    return ParseSRecord(line.text, line.length, record).isEmpty() && record.checksumMatches();
}

SourceFormat FormatOfFirstLine(QIODevice *device)
{
    // The line limit is the larger of the two formats' limits, so a long valid line of either
    // format is not cut off before it is tried.
    RecordLineReader lines(device, std::max(IntelHexLayout::MaxLineLength, SRecordLayout::MaxLineLength));
    // An empty file, or a first line that cannot be read as a line, is taken as raw binary.
    if (lines.next() != RecordLineReader::LineRead)
        return SourceFormat::Binary;
    // Intel HEX is tried before S-records.
    if (IsIntelHexLine(lines.line()))
        return SourceFormat::IntelHex;
    if (IsSRecordLine(lines.line()))
        return SourceFormat::SRecord;
    return SourceFormat::Binary;
}
} // namespace

QString SourceFormatName(SourceFormat format)
{
    for (const FormatName &entry : FormatNames) {
        if (entry.format == format)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

std::optional<SourceFormat> ParseSourceFormat(const QString &name)
{
    for (const FormatName &entry : FormatNames) {
        if (name == QLatin1String(entry.name))
            return entry.format;
    }
    return std::nullopt;
}

QString SourceFormatTitle(SourceFormat format)
{
    for (const FormatName &entry : FormatNames) {
        if (entry.format == format)
            return QString::fromLatin1(entry.title);
    }
    return QString();
}

std::optional<SourceFormat> SourceFormatOfName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Suffix &entry : Suffixes) {
        if (suffix == QLatin1String(entry.suffix))
            return entry.format;
    }
    return std::nullopt;
}

SourceFormat SourceFormatOfContent(QIODevice *device)
{
    // A device that cannot seek is reported as raw binary without being read.
    if (!device->seek(0))
        return SourceFormat::Binary;
    std::array<char, ElfMagicSize> magic{};
    const bool elf = device->read(magic.data(), ElfMagicSize) == ElfMagicSize
                     && std::memcmp(magic.data(), ElfMagic, ElfMagicSize) == 0;
    SourceFormat format = SourceFormat::Elf;
    // Three outcomes: the magic found gives ELF; no magic and a successful seek back to 0 leads to
    // reading the first line; no magic and a failed seek gives binary.
    if (!elf && device->seek(0))
        format = FormatOfFirstLine(device);
    else if (!elf)
        format = SourceFormat::Binary;
    // Rewinds whatever was found, so the caller reads from the start. The result of this seek is
    // not checked.
    device->seek(0);
    return format;
}

SourceFormatChoice ChooseSourceFormat(const QString &path, QIODevice *device, SourceFormat forced)
{
    // byName is set only when the suffix decided. A forced format, like one found by content,
    // leaves it false.
    if (forced != SourceFormat::Auto)
        return {forced, false};
    if (const std::optional<SourceFormat> named = SourceFormatOfName(path))
        return {*named, true};
    return {SourceFormatOfContent(device), false};
}
