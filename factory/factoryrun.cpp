/*
 * Builds the factory files of one or more profiles within one conversion set. RunFactory first
 * opens every region file and plans each map without its image, so refusals come before the set is
 * claimed. It then claims the set and, for each profile in turn, stages the conversion, plans
 * again with the image just written, and writes the requested files through one walk. That walk
 * feeds the digests, the .bin sink and the record sinks. Each profile's added files sit at
 * consecutive set indices from firstAdded, in its formats' order. Once every profile is written,
 * placeStreamed runs and the results are handed back.
 */
#include "factoryrun.h"

#include "conversionset.h"
#include "factorydigests.h"
#include "factorywalk.h"
#include "factorywriters.h"
#include "intelhex.h"
#include "messagetext.h"
#include "outputfile.h"
#include "regionfile.h"
#include "sha256.h"
#include "srecord.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {
constexpr qint64 ReadBackChunk = 1024 * 1024;

Failure OpenRegionFiles(const FactoryRequest &request, FactoryInputs &opened)
{
    // files gets one entry per map region, null for regions that are not files, so
    // FactoryInputs::contents can index it by region.
    for (const MapRegion &region : request.map.regions) {
        opened.files.emplace_back();
        if (region.content != RegionContentKind::File)
            continue;
        opened.files.back() = std::make_unique<RegionFile>();
        if (Failure failure = opened.files.back()->open(region, request.map.erased))
            return failure.inContext(request.label);
    }
    return Failure();
}

Failure Plan(const FactoryRequest &request, const std::vector<const RegionContent *> &contents, FactoryPlan *plan)
{
    // The limit guards the .bin; record files hold the data only.
    const bool binary = std::find(request.formats.cbegin(), request.formats.cend(), FactoryFormat::Binary)
        != request.formats.cend();
    const FactoryPlanning planning =
        PlanFactory(request.map, contents, binary ? request.maxSize : std::optional<quint64>(AddressSpaceEnd));
    if (planning.plan) {
        *plan = *planning.plan;
        return Failure();
    }
    const FailureKind kind =
        planning.refusal == FactoryRefusal::BinaryTooLarge ? FailureKind::FileTooLarge : FailureKind::SettingsInvalid;
    return Failure(kind, planning.refusalText).inContext(request.label);
}

ConversionSetFiles SetFiles(const std::vector<FactoryRequest> &requests)
{
    ConversionSetFiles set;
    for (const FactoryRequest &request : requests) {
        // Each profile's added files are queued after those of earlier profiles, in its formats'
        // order. RunFactory's firstAdded counts on this order.
        set.members.push_back({request.conversion, request.label});
        AddFactoryFiles(request, set);
    }
    return set;
}

// The stamped image as the conversion has just written it, at its start address.
RegionContent ImageContent(const StagedConversion &staged)
{
    const QString path = staged.request().outputPath(OutputKind::Image);
    // The image is read from the conversion's first output file, starting at the conversion's
    // start address.
    return RawContent(&staged.outputs().front()->file(), staged.facts().startAddress,
                      QStringLiteral("stamped image ") + Quoted(path));
}

Failure WriteFailed(const FactoryFileFacts &file, const QString &cause)
{
    return Failure(FailureKind::OutputWriteFailed,
                   QStringLiteral("cannot write %1 %2").arg(QLatin1String(InfoOf(file.format).what), Quoted(file.path)),
                   cause)
        .atPath(file.path);
}

