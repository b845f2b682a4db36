#ifndef VANDREL_CLI_KEYGENCOMMAND_H
#define VANDREL_CLI_KEYGENCOMMAND_H

#include "command.h"
#include "commandparser.h"
#include "failure.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

// "keygen": a new key pair for signing releases, in signify's format: two
// files, or a pair on a PKCS#11 token whose public key is exported.
class KeygenCommand : public Command
{
public:
    KeygenCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    Failure refusePaths(const QStringList &options, const QStringList &paths) const;
    int makeKeyFiles(const QString &secretPath, const QString &publicPath) const;
    int makeTokenKey(const QString &publicPath) const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_secret;
    QCommandLineOption m_public;
    QCommandLineOption m_token;
    QCommandLineOption m_existing;
    QCommandLineOption m_pkcs11Module;
};

#endif
