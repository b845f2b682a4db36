#include "vectorfiles.h"

#include "devicevectors.h"
#include "deviceio.h"
#include "fileidentity.h"
#include "interruptcleanup.h"
#include "messagetext.h"
#include "outputfile.h"
#include "targetreplacement.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace {
QString VectorFile()
{
    return QStringLiteral("vector file");
}

// The files of one run, in the set's order, the index last.
class VectorFilesRun
{
public:
    VectorFilesRun(const QString &folder, const DeviceVectorSet &set, const QString &inputPath)
        : m_folder(folder), m_set(set), m_inputPath(inputPath), m_input(FileIdentity::ofPath(inputPath))
    {
    }

    Failure checkOutputs();
    Failure writeAll();
    Failure putInPlace();

private:
    Failure inputProblem(const OutputFile &output) const;
    Failure write(OutputFile &output, const QByteArray &contents) const;

    // Declared first: the handlers stay until every temporary file is gone.
    InterruptCleanup m_interruptCleanup;
    const QString m_folder;
    const DeviceVectorSet &m_set;
    const QString m_inputPath;
    const FileIdentity m_input;
    std::vector<std::unique_ptr<OutputFile>> m_outputs;
};

// Replacing the input, or taking one of its names for a lock or a
// temporary file, would destroy what the vectors are made from.
Failure VectorFilesRun::inputProblem(const OutputFile &output) const
{
    if (m_inputPath.isEmpty())
        return Failure();
    if (output.targetIdentity() == m_input)
        return output.failure(FailureKind::OutputPathInvalid,
                              QStringLiteral("%1 is the source %2").arg(output.named(), Quoted(m_inputPath)));
    const QString reserved = output.reservationOf(OutputFile::keyOf(m_inputPath), m_input);
    if (!reserved.isEmpty())
        return output.failure(FailureKind::OutputPathInvalid, QStringLiteral("%1 has the source %2 as its %3")
                                                                  .arg(output.named(), Quoted(m_inputPath), reserved));
    return Failure();
}

Failure VectorFilesRun::checkOutputs()
{
    const QDir folder(m_folder);
    QStringList names;
    for (int i = 0; i < m_set.count(); ++i)
        names << m_set.vector(i).fileName;
    names << DeviceVectorSet::indexFileName();
    for (const QString &name : names) {
        m_outputs.push_back(std::make_unique<OutputFile>(folder.filePath(name), VectorFile()));
        OutputFile &output = *m_outputs.back();
        Failure failure = output.check();
        if (!failure)
            failure = inputProblem(output);
        if (!failure)
            failure = output.lock();
        if (failure)
            return failure;
    }
    return Failure();
}

Failure VectorFilesRun::write(OutputFile &output, const QByteArray &contents) const
{
    if (const Failure created = output.create())
        return created;
    if (!WriteAll(&output.file(), contents.constData(), contents.size()))
        return output.writeFailed(QStringLiteral("a write was cut short"));
    return output.sync();
}

Failure VectorFilesRun::writeAll()
{
    for (int i = 0; i < m_set.count(); ++i) {
        if (const Failure failure = write(*m_outputs[std::size_t(i)], m_set.vector(i).contents))
            return failure;
    }
    return write(*m_outputs.back(), m_set.index());
}

Failure VectorFilesRun::putInPlace()
{
    std::vector<OutputFile *> files;
    for (const auto &output : m_outputs) {
        // Checked again at the last moment: a path may name the input by now.
        if (const Failure failure = inputProblem(*output))
            return failure;
        files.push_back(output.get());
    }
    // An interrupt waits until the set is in place or rolled back.
    InterruptCleanup::Deferral placement;
    TargetReplacement replacement(files);
    const Failure replaced = replacement.run();
    if (!replaced) {
        placement.setComplete();
        return Failure();
    }
    if (replacement.notRestored().isEmpty())
        return replaced.as(replaced.kind(), replaced.subject() + QStringLiteral(" (nothing was changed)"));
    return Failure(replaced.kind(), replaced.subject(),
                   replaced.cause() + QStringLiteral("; undoing the other outputs failed: ") + replacement.notRestored())
        .atPath(replaced.path());
}

// The folder, made when missing; made tells whether this run made it.
Failure prepareFolder(const QString &folder, bool *made)
{
    *made = false;
    const QFileInfo info(folder);
    if (info.isDir())
        return Failure();
    const auto refused = [&folder](const QString &subject) {
        return Failure(FailureKind::OutputPathInvalid, subject).atPath(folder);
    };
    if (info.exists() || info.isSymLink())
        return refused(QStringLiteral("folder %1 is not a folder").arg(Quoted(folder)));
    if (!QDir(info.absolutePath()).exists())
        return refused(QStringLiteral("folder %1 cannot be made: %2 does not exist")
                           .arg(Quoted(folder), Quoted(QDir::toNativeSeparators(info.absolutePath()))));
    if (!QDir().mkdir(folder))
        return refused(QStringLiteral("folder %1 cannot be made").arg(Quoted(folder)));
    *made = true;
    return Failure();
}
} // namespace

Failure WriteVectorFiles(const QString &folder, const DeviceVectorSet &set, const QString &inputPath)
{
    bool made = false;
    Failure failure = prepareFolder(folder, &made);
    if (failure)
        return failure;
    {
        VectorFilesRun run(folder, set, inputPath);
        failure = run.checkOutputs();
        if (!failure)
            failure = run.writeAll();
        if (!failure)
            failure = run.putInPlace();
    }
    // Empty again once the run's temporary and lock files are gone.
    if (failure && made)
        QDir().rmdir(folder);
    return failure;
}