// A file as it lies on the disk, its size and SHA-256; the .bin against the
// bytes the walk gave.
Failure ReadBack(QFile *file, FactoryFileFacts &facts, const QByteArray &expected)
{
    if (!file->seek(0))
        return WriteFailed(facts, file->errorString());
    Sha256 hash;
    QByteArray chunk(int(ReadBackChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file->read(chunk.data(), ReadBackChunk);
        if (n < 0)
            return WriteFailed(facts, file->errorString());
        if (n == 0)
            break;
        hash.add(chunk.constData(), n);
        facts.size += n;
    }
    facts.sha256 = hash.hex();
    // An empty expected digest skips the comparison, so a record file's hash is only recorded. The
    // .bin must match the digest of the bytes the walk gave.
    if (!expected.isEmpty() && facts.sha256 != expected)
        return WriteFailed(facts, QStringLiteral("it reads back other bytes than were written"));
    return Failure();
}

// The sinks of one profile's factory files, over the files the set created.
class FactoryFiles
{
public:
    FactoryFiles(const FactoryRequest &request, quint8 erased) : m_request(request), m_digests(erased) {}

    Failure create(ConversionSet &set, std::size_t firstAdded)
    {
        // The digests sink comes first, then one sink per format in request order. That order
        // matches m_files and m_devices by index.
        m_sinks.push_back(&m_digests);
        for (std::size_t i = 0; i < m_request.formats.size(); ++i) {
            const FactoryFormat format = m_request.formats[i];
            FactoryFileFacts facts;
            facts.format = format;
            facts.path = FactoryPathOf(m_request.map.factoryPath, format);
            QFile *file = nullptr;
            // This profile's files start at set index firstAdded and follow its formats' order, as
            // AddFactoryFiles queued them.
            if (Failure failure = set.createAdded(firstAdded + i, &file))
                return failure.inContext(m_request.label);
            m_files.push_back(facts);
            m_devices.push_back(file);
            add(format, file);
        }
        return Failure();
    }

    Failure write(const FactoryPlan &plan, const std::vector<const RegionContent *> &contents)
    {
        const FactoryWalk walk = WalkFactory(plan, contents, m_sinks);
        if (!walk.readError.isEmpty())
            return Failure(FailureKind::SourceReadFailed, walk.readError).inContext(m_request.label);
        const std::optional<quint32> entry =
            plan.entrySource == EntrySource::None ? std::nullopt : std::optional<quint32>(plan.entry);
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            // After a stopped walk each file's own sink is asked for its failure. Otherwise each
            // record sink finishes with the entry. The first failure is returned.
            Failure failure = walk.stopped ? sinkFailure(i) : Failure();
            if (!failure && m_records[i])
                failure = m_records[i]->finish(entry);
            if (failure)
                return WriteFailed(m_files[i], failure.cause()).inContext(m_request.label);
        }
        // A walk that stopped with no sink reporting a failure is still a failure, charged to the
        // first file.
        return walk.stopped ? WriteFailed(m_files.front(), QStringLiteral("the writing stopped")) : Failure();
    }

    Failure sync(ConversionSet &set, std::size_t firstAdded)
    {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            if (Failure failure = set.syncAdded(firstAdded + i))
                return failure.inContext(m_request.label);
            const bool binary = m_files[i].format == FactoryFormat::Binary;
            // The .bin is always read back and compared. Record files are read back and hashed
            // only when hashRecordFiles asks for it.
            if (!binary && !m_request.hashRecordFiles)
                continue;
            if (Failure failure = ReadBack(m_devices[i], m_files[i], binary ? m_digests.file() : QByteArray()))
                return failure.inContext(m_request.label);
        }
        return Failure();
    }

    const std::vector<FactoryFileFacts> &files() const { return m_files; }
    FactoryDigests &digests() { return m_digests; }

private:
    void add(FactoryFormat format, QFile *file)
    {
        // m_binaries and m_records grow together, one slot per format with one of the two filled,
        // so sinkFailure(i) finds the sink of file i.
        m_binaries.emplace_back();
        m_records.emplace_back();
        switch (format) {
        case FactoryFormat::Binary:
            m_binaries.back() = std::make_unique<BinaryFileSink>(file, m_request.map.erased);
            m_sinks.push_back(m_binaries.back().get());
            return;
        case FactoryFormat::SRecords:
            m_records.back() = std::make_unique<RecordFileSink>(
                std::make_unique<SRecordStream>(file, QFileInfo(FactoryPathOf(m_request.map.factoryPath, format))
                                                          .fileName()
                                                          .toUtf8()));
            break;
        case FactoryFormat::IntelHex:
            m_records.back() = std::make_unique<RecordFileSink>(std::make_unique<IntelHexStream>(file));
            break;
        }
        m_sinks.push_back(m_records.back().get());
    }

    Failure sinkFailure(std::size_t i) const
    {
        return m_binaries[i] ? m_binaries[i]->failure() : m_records[i]->failure();
    }

    const FactoryRequest &m_request;
    FactoryDigests m_digests;
    std::vector<FactorySink *> m_sinks;
    std::vector<FactoryFileFacts> m_files;
    std::vector<QFile *> m_devices;
    std::vector<std::unique_ptr<BinaryFileSink>> m_binaries;
    std::vector<std::unique_ptr<RecordFileSink>> m_records;
};

