/*
 * Implements the "profiles" command: it reads one settings file and either prints a single path of
 * one profile, for a script to capture, or lists every profile as text or as one JSON object. run
 * parses and cross-checks the options, reads the settings and says the [Sys] warnings, then hands
 * off to printPath, printProfiles or printJson. Both listings call profileWarnings, which prints
 * the profile warnings on stderr and returns them, so their count can feed checked; with --check,
 * checked turns a written listing into a failure. The chosen path option is kept as a pointer to
 * the member option, and printPath tells the three apart by address.
 */
#include "profilescommand.h"

#include "clioutput.h"
#include "exitstatus.h"
#include "conversionfields.h"
#include "jsondocument.h"
#include "messagetext.h"
#include "profilechoice.h"
#include "profilesettings.h"
#include "settingswarnings.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// A value as the listing shows it: on its line, control characters escaped
// as the warnings show them.
QString Shown(const QString &value)
{
    // Keeps Quoted's escaping but drops its first and last character, the marks around the value,
    // so a value holding a control character still stays on its own line of the listing.
    const QString quoted = Quoted(value);
    return quoted.mid(1, quoted.size() - 2);
}

// Each warning becomes an object with section, key and message; an empty key is written as JSON
// null rather than an empty string.
QJsonArray warningsJson(const QVector<SettingsWarning> &warnings)
{
    QJsonArray array;
    for (const SettingsWarning &warning : warnings)
        array.append(QJsonObject{{QStringLiteral("section"), warning.section},
                                 {QStringLiteral("key"), warning.key.isEmpty() ? QJsonValue() : warning.key},
                                 {QStringLiteral("message"), warning.text}});
    return array;
}

// The warnings of one section among those of the whole file.
QVector<SettingsWarning> warningsOf(const QVector<SettingsWarning> &all, const QString &section)
{
    // Exact, case-sensitive match on the section name, in input order: "Dev1" picks neither
    // "Dev10" nor "dev1".
    QVector<SettingsWarning> chosen;
    for (const SettingsWarning &warning : all) {
        if (warning.section == section)
            chosen.append(warning);
    }
    return chosen;
}
} // namespace

// --settings defaults to SettingsFileName(); the three path options each take a profile's index or
// name, while --json and --check are switches.
ProfilesCommand::ProfilesCommand()
    : m_settings(QStringLiteral("settings"), QStringLiteral("Settings file to read, e.g. examples/VandrelSet.ini."),
                 QStringLiteral("FILE"), SettingsFileName())
    , m_sourcePath(QStringLiteral("source-path"),
                   QStringLiteral("Print only the source image path of this profile, e.g. 0."),
                   QStringLiteral("INDEX|NAME"))
    , m_imagePath(QStringLiteral("image-path"),
                  QStringLiteral("Print only the new image path of this profile, e.g. 0."), QStringLiteral("INDEX|NAME"))
    , m_srecordPath(QStringLiteral("s19-path"),
                    QStringLiteral("Print only the S-record file path of this profile, e.g. \"Controller A\"."),
                    QStringLiteral("INDEX|NAME"))
    , m_json(QStringLiteral("json"),
             QStringLiteral("Print the listing as one JSON object: the [Sys] values, and per profile its index, "
                            "name, three paths and the warnings about its values."))
    , m_check(QStringLiteral("check"),
              QStringLiteral("Fail (exit status 1) when the settings file gives any warning, each said on stderr "
                             "as always: a gate for a pipeline."))
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_settings, m_sourcePath, m_imagePath, m_srecordPath, m_json, m_check});

    m_help.command = QStringLiteral("profiles");
    m_help.usage = QStringLiteral("[options]");
    m_help.description = QStringLiteral(
        "Lists the device profiles of the settings file with their paths, and the start address and\n"
        "version of its [Sys] section, with a warning on stderr for each value that reads otherwise\n"
        "than written and each listed profile without its section or one of its keys.\n"
        "Exit status: 0 listed, 1 the settings file cannot be read, the listing cannot be written or,\n"
        "with --check, a warning was given, 2 usage error, 130 interrupted.");
    m_help.examples = QStringLiteral(
        "  vandrel-cli profiles\n"
        "  vandrel-cli profiles --settings examples/VandrelSet.ini\n"
        "  vandrel-cli profiles --settings site/VandrelSet.ini --check\n"
        "  vandrel-cli profiles --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[\"profiles\"][0][\"name\"])'\n"
        "  vandrel-cli inspect \"$(vandrel-cli profiles --image-path 0)\"\n");
}

