#include "stagedconversion.h"

#include "addressspace.h"
#include "conversionprogress.h"
#include "deviceio.h"
#include "fileidentity.h"
#include "imageheader.h"
#include "imagestamp.h"
#include "interruptcleanup.h"
#include "messagetext.h"
#include "outputfile.h"
#include "platformfile.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <utility>

namespace {
constexpr int CopyChunkSize = int(AddressPageSize);

// A file the run must not replace, with what it is in messages.
struct Candidate
{
    QString key; // see OutputFile::keyOf
    FileIdentity identity;
    QString description; // e.g. source image "a.bin"
    const OutputFile *output; // the output it is, or none for the source and settings
};

int OutputTag(OutputKind kind)
{
    return int(kind);
}
} // namespace

// The state of one run, taken through its steps in order.
class StagedConversion::Run
{
public:
    Run(const ConversionRequest &request, const ConversionHooks &hooks) : m_request(request), m_hooks(hooks) {}

    Failure prepare();
    Failure write();
    Failure checkBeforePlacing() const;
    Failure closeOutputs();

    const ConversionRequest &request() const { return m_request; }
    const ConversionFacts &facts() const { return m_facts; }
    std::vector<OutputFile *> outputs() const;

private:
    Failure checkSource();
    Failure openSource();
    Failure placeSource();
    Failure layoutRefusal(const Failure &placed) const;
    Failure checkSourceAddress();
    Failure checkImageSize(qint64 payloadSize) const;
    Failure checkOutputs();
    Failure checkOutput(OutputFile &file);
    Failure checkAgainstSettings(const OutputFile &file) const;
    Failure checkReservedNames() const;
    std::vector<Candidate> candidates() const;
    Failure lockOutputs();
    Failure writeImage();
    Failure copySource(QFile &image);
    Failure writePlacedSource(QFile &image);
    Failure writeMadeFile(OutputFile &file, OutputKind kind);
    Failure readBackCrc();
    Failure imageNotReadBack() const;
    Failure sourceChanged() const;
    Failure sourceUnchanged() const;
    Failure stopIfCancelled() const;
    void describe();
    // The bytes between header and trailer: the raw source, or the placed one.
    qint64 payloadSize() const { return m_layout ? m_layout->size() : m_sourceState.size; }
    bool advance(qint64 bytes) const;
    static Failure cancelled();
    QString source() const { return QStringLiteral("source image ") + Quoted(m_request.sourcePath); }
    OutputFile &image() const { return *m_outputs.front().file; }

    struct Output
    {
        OutputKind kind;
        std::unique_ptr<OutputFile> file;
    };

    ConversionRequest m_request;
    ConversionHooks m_hooks;
    // Declared first: the handlers stay until every temporary file is gone,
    // and an interrupt waits until the locks are released.
    InterruptCleanup m_interruptCleanup;
    QFile m_source;
    PlatformFile::ContentState m_sourceState;
    quint32 m_startAddress = 0;
    SourceFormatChoice m_format;
    std::unique_ptr<SourceLayout> m_layout; // an addressed source, placed; none for a raw one
    std::vector<Output> m_outputs;          // checked, in the order they are put in place
    ConversionFacts m_facts;
};

Failure StagedConversion::Run::prepare()
{
    Failure failure = stopIfCancelled();
    if (!failure)
        failure = checkSource();
    if (!failure)
        failure = checkOutputs();
    if (!failure)
        failure = checkReservedNames();
    if (!failure)
        failure = lockOutputs();
    if (!failure)
        failure = placeSource();
    return failure;
}

Failure StagedConversion::Run::checkSource()
{
    const QString &path = m_request.sourcePath;
    if (path.isEmpty())
        return Failure(FailureKind::SourceNotFound, QStringLiteral("no source image given"));
    const QFileInfo info(path);
    if (!info.exists())
        return Failure(FailureKind::SourceNotFound, source() + QStringLiteral(" does not exist")).atPath(path);
    if (info.isDir())
        return Failure(FailureKind::SourceNotFound, source() + QStringLiteral(" is a folder")).atPath(path);
    if (const Failure failure = openSource())
        return failure;
    m_startAddress = m_request.startAddress;
    m_format = ChooseSourceFormat(path, &m_source, m_request.source.format);
    // Read once the outputs are known not to be the source nor held by a run.
    if (m_format.format != SourceFormat::Binary)
        return Failure();
    if (m_request.source.startAddressFromSource)
        return Failure(FailureKind::AddressInvalid,
                       source() + QStringLiteral(" is a raw binary, which gives no address: give the start address"))
            .atPath(path);
    return checkImageSize(m_sourceState.size);
}

