#ifndef VANDREL_CLI_COMMANDPARSER_H
#define VANDREL_CLI_COMMANDPARSER_H

#include "failure.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <initializer_list>

// The help of one command: its usage line, what it does, its options (as
// QCommandLineParser lists them) and examples.
struct CommandHelp
{
    QString command;     // "convert"
    QString usage;       // what follows the command name in the usage line
    QString description; // one paragraph
    QString examples;    // lines, already indented
};

// -h, --help: every command's own, in place of Qt's, which adds a
// --help-all that a console program has no use for.
void AddHelpOption(QCommandLineParser &parser);

QString HelpText(const QCommandLineParser &parser, const CommandHelp &help);

// Parses a command's arguments, those after the command name; the parser
// carries AddHelpOption. A usage failure when they do not parse.
Failure ParseCommand(QCommandLineParser &parser, const CommandHelp &help, const QStringList &arguments);

// ParseCommand for a command that takes options only: an argument beside
// them is a usage error, unless the help is asked for.
Failure ParseOptionsOnly(QCommandLineParser &parser, const CommandHelp &help, const QStringList &arguments);

// Whether -h or --help was given: the command shows its help and does
// nothing else.
bool HelpAsked(const QCommandLineParser &parser);

// The option as typed: "--name", or "-n" for a one-letter name.
QString OptionText(const QString &name);

// A path option given with an empty value is a usage error naming it, in
// every command; none when every value is a name.
Failure RefuseEmptyPaths(const QCommandLineParser &parser, std::initializer_list<const QCommandLineOption *> options);

#endif
