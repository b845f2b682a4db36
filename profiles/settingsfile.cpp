#include "settingsfile.h"

#include "addressspace.h"
#include "messagetext.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString TooLargeText()
{
    return QStringLiteral("larger than %1 MiB, more than a settings file holds")
        .arg(MaxSettingsFileSize / (1024 * 1024));
}

// Nothing under the name, not even a dangling link, given why the open
// failed. A name that cannot be looked up at all (too long, a file used as a
// folder) is not "missing": that cause says more.
bool IsMissing(const Failure &opened)
{
    const QFileInfo info(opened.path());
    if (info.exists() || info.isSymLink() || opened.kind() == FailureKind::FileUnreachable)
        return false;
    // The folder as named, not cleaned: a name too long stays too long.
    return opened.kind() == FailureKind::FileMissing || QFileInfo(info.path()).isDir();
}

} // namespace

Failure ReadSettingsFile(const QString &path, QByteArray *bytes)
{
    bytes->clear();
    QFile file;
    if (const Failure opened = OpenRegularFile(file, path)) {
        if (IsMissing(opened))
            return Failure(FailureKind::FileMissing, QStringLiteral("settings file %1 not found").arg(Quoted(path)))
                .atPath(path);
        // Something is there, or the name itself is wrong: it cannot be read.
        const FailureKind kind =
            opened.kind() == FailureKind::NotRegularFile ? FailureKind::NotRegularFile : FailureKind::FileUnreadable;
        return opened.as(kind, QStringLiteral("cannot read settings file %1").arg(Quoted(path)));
    }
    // To its end or one byte past the limit, in pieces, so that a small file
    // reserves no more than it needs.
    constexpr qint64 Piece = qint64(AddressPageSize);
    while (bytes->size() <= MaxSettingsFileSize) {
        const QByteArray piece = file.read(qMin(Piece, MaxSettingsFileSize + 1 - bytes->size()));
        if (piece.isEmpty())
            break;
        *bytes += piece;
    }
    const QString subject = QStringLiteral("cannot read settings file %1").arg(Quoted(path));
    Failure failure;
    if (file.error() != QFileDevice::NoError)
        failure = Failure(FailureKind::FileUnreadable, subject, file.errorString()).atPath(path);
    else if (bytes->size() > MaxSettingsFileSize)
        failure = Failure(FailureKind::FileTooLarge, subject, TooLargeText()).atPath(path);
    if (failure)
        bytes->clear();
    return failure;
}