// Opened without waiting (a FIFO or device is refused by what it is), and
// what identifies its contents noted before any of it is read.
Failure StagedConversion::Run::openSource()
{
    const QString &path = m_request.sourcePath;
    const Failure opened = OpenRegularFile(m_source, path);
    if (opened.kind() == FailureKind::NotRegularFile)
        return Failure(FailureKind::SourceNotFound, source() + QStringLiteral(" is ") + opened.cause()).atPath(path);
    if (opened)
        return opened.as(FailureKind::SourceNotFound, QStringLiteral("cannot open ") + source());
    m_sourceState = PlatformFile::ContentStateOf(m_source.handle());
    // Without it no output could be told apart from the source.
    if (!m_sourceState.valid)
        return Failure(FailureKind::SourceNotFound, QStringLiteral("cannot tell which file %1 is").arg(source()))
            .atPath(path);
    return Failure();
}

Failure StagedConversion::Run::checkImageSize(qint64 payloadSize) const
{
    const qint64 imageSize = payloadSize + ImageLayout::FrameSize;
    if (imageSize > ImageLayout::MaxImageSize)
        return Failure(FailureKind::SourceTooLarge,
                       QStringLiteral("%1 has %2 bytes; at most %3 fit the image's 32-bit length")
                           .arg(source(), QString::number(payloadSize),
                                QString::number(ImageLayout::MaxImageSize - ImageLayout::FrameSize)))
            .atPath(m_request.sourcePath);
    if (quint64(imageSize) > AddressSpaceEnd - m_startAddress)
        return Failure(FailureKind::AddressInvalid,
                       QStringLiteral("a new image of %1 bytes from start address %2 would run past 0xFFFFFFFF")
                           .arg(QString::number(imageSize), HexNumber(m_startAddress, 8)));
    return Failure();
}

// An addressed source is read whole into its filled payload, in memory
// bounded by the span limit, before any output is made.
Failure StagedConversion::Run::placeSource()
{
    if (m_format.format == SourceFormat::Binary)
        return Failure();
    m_layout = std::make_unique<SourceLayout>(m_format.format, m_request.source.layout);
    // A cancel is heard while the source is read and placed, not only once outputs are written.
    if (const Failure placed = m_layout->read(&m_source, [this]() { return bool(stopIfCancelled()); }))
        return layoutRefusal(placed);
    Failure failure = sourceUnchanged();
    if (!failure)
        failure = checkSourceAddress();
    if (!failure)
        failure = checkImageSize(m_layout->size());
    return failure;
}

// What the placed source's failure is to the run, said of the source.
Failure StagedConversion::Run::layoutRefusal(const Failure &placed) const
{
    const QString title = SourceFormatTitle(m_format.format);
    const QString cause = placed.text();
    switch (placed.kind()) {
    case FailureKind::SourceReadFailed:
        return Failure(placed.kind(), QStringLiteral("cannot read ") + source(), cause).atPath(m_request.sourcePath);
    case FailureKind::SourceFormatInvalid:
        return Failure(placed.kind(), m_format.byName
                                          ? QStringLiteral("%1 is named as %2 but is not a well-formed %2 file: %3")
                                                .arg(source(), title, cause)
                                          : QStringLiteral("%1 is not a well-formed %2 file: %3").arg(source(), title, cause))
            .atPath(m_request.sourcePath);
    case FailureKind::SourceEmpty:
        return Failure(placed.kind(), QStringLiteral("%1 (%2): %3").arg(source(), title, cause)).atPath(m_request.sourcePath);
    case FailureKind::Cancelled:
        return cancelled();
    default:
        return Failure(placed.kind(), QStringLiteral("%1: %2").arg(source(), cause)).atPath(m_request.sourcePath);
    }
}

