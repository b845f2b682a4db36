#ifndef VANDREL_TESTS_CONVERSIONSTATUS_H
#define VANDREL_TESTS_CONVERSIONSTATUS_H

#include "conversion.h"
#include "failure.h"

// How the conversion tests name an outcome: the failure's kind and, for the
// failure of one output, which output it is. Header only: the support
// library itself links no conversion.
enum class ConversionStatus {
    Succeeded,
    VersionInvalid,
    AddressInvalid,
    SourceNotFound,
    SourceTooLarge,
    ImagePathInvalid,
    SRecordPathInvalid,
    HexPathInvalid,
    SourceReadFailed,
    ImageWriteFailed,
    SRecordWriteFailed,
    HexWriteFailed,
    SourceFormatInvalid,
    SourceAddressMismatch,
    SourceSpanTooLarge,
    SourceOverlap,
    FillInvalid,
    Cancelled,
    Fault,
    Other, // any kind a conversion does not give
};

inline ConversionStatus StatusOf(const Failure &failure)
{
    using S = ConversionStatus;
    const auto ofOutput = [&failure](S image, S srecords, S hex) {
        switch (OutputKind(failure.output())) {
        case OutputKind::Image:
            return image;
        case OutputKind::SRecords:
            return srecords;
        case OutputKind::IntelHex:
            return hex;
        }
        return S::Other;
    };
    switch (failure.kind()) {
    case FailureKind::None:
        return S::Succeeded;
    case FailureKind::VersionInvalid:
        return S::VersionInvalid;
    case FailureKind::AddressInvalid:
        return S::AddressInvalid;
    case FailureKind::SourceNotFound:
        return S::SourceNotFound;
    case FailureKind::SourceTooLarge:
        return S::SourceTooLarge;
    case FailureKind::SourceReadFailed:
        return S::SourceReadFailed;
    case FailureKind::SourceFormatInvalid:
    case FailureKind::SourceEmpty:
        return S::SourceFormatInvalid;
    case FailureKind::SourceAddressMismatch:
        return S::SourceAddressMismatch;
    case FailureKind::SourceSpanTooLarge:
        return S::SourceSpanTooLarge;
    case FailureKind::SourceOverlap:
        return S::SourceOverlap;
    case FailureKind::FillInvalid:
        return S::FillInvalid;
    case FailureKind::Cancelled:
        return S::Cancelled;
    case FailureKind::Fault:
        return S::Fault;
    case FailureKind::OutputPathInvalid:
        return failure.output() < 0 ? S::Other : ofOutput(S::ImagePathInvalid, S::SRecordPathInvalid, S::HexPathInvalid);
    case FailureKind::OutputWriteFailed:
        return failure.output() < 0 ? S::Other : ofOutput(S::ImageWriteFailed, S::SRecordWriteFailed, S::HexWriteFailed);
    default:
        break;
    }
    return S::Other;
}

inline ConversionStatus StatusOf(const ConversionResult &result)
{
    return StatusOf(result.failure);
}

#endif
