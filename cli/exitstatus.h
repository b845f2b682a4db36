#ifndef VANDREL_CLI_EXITSTATUS_H
#define VANDREL_CLI_EXITSTATUS_H

#include "clioutput.h"
#include "failure.h"

#include <QString>

// The exit status of each failure kind, as one table: the same fault gives
// the same status in every command.
struct FailureExitStatus
{
    FailureKind kind;
    ExitStatus status;
};
extern const FailureExitStatus FailureExitStatuses[FailureKindCount];

// The failure's status from the table; a value typed as an option that is
// refused (the failure names the option) is a usage error, whatever it is.
ExitStatus ExitStatusOf(const Failure &failure);

// Says the failure on stderr, "vandrel-cli: " and its line (and, for a usage
// error, where to find the usage of command), and returns its status. None
// says nothing and returns ExitSuccess.
int ReportFailure(const Failure &failure, const QString &command = QString());

#endif
