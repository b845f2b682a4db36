#include "vectorscommand.h"

#include "clioutput.h"
#include "exitstatus.h"
#include "conversionfields.h"
#include "devicevectors.h"
#include "messagetext.h"
#include "qtcompat.h"
#include "regularfile.h"
#include "stamptime.h"
#include "stamptimechoice.h"
#include "vectorfiles.h"

#include <QFile>

namespace {
const char SourceDateEpochVariable[] = "SOURCE_DATE_EPOCH";
constexpr quint16 DefaultVersion = 1;
constexpr int DefaultPayloadSize = 256;

// Fixed, so that the same command writes the same files on every run.
QDateTime DefaultTime()
{
    return UtcDateTime(QDate(2026, 1, 1), QTime(0, 0, 0));
}

// Every byte value, in an order that a swapped or shifted byte shows.
QByteArray DefaultPayload()
{
    QByteArray payload(DefaultPayloadSize, Qt::Uninitialized);
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 167 + 13) & 0xFF);
    return payload;
}
} // namespace

VectorsCommand::VectorsCommand()
    : m_source(QStringLiteral("source"),
               QStringLiteral("Payload of every image: a raw file read byte for byte, e.g. build/app.bin, of 1 byte "
                              "to 16 MiB (default: 256 bytes, each byte value once)."),
               QStringLiteral("FILE"))
    , m_version(QStringLiteral("image-version"),
                QStringLiteral("Software version stamped into the headers, 0 to 65535 (default: 1)."),
                QStringLiteral("N"))
    , m_time(QStringLiteral("time"),
             QStringLiteral("Wall-clock reading to stamp, e.g. \"2026-12-09 14:30:00\" (default: SOURCE_DATE_EPOCH, "
                            "else 2026-01-01 00:00:00)."),
             StampTimeFormat())
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_source, m_version, m_time});
    m_parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Folder to write the images and index.txt into."));
    m_help.command = QStringLiteral("vectors");
    m_help.usage = QStringLiteral("FOLDER [--source FILE] [--image-version N] [--time \"YYYY-MM-DD hh:mm:ss\"]");
    m_help.description = QStringLiteral(
        "Writes test images for a device's own check of stamped images, and index.txt naming the\n"
        "verdict each must give (as the device check library names them): a good image in each byte\n"
        "order, one in a slot of erased flash, and a damaged one for each refusal (bad magic, header\n"
        "checksum, byte-order flag, reserved bytes, length, too large for the slot, truncated, CRC,\n"
        "trailer). The folder is made when missing; its files are written whole or not at all, as\n"
        "convert writes its outputs, and never over the source. The same options write the same files.\n"
        "Exit status: 0 written, 1 the source cannot be read or a file cannot be written, 2 usage error.");
    m_help.examples = QStringLiteral(
        "  vandrel-cli vectors test/vectors\n"
        "  vandrel-cli vectors test/vectors --source build/app.bin --image-version 101\n");
}

QString VectorsCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int VectorsCommand::run(const QStringList &arguments)
{
    if (const std::optional<int> status = ParseCommand(m_parser, m_help, arguments))
        return *status;
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() != 1)
        return UsageError(positional.isEmpty() ? QStringLiteral("no folder given")
                                               : QStringLiteral("one folder, not %1").arg(positional.size()),
                          m_help.command);
    VectorSource source;
    if (const std::optional<int> status = readFields(source))
        return *status;
    if (const std::optional<int> status = readPayload(source))
        return *status;
    if (const Failure failure =
            WriteVectorFiles(positional.constFirst(), DeviceVectorSet(source), m_parser.value(m_source))) {
        return ReportFailure(failure);
    }
    return ExitSuccess;
}

std::optional<int> VectorsCommand::readFields(VectorSource &source) const
{
    source.version = DefaultVersion;
    if (m_parser.isSet(m_version)) {
        const QString text = m_parser.value(m_version);
        const std::optional<quint16> version = ParseVersion(text);
        if (!version)
            return UsageError(QStringLiteral("--image-version %1 is not a whole number from 0 to 65535").arg(Quoted(text)),
                              m_help.command);
        source.version = *version;
    }
    const std::optional<QString> timeText =
        m_parser.isSet(m_time) ? std::optional<QString>(m_parser.value(m_time)) : std::nullopt;
    const StampTimeChoice time = ChooseStampTime(timeText, qgetenv(SourceDateEpochVariable), DefaultTime());
    if (!time.error.isEmpty())
        return UsageError(time.error, m_help.command);
    source.seconds = HeaderTimeAt(time.time).seconds;
    return std::nullopt;
}

std::optional<int> VectorsCommand::readPayload(VectorSource &source) const
{
    if (!m_parser.isSet(m_source)) {
        source.payload = DefaultPayload();
        return std::nullopt;
    }
    const QString path = m_parser.value(m_source);
    if (path.isEmpty())
        return UsageError(QStringLiteral("--source needs a file name (it is empty)"), m_help.command);
    QFile file;
    if (const Failure opened = OpenRegularFile(file, path)) {
        PrintError(QStringLiteral("cannot open source %1: %2").arg(Quoted(path), opened.cause()));
        return ExitFailure;
    }
    const qint64 size = file.size();
    if (size < DeviceVectorSet::MinPayloadSize || size > DeviceVectorSet::MaxPayloadSize) {
        PrintError(QStringLiteral("source %1 is %2 bytes; the vectors take a payload of 1 byte to 16 MiB")
                       .arg(Quoted(path))
                       .arg(size));
        return ExitFailure;
    }
    source.payload = file.readAll();
    if (source.payload.size() != size) {
        PrintError(QStringLiteral("cannot read source %1: %2")
                       .arg(Quoted(path), file.error() == QFileDevice::NoError ? QStringLiteral("it changed while it was read")
                                                                                : file.errorString()));
        return ExitFailure;
    }
    return std::nullopt;
}
