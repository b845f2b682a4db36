#include "releaserun.h"

#include "factoryformat.h"
#include "filehash.h"
#include "imageheader.h"
#include "keyidentity.h"
#include "manifestwriter.h"
#include "messagetext.h"
#include "outputfile.h"
#include "conversionset.h"
#include "sourceformat.h"
#include "stamptime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <exception>
#include <utility>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

namespace {
const char CalendarFormat[] = "yyyy-MM-dd HH:mm:ss";

// The path as the manifest names it: relative to its folder, "/" separators.
QString relativePath(const QDir &folder, const QString &path, QString *error)
{
    const QString relative = QDir::fromNativeSeparators(folder.relativeFilePath(QFileInfo(path).absoluteFilePath()));
    if (QDir::isAbsolutePath(relative) && error->isEmpty())
        *error = QStringLiteral("%1 cannot be named relative to the manifest's folder %2")
                     .arg(Quoted(path), Quoted(folder.path()));
    return relative;
}

// The manifest's values that do not depend on what is written.
ReleaseManifest manifestFrame(const ReleaseRequest &release, QString *error)
{
    const QDir folder(QFileInfo(release.manifestPath).absolutePath());
    ReleaseManifest manifest;
    manifest.toolName = release.toolName;
    manifest.toolVersion = release.toolVersion;
    const QDateTime wallClock = release.profiles.front().request.wallClock;
    manifest.seconds = HeaderTimeAt(wallClock).seconds;
    manifest.calendar = wallClock.toString(QLatin1String(CalendarFormat));
    manifest.settings.path = relativePath(folder, release.settingsPath, error);
    if (release.signerKey)
        manifest.signer = ManifestSigner{release.signerKey->keyNumber, KeyFingerprint(release.signerKey->key)};
    for (const ReleaseProfile &profile : release.profiles) {
        const ConversionRequest &request = profile.request;
        ManifestProfile entry;
        entry.index = profile.index;
        entry.name = profile.name;
        entry.source = ManifestSource{relativePath(folder, request.sourcePath, error), QString(), 0, {}};
        entry.startAddress = request.startAddress;
        entry.softwareVersion = request.version;
        entry.littleEndian = request.littleEndian;
        for (const ConversionOutput &output : request.outputs)
            entry.outputs.push_back({ManifestName(output.kind), relativePath(folder, output.path, error), 0, {}});
        manifest.profiles.push_back(entry);
    }
    return manifest;
}

// What one member's written files hold: the image's header and trailer, and
// the size and SHA-256 of each output and of the source. A raw source is the
// image's payload, exactly the bytes that were stamped; an addressed one
// (ELF, Intel HEX, S-records) is hashed as the file it is.
struct WrittenFacts
{
    QString error;
    QString fault; // the hashing itself stopped (no memory left): what it threw
    ImageHeader header;
    quint16 crc = 0;
    SourceFormat sourceFormat = SourceFormat::Binary;
    FileHash source;
    std::vector<FileHash> outputs;
};

// What a member's hashing starts from.
struct WrittenMember
{
    std::vector<OutputFile *> outputs;
    SourceFormat sourceFormat = SourceFormat::Binary;
    QString sourcePath;
    std::function<void()> whileHashing; // a test seam
};

WrittenMember writtenMember(const StagedConversion &staged, const ReleaseRequest &release, int profileIndex)
{
    WrittenMember member{staged.outputs(), staged.facts().source.format, staged.request().sourcePath, {}};
    if (release.whileHashing)
        member.whileHashing = [&release, profileIndex]() { release.whileHashing(profileIndex); };
    return member;
}

QString readImage(QFile &image, WrittenFacts &facts)
{
    HeaderBytes header{};
    TrailerBytes trailer{};
    const qint64 size = image.size();
    if (size < ImageLayout::FrameSize || !image.seek(0)
        || image.read(reinterpret_cast<char *>(header.data()), ImageLayout::HeaderSize) != ImageLayout::HeaderSize
        || !image.seek(size - ImageLayout::TrailerSize)
        || image.read(reinterpret_cast<char *>(trailer.data()), ImageLayout::TrailerSize) != ImageLayout::TrailerSize)
        return image.errorString();
    facts.header = DecodeImageHeader(header, StoredByteOrder(header));
    facts.crc = DecodeImageTrailer(trailer).crc;
    FileHash hash;
    const QString problem = HashDevice(&image, &hash, ImageLayout::HeaderSize, size - ImageLayout::TrailerSize).text();
    facts.outputs.push_back(hash);
    if (facts.sourceFormat == SourceFormat::Binary)
        facts.source = FileHash{hash.size - ImageLayout::FrameSize, hash.spanSha256, QByteArray()};
    return problem;
}

void readAddressedSource(const WrittenMember &member, WrittenFacts &facts)
{
    const QString problem = HashFile(member.sourcePath, &facts.source).text();
    if (!problem.isEmpty())
        facts.error = QStringLiteral("source image %1 %2").arg(Quoted(member.sourcePath), problem);
}

WrittenFacts readWritten(const WrittenMember &member)
{
    const std::vector<OutputFile *> &files = member.outputs;
    WrittenFacts facts;
    if (member.whileHashing)
        member.whileHashing();
    facts.sourceFormat = member.sourceFormat;
    if (member.sourceFormat != SourceFormat::Binary)
        readAddressedSource(member, facts);
    for (std::size_t k = 0; k < files.size() && facts.error.isEmpty(); ++k) {
        FileHash hash;
        const QString problem = k == 0 ? readImage(files[k]->file(), facts) : HashDevice(&files[k]->file(), &hash).text();
        if (k > 0)
            facts.outputs.push_back(hash);
        if (!problem.isEmpty())
            facts.error = QStringLiteral("cannot read back %1: %2").arg(Quoted(files[k]->path()), problem);
    }
    return facts;
}

// readWritten on a worker thread: what it throws (no memory left) comes back
// as a fault of the release rather than as facts that lack the files.
WrittenFacts hashWritten(const WrittenMember &member)
{
    try {
        return readWritten(member);
    } catch (const std::exception &error) {
        WrittenFacts facts;
        facts.fault = QString::fromLocal8Bit(error.what());
        return facts;
    }
}

// Reads each member's written files on a thread of its own while the next
// member converts: hashing every byte is most of a release's own cost, and
// the conversion leaves a core free while it waits for the disk. Its work is
// ended before any written file is closed, placed or removed.
class WrittenHashing
{
public:
    explicit WrittenHashing(std::size_t members) : m_facts(members) {}
    ~WrittenHashing() { waitAll(); }
    WrittenHashing(const WrittenHashing &) = delete;
    WrittenHashing &operator=(const WrittenHashing &) = delete;

