#ifndef VANDREL_CLI_COMMANDTABLE_H
#define VANDREL_CLI_COMMANDTABLE_H

#include "command.h"

#include <QString>

#include <iterator>
#include <memory>

// Every command of vandrel-cli, in the order the help lists them: the
// overview, the whole help, the refusal of an unknown command and the
// dispatch are all read from this table.
struct CommandEntry
{
    const char *name;
    const char *summary; // one line for the overview
    std::unique_ptr<Command> (*make)();
};

extern const CommandEntry Commands[9];

// The entry named so, or null.
const CommandEntry *CommandNamed(const QString &name);

// "convert, profiles, ..., keygen or vectors".
QString CommandNamesText();

// The commands' lines of the overview: two spaces, the name in a column,
// the summary.
QString CommandOverview();

#endif
