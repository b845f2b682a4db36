#ifndef VANDREL_CLI_KEYGENCOMMAND_H
#define VANDREL_CLI_KEYGENCOMMAND_H

#include "command.h"
#include "commandparser.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

// "keygen": a new key pair for signing releases, in signify's format.
class KeygenCommand : public Command
{
public:
    KeygenCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_secret;
    QCommandLineOption m_public;
};

#endif
