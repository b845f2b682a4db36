#include "exitstatus.h"

#include "jsondocument.h"

const FailureExitStatus FailureExitStatuses[FailureKindCount] = {
    {FailureKind::None, ExitSuccess, "none"},
    {FailureKind::Usage, ExitUsage, "usage"},
    {FailureKind::VersionInvalid, ExitFailure, "versionInvalid"},
    {FailureKind::AddressInvalid, ExitFailure, "addressInvalid"},
    {FailureKind::FillInvalid, ExitFailure, "fillInvalid"},
    {FailureKind::SettingsInvalid, ExitFailure, "settingsInvalid"},
    {FailureKind::SourceNotFound, ExitFailure, "sourceNotFound"},
    {FailureKind::SourceTooLarge, ExitFailure, "sourceTooLarge"},
    {FailureKind::SourceReadFailed, ExitFailure, "sourceReadFailed"},
    {FailureKind::SourceFormatInvalid, ExitFailure, "sourceFormatInvalid"},
    {FailureKind::SourceEmpty, ExitFailure, "sourceEmpty"},
    {FailureKind::SourceAddressMismatch, ExitFailure, "sourceAddressMismatch"},
    {FailureKind::SourceSpanTooLarge, ExitFailure, "sourceSpanTooLarge"},
    {FailureKind::SourceOverlap, ExitFailure, "sourceOverlap"},
    {FailureKind::OutputPathInvalid, ExitFailure, "outputPathInvalid"},
    {FailureKind::OutputWriteFailed, ExitFailure, "outputWriteFailed"},
    {FailureKind::FileMissing, ExitFailure, "fileMissing"},
    {FailureKind::FileUnreachable, ExitFailure, "fileUnreachable"},
    {FailureKind::NotRegularFile, ExitFailure, "notRegularFile"},
    {FailureKind::FileUnreadable, ExitFailure, "fileUnreadable"},
    {FailureKind::FileTooLarge, ExitFailure, "fileTooLarge"},
    {FailureKind::FileUnwritable, ExitFailure, "fileUnwritable"},
    {FailureKind::FileExists, ExitFailure, "fileExists"},
    {FailureKind::KeyInvalid, ExitFailure, "keyInvalid"},
    {FailureKind::ManifestInvalid, ExitFailure, "manifestInvalid"},
    {FailureKind::CheckFailed, ExitFailure, "checkFailed"},
    {FailureKind::OutputClosed, ExitClosedPipe, "outputClosed"},
    {FailureKind::Cancelled, ExitFailure, "cancelled"},
    {FailureKind::Fault, ExitFailure, "fault"},
};

namespace {
QString &JsonFailureCommand()
{
    static QString command;
    return command;
}
} // namespace

QString FailureKindName(FailureKind kind)
{
    return QLatin1String(FailureExitStatuses[int(kind)].name);
}

void ReportFailuresAsJson(const QString &command)
{
    JsonFailureCommand() = command;
}

ExitStatus ExitStatusOf(const Failure &failure)
{
    if (failure && !failure.option().isEmpty())
        return ExitUsage;
    return FailureExitStatuses[int(failure.kind())].status;
}

int ReportFailure(const Failure &failure, const QString &command)
{
    const ExitStatus status = ExitStatusOf(failure);
    // Before stderr's line: a script that reads both sees the document whole.
    if (failure && status != ExitClosedPipe && !JsonFailureCommand().isEmpty()
        && !WriteStandardOutput(JsonErrorText(JsonFailureCommand(), failure, status)) && StandardOutputClosedByReader())
        return ExitClosedPipe;
    if (status == ExitUsage)
        return UsageError(failure.text(), command);
    // A reader that closed its end early has its answer: nothing more is said.
    if (failure && status != ExitClosedPipe)
        PrintError(failure.text());
    return status;
}
