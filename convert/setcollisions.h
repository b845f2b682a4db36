#ifndef VANDREL_CONVERT_SETCOLLISIONS_H
#define VANDREL_CONVERT_SETCOLLISIONS_H

#include "conversion.h"
#include "failure.h"
#include "placement.h"

#include <QString>

#include <vector>

// One conversion of a set, and how messages name it, e.g. profile 1 "Motor".
struct SetMember
{
    ConversionRequest request;
    QString label;
};

// What a set of conversions reads and writes as one (see Placement).
struct ConversionSetFiles
{
    std::vector<SetMember> members;
    std::vector<SetFile> added;   // the caller's own files it writes (a manifest)
    std::vector<SetFile> removed; // files it removes (an earlier signature)
    std::vector<SetFile> read;    // files the caller reads for it (a signing key): never written
};

// Files of a set that must be told apart before anything is written: no
// file may be written twice, nor be one that the set reads (a member's
// source or settings file, the set's own read files such as a signing key),
// nor be a lock or temporary name of a written file. Returns none, or the
// refusal naming both (OutputPathInvalid).
Failure SetCollision(const ConversionSetFiles &set);

// Whether the interrupt clean-up can hold every temporary, lock and backup
// name of the set at once. Returns none, or the refusal.
Failure SetCleanupRoom(const ConversionSetFiles &set);

#endif