// The payload sits at start address + 32: an addressed source must have been
// linked there, or be moved there on purpose.
Failure StagedConversion::Run::checkSourceAddress()
{
    const quint32 first = m_layout->firstAddress();
    if (m_request.source.startAddressFromSource) {
        if (first < ImageLayout::HeaderSize)
            return Failure(FailureKind::AddressInvalid,
                           QStringLiteral("%1 starts at %2, which leaves no room for the %3-byte header before it: "
                                          "give the start address")
                               .arg(source(), HexNumber(first, 8))
                               .arg(ImageLayout::HeaderSize))
                .atPath(m_request.sourcePath);
        m_startAddress = first - quint32(ImageLayout::HeaderSize);
        return Failure();
    }
    const quint64 payloadAddress = quint64(m_startAddress) + ImageLayout::HeaderSize;
    if (m_request.source.relocate || first == payloadAddress)
        return Failure();
    const QString wanted = first >= ImageLayout::HeaderSize
        ? QStringLiteral("start address %1").arg(HexNumber(first - quint32(ImageLayout::HeaderSize), 8))
        : QStringLiteral("a source linked at least %1 bytes above 0").arg(ImageLayout::HeaderSize);
    return Failure(FailureKind::SourceAddressMismatch,
                   QStringLiteral("%1 starts at %2, but start address %3 puts the payload at 0x%4: give %5, "
                                  "link the source at 0x%4, or relocate it explicitly")
                       .arg(source(), HexNumber(first, 8), HexNumber(m_startAddress, 8), HexDigits(payloadAddress, 8),
                            wanted))
        .atPath(m_request.sourcePath);
}

Failure StagedConversion::Run::checkOutputs()
{
    for (const ConversionOutput &output : m_request.outputs) {
        m_outputs.push_back({output.kind, std::make_unique<OutputFile>(output.path, OutputName(output.kind),
                                                                      OutputTag(output.kind))});
        if (const Failure failure = checkOutput(*m_outputs.back().file))
            return failure;
    }
    if (m_outputs.empty() || m_outputs.front().kind != OutputKind::Image)
        return Failure(FailureKind::OutputPathInvalid, QStringLiteral("no new image path given"))
            .ofOutput(OutputTag(OutputKind::Image));
    return Failure();
}

Failure StagedConversion::Run::checkOutput(OutputFile &file)
{
    if (const Failure failure = file.check())
        return failure;
    // Replacing it would destroy a file that the run reads or writes.
    if (file.targetIdentity() == m_sourceState.identity)
        return file.failure(FailureKind::OutputPathInvalid, file.named() + QStringLiteral(" is the source image"));
    for (const Output &earlier : m_outputs) {
        if (earlier.file.get() != &file && file.sameTarget(*earlier.file))
            return file.failure(FailureKind::OutputPathInvalid,
                                QStringLiteral("%1 is the %2 too").arg(file.named(), earlier.file->what()));
    }
    return checkAgainstSettings(file);
}

// The settings the values came from are only read, never replaced.
Failure StagedConversion::Run::checkAgainstSettings(const OutputFile &file) const
{
    const QString &settings = m_request.settingsPath;
    if (settings.isEmpty())
        return Failure();
    const FileIdentity identity = FileIdentity::ofPath(settings);
    const bool same = identity.isValid() ? file.targetIdentity() == identity
                                         : OutputFile::keyOf(settings) == file.targetKey();
    if (!same)
        return Failure();
    return file.failure(FailureKind::OutputPathInvalid,
                        QStringLiteral("%1 is the settings file %2").arg(file.named(), Quoted(settings)));
}

std::vector<Candidate> StagedConversion::Run::candidates() const
{
    std::vector<Candidate> all;
    for (const Output &output : m_outputs)
        all.push_back({output.file->targetKey(), output.file->targetIdentity(), output.file->named(), output.file.get()});
    all.push_back({OutputFile::keyOf(m_request.sourcePath), m_sourceState.identity, source(), nullptr});
    if (!m_request.settingsPath.isEmpty())
        all.push_back({OutputFile::keyOf(m_request.settingsPath), FileIdentity::ofPath(m_request.settingsPath),
                       QStringLiteral("settings file %1").arg(Quoted(m_request.settingsPath)), nullptr});
    return all;
}

// No file the run reads or writes may be one that it makes, renames or
// removes beside an output: a lock released after success would take it.
Failure StagedConversion::Run::checkReservedNames() const
{
    for (const Candidate &candidate : candidates()) {
        for (const Output &output : m_outputs) {
            const QString what = output.file->reservationOf(candidate.key, candidate.identity);
            if (what.isEmpty())
                continue;
            const OutputFile &refused = candidate.output ? *candidate.output : *output.file;
            return refused.failure(FailureKind::OutputPathInvalid,
                                   QStringLiteral("%1 is the %2 of %3").arg(candidate.description, what,
                                                                             output.file->named()));
        }
    }
    return Failure();
}

