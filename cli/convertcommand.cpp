#include "convertcommand.h"

#include "calendar.h"
#include "clioutput.h"
#include "conversion.h"
#include "conversionfields.h"
#include "conversionsummary.h"
#include "exitstatus.h"
#include "jsondocument.h"
#include "messagetext.h"
#include "profilechoice.h"
#include "profilesettings.h"
#include "regularfile.h"
#include "settingswarnings.h"
#include "standardoutputrecords.h"
#include "sourceoptions.h"
#include "sourcesummary.h"
#include "stamptimechoice.h"
#include "streampaths.h"
#include "terminalprogress.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
QString TimeHelp()
{
    return QStringLiteral("Wall-clock reading to stamp instead of the local clock, %1 to %2, "
                          "e.g. \"2026-12-09 14:30:00\". Wins over SOURCE_DATE_EPOCH.")
        .arg(FirstCalendarYear)
        .arg(LastCalendarYear);
}

// The usage, what the command does and examples, for --help.
CommandHelp ConvertHelp()
{
    CommandHelp help;
    help.command = QStringLiteral("convert");
    help.usage = QStringLiteral("[options]");
    help.description = QStringLiteral(
        "Writes the new image (32-byte stamped header, the source, CRC-16 trailer) and its S-record\n"
        "file, its Intel HEX file, both or neither (only the image when neither --s19 nor --hex is\n"
        "given, or with --no-records), with the window's checks and refusals. Every file is written\n"
        "under a temporary name beside its target and put in place only when all are complete: a run\n"
        "that fails or is stopped leaves the previous files as they were. A second run onto a file that\n"
        "a run is writing is refused. The time stamped is the local clock, or --time, or the\n"
        "environment variable SOURCE_DATE_EPOCH (seconds since 1970, stamped as its UTC calendar\n"
        "reading); with either, two runs on the same inputs give identical files.\n"
        "One record file may go to the standard output (--s19 - or --hex -): the new image is put in\n"
        "place first, with the text complete beside it, then the text is written.\n"
        "Exit status: 0 converted, 1 the conversion was refused or failed, the settings file cannot be\n"
        "read or gives a bad value, or the output could not be written, 2 usage error, 130 interrupted\n"
        "(every file as it was).");
    help.examples = QStringLiteral(
        "  vandrel-cli convert --source app.bin --image app_out.bin --s19 app.s19 \\\n"
        "      --address 08000000 --image-version 101\n"
        "  vandrel-cli convert --profile 0\n"
        "  vandrel-cli convert --profile 0 --no-records\n"
        "  vandrel-cli convert --settings site/VandrelSet.ini --profile \"Controller A\" --image-version 102\n"
        "  SOURCE_DATE_EPOCH=1765289400 vandrel-cli convert --profile 0\n"
        "  vandrel-cli convert --profile 0 --time \"2026-12-09 14:30:00\"\n"
        "  vandrel-cli convert --source app.bin --image app_out.bin --hex app.hex --address 08000000 \\\n"
        "      --image-version 101 --byte-order big --json\n"
        "  vandrel-cli convert --profile 0 --s19 - | ssh flasher 'load-srec'\n"
        "  vandrel-cli convert --source build/app.elf --image app_out.bin --s19 app.s19 --hex app.hex \\\n"
        "      --image-version 101 --fill FF --json\n");
    return help;
}

// Whether the source may give the start address itself: an addressed
// source does; one that cannot be opened is left to the conversion to refuse.
bool SourceMayGiveAddress(const QString &path, SourceFormat forced)
{
    const std::optional<SourceFormat> format = ChosenSourceFormat(path, forced);
    return !format || *format != SourceFormat::Binary;
}

// The files are complete and in place whatever happens to the summary: say so.
int PrintSummary(const ConversionRequest &request, const ConversionResult &result)
{
    QString error;
    ConversionRequest written = request;
    written.startAddress = result.facts.startAddress;
    QByteArray summary;
    if (const std::optional<QJsonObject> facts = ConversionSummary(written, &error))
        summary = JsonDocumentText(QStringLiteral("convert"), WithSourceFacts(*facts, result.facts.source));
    if (!summary.isEmpty() && WriteStandardOutput(summary, &error))
        return ExitSuccess;
    if (!summary.isEmpty() && StandardOutputClosedByReader())
        return ExitClosedPipe;
    PrintError(QStringLiteral("the outputs are in place, but the summary could not be written: %1").arg(error));
    return ExitFailure;
}
} // namespace

