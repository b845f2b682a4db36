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
// The files of one run, in the set's order, the index last.
class VectorFilesRun
{
public:
    VectorFilesRun(const QString &folder, const DeviceVectorSet &set, const QString &inputPath)
        : m_folder(folder), m_set(set), m_inputPath(inputPath), m_input(FileIdentity::ofPath(inputPath))
    {
    }

    QString checkOutputs();
    QString writeAll();
    QString putInPlace();

private:
    QString refusal(const OutputFile &output, const QString &problem) const
    {
        return QStringLiteral("vector file %1 %2").arg(Quoted(output.path()), problem);
    }
    QString inputProblem(const OutputFile &output) const;
    QString write(OutputFile &output, const QByteArray &contents) const;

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
QString VectorFilesRun::inputProblem(const OutputFile &output) const
{
    if (m_inputPath.isEmpty())
        return QString();
    if (output.targetIdentity() == m_input)
        return QStringLiteral("is the source %1").arg(Quoted(m_inputPath));
    const QString reserved = output.reservationOf(OutputFile::keyOf(m_inputPath), m_input);
    if (!reserved.isEmpty())
        return QStringLiteral("has the source %1 as its %2").arg(Quoted(m_inputPath), reserved);
    return QString();
}

QString VectorFilesRun::checkOutputs()
{
    const QDir folder(m_folder);
    QStringList names;
    for (int i = 0; i < m_set.count(); ++i)
        names << m_set.vector(i).fileName;
    names << DeviceVectorSet::indexFileName();
    for (const QString &name : names) {
        m_outputs.push_back(std::make_unique<OutputFile>(folder.filePath(name)));
        OutputFile &output = *m_outputs.back();
        QString problem = output.check();
        if (problem.isEmpty())
            problem = inputProblem(output);
        if (problem.isEmpty())
            problem = output.lock();
        if (!problem.isEmpty())
            return refusal(output, problem);
    }
    return QString();
}

QString VectorFilesRun::write(OutputFile &output, const QByteArray &contents) const
{
    QString problem = output.create();
    if (problem.isEmpty() && !WriteAll(&output.file(), contents.constData(), contents.size()))
        problem = QStringLiteral("cannot be written: ") + output.failure(QStringLiteral("a write was cut short"));
    if (problem.isEmpty())
        problem = output.sync();
    return problem.isEmpty() ? QString() : refusal(output, problem);
}

QString VectorFilesRun::writeAll()
{
    for (int i = 0; i < m_set.count(); ++i) {
        const QString problem = write(*m_outputs[std::size_t(i)], m_set.vector(i).contents);
        if (!problem.isEmpty())
            return problem;
    }
    return write(*m_outputs.back(), m_set.index());
}

QString VectorFilesRun::putInPlace()
{
    std::vector<OutputFile *> files;
    for (const auto &output : m_outputs) {
        // Checked again at the last moment: a path may name the input by now.
        const QString problem = inputProblem(*output);
        if (!problem.isEmpty())
            return refusal(*output, problem);
        files.push_back(output.get());
    }
    // An interrupt waits until the set is in place or rolled back.
    InterruptCleanup::Deferral placement;
    const ReplaceFailure replaced = TargetReplacement(files).run();
    if (!replaced.output) {
        placement.setComplete();
        return QString();
    }
    const QString head = QStringLiteral("vector file %1 could not be put in place").arg(Quoted(replaced.output->path()));
    if (replaced.notRestored.isEmpty())
        return QStringLiteral("%1 (nothing was changed): %2").arg(head, replaced.cause);
    return QStringLiteral("%1: %2; undoing the other files failed: %3").arg(head, replaced.cause, replaced.notRestored);
}

// The folder, made when missing; made tells whether this run made it.
QString prepareFolder(const QString &folder, bool *made)
{
    *made = false;
    const QFileInfo info(folder);
    if (info.isDir())
        return QString();
    if (info.exists() || info.isSymLink())
        return QStringLiteral("folder %1 is not a folder").arg(Quoted(folder));
    if (!QDir(info.absolutePath()).exists())
        return QStringLiteral("folder %1 cannot be made: %2 does not exist")
            .arg(Quoted(folder), Quoted(QDir::toNativeSeparators(info.absolutePath())));
    if (!QDir().mkdir(folder))
        return QStringLiteral("folder %1 cannot be made").arg(Quoted(folder));
    *made = true;
    return QString();
}
} // namespace

QString WriteVectorFiles(const QString &folder, const DeviceVectorSet &set, const QString &inputPath)
{
    bool made = false;
    QString problem = prepareFolder(folder, &made);
    if (!problem.isEmpty())
        return problem;
    {
        VectorFilesRun run(folder, set, inputPath);
        problem = run.checkOutputs();
        if (problem.isEmpty())
            problem = run.writeAll();
        if (problem.isEmpty())
            problem = run.putInPlace();
    }
    // Empty again once the run's temporary and lock files are gone.
    if (!problem.isEmpty() && made)
        QDir().rmdir(folder);
    return problem;
}