Failure StagedConversion::Run::lockOutputs()
{
    for (const Output &output : m_outputs) {
        if (const Failure busy = output.file->lock())
            return busy;
    }
    return Failure();
}

Failure StagedConversion::Run::write()
{
    Failure failure = writeImage();
    for (auto output = m_outputs.cbegin() + 1; !failure && output != m_outputs.cend(); ++output)
        failure = writeMadeFile(*output->file, output->kind);
    if (failure)
        return failure;
    describe();
    // The payload is in the image now: a set of many conversions holds no
    // more than one source open, and one addressed source in memory, at a time.
    m_layout.reset();
    m_source.close();
    return Failure();
}

Failure StagedConversion::Run::writeImage()
{
    OutputFile &output = image();
    QFile &file = output.file();
    if (m_request.progress)
        m_request.progress->start((payloadSize() + ImageLayout::FrameSize) * qint64(m_outputs.size()));
    if (const Failure created = output.create())
        return created;
    if (!WriteFill(&file, 0x00, ImageLayout::HeaderSize))
        return output.writeFailed(QStringLiteral("the header could not be written"));
    advance(ImageLayout::HeaderSize);
    if (const Failure copied = m_layout ? writePlacedSource(file) : copySource(file))
        return copied;
    if (!StampImage(&file, m_request.littleEndian, m_request.version, m_request.wallClock))
        return output.writeFailed(QStringLiteral("the file changed while it was written"));
    advance(ImageLayout::TrailerSize);
    if (const Failure crc = readBackCrc())
        return crc;
    return output.sync();
}

Failure StagedConversion::Run::copySource(QFile &image)
{
    QByteArray chunk(CopyChunkSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = m_source.read(chunk.data(), CopyChunkSize);
        if (n < 0)
            return Failure(FailureKind::SourceReadFailed, QStringLiteral("cannot read ") + source(),
                           m_source.errorString())
                .atPath(m_request.sourcePath);
        if (n == 0)
            break;
        if (!WriteAll(&image, chunk.constData(), n))
            return this->image().writeFailed(QStringLiteral("a write was cut short"));
        if (copied == 0 && m_hooks.afterFirstSourcePiece)
            m_hooks.afterFirstSourcePiece();
        copied += n;
        if (!advance(n))
            return cancelled();
    }
    if (copied != m_sourceState.size)
        return sourceChanged();
    return sourceUnchanged();
}

Failure StagedConversion::Run::writePlacedSource(QFile &image)
{
    bool first = true;
    bool stopped = false;
    const bool written = m_layout->forEachChunk([&](const quint8 *data, qint64 count) {
        if (!WriteAll(&image, reinterpret_cast<const char *>(data), count))
            return false;
        if (first && m_hooks.afterFirstSourcePiece)
            m_hooks.afterFirstSourcePiece();
        first = false;
        stopped = !advance(count);
        return !stopped;
    });
    if (stopped)
        return cancelled();
    if (!written && !m_layout->readError().isEmpty())
        return Failure(FailureKind::SourceReadFailed, QStringLiteral("cannot read ") + source(), m_layout->readError())
            .atPath(m_request.sourcePath);
    if (!written)
        return this->image().writeFailed(QStringLiteral("a write was cut short"));
    return sourceUnchanged();
}

// A file made from the image by its kind's writer.
Failure StagedConversion::Run::writeMadeFile(OutputFile &file, OutputKind kind)
{
    if (const Failure created = file.create())
        return created;
    const auto blockWritten = [this](qint64 imageBytes) { return advance(imageBytes); };
    switch (InfoOf(kind).write(&image().file(), m_startAddress, &file.file(), blockWritten).kind()) {
    case FailureKind::None:
        return file.sync();
    case FailureKind::FileUnreadable:
        return imageNotReadBack();
    case FailureKind::Cancelled:
        return cancelled();
    default:
        return file.writeFailed(QStringLiteral("a write was cut short"));
    }
}

// The CRC as the trailer on the disk holds it, for the run's report.
Failure StagedConversion::Run::readBackCrc()
{
    QFile &file = image().file();
    TrailerBytes trailer;
    const qint64 at = payloadSize() + ImageLayout::HeaderSize;
    if (!file.seek(at) || ReadUpTo(&file, trailer.data(), ImageLayout::TrailerSize) != ImageLayout::TrailerSize)
        return imageNotReadBack();
    m_facts.crc = DecodeImageTrailer(trailer).crc;
    return Failure();
}

