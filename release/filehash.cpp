#include "filehash.h"

#include "regularfile.h"
#include "sha256.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr qint64 ChunkSize = 1024 * 1024;
} // namespace

Failure HashDevice(QIODevice *device, FileHash *hash, qint64 spanBegin, qint64 spanEnd)
{
    const auto unreadable = [device]() { return Failure(FailureKind::FileUnreadable, QString(), device->errorString()); };
    if (!device->seek(0))
        return unreadable();
    Sha256 whole;
    Sha256 span;
    QByteArray chunk(int(ChunkSize), Qt::Uninitialized);
    qint64 position = 0;
    for (;;) {
        const qint64 n = device->read(chunk.data(), ChunkSize);
        if (n < 0)
            return unreadable();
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
        return Failure(FailureKind::Fault, QStringLiteral("the cryptography library could not hash it"));
    return Failure();
}

Failure HashFile(const QString &path, FileHash *hash, std::optional<qint64> expectedSize)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return Failure(FailureKind::FileMissing, QStringLiteral("does not exist")).atPath(path);
    QFile file;
    const Failure opened = OpenRegularFile(file, path);
    if (opened.kind() == FailureKind::NotRegularFile)
        return Failure(opened.kind(), QStringLiteral("is ") + opened.cause()).atPath(path);
    if (opened)
        return opened.as(FailureKind::FileUnreadable, QStringLiteral("cannot be read"));
    // The open file's own size: a stat of the open handle, at once whatever the file holds.
    if (expectedSize && file.size() != *expectedSize) {
        *hash = FileHash{file.size(), QByteArray(), QByteArray()};
        return Failure();
    }
    const Failure failed = HashDevice(&file, hash);
    return failed ? Failure(failed.kind(), QStringLiteral("cannot be read"), failed.text()).atPath(path) : Failure();
}
