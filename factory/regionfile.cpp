/*
 * Gives each region file a RegionContent: its data ranges plus a read callback that streams its
 * bytes in chunks when called. RegionFile::open checks the path, opens it as a regular file and
 * picks its format. A raw binary becomes one data range from the region's start through
 * RawContent. ELF, Intel HEX or S-record files are parsed into a SourceLayout, whose own addresses
 * and entry become the content. The callbacks point into the RegionFile, so it must outlive every
 * read of its content.
 */
#include "regionfile.h"

#include "deviceio.h"
#include "messagetext.h"
#include "regularfile.h"

#include <QFileInfo>

namespace {
constexpr qint64 ReadChunkSize = 1024 * 1024;

// "ELF \"boot.elf\"", as the layout report names what filled a region.
QString FileWhat(SourceFormat format, const QString &path)
{
    return QStringLiteral("%1 %2").arg(SourceFormatTitle(format), Quoted(path));
}

QString RegionFileText(const MapRegion &region, const QString &path)
{
    return QStringLiteral("region \"%1\": file %2").arg(region.name, Quoted(path));
}
} // namespace

RegionContent RawContent(QIODevice *device, quint64 address, const QString &what)
{
    RegionContent content;
    content.what = what;
    const qint64 size = device->size();
    // An empty device gives no data range, which open refuses as empty. A 0x4000-byte file at
    // 0x8000 gives the range [0x8000, 0xC000).
    if (size > 0)
        content.data.push_back({address, address + quint64(size)});
    // Each read starts again from offset 0, so a content can be read more than once; a false from
    // take ends the read with no error text.
    content.read = [device](const ChunkSink &take) {
        if (!device->seek(0))
            return device->errorString();
        // One 1 MiB buffer is reused for every chunk, so memory does not grow with the file.
        QByteArray chunk(int(ReadChunkSize), Qt::Uninitialized);
        auto *bytes = reinterpret_cast<quint8 *>(chunk.data());
        for (;;) {
            const qint64 count = ReadUpTo(device, bytes, ReadChunkSize);
            if (count < 0)
                return device->errorString();
            if (count == 0 || !take(bytes, count))
                return QString();
        }
    };
    return content;
}

Failure RegionFile::open(const MapRegion &region, quint8 erased)
{
    m_path = region.file;
    const QFileInfo info(m_path);
    if (!info.exists())
        return Failure(FailureKind::FileMissing, RegionFileText(region, m_path) + QStringLiteral(" does not exist"))
            .atPath(m_path);
    if (info.isDir())
        return Failure(FailureKind::NotRegularFile, RegionFileText(region, m_path) + QStringLiteral(" is a folder"))
            .atPath(m_path);
    // Opening failures other than NotRegularFile are reported as unreadable, with the region and
    // the file named.
    if (const Failure opened = OpenRegularFile(m_file, m_path))
        return opened.as(opened.kind() == FailureKind::NotRegularFile ? opened.kind() : FailureKind::FileUnreadable,
                         RegionFileText(region, m_path) + QStringLiteral(" cannot be read"));
    const SourceFormatChoice choice = ChooseSourceFormat(m_path, &m_file, SourceFormat::Auto);
    m_format = choice.format;
    if (m_format != SourceFormat::Binary)
        return readAddressed(region, erased);
    m_content = RawContent(&m_file, region.range.start, FileWhat(m_format, m_path));
    if (m_content.data.empty())
        return Failure(FailureKind::SourceEmpty, RegionFileText(region, m_path) + QStringLiteral(" is empty"))
            .atPath(m_path);
    return Failure();
}

// The data at the file's own addresses, however far apart: where it lies is
// the plan's to judge against the map.
Failure RegionFile::readAddressed(const MapRegion &region, quint8 erased)
{
    SourceLayoutOptions options;
    options.fill = erased;
    // The layout may reach AddressSpaceEnd, so it does not refuse data for where it lies; that is
    // judged against the map later.
    options.maxSize = qint64(AddressSpaceEnd);
    m_layout = std::make_unique<SourceLayout>(m_format, options);
    if (const Failure failed = m_layout->read(&m_file))
        return Failure(failed.kind(),
                       QStringLiteral("%1, read as %2").arg(RegionFileText(region, m_path), SourceFormatTitle(m_format)),
                       failed.text())
            .atPath(m_path);
    m_content.what = FileWhat(m_format, m_path);
    m_content.data = m_layout->dataRanges();
    m_content.entry = m_layout->entryAddress();
    const SourceLayout *layout = m_layout.get();
    // The callback holds the raw layout pointer, so it is valid only while this RegionFile keeps
    // m_layout.
    m_content.read = [layout](const ChunkSink &take) {
        return layout->forEachChunk(take) ? QString() : layout->readError();
    };
    return Failure();
}
