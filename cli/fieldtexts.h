#ifndef VANDREL_CLI_FIELDTEXTS_H
#define VANDREL_CLI_FIELDTEXTS_H

#include "conversion.h"

#include <QString>

#include <optional>

// The start address or the version as given, and where it came from.
struct FieldText
{
    QString text;
    QString named;           // for messages: --address "x", or the settings file and key
    bool fromOption = false; // typed as an option, not read from the settings file
};

// A value typed as an option, named by it.
FieldText OptionFieldText(const QString &option, const QString &text);
// A value of the settings file's [Sys] section, named by the file and key.
FieldText SettingsFieldText(const QString &settingsFile, const QString &key, const QString &text);

// Reads the version and the start address into request, the same in every
// command: a value typed as an option that does not read is a usage error
// (exit status 2), one read from the settings file fails the run (1); each
// message names where the value came from. Returns the exit status when
// the run ends here.
std::optional<int> ReadFieldTexts(const FieldText &version, const FieldText &address, ConversionRequest &request,
                                  const QString &command);

#endif
