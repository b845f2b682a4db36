/*
 * Holds ConversionRequest's helpers for its output list and the driver for a single conversion.
 * The outputs vector stays ordered by OutputKind, with at most one entry per kind.
 */
#include "conversion.h"

#include "conversionhooks.h"
#include "placement.h"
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
    // A new kind is inserted before the first entry of a higher kind, which keeps the list in kind
    // order. For example, adding kind 2 to kinds {0, 3} gives {0, 2, 3}.
    const auto later = std::find_if(outputs.begin(), outputs.end(),
                                    [kind](const ConversionOutput &output) { return int(output.kind) > int(kind); });
    outputs.insert(later, ConversionOutput{kind, path});
}

void ConversionRequest::setRecordOutputs(const QString &srecordPath, const QString &hexPath)
{
    // The S-record output is requested when its path is given, or when neither path is given, so
    // that the empty path is later refused by name. With only a hex path, no S-record output is
    // requested.
    if (!srecordPath.isEmpty() || hexPath.isEmpty())
        setOutput(OutputKind::SRecords, srecordPath);
    if (!hexPath.isEmpty())
        setOutput(OutputKind::IntelHex, hexPath);
}

ConversionResult RunConversion(const ConversionRequest &request)
{
    return RunConversion(request, ConversionHooks{});
}

ConversionResult RunConversion(const ConversionRequest &request, const ConversionHooks &hooks)
{
    // Each step runs only if the previous one succeeded, and facts are filled in only on success,
    // so a failed result carries default facts.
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
