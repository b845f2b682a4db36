#ifndef VANDREL_CLI_FACTORYCOMMAND_H
#define VANDREL_CLI_FACTORYCOMMAND_H

#include "command.h"
#include "commandparser.h"
#include "factoryrun.h"
#include "failure.h"
#include "profilesettings.h"
#include "requestfields.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QVector>

#include <optional>
#include <vector>

// The memory map of a profile that declares one, with its Factory path;
// the failure names the settings file, section and key.
Failure ReadProfileMap(const ProfileSettings &settings, const QString &settingsFile, int index, MemoryMap *map);

// "factory": for each profile with a memory map, its conversion and the
// factory file of its map, written as one set.
class FactoryCommand : public Command
{
public:
    FactoryCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    Failure readFormats(std::vector<FactoryFormat> &formats) const;
    Failure readMaxSize(std::optional<quint64> &maxSize) const;
    Failure chooseProfiles(const ProfileSettings &settings, QVector<int> &indexes) const;
    Failure readCommonFields(const ProfileSettings &settings, RequestFields &fields) const;
    Failure readRequest(const ProfileSettings &settings, int index, const RequestFields &common,
                        FactoryRequest &request) const;
    int printReport(const std::vector<FactoryResult> &results) const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_settings;
    QCommandLineOption m_profile;
    QCommandLineOption m_formats;
    QCommandLineOption m_maxSize;
    QCommandLineOption m_address;
    QCommandLineOption m_version;
    QCommandLineOption m_time;
    QCommandLineOption m_json;
};

#endif