    // Starts on the member's files; returns the members whose hashing is
    // known to have ended meanwhile, whose files are no longer read.
    std::vector<std::size_t> start(std::size_t member, const WrittenMember &written)
    {
        std::vector<std::size_t> ended;
        // Two at a time at most: more would only compete for the cores.
        if (m_pending.size() >= MaxPending) {
            m_pending.front().second.wait();
            ended.push_back(m_pending.front().first);
            m_pending.pop_front();
        }
        WrittenFacts &facts = m_facts[member];
        try {
            m_pending.emplace_back(member,
                                   std::async(std::launch::async, [&facts, written]() { facts = hashWritten(written); }));
        } catch (const std::system_error &) {
            facts = hashWritten(written); // no thread to be had: here, then
            ended.push_back(member);
        }
        return ended;
    }

    void waitAll()
    {
        for (auto &pending : m_pending)
            pending.second.wait();
        m_pending.clear();
    }

    const WrittenFacts &facts(std::size_t member) const { return m_facts[member]; }

private:
    static constexpr std::size_t MaxPending = 2;
    std::vector<WrittenFacts> m_facts;
    std::deque<std::pair<std::size_t, std::future<void>>> m_pending;
};

Failure completeManifest(ReleaseManifest &manifest, const WrittenHashing &hashing)
{
    for (int i = 0; i < manifest.profiles.size(); ++i) {
        ManifestProfile &profile = manifest.profiles[i];
        const WrittenFacts &facts = hashing.facts(std::size_t(i));
        if (!facts.fault.isEmpty())
            return Failure(FailureKind::Fault, QStringLiteral("the files of profile %1 could not be hashed: %2")
                                                   .arg(profile.index)
                                                   .arg(facts.fault));
        if (!facts.error.isEmpty())
            return Failure(FailureKind::OutputWriteFailed, facts.error);
        if (facts.outputs.size() != std::size_t(profile.outputs.size()))
            return Failure(FailureKind::Fault, QStringLiteral("profile %1 wrote other files than asked").arg(profile.index));
        profile.header = facts.header;
        profile.crc = facts.crc;
        profile.source.format = SourceFormatName(facts.sourceFormat);
        profile.source.size = facts.source.size;
        profile.source.sha256 = facts.source.sha256;
        for (int k = 0; k < profile.outputs.size(); ++k) {
            profile.outputs[k].size = facts.outputs[std::size_t(k)].size;
            profile.outputs[k].sha256 = facts.outputs[std::size_t(k)].sha256;
        }
    }
    return Failure();
}

Failure settingsHash(const QString &path, ManifestFile &settings)
{
    FileHash hash;
    const QString problem = HashFile(path, &hash).text();
    if (!problem.isEmpty())
        return Failure(FailureKind::SettingsInvalid, QStringLiteral("settings file %1 %2").arg(Quoted(path), problem))
            .atPath(path);
    settings.size = hash.size;
    settings.sha256 = hash.sha256;
    return Failure();
}

// The manifest and, with a key, its signature, as the placement writes them.
Failure addedFiles(const ReleaseRequest &release, ReleaseManifest &manifest, const WrittenHashing &hashing,
                   QList<QByteArray> *contents)
{
    if (const Failure failure = completeManifest(manifest, hashing))
        return failure;
    const QByteArray json = ManifestJson(manifest);
    *contents << json;
    if (!release.signer)
        return Failure();
    QByteArray signature;
    if (const Failure failure = release.signer(json, &signature))
        return failure;
    *contents << signature;
    return Failure();
}

// A profile's factory files as the manifest records them: each file, and
// each region with what filled it and the SHA-256 of its bytes.
Failure factoryEntry(const QDir &folder, const FactoryRequest &request, const FactoryInputs &inputs,
                     const FactoryResult &result, ManifestFactory *entry)
{
    QString error;
    entry->erased = request.map.erased;
    for (const FactoryFileFacts &file : result.files)
        entry->files.push_back({QLatin1String(InfoOf(file.format).name), relativePath(folder, file.path, &error),
                                file.size, file.sha256});
    for (std::size_t i = 0; i < result.plan.regions.size(); ++i) {
        const PlannedRegion &planned = result.plan.regions[i];
        ManifestRegion region;
        region.name = planned.name;
        region.start = quint32(planned.range.start);
        region.size = planned.range.size();
        region.content = RegionContentName(planned.kind);
        region.boot = request.map.bootRegion == planned.index;
        region.dataBytes = planned.dataBytes;
        region.fillBytes = planned.fillBytes;
        region.sha256 = result.regionSha256.at(i);
        if (const RegionFile *file = inputs.files.at(planned.index).get()) {
            FileHash hash;
            Failure failure = HashFile(file->path(), &hash);
            if (failure)
                return failure.inContext(request.label);
            region.source = ManifestSource{relativePath(folder, file->path(), &error), SourceFormatName(file->format()),
                                           hash.size, hash.sha256};
        }
        entry->regions.push_back(region);
    }
    return error.isEmpty() ? Failure() : Failure(FailureKind::OutputPathInvalid, error);
}

// Each profile's factory files written, their region files open until the set is in place.
struct ReleaseFactories
{
    std::vector<FactoryInputs> inputs;
    std::vector<FactoryResult> results;
    std::vector<std::size_t> firstAdded;
    std::size_t added = 0; // the factory files in all, added before the manifest
};

// What the release reads and writes as one, for the refusals that come first.
ConversionSetFiles setFiles(const ReleaseRequest &release, ReleaseFactories &factories)
{
    ConversionSetFiles set;
    for (const ReleaseProfile &profile : release.profiles) {
        set.members.push_back({profile.request, QStringLiteral("profile %1 %2").arg(profile.index).arg(Quoted(profile.name))});
        factories.firstAdded.push_back(set.added.size());
        if (profile.factory)
            AddFactoryFiles(*profile.factory, set);
    }
    factories.added = set.added.size();
    const QString signaturePath = SignatureFileName(release.manifestPath);
    set.added.push_back({release.manifestPath, QStringLiteral("manifest")});
    if (release.signer)
        set.added.push_back({signaturePath, QStringLiteral("signature")});
    else
        set.removed.push_back({signaturePath, QStringLiteral("earlier signature")});
    if (!release.signingKeyPath.isEmpty())
        set.read.push_back({release.signingKeyPath, QStringLiteral("secret key")});
    return set;
}

} // namespace