// Stages the profile's conversion and writes its factory files.
Failure StageProfile(ConversionSet &set, std::size_t member, std::size_t firstAdded, const FactoryRequest &request,
                     const FactoryInputs &regionFiles, FactoryResult &result)
{
    // Staging, writing the factory files and closing the outputs run in this order; the first
    // failure stops the rest.
    if (const Failure failure = set.stage(member))
        return failure;
    if (const Failure failure = WriteFactoryFiles(set, member, firstAdded, request, regionFiles, result))
        return failure;
    return set.closeOutputs(member);
}
} // namespace

std::vector<const RegionContent *> FactoryInputs::contents(const MemoryMap &map, const RegionContent *image) const
{
    std::vector<const RegionContent *> contents;
    for (size_t i = 0; i < map.regions.size(); ++i) {
        // A file region gives its opened content and an image region the image passed in, which is
        // null when preparing. Every other region gets null, which plans it as erased.
        if (files[i])
            contents.push_back(&files[i]->content());
        else
            contents.push_back(map.regions[i].content == RegionContentKind::Image ? image : nullptr);
    }
    return contents;
}

Failure PrepareFactory(const FactoryRequest &request, FactoryInputs &inputs)
{
    if (const Failure failure = OpenRegionFiles(request, inputs))
        return failure;
    FactoryPlan plan;
    // The plan is thrown away; only a refusal matters here. The image region plans as erased
    // because no image exists yet.
    return Plan(request, inputs.contents(request.map, nullptr), &plan);
}

void AddFactoryFiles(const FactoryRequest &request, ConversionSetFiles &set)
{
    for (const FactoryFormat format : request.formats)
        set.added.push_back({FactoryPathOf(request.map.factoryPath, format), QLatin1String(InfoOf(format).what)});
    for (const MapRegion &region : request.map.regions) {
        if (region.content == RegionContentKind::File)
            set.read.push_back({region.file, QStringLiteral("file of region \"%1\"").arg(region.name)});
    }
}

// Plans the map with the image just written and writes the factory files
// under their temporary names.
Failure WriteFactoryFiles(ConversionSet &set, std::size_t member, std::size_t firstAdded,
                          const FactoryRequest &request, const FactoryInputs &regionFiles, FactoryResult &result)
{
    const StagedConversion &staged = set.staged(member);
    const RegionContent image = ImageContent(staged);
    const std::vector<const RegionContent *> contents = regionFiles.contents(request.map, &image);
    // Planning again with the image's content refuses an image that does not fit its region and
    // takes its entry into account.
    if (const Failure failure = Plan(request, contents, &result.plan))
        return failure;
    FactoryFiles files(request, request.map.erased);
    Failure failure = files.create(set, firstAdded);
    if (!failure)
        failure = files.write(result.plan, contents);
    if (!failure)
        failure = files.sync(set, firstAdded);
    if (failure)
        return failure;
    // The result is filled only after every file has been written, synced and read back.
    result.label = request.label;
    result.files = files.files();
    result.regionSha256 = files.digests().regions();
    result.sha256 = files.digests().file();
    result.conversion = staged.facts();
    return Failure();
}

Failure RunFactory(const std::vector<FactoryRequest> &requests, std::vector<FactoryResult> *results)
{
    // Every refusal the map and the region files give, before the set is claimed.
    std::vector<FactoryInputs> regionFiles(requests.size());
    // Every profile is prepared before the claim, so any refusal leaves the set unclaimed.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (const Failure failure = PrepareFactory(requests[i], regionFiles[i]))
            return failure;
    }
    ConversionSet set(SetFiles(requests));
    if (const Failure failure = set.claim())
        return failure;
    std::vector<FactoryResult> staged(requests.size());
    std::size_t firstAdded = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (const Failure failure = StageProfile(set, i, firstAdded, requests[i], regionFiles[i], staged[i]))
            return failure;
        // The next profile's added files start after this profile's, one per format.
        firstAdded += requests[i].formats.size();
    }
    if (const Failure failure = set.placeStreamed())
        return failure;
    *results = std::move(staged);
    return Failure();
}
