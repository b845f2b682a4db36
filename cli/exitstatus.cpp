#include "exitstatus.h"

const FailureExitStatus FailureExitStatuses[FailureKindCount] = {
    {FailureKind::None, ExitSuccess},
    {FailureKind::Usage, ExitUsage},
    {FailureKind::VersionInvalid, ExitFailure},
    {FailureKind::AddressInvalid, ExitFailure},
    {FailureKind::FillInvalid, ExitFailure},
    {FailureKind::SettingsInvalid, ExitFailure},
    {FailureKind::SourceNotFound, ExitFailure},
    {FailureKind::SourceTooLarge, ExitFailure},
    {FailureKind::SourceReadFailed, ExitFailure},
    {FailureKind::SourceFormatInvalid, ExitFailure},
    {FailureKind::SourceEmpty, ExitFailure},
    {FailureKind::SourceAddressMismatch, ExitFailure},
    {FailureKind::SourceSpanTooLarge, ExitFailure},
    {FailureKind::SourceOverlap, ExitFailure},
    {FailureKind::OutputPathInvalid, ExitFailure},
    {FailureKind::OutputWriteFailed, ExitFailure},
    {FailureKind::FileMissing, ExitFailure},
    {FailureKind::FileUnreachable, ExitFailure},
    {FailureKind::NotRegularFile, ExitFailure},
    {FailureKind::FileUnreadable, ExitFailure},
    {FailureKind::FileTooLarge, ExitFailure},
    {FailureKind::FileUnwritable, ExitFailure},
    {FailureKind::FileExists, ExitFailure},
    {FailureKind::KeyInvalid, ExitFailure},
    {FailureKind::ManifestInvalid, ExitFailure},
    {FailureKind::CheckFailed, ExitFailure},
    {FailureKind::OutputClosed, ExitClosedPipe},
    {FailureKind::Cancelled, ExitFailure},
    {FailureKind::Fault, ExitFailure},
};

ExitStatus ExitStatusOf(const Failure &failure)
{
    if (failure && !failure.option().isEmpty())
        return ExitUsage;
    return FailureExitStatuses[int(failure.kind())].status;
}

int ReportFailure(const Failure &failure, const QString &command)
{
    const ExitStatus status = ExitStatusOf(failure);
    if (status == ExitUsage)
        return UsageError(failure.text(), command);
    // A reader that closed its end early has its answer: nothing more is said.
    if (failure && status != ExitClosedPipe)
        PrintError(failure.text());
    return status;
}