QString ProfilesCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int ProfilesCommand::run(const QStringList &arguments)
{
    // Each step returns at once on its failure, so help is printed only once the options have
    // parsed, and an empty --settings value is refused before any file is read.
    if (const Failure failure = ParseOptionsOnly(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());
    if (const Failure failure = RefuseEmptyPaths(m_parser, {&m_settings}))
        return ReportFailure(failure, m_help.command);

    // At most one of the three path options may be given; chosen ends as the one given, or null
    // when a listing is wanted.
    const QCommandLineOption *pathOptions[] = {&m_sourcePath, &m_imagePath, &m_srecordPath};
    const QCommandLineOption *chosen = nullptr;
    const auto usage = [this](const QString &message) {
        return ReportFailure(Failure(FailureKind::Usage, message), m_help.command);
    };
    for (const QCommandLineOption *option : pathOptions) {
        if (!m_parser.isSet(*option))
            continue;
        // A second path option set, whichever pair it is, is a usage error.
        if (chosen)
            return usage(QStringLiteral("give one of --source-path, --image-path and --s19-path"));
        chosen = option;
    }
    // --json and --check shape or gate the whole listing, so neither may go with a single path;
    // the message names the listing option and the path option that were given.
    for (const QCommandLineOption *listing : {&m_json, &m_check}) {
        if (chosen && m_parser.isSet(*listing))
            return usage(QStringLiteral("%1 lists every profile; it cannot be given with %2")
                             .arg(OptionText(listing->names().constFirst()), OptionText(chosen->names().constFirst())));
    }

    const QString settingsFile = m_parser.value(m_settings);
    // The [Sys] warnings are said here, before any output, for the single path as well as for both
    // listings; profile warnings are said only by the listings.
    const ProfileSettings settings(settingsFile);
    if (const Failure failure = RefuseUnreadableSettings(settings))
        return ReportFailure(failure, m_help.command);
    WarnOfSystemValues(settings, settingsFile);
    if (chosen)
        return printPath(settings, settingsFile, *chosen);
    return m_parser.isSet(m_json) ? printJson(settings, settingsFile) : printProfiles(settings, settingsFile);
}

int ProfilesCommand::printPath(const ProfileSettings &settings, const QString &settingsFile,
                               const QCommandLineOption &chosen) const
{
    // ChooseProfile turns the INDEX|NAME text into an index, or fails, in which case index is not
    // used.
    int index = -1;
    if (const Failure failure = ChooseProfile(settings, settingsFile, m_parser.value(chosen), &index))
        return ReportFailure(failure, m_help.command);
    const ProfilePaths paths = settings.paths(index);
    // Compared by address with the members, since run passes one of them through; any option other
    // than the first two means the S-record path.
    const QString &path = &chosen == &m_sourcePath ? paths.sourcePath
        : &chosen == &m_imagePath                  ? paths.imagePath
                                                   : paths.srecordPath;
    // As it is, for a script to use.
    return PrintStandardOutput(path + QLatin1Char('\n'));
}

// Warnings about the listed profiles: what the INI rules read otherwise,
// what is missing, and a count beyond what is listed.
QVector<SettingsWarning> ProfilesCommand::profileWarnings(const ProfileSettings &settings,
                                                          const QString &settingsFile) const
{
    // The list starts with the value traps, then the missing keys of profile 0, 1 and so on, then
    // the Devs count warning; this order puts the missing-section warnings of neighbouring
    // profiles next to each other, which printWarnings joins.
    QVector<SettingsWarning> warnings = TrapWarnings(settings, settingsFile);
    const int count = settings.deviceCount();
    for (int i = 0; i < count; ++i)
        warnings += MissingKeyWarnings(settings, settingsFile, i);
    // Only when Devs declares more profiles than deviceCount gives: Devs=5 with 3 listed gives
    // "declares Devs=5; the first 3 profiles are listed".
    if (settings.declaredDeviceCount() > count)
        warnings.append({QStringLiteral("Sys"), QStringLiteral("Devs"),
                         QStringLiteral("settings file %1 declares Devs=%2; the first %3 profiles are listed")
                             .arg(Quoted(settingsFile))
                             .arg(settings.declaredDeviceCount())
                             .arg(count)});
    // Printing here, not in the callers, makes both listings say the same lines; the returned list
    // still holds every warning, unjoined, for counting and for the JSON arrays.
    printWarnings(warnings, settings, settingsFile);
    return warnings;
}

// On stderr, profiles that lack their sections one after another make one
// line: a mistyped Devs would otherwise give a thousand.
void ProfilesCommand::printWarnings(const QVector<SettingsWarning> &warnings, const ProfileSettings &settings,
                                    const QString &settingsFile) const
{
    for (int i = 0; i < warnings.size(); ++i) {
        // A negative sectionlessProfile never starts a run, so such a warning is always printed on
        // its own.
        const int first = warnings.at(i).sectionlessProfile;
        int last = i;
        // Extends the run while the next warning's profile is one more than the last: profiles 4,
        // 5, 6 in a row give last = i + 2 and one line "profiles 4 to 6", while 4 then 6 stay two
        // lines.
        while (first >= 0 && last + 1 < warnings.size()
               && warnings.at(last + 1).sectionlessProfile == warnings.at(last).sectionlessProfile + 1)
            ++last;
        if (last == i) {
            PrintWarning(warnings.at(i).text);
            continue;
        }
        PrintWarning(QStringLiteral("settings file %1 lists profiles %2 to %3 (Devs=%4) but has none of their "
                                    "sections [Dev%2] to [Dev%3]; their names and paths read as empty")
                         .arg(Quoted(settingsFile))
                         .arg(first)
                         .arg(warnings.at(last).sectionlessProfile)
                         .arg(settings.declaredDeviceCount()));
        // Skips the joined warnings; the loop's ++i then moves past the run.
        i = last;
    }
}

int ProfilesCommand::checked(int written, int warnings) const
{
    // A failed write keeps its own status; without --check, or with no warning, the status passes
    // through unchanged.
    if (written != ExitSuccess || !m_parser.isSet(m_check) || warnings == 0)
        return written;
    // One warning gives "gave 1 warning", three give "gave 3 warnings".
    PrintError(QStringLiteral("--check: the settings file gave %1 warning%2")
                   .arg(warnings)
                   .arg(warnings == 1 ? QString() : QStringLiteral("s")));
    return ExitFailure;
}

int ProfilesCommand::printProfiles(const ProfileSettings &settings, const QString &settingsFile) const
{
    // The [Sys] warnings count toward --check too; profileWarnings also prints the profile
    // warnings before the listing starts.
    const int warnings = SystemWarnings(settings, settingsFile).size() + profileWarnings(settings, settingsFile).size();
    QTextStream &out = StandardOutput();
    out << "Settings file " << Shown(settingsFile) << '\n'
        << "  start address  " << Shown(settings.startAddress()) << '\n'
        << "  version        " << Shown(settings.version()) << '\n';
    const int count = settings.deviceCount();
    // Stops writing profiles once the stream fails, such as when the reader closed the pipe;
    // FinishStandardOutput's status then decides the result.
    for (int i = 0; i < count && out.status() == QTextStream::Ok; ++i) {
        const ProfilePaths paths = settings.paths(i);
        // Each profile starts with its index, the form the path options accept; every value goes
        // through Shown so it stays on one line.
        out << i << "  " << Shown(settings.deviceName(i)) << '\n'
            << "     source  " << Shown(paths.sourcePath) << '\n'
            << "     image   " << Shown(paths.imagePath) << '\n'
            << "     s19     " << Shown(paths.srecordPath) << '\n';
    }
    return checked(FinishStandardOutput(), warnings);
}

int ProfilesCommand::printJson(const ProfileSettings &settings, const QString &settingsFile) const
{
    // Computed before any profile object is built, which also prints the profile warnings on
    // stderr ahead of the JSON on stdout.
    const QVector<SettingsWarning> warnings =
        SystemWarnings(settings, settingsFile) + profileWarnings(settings, settingsFile);
    QJsonArray profiles;
    const int count = settings.deviceCount();
    // Each listed profile gets the warnings whose section is exactly "Dev<i>", such as "Dev2" for
    // index 2.
    for (int i = 0; i < count; ++i) {
        const ProfilePaths paths = settings.paths(i);
        profiles.append(QJsonObject{
            {QStringLiteral("index"), i},
            {QStringLiteral("name"), settings.deviceName(i)},
            {QStringLiteral("sourcePath"), paths.sourcePath},
            {QStringLiteral("imagePath"), paths.imagePath},
            {QStringLiteral("s19Path"), paths.srecordPath},
            {QStringLiteral("warnings"), warningsJson(warningsOf(warnings, QStringLiteral("Dev%1").arg(i)))},
        });
    }
    // An address or version that does not parse is written as null, while the text listing shows
    // the raw [Sys] text.
    const std::optional<quint32> address = ParseStartAddress(settings.startAddress());
    const std::optional<quint16> version = ParseVersion(settings.version());
    QJsonObject listing{
        {QStringLiteral("settings"), QJsonObject{{QStringLiteral("path"), settingsFile}}},
        {QStringLiteral("imageAddress"), address ? QJsonValue(JsonAddress(*address)) : QJsonValue()},
        {QStringLiteral("version"), version ? QJsonValue(int(*version)) : QJsonValue()},
        {QStringLiteral("declaredProfiles"), settings.declaredDeviceCount()},
        {QStringLiteral("profiles"), profiles},
        {QStringLiteral("warnings"), warningsJson(warningsOf(warnings, QStringLiteral("Sys")))},
    };
    // "passed" appears only with --check and counts every warning, including any whose section is
    // neither Sys nor a listed DevN and so appears in no array.
    if (m_parser.isSet(m_check))
        listing.insert(QStringLiteral("passed"), warnings.isEmpty());
    // The written status goes through checked, so with --check a document saying "passed": false
    // is still printed before the run fails.
    return checked(PrintJsonDocument(JsonDocumentText(m_help.command, listing)), warnings.size());
}
