#include "fileidentity.h"

#include <QFile>
#include <QFileDevice>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

FileIdentity identityOfStatus(const struct stat &status)
{
    return FileIdentity(quint64(status.st_dev), quint64(status.st_ino));
}

FileIdentity identityOfDescriptor(int descriptor)
{
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
        return FileIdentity();
    return identityOfStatus(status);
}

} // namespace

FileIdentity FileIdentity::ofOpenFile(const QFileDevice &file)
{
    return identityOfDescriptor(file.handle());
}

FileIdentity FileIdentity::ofStandardStream(int stream)
{
    return stream >= 0 && stream <= 2 ? identityOfDescriptor(stream) : FileIdentity();
}

// stat() gives what fstat() on the opened path would, without opening it:
// no read permission needed, no FIFO to block on, no device to wake.
FileIdentity FileIdentity::ofPath(const QString &path)
{
    struct stat status;
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileIdentity();
    return identityOfStatus(status);
}
