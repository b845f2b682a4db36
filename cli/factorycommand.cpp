#include "factorycommand.h"

#include "calendar.h"
#include "clioutput.h"
#include "exitstatus.h"
#include "fieldtext.h"
#include "factoryreport.h"
#include "jsondocument.h"
#include "memorymap.h"
#include "messagetext.h"
#include "profilechoice.h"
#include "settingswarnings.h"
#include "sourcefields.h"
#include "stamptimechoice.h"

#include <QDateTime>

namespace {
CommandHelp FactoryHelp()
{
    CommandHelp help;
    help.command = QStringLiteral("factory");
    help.usage = QStringLiteral("[options]");
    help.description = QStringLiteral(
        "Writes the factory file of each profile whose memory map the settings file declares (Regions=,\n"
        "see VandrelSet.ini(5)): the bootloader, the stamped image and the data regions merged into one\n"
        "file for a production programmer, as a .bin from the map's first region to its last (every gap\n"
        "holds the erased value) and as .s19 and .hex (gaps left out), ending with the boot region's entry\n"
        "address. Each profile is converted as convert --profile does, and its files and the factory\n"
        "files are put in place together: a run that is refused, fails or is stopped leaves every\n"
        "previous file as it was. Refused before anything is written: overlapping regions, a content\n"
        "larger than its region or outside it, a region past 4 GiB, two start addresses without a boot\n"
        "region, a region file that is missing or unreadable, a .bin larger than --max-size. Prints the\n"
        "layout: each region, its range, what filled it, its data and fill bytes and SHA-256.\n"
        "Exit status: 0 written, 1 refused or failed, 2 usage error.");
    help.examples = QStringLiteral(
        "  vandrel-cli factory\n"
        "  vandrel-cli factory --settings site/VandrelSet.ini --profile \"Main board\" --formats bin,hex\n"
        "  vandrel-cli factory --profile 0 --max-size 2M --json\n");
    return help;
}

QString DefaultFormats()
{
    return QStringLiteral("bin,s19,hex");
}
} // namespace

FactoryCommand::FactoryCommand()
    : m_settings(QStringLiteral("settings"), QStringLiteral("Settings file of the profiles, e.g. examples/VandrelSet.ini."),
                 QStringLiteral("FILE"), SettingsFileName())
    , m_profile(QStringLiteral("profile"),
                QStringLiteral("Write the factory file of this profile (its index from 0, or its name); repeat it "
                               "for more. Default: every profile with a memory map."),
                QStringLiteral("INDEX|NAME"))
    , m_formats(QStringLiteral("formats"),
                QStringLiteral("The factory files to write, beside the map's Factory path with their own suffix: "
                               "bin, s19, hex, separated by commas."),
                QStringLiteral("LIST"), DefaultFormats())
    , m_maxSize(QStringLiteral("max-size"),
                QStringLiteral("The largest .bin to write, e.g. 2M, 0x200000 or 2097152. Default: the sizes of the "
                               "map's regions added up."),
                QStringLiteral("BYTES"))
    , m_address(QStringLiteral("address"),
                QStringLiteral("Start address of the stamped image for every profile, hexadecimal, instead of "
                               "[Sys] Addr."),
                QStringLiteral("HEX"))
    , m_version(QStringLiteral("image-version"),
                QStringLiteral("Software version for every profile, 0 to 65535, instead of [Sys] Ver."),
                QStringLiteral("N"))
    , m_time(QStringLiteral("time"),
             QStringLiteral("Wall-clock reading to stamp instead of the local clock, %1 to %2. "
                            "Wins over SOURCE_DATE_EPOCH.")
                 .arg(FirstCalendarYear)
                 .arg(LastCalendarYear),
             StampTimeFormat())
    , m_json(QStringLiteral("json"),
             QStringLiteral("Print the layout as one JSON object (its \"$schema\" names factory-1) instead of text."))
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_settings, m_profile, m_formats, m_maxSize, m_address, m_version, m_time, m_json});
    m_help = FactoryHelp();
}

