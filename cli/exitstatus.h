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
    const char *name; // in a --json error document's "kind"
};
extern const FailureExitStatus FailureExitStatuses[FailureKindCount];

// The failure's status from the table; a value typed as an option that is
// refused (the failure names the option) is a usage error, whatever it is.
ExitStatus ExitStatusOf(const Failure &failure);

// The kind's name in a --json error document ("sourceNotFound").
QString FailureKindName(FailureKind kind);

// Once a command that writes JSON has seen --json, its failures are also a
// JSON document on stdout (see JsonErrorText), the command named so.
void ReportFailuresAsJson(const QString &command);

// Says the failure on stderr, "vandrel-cli: " and its line (and, for a usage
// error, where to find the usage of command), and with --json as a document
// on stdout, and returns its status. None says nothing and returns
// ExitSuccess.
int ReportFailure(const Failure &failure, const QString &command = QString());

#endif