ConvertCommand::ConvertCommand()
    : m_source(QStringLiteral("source"),
               QStringLiteral("Firmware to read: a raw image, e.g. firmware/app.bin, or the linker's ELF, "
                                  "Intel HEX or S-record output, placed by its addresses (see --source-format)."),
               QStringLiteral("FILE"))
    , m_image(QStringLiteral("image"),
              QStringLiteral("New stamped image to write, e.g. out/app_stamped.bin."), QStringLiteral("FILE"))
    , m_srecord(QStringLiteral("s19"),
                QStringLiteral("S-record file to write, e.g. out/app.s19; - for the standard output."),
                QStringLiteral("FILE"))
    , m_hex(QStringLiteral("hex"),
            QStringLiteral("Intel HEX file to write as well as, or instead of, the S-record file, "
                           "e.g. out/app.hex; - for the standard output."),
            QStringLiteral("FILE"))
    , m_address(QStringLiteral("address"),
                QStringLiteral("Start address of the new image in the S-record and Intel HEX files, hexadecimal, "
                               "e.g. 08000000. An addressed source must start at this address + 32 (the header); "
                               "without --address and --profile its first data address - 32 is taken."),
                QStringLiteral("HEX"))
    , m_version(QStringLiteral("image-version"),
                QStringLiteral("Software version stamped into the header, 0 to 65535, e.g. 101."),
                QStringLiteral("N"))
    , m_profile(QStringLiteral("profile"),
                QStringLiteral("Take the three paths of this profile of the settings file (its index from 0, "
                               "or its name), and the address, version and fill (Fill) of its [Sys] section; "
                               "options given here win. Relative paths are taken from the working directory, as in the "
                               "window. E.g. 0 or \"Controller A\"."),
                QStringLiteral("INDEX|NAME"))
    , m_settings(QStringLiteral("settings"),
                 QStringLiteral("Settings file for --profile, e.g. examples/VandrelSet.ini."),
                 QStringLiteral("FILE"), SettingsFileName())
    , m_time(QStringLiteral("time"), TimeHelp(), StampTimeFormat())
    , m_byteOrder(QStringLiteral("byte-order"),
                  QStringLiteral("Byte order of the header's fields: little (the default, as the window writes) "
                                 "or big."),
                  QStringLiteral("little|big"), QStringLiteral("little"))
    , m_json(QStringLiteral("json"),
             QStringLiteral("After a successful run, print what was written as one JSON object (schema "
                            "convert-2, see docs/json.md): paths, sizes, the image address, the header fields, the CRC "
                            "trailer and the SHA-256 of each file; for an addressed source also its format, data "
                            "ranges, fill byte, filled ranges and entry address."))
    , m_noRecords(QStringLiteral("no-records"),
                  QStringLiteral("Write only the new image, without the S-record file the profile names (without "
                                 "--profile, giving neither --s19 nor --hex does the same)."))
    , m_relocate(SourceOptionSet::relocateOption())
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_source, m_image, m_srecord, m_hex, m_address, m_version, m_profile, m_settings, m_time,
                         m_byteOrder, m_json, m_noRecords, m_relocate});
    m_parser.addOptions(m_sourceOptions.options());

    m_help = ConvertHelp();
}

