/*
 * Builds FieldText values that keep the raw text beside the way messages name it. Only the option
 * form records an option, so refusals of settings or window values name no option.
 */
#include "fieldtext.h"

#include "messagetext.h"

FieldText OptionFieldText(const QString &option, const QString &text)
{
    return FieldText{text, option + QLatin1Char(' ') + Quoted(text), option};
}

FieldText SettingsFieldText(const QString &settingsFile, const QString &key, const QString &text)
{
    return FieldText{text, QStringLiteral("settings file %1, [Sys] %2=%3").arg(Quoted(settingsFile), key, Quoted(text)),
                     QString()};
}

FieldText TypedFieldText(const QString &what, const QString &text)
{
    return FieldText{text, what + QLatin1Char(' ') + Quoted(text), QString()};
}
