#include "conversion.h"

#include "conversionfields.h"
#include "conversionhooks.h"
#include "messagetext.h"
#include "placement.h"
#include "sourcefields.h"
#include "stagedconversion.h"

#include <algorithm>

QString ConversionRequest::outputPath(OutputKind kind) const
{
    for (const ConversionOutput &output : outputs) {
        if (output.kind == kind)
            return output.path;
    }
    return QString();
}

void ConversionRequest::setOutput(OutputKind kind, const QString &path)
{
    for (ConversionOutput &output : outputs) {
        if (output.kind == kind) {
            output.path = path;
            return;
        }
    }
    const auto later = std::find_if(outputs.begin(), outputs.end(),
                                    [kind](const ConversionOutput &output) { return int(output.kind) > int(kind); });
    outputs.insert(later, ConversionOutput{kind, path});
}

void ConversionRequest::setRecordOutputs(const QString &srecordPath, const QString &hexPath)
{
    if (!srecordPath.isEmpty() || hexPath.isEmpty())
        setOutput(OutputKind::SRecords, srecordPath);
    if (!hexPath.isEmpty())
        setOutput(OutputKind::IntelHex, hexPath);
}

Failure ReadConversionFields(const QString &versionText, const QString &addressText, ConversionRequest &request)
{
    const std::optional<quint16> version = ParseVersion(versionText);
    if (!version)
        return Failure(FailureKind::VersionInvalid,
                       QStringLiteral("software version %1 is not a whole number from 0 to 65535").arg(Quoted(versionText)));
    const std::optional<quint32> address = ParseStartAddress(addressText);
    if (!address)
        return Failure(FailureKind::AddressInvalid,
                       StartAddressRefusal(QStringLiteral("start address ") + Quoted(addressText)));
    request.version = *version;
    request.startAddress = *address;
    return Failure();
}

Failure ReadFillField(const QString &fillText, ConversionRequest &request)
{
    const std::optional<quint8> fill = ParseFillByte(fillText);
    if (!fill)
        return Failure(FailureKind::FillInvalid,
                       QStringLiteral("fill byte %1 is not a byte in hexadecimal (00 to FF)").arg(Quoted(fillText)));
    request.source.layout.fill = *fill;
    return Failure();
}

ConversionResult RunConversion(const ConversionRequest &request)
{
    return RunConversion(request, ConversionHooks{});
}

ConversionResult RunConversion(const ConversionRequest &request, const ConversionHooks &hooks)
{
    ConversionResult result;
    StagedConversion staged(request, hooks);
    result.failure = staged.prepare();
    if (!result.failure)
        result.failure = staged.write();
    if (!result.failure)
        result.failure = Placement(hooks.rename).place({{&staged, QString()}});
    if (!result.failure)
        result.facts = staged.facts();
    return result;
}
