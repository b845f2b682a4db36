#ifndef VANDREL_CLI_INSPECTCOMMAND_H
#define VANDREL_CLI_INSPECTCOMMAND_H

#include "command.h"
#include "commandparser.h"
#include "failure.h"
#include "inspectionreport.h"

#include "sourceoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// "inspect": reads a stamped image, and optionally its S-record file, its
// Intel HEX file and its raw source, and gives a verdict per check.
class InspectCommand : public Command
{
public:
    InspectCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    // What the command line asks for beyond the files.
    struct Choices
    {
        QString imagePath;
        std::optional<quint32> address;
        bool strict = false;
        SourceFormat sourceFormat = SourceFormat::Auto;
        SourceLayoutOptions sourceLayout;
    };
    struct Files;

    // Each step returns the exit status when the command ends there.
    Failure readChoices(Choices &choices) const;
    Failure readStandardInputChoices(const Choices &choices) const;
    Failure openFiles(const InspectionReport &report, Files &files) const;
    Failure inspect(const Choices &choices, Files &files, InspectionReport &report) const;
    int printReport(const InspectionReport &report) const;
    // inspect FILE --map PROFILE: a factory file against a profile's map.
    int inspectFactory() const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_srecord;
    QCommandLineOption m_intelHex;
    QCommandLineOption m_source;
    QCommandLineOption m_address;
    QCommandLineOption m_strict;
    QCommandLineOption m_json;
    QCommandLineOption m_quiet;
    QCommandLineOption m_map;
    QCommandLineOption m_settings;
    SourceOptionSet m_sourceOptions{SourceOptionSet::FillDefault::Erased}; // inspect reads no settings file
};

#endif
