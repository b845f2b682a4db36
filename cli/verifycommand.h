/*
 * Declares the verify command: a Command whose constructor builds the parser, options and help
 * text that run and help use, with printText and printJson as the two ways run reports its one
 * verification.
 */
#ifndef VANDREL_CLI_VERIFYCOMMAND_H
#define VANDREL_CLI_VERIFYCOMMAND_H

#include "command.h"
#include "commandparser.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

struct ReleaseVerification;

// "verify": checks a release against its manifest, and its signature.
class VerifyCommand : public Command
{
public:
    VerifyCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    int printText(const QString &manifestPath, const ReleaseVerification &verification) const;
    int printJson(const QString &manifestPath, const ReleaseVerification &verification) const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_publicKey;
    QCommandLineOption m_revoked;
    QCommandLineOption m_requireSources;
    QCommandLineOption m_json;
};

#endif
