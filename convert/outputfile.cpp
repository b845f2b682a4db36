/*
 * Manages one output that is written under a hidden temporary name beside its target. check
 * resolves and vets the target and records m_target and m_targetKey, which create and the
 * comparisons then use, so check must come first. lock takes the output's lock file, create opens
 * a new temporary, sync flushes it to disk, and the destructor removes a temporary that was never
 * placed. temporaryTargetName recognises temporary names so that reservationOf can tell this
 * output's own lock or temporary apart from other files. Two paths are compared by FileIdentity
 * when either side has one, and otherwise by a key made of the canonical folder plus the file
 * name.
 */
#include "outputfile.h"

#include "messagetext.h"
#include "platformfile.h"
#include "regularfile.h"
#include "standardstream.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
// Following more links than this is treated as a loop, and the path is refused.
constexpr int MaxLinkDepth = 40;
// A random name is drawn up to this many times before create gives up.
constexpr int TemporaryNameTries = 100;
constexpr int RandomPartLength = 6;
constexpr char TemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// sizeof counts the terminating NUL, so it is subtracted to give the number of letters.
constexpr int TemporaryLetterCount = int(sizeof TemporaryLetters - 1);

using PlatformFile::FileNameCase;

const QString TemporarySuffix = QStringLiteral(".tmp");

// Where a file of the target's folder and name is kept while it is written
// or set aside: hidden, and marked as ours by its suffix.
QString temporaryName(const QString &target)
{
    // For the target /out/app.bin this gives something like /out/.app.bin.Ab3xYz.tmp: a leading
    // dot, the target's name, a dot, six random letters, then the suffix.
    QString random;
    for (int i = 0; i < RandomPartLength; ++i)
        random += QLatin1Char(TemporaryLetters[QRandomGenerator::global()->bounded(TemporaryLetterCount)]);
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + random
        + TemporarySuffix;
}

// The path with every symbolic link followed; empty when there are too many.
QString followLinks(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; QFileInfo(target).isSymbolicLink(); ++depth) {
        if (depth == MaxLinkDepth)
            return QString();
        // Each step resolves one link, so a chain of links is followed to the end, up to
        // MaxLinkDepth steps.
        target = QFileInfo(target).symLinkTarget();
    }
    return target;
}
} // namespace

OutputFile::OutputFile(const QString &path, const QString &what, int output)
    : m_path(path), m_what(what), m_output(output)
{
}

QString OutputFile::named() const
{
    return m_what + QLatin1Char(' ') + Quoted(m_path);
}

Failure OutputFile::failure(FailureKind kind, const QString &subject, const QString &cause) const
{
    return Failure(kind, subject, cause).atPath(m_path).ofOutput(m_output);
}

OutputFile::~OutputFile()
{
    // Only a temporary that was created and not placed is removed. A failed create clears the file
    // name, so nothing is removed in that case.
    if (!m_file.fileName().isEmpty() && !m_placed) {
        m_file.close();
        PlatformFile::RemoveFile(m_file.fileName());
    }
    // The interrupt entry is released only after the removal, so the handler still knows about the
    // file for as long as it exists.
    m_fileCleanup.forget();
}

