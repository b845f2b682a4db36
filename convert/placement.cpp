#include "placement.h"

#include "messagetext.h"
#include "outputfile.h"
#include "platformfile.h"
#include "stagedconversion.h"
#include "targetreplacement.h"

#include <QFileInfo>

// A file that the set removes: moved aside before the set is put in place,
// given back when it is not, removed when it is.
struct Placement::Removal
{
    explicit Removal(const SetFile &file) : output(file.path, file.what) {}
    OutputFile output; // for its checks and its lock; never created
    QString backup;
};

Placement::Placement(const RenameFunction &rename)
    : m_rename(rename ? rename : RenameFunction(PlatformFile::RenameReplacing))
{
}

Placement::~Placement() = default;

Failure Placement::add(const SetFile &file)
{
    m_added.push_back(std::make_unique<OutputFile>(file.path, file.what));
    OutputFile &output = *m_added.back();
    Failure failure = output.check();
    return failure ? failure : output.lock();
}

Failure Placement::remove(const SetFile &file)
{
    m_removed.push_back(std::make_unique<Removal>(file));
    OutputFile &output = m_removed.back()->output;
    Failure failure = output.check();
    return failure ? failure : output.lock();
}

Failure Placement::writeAdded(const QList<QByteArray> &contents, std::size_t first)
{
    for (std::size_t i = first; i < m_added.size(); ++i) {
        OutputFile &output = *m_added[i];
        const QByteArray bytes = contents.value(int(i - first));
        if (const Failure created = output.create())
            return created;
        if (output.file().write(bytes) != bytes.size())
            return output.writeFailed(QStringLiteral("a write was cut short"));
        if (const Failure synced = output.sync())
            return synced;
    }
    return Failure();
}

Failure Placement::createAdded(std::size_t index, QFile **file)
{
    OutputFile &output = *m_added.at(index);
    if (const Failure created = output.create())
        return created;
    *file = &output.file();
    return Failure();
}

Failure Placement::syncAdded(std::size_t index)
{
    return m_added.at(index)->sync();
}

Failure Placement::place(const std::vector<PlacedConversion> &conversions)
{
    std::vector<OutputFile *> files;
    for (const PlacedConversion &conversion : conversions) {
        if (Failure failure = conversion.staged->checkBeforePlacing())
            return failure.inContext(conversion.label);
        const std::vector<OutputFile *> outputs = conversion.staged->outputs();
        files.insert(files.end(), outputs.cbegin(), outputs.cend());
    }
    for (const std::unique_ptr<OutputFile> &added : m_added)
        files.push_back(added.get());
    // An interrupt waits until the set is in place or rolled back, and the
    // locks are released.
    InterruptCleanup::Deferral placing;
    if (const Failure failure = setRemovedAside())
        return failure;
    TargetReplacement replacement(files, m_rename);
    const Failure replaced = replacement.run();
    if (!replaced) {
        dropRemoved();
        placing.setComplete();
        return Failure();
    }
    QString left = replacement.notRestored();
    if (!left.isEmpty())
        left = QStringLiteral("; undoing the other outputs failed: ") + left;
    left += giveRemovedBack();
    if (left.isEmpty())
        return replaced.as(replaced.kind(), replaced.subject() + QStringLiteral(" (nothing was changed)"));
    return Failure(replaced.kind(), replaced.subject(), replaced.cause() + left)
        .atPath(replaced.path())
        .ofOutput(replaced.output());
}

Failure Placement::setRemovedAside()
{
    for (const std::unique_ptr<Removal> &removal : m_removed) {
        const QString &target = removal->output.target();
        if (!QFileInfo::exists(target))
            continue;
        const QString backup = OutputFile::unusedTemporaryName(target);
        const QString cause =
            backup.isEmpty() ? QStringLiteral("no free temporary name in its folder") : m_rename(target, backup).cause();
        if (!cause.isEmpty()) {
            const QString left = giveRemovedBack();
            return removal->output.failure(FailureKind::OutputWriteFailed,
                                           removal->output.named()
                                               + QStringLiteral(" could not be removed (nothing was changed)"),
                                           cause + left);
        }
        removal->backup = backup;
    }
    return Failure();
}

// Returns where a removed file could not be given back, each as
// "; what "path" is kept as "backup" (cause)".
QString Placement::giveRemovedBack()
{
    QString left;
    for (const std::unique_ptr<Removal> &removal : m_removed) {
        if (removal->backup.isEmpty())
            continue;
        const Failure restored = m_rename(removal->backup, removal->output.target());
        if (restored)
            left += QStringLiteral("; %1 is kept as %2 (%3)")
                        .arg(removal->output.named(), Quoted(removal->backup), restored.cause());
        removal->backup.clear();
    }
    return left;
}

void Placement::dropRemoved()
{
    for (const std::unique_ptr<Removal> &removal : m_removed) {
        if (!removal->backup.isEmpty())
            PlatformFile::RemoveFile(removal->backup);
    }
}