QString FactoryCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int FactoryCommand::run(const QStringList &arguments)
{
    if (const Failure failure = ParseOptionsOnly(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());

    std::vector<FactoryFormat> formats;
    std::optional<quint64> maxSize;
    Failure failure = RefuseEmptyPaths(m_parser, {&m_settings});
    if (!failure)
        failure = readFormats(formats);
    if (!failure)
        failure = readMaxSize(maxSize);
    const QString settingsFile = m_parser.value(m_settings);
    const ProfileSettings settings(settingsFile);
    if (!failure)
        failure = RefuseUnreadableSettings(settings);
    QVector<int> indexes;
    RequestFields common;
    if (!failure) {
        WarnOfSystemValues(settings, settingsFile);
        failure = chooseProfiles(settings, indexes);
    }
    if (!failure)
        failure = readCommonFields(settings, common);
    std::vector<FactoryRequest> requests;
    for (auto index = indexes.cbegin(); !failure && index != indexes.cend(); ++index) {
        requests.emplace_back();
        requests.back().formats = formats;
        requests.back().maxSize = maxSize;
        failure = readRequest(settings, *index, common, requests.back());
    }
    std::vector<FactoryResult> results;
    if (!failure)
        failure = RunFactory(requests, &results);
    if (failure)
        return ReportFailure(failure, m_help.command);
    return printReport(results);
}

Failure FactoryCommand::readFormats(std::vector<FactoryFormat> &formats) const
{
    const QString list = m_parser.value(m_formats);
    for (const QString &name : list.split(QLatin1Char(','))) {
        const std::optional<FactoryFormat> format = FactoryFormatNamed(name.trimmed().toLower());
        if (!format)
            return Failure(FailureKind::Usage, QStringLiteral("--formats \"%1\": \"%2\" is none of %3")
                                                   .arg(list, name, FactoryFormatNames().join(QStringLiteral(", "))));
        formats.push_back(*format);
    }
    formats = InTableOrder(formats);
    return Failure();
}

Failure FactoryCommand::readMaxSize(std::optional<quint64> &maxSize) const
{
    if (!m_parser.isSet(m_maxSize))
        return Failure();
    const QString text = m_parser.value(m_maxSize);
    const std::optional<qint64> size = ParseSizeLimit(text);
    if (!size)
        return Failure(FailureKind::Usage,
                       QStringLiteral("--max-size \"%1\" is not a size from 1 byte to 4 GiB (e.g. 2M, 0x200000, 2097152)")
                           .arg(text));
    maxSize = quint64(*size);
    return Failure();
}

Failure FactoryCommand::chooseProfiles(const ProfileSettings &settings, QVector<int> &indexes) const
{
    const QString settingsFile = m_parser.value(m_settings);
    for (const QString &name : m_parser.values(m_profile)) {
        int index = -1;
        if (const Failure failure = ChooseProfile(settings, settingsFile, name, &index))
            return failure;
        if (indexes.contains(index))
            return Failure(FailureKind::Usage, QStringLiteral("profile %1 is named twice").arg(index));
        if (!settings.memoryMap(index).declared())
            return Failure(FailureKind::SettingsInvalid,
                           QStringLiteral("profile %1 of settings file %2 declares no memory map (Regions= in [Dev%1])")
                               .arg(index)
                               .arg(Quoted(settingsFile)));
        indexes << index;
    }
    if (!m_parser.isSet(m_profile)) {
        for (int index = 0; index < settings.deviceCount(); ++index) {
            if (settings.memoryMap(index).declared())
                indexes << index;
        }
    }
    if (indexes.isEmpty())
        return Failure(FailureKind::SettingsInvalid,
                       QStringLiteral("settings file %1 declares no memory map (Regions= in a profile's section)")
                           .arg(Quoted(settingsFile)));
    return Failure();
}

// The values every profile shares, refused once before any profile's own.
Failure FactoryCommand::readCommonFields(const ProfileSettings &settings, RequestFields &fields) const
{
    const QString settingsFile = m_parser.value(m_settings);
    fields = ProfileFields(settings, settingsFile, 0);
    const std::optional<QString> timeText =
        m_parser.isSet(m_time) ? std::optional<QString>(m_parser.value(m_time)) : std::nullopt;
    StampTimeChoice stampTime;
    if (const Failure failure = ChooseStampTime(timeText, SourceDateEpoch(), QDateTime::currentDateTime(), &stampTime))
        return failure;
    if (!stampTime.warning.isEmpty())
        PrintWarning(stampTime.warning);
    fields.wallClock = stampTime.time;
    if (m_parser.isSet(m_address))
        fields.address = OptionFieldText(QStringLiteral("--address"), m_parser.value(m_address));
    if (m_parser.isSet(m_version))
        fields.version = OptionFieldText(QStringLiteral("--image-version"), m_parser.value(m_version));
    ConversionRequest read;
    return ReadRequestFields(fields, &read);
}

Failure ReadProfileMap(const ProfileSettings &settings, const QString &settingsFile, int index, MemoryMap *map)
{
    const auto invalid = [&](const QString &text) {
        return Failure(FailureKind::SettingsInvalid,
                       QStringLiteral("settings file %1: %2").arg(Quoted(settingsFile), text));
    };
    const MemoryMapReading reading = ReadMemoryMap(settings.memoryMap(index));
    if (!reading.map)
        return invalid(reading.refusal);
    *map = *reading.map;
    if (map->factoryPath.isEmpty())
        return invalid(QStringLiteral("[Dev%1] has no Factory key (the factory .bin to write; the .s19 and .hex "
                                      "go beside it)")
                           .arg(index));
    return Failure();
}

Failure FactoryCommand::readRequest(const ProfileSettings &settings, int index, const RequestFields &common,
                                    FactoryRequest &request) const
{
    const QString settingsFile = m_parser.value(m_settings);
    WarnOfValueTraps(settings, settingsFile, index);
    request.label = QStringLiteral("profile %1 %2").arg(index).arg(Quoted(settings.deviceName(index)));
    if (const Failure failure = ReadProfileMap(settings, settingsFile, index, &request.map))
        return failure;
    RequestFields fields = common;
    const ProfilePaths paths = settings.paths(index);
    fields.sourcePath = paths.sourcePath;
    fields.imagePath = paths.imagePath;
    fields.srecordPath = paths.srecordPath;
    fields.hexPath.clear();
    return ReadRequestFields(fields, &request.conversion);
}

int FactoryCommand::printReport(const std::vector<FactoryResult> &results) const
{
    if (!m_parser.isSet(m_json))
        return PrintStandardOutput(FactoryReportText(results));
    QString error;
    const std::optional<QJsonObject> report = FactoryReportJson(results, &error);
    if (!report) {
        PrintError(QStringLiteral("the factory files are in place, but the report could not be written: %1").arg(error));
        return ExitFailure;
    }
    return PrintJsonDocument(JsonDocumentText(m_help.command, *report));
}
