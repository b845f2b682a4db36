#ifndef VANDREL_CLI_CONVERTCOMMAND_H
#define VANDREL_CLI_CONVERTCOMMAND_H

#include "command.h"
#include "commandparser.h"
#include "conversion.h"
#include "failure.h"
#include "profilesettings.h"
#include "requestfields.h"
#include "sourceoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// "convert": writes the stamped image and its S-record and/or Intel HEX file
// through the same conversion function as the window.
class ConvertCommand : public Command
{
public:
    ConvertCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    // The steps of a run, each on the fields as given (see RequestFields):
    // none when the run goes on.
    Failure readPathOptions() const;
    Failure readProfile(RequestFields &fields) const;
    Failure refuseMissingKeys(const ProfileSettings &settings, const QString &settingsFile, int index) const;
    Failure readSourceOptions(ConversionRequest &request, RequestFields &fields) const;
    Failure readOptions(ConversionRequest &request, RequestFields &fields) const;
    Failure refuseUnusedSourceOptions(const ConversionRequest &request, const RequestFields &fields) const;
    Failure readStampTime(ConversionRequest &request, QString &warning) const;
    int convert(ConversionRequest &request, const QString &timeWarning) const;

    Failure missingOption(const QCommandLineOption &option) const;
    const QCommandLineOption *standardOutputOption() const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_source;
    QCommandLineOption m_image;
    QCommandLineOption m_srecord;
    QCommandLineOption m_hex;
    QCommandLineOption m_address;
    QCommandLineOption m_version;
    QCommandLineOption m_profile;
    QCommandLineOption m_settings;
    QCommandLineOption m_time;
    QCommandLineOption m_byteOrder;
    QCommandLineOption m_json;
    QCommandLineOption m_noRecords;
    QCommandLineOption m_relocate;
    SourceOptionSet m_sourceOptions;
};

#endif
