#include "filehash.h"

#include "regularfile.h"
#include "sha256.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr qint64 ChunkSize = 1024 * 1024;
} // namespace

QString HashDevice(QIODevice *device, FileHash *hash, qint64 spanBegin, qint64 spanEnd)
{
    if (!device->seek(0))
        return device->errorString();
    Sha256 whole;
    Sha256 span;
    QByteArray chunk(int(ChunkSize), Qt::Uninitialized);
    qint64 position = 0;
    for (;;) {
        const qint64 n = device->read(chunk.data(), ChunkSize);
        if (n < 0)
            return device->errorString();
        if (n == 0)
            break;
        whole.add(chunk.constData(), n);
        const qint64 from = std::max(spanBegin, position);
        const qint64 to = std::min(spanEnd, position + n);
        if (from < to)
            span.add(chunk.constData() + (from - position), to - from);
        position += n;
    }
    *hash = FileHash{position, whole.hex(), span.hex()};
    if (hash->sha256.isEmpty() || hash->spanSha256.isEmpty())
        return QStringLiteral("the cryptography library could not hash it");
    return QString();
}

QString HashFile(const QString &path, FileHash *hash, std::optional<qint64> expectedSize)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return QStringLiteral("does not exist");
    QFile file;
    const QString problem = OpenRegularFile(file, path);
    if (problem == NotRegularFileText())
        return QStringLiteral("is ") + problem;
    if (!problem.isEmpty())
        return QStringLiteral("cannot be read: ") + problem;
    // The open file's own size: a stat of the open handle, at once whatever the file holds.
    if (expectedSize && file.size() != *expectedSize) {
        *hash = FileHash{file.size(), QByteArray(), QByteArray()};
        return QString();
    }
    const QString failed = HashDevice(&file, hash);
    return failed.isEmpty() ? QString() : QStringLiteral("cannot be read: ") + failed;
}
