/*
 * Opens the path with POSIX open, non-blocking and without taking a controlling terminal, so a
 * FIFO or device cannot make it wait. It then checks the open descriptor with fstat and only
 * afterwards hands it to QFile. Testing the handle rather than the path means the kind that is
 * checked is the very one that was opened.
 */
#include "regularfile.h"

#include "systemmessage.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Failure OpenRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    const bool write = mode & QIODevice::WriteOnly;
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return ErrnoFileFailure(errno, path);
    struct stat status;
    // A failed fstat is reported as not a regular file as well.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Failure(FailureKind::NotRegularFile, QString(), NotRegularFileText()).atPath(path);
    }
    // Non-blocking mattered only for the open; reads of a regular file block anyway.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return Failure(FailureKind::FileUnreadable, QString(), file.errorString()).atPath(path);
    }
    return Failure();
}
