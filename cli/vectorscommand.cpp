#include "vectorscommand.h"

#include "clioutput.h"
#include "conversionfields.h"
#include "devicevectors.h"
#include "exitstatus.h"
#include "messagetext.h"
#include "qtcompat.h"
#include "regularfile.h"
#include "stamptime.h"
#include "stamptimechoice.h"
#include "vectorfiles.h"

#include <QFile>

namespace {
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
        "Exit status: 0 written, 1 the source cannot be read or a file cannot be written, 2 usage error,\n"
        "130 interrupted.");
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
    if (const Failure failure = ParseCommand(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());
    const QStringList positional = m_parser.positionalArguments();
    VectorSource source;
    Failure failure;
    if (positional.size() != 1)
        failure = Failure(FailureKind::Usage, positional.isEmpty()
                                                  ? QStringLiteral("no folder given")
                                                  : QStringLiteral("one folder, not %1").arg(positional.size()));
    if (!failure)
        failure = readFields(source);
    if (!failure)
        failure = readPayload(source);
    if (!failure)
        failure = WriteVectorFiles(positional.constFirst(), DeviceVectorSet(source), m_parser.value(m_source));
    return ReportFailure(failure, m_help.command);
}

Failure VectorsCommand::readFields(VectorSource &source) const
{
    source.version = DefaultVersion;
    if (m_parser.isSet(m_version)) {
        const QString text = m_parser.value(m_version);
        const std::optional<quint16> version = ParseVersion(text);
        if (!version)
            return Failure(FailureKind::VersionInvalid,
                           QStringLiteral("--image-version %1 is not a whole number from 0 to 65535").arg(Quoted(text)))
                .ofOption(QStringLiteral("--image-version"));
        source.version = *version;
    }
    const std::optional<QString> timeText =
        m_parser.isSet(m_time) ? std::optional<QString>(m_parser.value(m_time)) : std::nullopt;
    StampTimeChoice time;
    if (const Failure failure = ChooseStampTime(timeText, SourceDateEpoch(), DefaultTime(), &time))
        return failure;
    source.seconds = HeaderTimeAt(time.time).seconds;
    return Failure();
}

Failure VectorsCommand::readPayload(VectorSource &source) const
{
    if (!m_parser.isSet(m_source)) {
        source.payload = DefaultPayload();
        return Failure();
    }
    const QString path = m_parser.value(m_source);
    if (path.isEmpty())
        return Failure(FailureKind::Usage, QStringLiteral("--source needs a file name (it is empty)"));
    QFile file;
    if (const Failure opened = OpenRegularFile(file, path))
        return opened.as(FailureKind::SourceNotFound, QStringLiteral("cannot open source %1").arg(Quoted(path)));
    const qint64 size = file.size();
    if (size < DeviceVectorSet::MinPayloadSize || size > DeviceVectorSet::MaxPayloadSize)
        return Failure(FailureKind::SourceTooLarge,
                       QStringLiteral("source %1 is %2 bytes; the vectors take a payload of 1 byte to 16 MiB")
                           .arg(Quoted(path))
                           .arg(size))
            .atPath(path);
    source.payload = file.readAll();
    if (source.payload.size() != size)
        return Failure(FailureKind::SourceReadFailed, QStringLiteral("cannot read source %1").arg(Quoted(path)),
                       file.error() == QFileDevice::NoError ? QStringLiteral("it changed while it was read")
                                                            : file.errorString())
            .atPath(path);
    return Failure();
}
