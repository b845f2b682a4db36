#include "fieldtexts.h"

#include "clioutput.h"
#include "conversionfields.h"
#include "messagetext.h"

FieldText OptionFieldText(const QString &option, const QString &text)
{
    return FieldText{text, option + QLatin1Char(' ') + Quoted(text), true};
}

FieldText SettingsFieldText(const QString &settingsFile, const QString &key, const QString &text)
{
    return FieldText{text, QStringLiteral("settings file %1, [Sys] %2=%3").arg(Quoted(settingsFile), key, Quoted(text)),
                     false};
}

std::optional<int> ReadFieldTexts(const FieldText &version, const FieldText &address, ConversionRequest &request,
                                  const QString &command)
{
    const auto refuse = [&command](const FieldText &field, const QString &message) {
        if (field.fromOption)
            return UsageError(message, command);
        PrintError(message);
        return int(ExitFailure);
    };
    const std::optional<quint16> parsedVersion = ParseVersion(version.text);
    if (!parsedVersion)
        return refuse(version, version.named + QStringLiteral(" is not a whole number from 0 to 65535"));
    const std::optional<quint32> parsedAddress = ParseStartAddress(address.text);
    if (!parsedAddress)
        return refuse(address, StartAddressRefusal(address.named));
    request.version = *parsedVersion;
    request.startAddress = *parsedAddress;
    return std::nullopt;
}
