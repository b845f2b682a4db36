#ifndef VANDREL_CONVERT_CONVERSIONSET_H
#define VANDREL_CONVERT_CONVERSIONSET_H

#include "conversionhooks.h"
#include "failure.h"
#include "placement.h"
#include "setcollisions.h"
#include "stagedconversion.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <vector>

// Several conversions and the caller's own files written as one, each step
// taken by the caller in a plain loop:
//
//   ConversionSet set(files);                     // members, added, removed and read files
//   Failure failure = set.claim();                // refusals first, own files locked
//   for (std::size_t i = 0; !failure && i < set.size(); ++i)
//       failure = set.stage(i);                   // prepared and written: see staged(i)
//   ... make the added files' contents from what the members wrote ...
//   if (!failure)
//       failure = set.place(contents);            // all in place together, or none
//
// Every file goes to a temporary name first; a set that is refused, fails
// or is interrupted before it is in place changes no file. A member's
// failure names it (its label).
class ConversionSet
{
public:
    explicit ConversionSet(const ConversionSetFiles &files, const RenameFunction &rename = RenameFunction());

    std::size_t size() const { return m_files.members.size(); }

    // Two members writing one file, a member writing a file that another
    // reads (its source, the settings), an added or removed file that one
    // reads or writes, or any written file that is a read one is refused,
    // and so is a set larger than the interrupt clean-up holds; then the
    // added and removed files are checked and locked.
    Failure claim();

    // Prepares and writes the member (see StagedConversion), in order.
    Failure stage(std::size_t member);
    const StagedConversion &staged(std::size_t member) const { return m_staged[member]; }
    // Closes a staged member's files until they are placed (see
    // StagedConversion::closeOutputs).
    Failure closeOutputs(std::size_t member) { return m_staged[member].closeOutputs(); }

    // Writes the added files' contents (from the added file first on; the
    // ones before it streamed), then puts everything in place (see
    // Placement::place).
    Failure place(const QList<QByteArray> &addedContents, std::size_t first = 0);

    // Added files the caller streams itself instead (see
    // Placement::createAdded), then everything put in place.
    Failure createAdded(std::size_t index, QFile **file) { return m_placement.createAdded(index, file); }
    Failure syncAdded(std::size_t index) { return m_placement.syncAdded(index); }
    Failure placeStreamed();

private:
    ConversionSetFiles m_files;
    Placement m_placement;
    std::vector<StagedConversion> m_staged;
};

#endif
