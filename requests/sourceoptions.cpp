/*
 * Declares the source-reading options that several commands share and reads them from a parsed
 * command line. read fills format and layout from --source-format, --max-size and --crop. --fill
 * is kept apart as a FieldText, because a settings file's value may stand in its place.
 * addressedOnlyGiven and RefuseForRawSource together refuse options that only an addressed source
 * would use when the source turns out to be raw. ChosenSourceFormat finds out which kind the
 * source is, the same way the conversion would.
 */
#include "sourceoptions.h"

#include "regularfile.h"
#include "sourcefields.h"

#include <QFile>

namespace {
// Only the help text depends on FillDefault. Erased, and any value the switch does not list, ends
// at the plain FF default.
QString fillHelp(SourceOptionSet::FillDefault fillDefault)
{
    const QString help = QStringLiteral("Byte for the gaps between an addressed source's data, hexadecimal, e.g. 00 "
                                        "(default: %1).");
    switch (fillDefault) {
    case SourceOptionSet::FillDefault::ProfileSettings:
        return help.arg(QStringLiteral("[Sys] Fill of the settings with --profile, else FF, erased flash"));
    case SourceOptionSet::FillDefault::Settings:
        return help.arg(QStringLiteral("[Sys] Fill of the settings file, else FF, erased flash"));
    case SourceOptionSet::FillDefault::Erased:
        break;
    }
    return help.arg(QStringLiteral("FF, erased flash"));
}
} // namespace

// --source-format and --max-size have defaults, so parser.value gives text for them even when they
// are not typed. --fill and --crop have none and are read only when isSet.
SourceOptionSet::SourceOptionSet(FillDefault fillDefault)
    : m_format(QStringLiteral("source-format"),
               QStringLiteral("Format of the source: auto (the default: *.bin is raw; *.hex and *.ihex Intel HEX; "
                              "*.s19, *.s28, *.s37, *.srec and *.mot S-records; *.elf, *.axf and *.out ELF; a file "
                              "that does not hold what its name says is refused; any other name by its content, "
                              "else raw), binary, elf, ihex or srec."),
               QStringLiteral("FORMAT"), QStringLiteral("auto"))
    , m_fill(QStringLiteral("fill"), fillHelp(fillDefault), QStringLiteral("HEX"))
    , m_maxSize(QStringLiteral("max-size"),
                QStringLiteral("Largest span an addressed source's data may cover, in bytes: decimal with an "
                               "optional K or M suffix (KiB, MiB), or hexadecimal after 0x, e.g. 16M or 0x1000000 "
                               "(default 64M). A larger span is refused with its data ranges listed. Raw binaries "
                               "are not limited."),
                QStringLiteral("BYTES"), QStringLiteral("64M"))
    , m_crop(QStringLiteral("crop"),
             QStringLiteral("Keep only an addressed source's data from START up to END, END excluded, "
                            "hexadecimal, e.g. 08000000-08040000."),
             QStringLiteral("START-END"))
{
}

// Static and left out of options(), so only the commands that take it add it.
QCommandLineOption SourceOptionSet::relocateOption()
{
    return QCommandLineOption(
        QStringLiteral("relocate"),
        QStringLiteral("Place an addressed source's data at start address + 32 even when it was linked at another "
                       "address (for a bootloader that copies the payload). Without it such a source is refused."));
}

Failure SourceOptionSet::read(const QCommandLineParser &parser, SourceFormat &format,
                              SourceLayoutOptions &layout) const
{
    // Runs in the order format, size, crop and stops at the first bad value. Values already read
    // stay written in format and layout.
    const auto usage = [](const QString &message) { return Failure(FailureKind::Usage, message); };
    const QString formatName = parser.value(m_format);
    const std::optional<SourceFormat> chosen = ParseSourceFormat(formatName);
    if (!chosen)
        return usage(QStringLiteral("--source-format \"%1\" is none of auto, binary, elf, ihex, srec").arg(formatName));
    format = *chosen;
    const QString maxSize = parser.value(m_maxSize);
    const std::optional<qint64> limit = ParseSizeLimit(maxSize);
    if (!limit)
        return usage(QStringLiteral("--max-size \"%1\" is not a size from 1 byte to 4 GiB (e.g. 64M, 512K, 0x4000000)")
                         .arg(maxSize));
    layout.maxSize = *limit;
    // layout.crop is left as it was when --crop is not given.
    if (parser.isSet(m_crop)) {
        const QString text = parser.value(m_crop);
        layout.crop = ParseAddressRange(text);
        if (!layout.crop)
            return usage(QStringLiteral("--crop \"%1\" is not START-END in hexadecimal with END above START").arg(text));
    }
    return Failure();
}

std::optional<FieldText> SourceOptionSet::fill(const QCommandLineParser &parser,
                                               const std::optional<FieldText> &orElse) const
{
    // A typed --fill overrides orElse and records --fill as its option, so a refusal of it names
    // the option.
    if (!parser.isSet(m_fill))
        return orElse;
    return FieldText{parser.value(m_fill), QStringLiteral("--fill \"%1\"").arg(parser.value(m_fill)),
                     QStringLiteral("--fill")};
}

QStringList SourceOptionSet::addressedOnlyGiven(const QCommandLineParser &parser,
                                                const QCommandLineOption *relocate) const
{
    QStringList given;
    // relocate may be null and is then skipped. Each given option is reported by its first name,
    // for example --max-size, in this fixed order.
    for (const QCommandLineOption *option : {&m_fill, &m_maxSize, &m_crop, relocate}) {
        if (option && parser.isSet(*option))
            given << QStringLiteral("--") + option->names().constFirst();
    }
    return given;
}

std::optional<SourceFormat> ChosenSourceFormat(const QString &path, SourceFormat forced)
{
    QFile file;
    // OpenRegularFile's Failure is true when opening failed, and the conversion then gives the
    // reason itself.
    if (OpenRegularFile(file, path))
        return std::nullopt;
    return ChooseSourceFormat(path, &file, forced).format;
}

Failure RefuseForRawSource(const QStringList &given, const QString &what)
{
    // Example: given --fill and --crop with what set to source image "app.bin", the text reads
    // "--fill, --crop applies to an ELF, Intel HEX or S-record source only, and source image
    // "app.bin" is read as a raw binary".
    if (given.isEmpty())
        return Failure();
    return Failure(FailureKind::Usage, QStringLiteral("%1 applies to an ELF, Intel HEX or S-record source only, and %2 "
                                                      "is read as a raw binary")
                                           .arg(given.join(QStringLiteral(", ")), what));
}