Failure RunRelease(const ReleaseRequest &release)
{
    if (release.profiles.empty())
        return Failure(FailureKind::SettingsInvalid, QStringLiteral("no profile to release"));
    QString error;
    ReleaseManifest manifest = manifestFrame(release, &error);
    if (!error.isEmpty())
        return Failure(FailureKind::OutputPathInvalid, error);
    if (const Failure failure = settingsHash(release.settingsPath, manifest.settings))
        return failure;
    ReleaseFactories factories;
    factories.inputs.resize(release.profiles.size());
    factories.results.resize(release.profiles.size());
    for (std::size_t i = 0; i < release.profiles.size(); ++i) {
        if (release.profiles[i].factory)
            if (const Failure failure = PrepareFactory(*release.profiles[i].factory, factories.inputs[i]))
                return failure;
    }

    // Each profile in turn, its files hashed while the next converts. The
    // hashing ends first when the run does, before the staged files go.
    ConversionSet set(setFiles(release, factories), release.rename);
    WrittenHashing hashing(set.size());
    Failure failure = set.claim();
    for (std::size_t i = 0; !failure && i < set.size(); ++i) {
        failure = set.stage(i);
        // The factory files read the image before its hashing does: one reader at a time.
        const std::optional<FactoryRequest> &factory = release.profiles[i].factory;
        if (!failure && factory)
            failure = WriteFactoryFiles(set, i, factories.firstAdded[i], *factory, factories.inputs[i],
                                        factories.results[i]);
        if (failure)
            break;
        // Hashed files are closed until placed: a thousand profiles need not
        // hold every file open at once.
        for (const std::size_t hashed : hashing.start(i, writtenMember(set.staged(i), release, release.profiles[i].index))) {
            if (!failure)
                failure = set.closeOutputs(hashed);
        }
    }
    if (failure)
        return failure;
    hashing.waitAll();
    const QDir folder(QFileInfo(release.manifestPath).absolutePath());
    for (std::size_t i = 0; !failure && i < release.profiles.size(); ++i) {
        const std::optional<FactoryRequest> &factory = release.profiles[i].factory;
        if (!factory)
            continue;
        ManifestFactory entry;
        failure = factoryEntry(folder, *factory, factories.inputs[i], factories.results[i], &entry);
        manifest.profiles[int(i)].factory = entry;
    }
    QList<QByteArray> contents;
    if (!failure)
        failure = addedFiles(release, manifest, hashing, &contents);
    return failure ? failure : set.place(contents, factories.added);
}
