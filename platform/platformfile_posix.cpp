/*
 * POSIX versions of PlatformFile built on raw system calls. Paths are encoded with
 * QFile::encodeName, identities come from st_dev and st_ino, and failures carry errno's message.
 * CreateLockFile, ExamineLock and RemoveLockIfSame work as a set: a lock is made exclusively and
 * kept open, and it is looked at or removed without ever following a link.
 */
#include "platformfile.h"

#include "systemmessage.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformFile {

#ifdef Q_OS_MACOS
const Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
const Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

namespace {
constexpr int LockReadLimit = 256;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat &status)
{
    return FileIdentity(quint64(status.st_dev), quint64(status.st_ino));
}

qint64 ageMs(const struct stat &status)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Wall-clock age, so a modification time in the future gives a negative age. Example: a file
    // written 2.5 s ago gives 2500000000 ns / 1000000 = 2500 ms.
    return (nanoseconds(now) - nanoseconds(status.st_mtim)) / 1000000;
}

// The last system call's failure on path.
Failure failed(const QString &path, int error = errno)
{
    return Failure(FailureKind::FileUnwritable, QString(), ErrnoMessage(error)).atPath(path);
}

// Writes all of contents, retrying short writes.
Failure writeWhole(int descriptor, const QString &path, const QByteArray &contents)
{
    qint64 done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(descriptor, contents.constData() + done, size_t(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would never make progress, so it is reported as ENOSPC.
        if (n <= 0)
            return failed(path, n < 0 ? errno : ENOSPC);
        done += n;
    }
    return ::fsync(descriptor) == 0 ? Failure() : failed(path);
}
} // namespace

Failure RenameReplacing(const QString &from, const QString &to)
{
    if (std::rename(native(from).constData(), native(to).constData()) == 0)
        return Failure();
    return failed(to);
}

Failure KeepAside(const QString &target, const QString &backup, bool *moved)
{
    *moved = false;
    // link() gives the target a second name and leaves it in place. When link() fails (backup
    // exists, or hard links are unsupported), the target is renamed over backup.
    if (::link(native(target).constData(), native(backup).constData()) == 0)
        return Failure();
    *moved = true;
    return RenameReplacing(target, backup);
}

Failure RemoveFile(const QString &path)
{
    return ::unlink(native(path).constData()) == 0 ? Failure() : failed(path);
}

Failure SyncDescriptor(int descriptor)
{
    return ::fsync(descriptor) == 0 ? Failure() : failed(QString());
}

void SyncFolder(const QString &folder)
{
    // Best effort only. An fsync on the folder makes its new and renamed names durable, and a
    // folder that cannot be opened is skipped.
    const int descriptor = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

Failure LookUp(const QString &path)
{
    struct stat status;
    // Only ENOENT is excused. ENAMETOOLONG, EACCES or ENOTDIR become FileUnreachable.
    if (::stat(native(path).constData(), &status) == 0 || errno == ENOENT)
        return Failure();
    return Failure(FailureKind::FileUnreachable, QString(), ErrnoMessage(errno)).atPath(path);
}

ContentState ContentStateOf(int descriptor)
{
    struct stat status;
    ContentState state;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return state;
    state.identity = identityOf(status);
    state.size = qint64(status.st_size);
    state.modified = nanoseconds(status.st_mtim);
    state.changed = nanoseconds(status.st_ctim);
    state.valid = true;
    return state;
}

Failure CreateLockFile(const QString &path, const QByteArray &contents, LockFile *made)
{
    // O_EXCL makes open fail with EEXIST on any existing entry, a link included, and that error
    // becomes FileExists.
    const int descriptor = ::open(native(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        const int error = errno;
        const Failure failure = failed(path, error);
        return error == EEXIST ? failure.as(FailureKind::FileExists, QString()) : failure;
    }
    struct stat status;
    // fstat on the new descriptor records the identity of the file actually created, whatever the
    // path names later.
    const Failure written = ::fstat(descriptor, &status) == 0 ? writeWhole(descriptor, path, contents) : failed(path);
    if (written) {
        ::unlink(native(path).constData());
        ::close(descriptor);
        return written;
    }
    *made = LockFile{identityOf(status), descriptor};
    return Failure();
}

void CloseLockFile(qintptr handle)
{
    if (handle >= 0)
        ::close(int(handle));
}

LockEntry ExamineLock(const QString &path)
{
    LockEntry entry;
    struct stat status;
    // lstat looks at a link itself, so a link at the lock path counts as Other and is never
    // followed.
    if (::lstat(native(path).constData(), &status) != 0)
        return entry;
    entry.kind = S_ISREG(status.st_mode) ? LockEntry::RegularFile : LockEntry::Other;
    entry.identity = identityOf(status);
    entry.ageMs = ageMs(status);
    if (entry.kind != LockEntry::RegularFile)
        return entry;
    const int descriptor = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return entry;
    // Contents are read only when the opened file is still the one lstat saw. If the entry was
    // swapped between the two calls, contents stay empty.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && identityOf(status) == entry.identity) {
        char bytes[LockReadLimit];
        const ssize_t n = ::read(descriptor, bytes, sizeof bytes);
        entry.contents = QByteArray(bytes, n > 0 ? int(n) : 0);
    }
    ::close(descriptor);
    return entry;
}

bool RemoveLockIfSame(const QString &path, const FileIdentity &identity)
{
    struct stat status;
    if (::lstat(native(path).constData(), &status) != 0 || identityOf(status) != identity)
        return false;
    return ::unlink(native(path).constData()) == 0;
}

qint64 CurrentProcessId()
{
    return qint64(::getpid());
}

bool ProcessMayBeRunning(qint64 processId)
{
    // Rejects zero and negative numbers, which kill() would treat as process groups. Also rejects
    // numbers that pid_t cannot hold, such as 2^40 with a 32-bit pid_t.
    if (processId <= 0 || processId != qint64(pid_t(processId)))
        return false;
    // Signal 0 only checks for the process. EPERM means it exists but belongs to someone else, so
    // only ESRCH proves it is gone.
    return ::kill(pid_t(processId), 0) == 0 || errno != ESRCH;
}

} // namespace PlatformFile
