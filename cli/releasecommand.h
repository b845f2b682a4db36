#ifndef VANDREL_CLI_RELEASECOMMAND_H
#define VANDREL_CLI_RELEASECOMMAND_H

#include "command.h"
#include "commandparser.h"
#include "failure.h"
#include "releaserun.h"
#include "requestfields.h"
#include "sourceoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

class ProfileSettings;

// "release": every profile (or those named) converted as one set, with a
// manifest of what was written and, optionally, its signature.
class ReleaseCommand : public Command
{
public:
    ReleaseCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    // The steps of a run: none when the run goes on.
    Failure refuseStreamPaths() const;
    Failure readProfiles(ReleaseRequest &release) const;
    Failure refuseUnusedSourceOptions(const ReleaseRequest &release) const;
    Failure chooseProfiles(const ProfileSettings &settings, QVector<int> &indexes) const;
    Failure readCommonFields(const ProfileSettings &settings, ConversionRequest &common, RequestFields &fields) const;
    Failure readSigningKey(ReleaseRequest &release) const;
    Failure openTokenSigner(ReleaseRequest &release) const;
    Failure refuseSigningOptionsMisused() const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_settings;
    QCommandLineOption m_profile;
    QCommandLineOption m_manifest;
    QCommandLineOption m_sign;
    QCommandLineOption m_pkcs11Module;
    QCommandLineOption m_emitUnsigned;
    QCommandLineOption m_hex;
    QCommandLineOption m_address;
    QCommandLineOption m_version;
    QCommandLineOption m_time;
    QCommandLineOption m_byteOrder;
    QCommandLineOption m_relocate;
    SourceOptionSet m_sourceOptions;
};

#endif
