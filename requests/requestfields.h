#ifndef VANDREL_REQUESTS_REQUESTFIELDS_H
#define VANDREL_REQUESTS_REQUESTFIELDS_H

#include "conversion.h"
#include "failure.h"
#include "fieldtext.h"

#include <QDateTime>
#include <QString>

#include <optional>

class ProfileSettings;

// What a conversion is asked with as a user gives it (typed into the window,
// on the command line, or read from a profile of a settings file), before
// any of it is read.
struct RequestFields
{
    QString sourcePath;
    QString imagePath;
    QString srecordPath;
    QString hexPath; // empty: none
    bool imageOnly = false; // no record file at all (convert without --s19 and --hex, or --no-records)
    FieldText version;
    FieldText address;
    std::optional<FieldText> fill; // none: erased flash's
    QString settingsPath;          // the settings file the values came from; empty for none
    QDateTime wallClock;
    int littleEndian = 1;
};

// Reads the fill byte, when one is given, into layout.
Failure ReadFill(const std::optional<FieldText> &fill, SourceLayoutOptions &layout);

// A profile's paths and its settings file's [Sys] values (Addr, Ver, Fill).
RequestFields ProfileFields(const ProfileSettings &settings, const QString &settingsFile, int index);

// Reads the fields into request, the same for the window, convert and
// release: the version, the start address and the fill byte (a value that
// does not read is refused naming where it came from, and the option it was
// typed as), the paths and the outputs (the S-records unless an Intel HEX
// file alone is asked for), the settings file as an absolute path.
Failure ReadRequestFields(const RequestFields &fields, ConversionRequest *request);

// The header's byte order, as ConversionRequest::littleEndian holds it, from
// an option's value ("little" or "big"): refused as a usage error.
Failure ReadByteOrder(const QString &option, const QString &text, int *littleEndian);

#endif
