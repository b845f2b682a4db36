#include "setcollisions.h"

#include "fileidentity.h"
#include "interruptcleanup.h"
#include "messagetext.h"
#include "outputkind.h"
#include "outputfile.h"
#include "outputlock.h"
#include "platformfile.h"

#include <QFileInfo>
#include <QHash>

#include <utility>
#include <vector>

namespace {
using PlatformFile::FileNameCase;

// Each written file holds a temporary name, a lock and a backup name at once;
// a removed file holds its lock.
constexpr int CleanupNamesPerWrittenFile = InterruptCleanup::NamesPerWrittenFile;

// A file that the set reads or writes, with what it is to the set.
struct Claim
{
    QString description; // e.g. new image "out/a.bin" of profile 1 "B"
    QString key;
    FileIdentity identity;
    bool written = false;
};

Claim claimOf(const QString &what, const QString &path, const QString &owner, bool written)
{
    QString description = QStringLiteral("%1 %2").arg(what, Quoted(path));
    if (!owner.isEmpty())
        description += QStringLiteral(" of ") + owner;
    return Claim{description, OutputFile::keyOf(path), FileIdentity::ofPath(path), written};
}

// Keys as file names compare on this system.
QString folded(const QString &key)
{
    return FileNameCase == Qt::CaseInsensitive ? key.toCaseFolded() : key;
}

bool sameFile(const Claim &a, const Claim &b)
{
    if (a.identity.isValid() && b.identity.isValid())
        return a.identity == b.identity;
    return !a.key.isEmpty() && a.key.compare(b.key, FileNameCase) == 0;
}

void addMemberClaims(const SetMember &member, std::vector<Claim> &claims)
{
    const ConversionRequest &request = member.request;
    // An empty path is the member's own refusal.
    for (const auto &file : {std::make_pair(QStringLiteral("source image"), request.sourcePath),
                             std::make_pair(QStringLiteral("settings file"), request.settingsPath)}) {
        if (!file.second.isEmpty())
            claims.push_back(claimOf(file.first, file.second, member.label, false));
    }
    for (const ConversionOutput &output : request.outputs) {
        if (!output.path.isEmpty())
            claims.push_back(claimOf(OutputName(output.kind), output.path, member.label, true));
    }
}

std::vector<Claim> claimsOf(const ConversionSetFiles &set)
{
    std::vector<Claim> claims;
    // First, so that a refusal names what would be written over them.
    for (const SetFile &file : set.read)
        claims.push_back(claimOf(file.what, file.path, QString(), false));
    for (const SetMember &member : set.members)
        addMemberClaims(member, claims);
    for (const std::vector<SetFile> *files : {&set.added, &set.removed}) {
        for (const SetFile &file : *files)
            claims.push_back(claimOf(file.what, file.path, QString(), true));
    }
    return claims;
}

// The names the set makes, renames or removes beside each written file
// (its lock, its temporary names; see OutputFile::reservationOf) are its
// own: no file it reads or writes may be one of them, or the lock released
// after success would take it. Looked up by key, so that a set of a
// thousand profiles costs no more than its own claims.
Failure reservedNameCollision(const std::vector<Claim> &claims)
{
    QHash<QString, const Claim *> lockOwners;
    QHash<QString, const Claim *> writtenKeys;
    std::vector<std::pair<FileIdentity, const Claim *>> lockFiles;
    for (const Claim &claim : claims) {
        if (!claim.written || claim.key.isEmpty())
            continue;
        const QString lock = OutputLock::pathFor(claim.key);
        lockOwners.insert(folded(lock), &claim);
        writtenKeys.insert(folded(claim.key), &claim);
        const FileIdentity identity = FileIdentity::ofPath(lock);
        if (identity.isValid())
            lockFiles.emplace_back(identity, &claim);
    }
    for (const Claim &claim : claims) {
        if (claim.key.isEmpty())
            continue;
        const Claim *owner = lockOwners.value(folded(claim.key));
        for (auto lock = lockFiles.cbegin(); !owner && claim.identity.isValid() && lock != lockFiles.cend(); ++lock)
            owner = lock->first == claim.identity ? lock->second : nullptr;
        if (owner)
            return Failure(FailureKind::OutputPathInvalid,
                           QStringLiteral("%1 is the lock file of %2").arg(claim.description, owner->description));
        const QFileInfo name(claim.key);
        const QString target = OutputFile::temporaryTargetName(name.fileName());
        owner = target.isEmpty() ? nullptr : writtenKeys.value(folded(name.path() + QLatin1Char('/') + target));
        if (owner)
            return Failure(FailureKind::OutputPathInvalid,
                           QStringLiteral("%1 is a temporary file of %2").arg(claim.description, owner->description));
    }
    return Failure();
}
} // namespace

Failure SetCollision(const ConversionSetFiles &set)
{
    const std::vector<Claim> claims = claimsOf(set);
    for (auto later = claims.cbegin(); later != claims.cend(); ++later) {
        for (auto earlier = claims.cbegin(); earlier != later; ++earlier) {
            if ((later->written || earlier->written) && sameFile(*earlier, *later))
                return Failure(FailureKind::OutputPathInvalid,
                               QStringLiteral("%1 is also the %2").arg(later->description, earlier->description));
        }
    }
    return reservedNameCollision(claims);
}

Failure SetCleanupRoom(const ConversionSetFiles &set)
{
    qint64 written = qint64(set.added.size());
    for (const SetMember &member : set.members)
        written += qint64(member.request.outputs.size());
    const qint64 names = written * CleanupNamesPerWrittenFile + qint64(set.removed.size());
    if (names <= InterruptCleanup::MaxFiles)
        return Failure();
    return Failure(FailureKind::OutputPathInvalid,
                   QStringLiteral("the set writes %1 files, more than the interrupt clean-up can hold at once (%2)")
                       .arg(written)
                       .arg(InterruptCleanup::MaxFiles / CleanupNamesPerWrittenFile));
}
