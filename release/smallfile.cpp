/*
 * Reads a small file whole into contents, up to maxSize bytes. It returns empty text on success,
 * or a phrase that completes a sentence about the file.
 */
#include "smallfile.h"

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

QString ReadSmallFile(const QString &path, qint64 maxSize, QByteArray *contents)
{
    // A dangling symlink counts as not existing here.
    if (!QFileInfo::exists(path))
        return QStringLiteral("does not exist");
    QFile file;
    const Failure opened = OpenRegularFile(file, path);
    if (opened.kind() == FailureKind::NotRegularFile)
        return QStringLiteral("is ") + opened.cause();
    if (opened)
        return QStringLiteral("cannot be read: ") + opened.cause();
    // One byte past the limit tells a file that is too large.
    *contents = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot be read: ") + file.errorString();
    if (contents->size() > maxSize)
        return QStringLiteral("is larger than %1 bytes").arg(maxSize);
    return QString();
}
