#include "regularfile.h"

#include "systemmessage.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString OpenRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    const bool write = mode & QIODevice::WriteOnly;
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return ErrnoMessage(errno);
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return NotRegularFileText();
    }
    // Non-blocking mattered only for the open; reads of a regular file block anyway.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return file.errorString();
    }
    return QString();
}
