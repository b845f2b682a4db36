/*
 * Reads a bounded file into memory. It checks that the path exists, opens it through
 * OpenRegularFile and reads at most one byte beyond the limit. Each failure is turned into a
 * subject that follows the path.
 */
#include "smallfile.h"

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

Failure ReadSmallFile(const QString &path, qint64 maxSize, QByteArray *contents)
{
    // This is checked first so a missing path gets its own subject; otherwise OpenRegularFile's
    // FileMissing would be recast below as "cannot be read".
    if (!QFileInfo::exists(path))
        return Failure(FailureKind::FileMissing, QStringLiteral("does not exist")).atPath(path);
    QFile file;
    const Failure opened = OpenRegularFile(file, path);
    if (opened.kind() == FailureKind::NotRegularFile)
        return Failure(opened.kind(), QStringLiteral("is ") + opened.cause()).atPath(path);
    if (opened)
        return opened.as(FailureKind::FileUnreadable, QStringLiteral("cannot be read"));
    // One byte past the limit tells a file that is too large.
    *contents = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Failure(FailureKind::FileUnreadable, QStringLiteral("cannot be read"), file.errorString()).atPath(path);
    if (contents->size() > maxSize)
        return Failure(FailureKind::FileTooLarge, QStringLiteral("is larger than %1 bytes").arg(maxSize)).atPath(path);
    return Failure();
}