QString OutputFile::unusedTemporaryName(const QString &target)
{
    for (int i = 0; i < TemporaryNameTries; ++i) {
        const QString name = temporaryName(target);
        // A name is taken only if nothing exists under it, not even a dangling link. The NewOnly
        // open in create still refuses a name that appears in the meantime.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return QString();
}

QString OutputFile::temporaryTargetName(const QString &fileName)
{
    // Reverses temporaryName. For ".app.bin.Ab3xYz.tmp" (19 characters), the length is 19-1-1-6-4
    // = 7, the dot expected at index 8 is there, the random part is mid(9, 6) = "Ab3xYz", and the
    // result is "app.bin".
    const int nameLength = fileName.size() - 1 - 1 - RandomPartLength - TemporarySuffix.size();
    if (nameLength <= 0 || !fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(TemporarySuffix, FileNameCase)
        || fileName.at(1 + nameLength) != QLatin1Char('.'))
        return QString();
    const QString random = fileName.mid(2 + nameLength, RandomPartLength);
    for (const QChar c : random) {
        // Each random character must be ASCII and one of TemporaryLetters; otherwise the name is
        // not one of ours.
        if (!QByteArray(TemporaryLetters).contains(char(c.toLatin1())) || c.unicode() > 0x7F)
            return QString();
    }
    return fileName.mid(1, nameLength);
}

bool OutputFile::isTemporaryName(const QString &fileName, const QString &targetName)
{
    const QString name = temporaryTargetName(fileName);
    return !name.isEmpty() && name.compare(targetName, FileNameCase) == 0;
}

bool OutputFile::namesSameFile(const QString &a, const QString &b)
{
    const FileIdentity first = FileIdentity::ofPath(a);
    const FileIdentity second = FileIdentity::ofPath(b);
    // If either path can be identified, the two match only when both identities are equal. Name
    // keys are compared only when neither path can be identified, and an empty key never matches.
    if (first.isValid() || second.isValid())
        return first == second;
    const QString firstKey = keyOf(a);
    return !firstKey.isEmpty() && firstKey.compare(keyOf(b), FileNameCase) == 0;
}

QString OutputFile::keyOf(const QString &path)
{
    // Links are followed to the file itself, but only its folder is canonicalised, so a target
    // that does not exist yet still gets a key. A missing folder gives an empty key.
    const QFileInfo target(followLinks(path));
    const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (target.fileName().isEmpty() || folder.isEmpty())
        return QString();
    return QDir(folder).filePath(target.fileName());
}

Failure OutputFile::check()
{
    if (m_path.isEmpty())
        return failure(FailureKind::OutputPathInvalid, QStringLiteral("no %1 path given").arg(m_what));
    const auto refused = [this](const QString &what, const QString &cause = QString()) {
        return failure(FailureKind::OutputPathInvalid, named() + QLatin1Char(' ') + what, cause);
    };
    // Before anything is followed or locked: a stream's target, even an
    // ordinary file behind a redirection, is not this run's to replace.
    const QString stream = StandardStreamOf(m_path);
    if (!stream.isEmpty())
        return refused(QStringLiteral("names %1, which can only be written into, never replaced by a complete file")
                           .arg(stream));
    // What the path names now, links and all: /dev/stdout or /proc/self/fd/1
    // lead through a link that names no file (pipe:[...]) to a pipe, which
    // cannot be replaced, only written into.
    const QFileInfo given(m_path);
    if (given.exists() && !given.isDir() && !given.isFile())
        return refused(QStringLiteral("is ") + NotRegularFileText());
    // m_target is the link-free path that create, sameTarget and the permission checks all use.
    m_target = followLinks(m_path);
    if (m_target.isEmpty())
        return refused(QStringLiteral("too many levels of symbolic links"));
    const QFileInfo target(m_target);
    if (target.exists()) {
        if (target.isDir())
            return refused(QStringLiteral("is a folder"));
        if (!target.isFile())
            return refused(QStringLiteral("is ") + NotRegularFileText());
        // A target that exists must be writable, because it will be replaced.
        if (!target.isWritable())
            return refused(QStringLiteral("cannot be replaced"), QStringLiteral("Permission denied"));
    }
    if (const Failure unreachable = PlatformFile::LookUp(m_target))
        return refused(QStringLiteral("cannot be written"), unreachable.cause());
    const QFileInfo folder(target.absolutePath());
    // The temporary file is made in the target's folder, so that folder must already exist.
    if (!folder.isDir())
        return refused(QStringLiteral("cannot be written"),
                       QStringLiteral("its folder %1 does not exist")
                           .arg(QLatin1Char('"') + folder.filePath() + QLatin1Char('"')));
    // m_targetKey is set only after every check has passed. reservationOf returns nothing while it
    // is empty, and sameTarget relies on it whenever neither side has an identity.
    m_targetKey = keyOf(m_target);
    return Failure();
}

bool OutputFile::sameTarget(const OutputFile &other) const
{
    const FileIdentity mine = targetIdentity();
    const FileIdentity theirs = other.targetIdentity();
    if (mine.isValid() || theirs.isValid())
        return mine == theirs;
    return m_targetKey.compare(other.m_targetKey, FileNameCase) == 0;
}

// Returns which of this output's own files the key names: its lock file, matched by name or
// identity, or a temporary of its target in the same folder. Returns an empty string otherwise,
// and always before check has set m_targetKey.
QString OutputFile::reservationOf(const QString &key, const FileIdentity &identity) const
{
    if (key.isEmpty() || m_targetKey.isEmpty())
        return QString();
    const QString lock = lockPath();
    if (key.compare(lock, FileNameCase) == 0 || (identity.isValid() && identity == FileIdentity::ofPath(lock)))
        return QStringLiteral("lock file");
    const QFileInfo candidate(key);
    const QFileInfo target(m_targetKey);
    if (candidate.path().compare(target.path(), FileNameCase) == 0
        && isTemporaryName(candidate.fileName(), target.fileName()))
        return QStringLiteral("temporary file");
    return QString();
}

Failure OutputFile::lock()
{
    const Failure busy = m_lock.take(lockPath());
    // A busy lock is reported under this output's name, keeping the lock's own failure kind.
    return busy ? failure(busy.kind(), named() + QLatin1Char(' ') + busy.subject()) : Failure();
}

Failure OutputFile::create()
{
    const auto refused = [this](const QString &cause) {
        return failure(FailureKind::OutputPathInvalid, named() + QStringLiteral(" cannot be written"), cause);
    };
    const QString name = unusedTemporaryName(m_target);
    if (name.isEmpty())
        return refused(QStringLiteral("no free temporary name in its folder"));
    // The name is registered for interrupt cleanup before the file is made, so an interrupt right
    // after the open still removes it.
    if (!m_fileCleanup.add(name))
        return refused(QStringLiteral("its temporary name is too long"));
    m_file.setFileName(name);
    // Unbuffered: every write meets its failure itself, with the cause.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_fileCleanup.forget();
        const QString why = cause(QStringLiteral("cannot create a file in its folder"));
        // The name is cleared so that the destructor does not remove a file this run never made,
        // possibly one that another run created under the same name.
        m_file.setFileName(QString());
        return refused(why);
    }
    // A replaced file keeps its permissions; a new one gets the usual ones.
    const QFileInfo target(m_target);
    if (target.exists())
        m_file.setPermissions(target.permissions());
    return Failure();
}

Failure OutputFile::sync()
{
    // Data is flushed out of the QFile before the descriptor is synced, so the sync covers every
    // write.
    if (!m_file.flush())
        return writeFailed(QStringLiteral("the data could not be written"));
    const Failure synced = PlatformFile::SyncDescriptor(m_file.handle());
    return synced ? failure(FailureKind::OutputWriteFailed, QStringLiteral("cannot write ") + named(), synced.cause())
                  : Failure();
}

Failure OutputFile::writeFailed(const QString &fallback) const
{
    return failure(FailureKind::OutputWriteFailed, QStringLiteral("cannot write ") + named(), cause(fallback));
}

QString OutputFile::cause(const QString &fallback) const
{
    // QFile's own error text is preferred, and the fallback is used only when QFile recorded no
    // error.
    return m_file.error() == QFileDevice::NoError ? fallback : m_file.errorString();
}
