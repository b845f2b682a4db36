#ifndef VANDREL_REQUESTS_FIELDTEXT_H
#define VANDREL_REQUESTS_FIELDTEXT_H

#include <QString>

// A value of a conversion as given (the version, the start address, the
// fill byte), and where it came from, for the refusal that names it.
struct FieldText
{
    QString text;
    QString named;  // for messages: --address "x", the settings file and key, start address "x"
    QString option; // the option it was typed as; empty for a settings file's value or the window's
};

// A value typed as an option, named by it.
FieldText OptionFieldText(const QString &option, const QString &text);
// A value of the settings file's [Sys] section, named by the file and key.
FieldText SettingsFieldText(const QString &settingsFile, const QString &key, const QString &text);
// A value typed into the window, named by what it is ("start address").
FieldText TypedFieldText(const QString &what, const QString &text);

#endif
