/*
 * Makes the file exclusively with open(), writes it whole in a loop, waits for it with fsync and
 * closes it. A failure in the write, the sync or the close removes the file again and turns into a
 * FileUnwritable failure through made().
 */
#include "newfile.h"

#include "messagetext.h"
#include "systemmessage.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t OwnerOnlyMode = S_IRUSR | S_IWUSR;
// 0644: the owner reads and writes, and everyone else may only read.
constexpr mode_t UsualMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

QString writeAll(int descriptor, const QByteArray &contents)
{
    const char *data = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(descriptor, data, std::size_t(left));
        // A signal that arrives during the write makes the loop retry the same piece.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would never make progress, so it ends the loop as a failure.
        if (n <= 0)
            return n < 0 ? ErrnoMessage(errno) : QStringLiteral("a write was cut short");
        data += n;
        left -= n;
    }
    return ::fsync(descriptor) == 0 ? QString() : ErrnoMessage(errno);
}

// The file's failure when cause is not empty.
Failure made(const QString &what, const QString &path, const QString &cause)
{
    if (cause.isEmpty())
        return Failure();
    return Failure(FailureKind::FileUnwritable, QStringLiteral("cannot make %1 %2").arg(what, Quoted(path)), cause)
        .atPath(path);
}
} // namespace

Failure CreateNewFile(const QString &what, const QString &path, const QByteArray &contents, bool ownerOnly)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL never follows a link and fails on anything already there.
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                                  ownerOnly ? OwnerOnlyMode : UsualMode);
    if (descriptor < 0)
        return made(what, path, ErrnoMessage(errno));
    QString cause = writeAll(descriptor, contents);
    // A close error counts only when writing succeeded, so the first cause is the one kept.
    if (::close(descriptor) != 0 && cause.isEmpty())
        cause = ErrnoMessage(errno);
    if (!cause.isEmpty())
        ::unlink(name.constData());
    return made(what, path, cause);
}