Failure StagedConversion::Run::imageNotReadBack() const
{
    return image().failure(FailureKind::OutputWriteFailed, QStringLiteral("cannot read back ") + image().named(),
                           image().cause(QStringLiteral("the file changed while it was read")));
}

Failure StagedConversion::Run::sourceChanged() const
{
    return Failure(FailureKind::SourceReadFailed, source() + QStringLiteral(" changed while it was read"))
        .atPath(m_request.sourcePath);
}

// While the source is open, by its handle; once it is closed, by what its
// path names now.
Failure StagedConversion::Run::sourceUnchanged() const
{
    if (m_source.isOpen())
        return PlatformFile::ContentStateOf(m_source.handle()) == m_sourceState ? Failure() : sourceChanged();
    QFile again;
    if (OpenRegularFile(again, m_request.sourcePath) || PlatformFile::ContentStateOf(again.handle()) != m_sourceState)
        return sourceChanged();
    return Failure();
}

Failure StagedConversion::Run::closeOutputs()
{
    for (const Output &output : m_outputs) {
        QFile &file = output.file->file();
        file.close();
        if (file.error() != QFileDevice::NoError)
            return output.file->writeFailed(QStringLiteral("the file could not be closed"));
    }
    return Failure();
}

Failure StagedConversion::Run::checkBeforePlacing() const
{
    // The last moment a cancel is heard: from here the set goes in place whole.
    if (const Failure failure = stopIfCancelled())
        return failure;
    if (const Failure failure = sourceUnchanged())
        return failure;
    // Checked again at the last moment: a path may name the source by now.
    for (const Output &output : m_outputs) {
        if (output.file->targetIdentity() == m_sourceState.identity)
            return output.file->failure(FailureKind::OutputPathInvalid,
                                        output.file->named() + QStringLiteral(" is the source image"));
    }
    return Failure();
}

void StagedConversion::Run::describe()
{
    m_facts.startAddress = m_startAddress;
    for (const Output &output : m_outputs)
        m_facts.writtenPaths.append(output.file->path());
    m_facts.imageSize = payloadSize() + ImageLayout::FrameSize;
    if (!m_layout)
        return;
    SourceFacts &facts = m_facts.source;
    facts.format = m_layout->format();
    facts.dataRanges = m_layout->dataRanges();
    facts.filledRanges = m_layout->filledRanges();
    facts.fill = m_layout->fill();
    facts.entryAddress = m_layout->entryAddress();
}

std::vector<OutputFile *> StagedConversion::Run::outputs() const
{
    std::vector<OutputFile *> files;
    for (const Output &output : m_outputs)
        files.push_back(output.file.get());
    return files;
}

// Counts a piece done; false when the run is to stop.
bool StagedConversion::Run::advance(qint64 bytes) const
{
    if (!m_request.progress)
        return true;
    m_request.progress->advance(bytes);
    return !m_request.progress->isCancelled();
}

Failure StagedConversion::Run::cancelled()
{
    return Failure(FailureKind::Cancelled, QStringLiteral("the conversion was cancelled; no file was changed"));
}

Failure StagedConversion::Run::stopIfCancelled() const
{
    if (m_request.progress && m_request.progress->isCancelled())
        return cancelled();
    return Failure();
}

StagedConversion::StagedConversion(const ConversionRequest &request, const ConversionHooks &hooks)
    : m_run(std::make_unique<Run>(request, hooks))
{
}

StagedConversion::~StagedConversion() = default;
StagedConversion::StagedConversion(StagedConversion &&other) noexcept = default;
StagedConversion &StagedConversion::operator=(StagedConversion &&other) noexcept = default;

Failure StagedConversion::prepare()
{
    return m_run->prepare();
}

Failure StagedConversion::write()
{
    return m_run->write();
}

const ConversionRequest &StagedConversion::request() const
{
    return m_run->request();
}

const ConversionFacts &StagedConversion::facts() const
{
    return m_run->facts();
}

std::vector<OutputFile *> StagedConversion::outputs() const
{
    return m_run->outputs();
}

Failure StagedConversion::checkBeforePlacing() const
{
    return m_run->checkBeforePlacing();
}

Failure StagedConversion::closeOutputs()
{
    return m_run->closeOutputs();
}
