#ifndef VANDREL_CONVERT_STAGEDCONVERSION_H
#define VANDREL_CONVERT_STAGEDCONVERSION_H

#include "conversion.h"
#include "conversionhooks.h"
#include "failure.h"

#include <memory>
#include <vector>

class OutputFile;

// One conversion taken in steps, so that any number of them can be put in
// place together (see Placement):
//
//   StagedConversion staged(request);
//   Failure failure = staged.prepare(); // every refusal, before anything is written
//   if (!failure)
//       failure = staged.write();       // each output under a temporary name, read back, on the disk
//   ... then a Placement puts the outputs in place, or the staged value
//       goes and takes its temporary and lock files with it.
//
// A staged conversion is a value that owns what the run holds: the open
// source and what identifies its contents, the output files and their
// locks, and the facts of what was written. A cancel through the request's
// progress is heard until the outputs are placed.
class StagedConversion
{
public:
    explicit StagedConversion(const ConversionRequest &request, const ConversionHooks &hooks = ConversionHooks());
    ~StagedConversion(); // removes what is not in place, releases the locks
    StagedConversion(StagedConversion &&other) noexcept;
    StagedConversion &operator=(StagedConversion &&other) noexcept;

    // Checks the source and every output (none may be the source, the
    // settings file, another output or a name the run makes beside one),
    // takes the outputs' locks, and reads and places an addressed source.
    Failure prepare();

    // Writes the stamped image, then each file made from it, under
    // temporary names beside their targets; each is read back and on the
    // disk. The source is closed, and an addressed source's payload given
    // back, once written: what identifies the source's contents is kept for
    // the check before placing.
    Failure write();

    const ConversionRequest &request() const;
    // Once written: what the run wrote (the paths, the image's size and CRC,
    // the start address and what the source gave).
    const ConversionFacts &facts() const;
    // Once written: the output files in the order they are put in place
    // (the image first), complete and open for reading until closeOutputs.
    std::vector<OutputFile *> outputs() const;

    // Closes the written files, which stay under their temporary names until
    // placed: a set of many conversions need not hold every file open.
    Failure closeOutputs();

    // The last checks before placing: a cancel, the source changed since it
    // was read, or a path that names the source by now.
    Failure checkBeforePlacing() const;

private:
    class Run;
    std::unique_ptr<Run> m_run;
};

#endif