QString ConvertCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int ConvertCommand::run(const QStringList &arguments)
{
    if (const Failure failure = ParseOptionsOnly(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());

    ConversionRequest request;
    RequestFields fields;
    QString timeWarning;
    Failure failure = readPathOptions();
    if (!failure)
        failure = readProfile(fields);
    if (!failure)
        failure = readSourceOptions(request, fields);
    if (!failure)
        failure = readOptions(request, fields);
    if (!failure)
        failure = refuseUnusedSourceOptions(request, fields);
    if (!failure)
        failure = ReadRequestFields(fields, &request);
    if (!failure)
        failure = readStampTime(request, timeWarning);
    if (failure)
        return ReportFailure(failure, m_help.command);
    return convert(request, timeWarning);
}

// What the path options name, before anything is read: the standard streams
// only where they can be used whole.
Failure ConvertCommand::readPathOptions() const
{
    const char recordsWhy[] = "a record file is written to a file whole, or streamed to the standard output as - "
                              "or /dev/stdout";
    const struct
    {
        const QCommandLineOption &option;
        const char *why; // why it cannot be a standard stream
        bool streamed;   // - or /dev/stdout streams its text
    } paths[] = {
        {m_source, "the source image is read from a file only: the conversion checks that it does not change "
                   "while it is read",
         false},
        {m_image, "the new image is written to a file only: it is put in place whole, or the previous file "
                  "stays",
         false},
        {m_srecord, recordsWhy, true},
        {m_hex, recordsWhy, true},
    };
    if (const Failure failure = RefuseEmptyPaths(m_parser, {&m_settings}))
        return failure;
    const auto usage = [](const QString &message) { return Failure(FailureKind::Usage, message); };
    int toStandardOutput = 0;
    for (const auto &path : paths) {
        if (!m_parser.isSet(path.option))
            continue;
        const QString value = m_parser.value(path.option);
        const QString name = OptionText(path.option.names().constFirst());
        if (value.isEmpty())
            return usage(QStringLiteral("%1 needs a file name (it is empty)").arg(name));
        const bool standardOutput = StandardOutputRecords::isStandardOutput(value);
        if (standardOutput && path.streamed) {
            ++toStandardOutput;
            continue;
        }
        // A source is read, so only the names of the standard output are refused; an
        // output is never a stream it would replace, whatever its name.
        const QString stream = &path.option == &m_source
            ? (standardOutput ? OutputStreamNamed(value) : QString())
            : OutputStreamNamed(value);
        if (!stream.isEmpty())
            return RefuseStreamPath(name, value, stream, QLatin1String(path.why));
    }
    if (toStandardOutput > 1)
        return usage(QStringLiteral("only one of --s19 and --hex may go to the standard output"));
    if (toStandardOutput == 1 && m_parser.isSet(m_json))
        return usage(QStringLiteral("--json cannot share the standard output with the record text"));
    return Failure();
}

Failure ConvertCommand::readProfile(RequestFields &fields) const
{
    if (!m_parser.isSet(m_profile)) {
        if (m_parser.isSet(m_settings))
            return Failure(FailureKind::Usage, QStringLiteral("--settings is read only with --profile"));
        return Failure();
    }
    const QString settingsFile = m_parser.value(m_settings);
    const ProfileSettings settings(settingsFile);
    if (const Failure failure = RefuseUnreadableSettings(settings))
        return failure;
    WarnOfSystemValues(settings, settingsFile);
    int index = -1;
    if (const Failure failure = ChooseProfile(settings, settingsFile, m_parser.value(m_profile), &index))
        return failure;
    WarnOfValueTraps(settings, settingsFile, index);
    if (const Failure failure = refuseMissingKeys(settings, settingsFile, index))
        return failure;
    fields = ProfileFields(settings, settingsFile, index);
    return Failure();
}

Failure ConvertCommand::readSourceOptions(ConversionRequest &request, RequestFields &fields) const
{
    SourceOptions &source = request.source;
    if (const Failure failure = m_sourceOptions.read(m_parser, source.format, source.layout))
        return failure;
    fields.fill = m_sourceOptions.fill(m_parser, fields.fill);
    if (const Failure failure = ReadFill(fields.fill, source.layout))
        return failure;
    source.relocate = m_parser.isSet(m_relocate);
    return Failure();
}

// A key the profile lacks reads as an empty path: refused by name, unless an
// option gives the path instead.
Failure ConvertCommand::refuseMissingKeys(const ProfileSettings &settings, const QString &settingsFile, int index) const
{
    const struct
    {
        const char *key;
        const QCommandLineOption &option;
    } keys[] = {{"PBin", m_source}, {"NBin", m_image}, {"NS19", m_parser.isSet(m_noRecords) ? m_noRecords : m_srecord}};
    const QStringList missing = settings.missingProfileKeys(index);
    QStringList needed;
    QStringList givenOptions;
    for (const auto &key : keys) {
        if (missing.contains(QLatin1String(key.key)) && !m_parser.isSet(key.option)) {
            needed << QLatin1String(key.key);
            givenOptions << OptionText(key.option.names().constFirst());
        }
    }
    if (needed.isEmpty())
        return Failure();
    const QString profile = QStringLiteral("profile %1 of settings file %2").arg(index).arg(Quoted(settingsFile));
    const QString section = QStringLiteral("[Dev%1]").arg(index);
    const QString options = givenOptions.size() == 1
        ? givenOptions.constFirst()
        : QStringList(givenOptions.mid(0, givenOptions.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + givenOptions.constLast();
    if (!settings.hasProfileSection(index))
        return Failure(FailureKind::SettingsInvalid,
                       QStringLiteral("%1 has no section %2 (give %3, or write the section)").arg(profile, section, options));
    return Failure(FailureKind::SettingsInvalid, QStringLiteral("%1 has no %2 in %3 (give %4, or write the key)")
                                                     .arg(profile, needed.join(QStringLiteral(", ")), section, options));
}

Failure ConvertCommand::readOptions(ConversionRequest &request, RequestFields &fields) const
{
    struct Override
    {
        const QCommandLineOption &option;
        QString &path;
    };
    const Override paths[] = {{m_source, fields.sourcePath}, {m_image, fields.imagePath}};
    for (const Override &entry : paths) {
        if (m_parser.isSet(entry.option))
            entry.path = m_parser.value(entry.option);
        else if (!m_parser.isSet(m_profile))
            return missingOption(entry.option);
    }
    const std::pair<const QCommandLineOption &, FieldText &> values[] = {{m_address, fields.address},
                                                                          {m_version, fields.version}};
    for (const auto &entry : values) {
        const QString name = OptionText(entry.first.names().constFirst());
        if (m_parser.isSet(entry.first)) {
            entry.second = OptionFieldText(name, m_parser.value(entry.first));
        } else if (&entry.first == &m_address && !m_parser.isSet(m_profile) && m_parser.isSet(m_source)
                   && SourceMayGiveAddress(m_parser.value(m_source), request.source.format)) {
            // Taken from the source's first data address.
            request.source.startAddressFromSource = true;
            entry.second = {QStringLiteral("0"), name, name};
        } else if (!m_parser.isSet(m_profile))
            return missingOption(entry.first);
    }
    if (m_parser.isSet(m_srecord))
        fields.srecordPath = m_parser.value(m_srecord);
    if (m_parser.isSet(m_hex))
        fields.hexPath = m_parser.value(m_hex);
    const bool recordsAsked = m_parser.isSet(m_srecord) || m_parser.isSet(m_hex);
    if (m_parser.isSet(m_noRecords) && recordsAsked)
        return Failure(FailureKind::Usage, QStringLiteral("--no-records cannot be given with %1")
                                               .arg(m_parser.isSet(m_srecord) ? QStringLiteral("--s19")
                                                                              : QStringLiteral("--hex")));
    // Only the stamped image: nothing asks for a record file.
    fields.imageOnly = m_parser.isSet(m_noRecords) || (!m_parser.isSet(m_profile) && !recordsAsked);
    return ReadByteOrder(QStringLiteral("--byte-order"), m_parser.value(m_byteOrder), &fields.littleEndian);
}

// An option for an addressed source, typed beside a raw one, is refused
// rather than dropped; [Sys] Fill of the settings is not typed, and stays.
Failure ConvertCommand::refuseUnusedSourceOptions(const ConversionRequest &request,
                                                  const RequestFields &fields) const
{
    const QStringList given = m_sourceOptions.addressedOnlyGiven(m_parser, &m_relocate);
    if (given.isEmpty())
        return Failure();
    const std::optional<SourceFormat> format = ChosenSourceFormat(fields.sourcePath, request.source.format);
    if (format != SourceFormat::Binary)
        return Failure();
    return RefuseForRawSource(given, QStringLiteral("source image ") + Quoted(fields.sourcePath));
}

Failure ConvertCommand::missingOption(const QCommandLineOption &option) const
{
    return Failure(FailureKind::Usage,
                   QStringLiteral("%1 is missing (or give --profile)").arg(OptionText(option.names().constFirst())));
}

Failure ConvertCommand::readStampTime(ConversionRequest &request, QString &warning) const
{
    const std::optional<QString> timeText =
        m_parser.isSet(m_time) ? std::optional<QString>(m_parser.value(m_time)) : std::nullopt;
    StampTimeChoice stampTime;
    if (const Failure failure = ChooseStampTime(timeText, SourceDateEpoch(), QDateTime::currentDateTime(), &stampTime))
        return failure;
    request.wallClock = stampTime.time;
    warning = stampTime.warning;
    return Failure();
}

// The record file option that names the standard output, if any.
const QCommandLineOption *ConvertCommand::standardOutputOption() const
{
    for (const QCommandLineOption *option : {&m_srecord, &m_hex}) {
        if (m_parser.isSet(*option) && StandardOutputRecords::isStandardOutput(m_parser.value(*option)))
            return option;
    }
    return nullptr;
}

int ConvertCommand::convert(ConversionRequest &request, const QString &timeWarning) const
{
    StandardOutputRecords standardOutput;
    const QCommandLineOption *const toStandardOutput = standardOutputOption();
    const bool hex = toStandardOutput == &m_hex;
    if (toStandardOutput) {
        QString error;
        const QString path = standardOutput.temporaryPath(&error);
        if (path.isEmpty()) {
            PrintError(error);
            return ExitFailure;
        }
        request.setOutput(hex ? OutputKind::IntelHex : OutputKind::SRecords, path);
    }
    if (!timeWarning.isEmpty())
        PrintWarning(timeWarning);
    TerminalProgress shown(!m_parser.isSet(m_json));
    ConversionProgress progress(shown.listener());
    request.progress = &progress;
    const ConversionResult result = RunConversion(request);
    if (!result.succeeded()) {
        return ReportFailure(result.failure);
    }
    if (toStandardOutput)
        return standardOutput.copyToStandardOutput(request.outputPath(OutputKind::Image),
                                                   hex ? QStringLiteral("Intel HEX") : QStringLiteral("S-record"));
    return m_parser.isSet(m_json) ? PrintSummary(request, result) : ExitSuccess;
}
