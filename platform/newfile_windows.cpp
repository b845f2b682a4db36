/*
 * Makes the file through QFile with NewOnly, so a path that already exists fails. Write, flush or
 * close errors remove the file and become a FileUnwritable failure.
 */
#include "newfile.h"

#include "messagetext.h"

#include <QFile>

Failure CreateNewFile(const QString &what, const QString &path, const QByteArray &contents, bool ownerOnly)
{
    // The folder's inherited access rules decide who may read the file.
    Q_UNUSED(ownerOnly);
    QFile file(path);
    QString cause;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        cause = file.errorString();
    } else {
        if (file.write(contents) != contents.size() || !file.flush())
            cause = file.errorString();
        file.close();
        // close() can fail while it writes out what was still buffered, so its error is checked
        // after it returns.
        if (cause.isEmpty() && file.error() != QFileDevice::NoError)
            cause = file.errorString();
        if (!cause.isEmpty())
            file.remove();
    }
    if (cause.isEmpty())
        return Failure();
    return Failure(FailureKind::FileUnwritable, QStringLiteral("cannot make %1 %2").arg(what, Quoted(path)), cause)
        .atPath(path);
}
