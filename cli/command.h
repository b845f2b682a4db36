#ifndef VANDREL_CLI_COMMAND_H
#define VANDREL_CLI_COMMAND_H

#include <QString>
#include <QStringList>

// One command of vandrel-cli: its whole help, and a run of it with the
// arguments after its name, which gives the exit status.
class Command
{
public:
    virtual ~Command() = default;
    virtual QString help() const = 0;
    virtual int run(const QStringList &arguments) = 0;
};

#endif
