/*
 * Turns the raw text of a conversion's fields into a ConversionRequest, whether the fields came
 * from options, the window or a settings profile. Each refusal carries the field's option so the
 * message can name it.
 */
#include "requestfields.h"

#include "conversionfields.h"
#include "profilesettings.h"
#include "sourcefields.h"

#include <QFileInfo>

namespace {
Failure refused(FailureKind kind, const FieldText &field, const QString &subject)
{
    return Failure(kind, subject).ofOption(field.option);
}
} // namespace

// When no fill is given, layout.fill keeps the value it already had.
Failure ReadFill(const std::optional<FieldText> &fill, SourceLayoutOptions &layout)
{
    if (!fill)
        return Failure();
    const std::optional<quint8> byte = ParseFillByte(fill->text);
    if (!byte)
        return refused(FailureKind::FillInvalid, *fill, fill->named + QStringLiteral(" is not a byte in hexadecimal (00 to FF)"));
    layout.fill = *byte;
    return Failure();
}

// Fill is named by the settings file and, like Addr and Ver, carries no option. hexPath stays
// empty and imageOnly false.
RequestFields ProfileFields(const ProfileSettings &settings, const QString &settingsFile, int index)
{
    const ProfilePaths paths = settings.paths(index);
    RequestFields fields;
    fields.sourcePath = paths.sourcePath;
    fields.imagePath = paths.imagePath;
    fields.srecordPath = paths.srecordPath;
    fields.address = SettingsFieldText(settingsFile, QStringLiteral("Addr"), settings.startAddress());
    fields.version = SettingsFieldText(settingsFile, QStringLiteral("Ver"), settings.version());
    const QString fill = settings.fill();
    fields.fill = FieldText{fill, QStringLiteral("[Sys] Fill \"%1\" of the settings file").arg(fill), QString()};
    fields.settingsPath = settingsFile;
    return fields;
}

// Version, address and fill are all checked before request is written. Fill is the last check and
// writes only on success, so any refusal leaves request unchanged.
Failure ReadRequestFields(const RequestFields &fields, ConversionRequest *request)
{
    const std::optional<quint16> version = ParseVersion(fields.version.text);
    if (!version)
        return refused(FailureKind::VersionInvalid, fields.version,
                       fields.version.named + QStringLiteral(" is not a whole number from 0 to 65535"));
    const std::optional<quint32> address = ParseStartAddress(fields.address.text);
    if (!address)
        return refused(FailureKind::AddressInvalid, fields.address, StartAddressRefusal(fields.address.named));
    if (const Failure failure = ReadFill(fields.fill, request->source.layout))
        return failure;
    request->version = *version;
    request->startAddress = *address;
    request->sourcePath = fields.sourcePath;
    request->setOutput(OutputKind::Image, fields.imagePath);
    // Record outputs are set only when record files are wanted at all.
    if (!fields.imageOnly)
        request->setRecordOutputs(fields.srecordPath, fields.hexPath);
    // An empty settings path stays empty; any other path is made absolute.
    request->settingsPath = fields.settingsPath.isEmpty() ? QString() : QFileInfo(fields.settingsPath).absoluteFilePath();
    request->wallClock = fields.wallClock;
    request->littleEndian = fields.littleEndian;
    return Failure();
}

Failure ReadByteOrder(const QString &option, const QString &text, int *littleEndian)
{
    const std::optional<int> order = ParseByteOrder(text);
    // A wrong byte order is a plain usage failure with no option attached; the option's name
    // appears only in the text.
    if (!order)
        return Failure(FailureKind::Usage, QStringLiteral("%1 \"%2\" is neither little nor big").arg(option, text));
    *littleEndian = *order;
    return Failure();
}
