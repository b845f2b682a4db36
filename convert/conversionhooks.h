#ifndef VANDREL_CONVERT_CONVERSIONHOOKS_H
#define VANDREL_CONVERT_CONVERSIONHOOKS_H

#include "failure.h"

#include <QString>

#include <functional>

// Renames from to to, replacing what to names (see PlatformFile::RenameReplacing).
using RenameFunction = std::function<Failure(const QString &from, const QString &to)>;

// Test seams: points inside a run at which a test acts as another program
// could at that moment (rewrite the source, make a rename fail), at a known
// point instead of by timing. Production code leaves them empty.
struct ConversionHooks
{
    // Runs once, after the first piece of the source has been read.
    std::function<void()> afterFirstSourcePiece;
    // Puts the outputs in place and gives targets their previous files back;
    // the system's when empty.
    RenameFunction rename;
};

struct ConversionRequest;
struct ConversionResult;

// RunConversion with test seams.
ConversionResult RunConversion(const ConversionRequest &request, const ConversionHooks &hooks);

#endif
