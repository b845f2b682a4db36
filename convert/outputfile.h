#ifndef VANDREL_CONVERT_OUTPUTFILE_H
#define VANDREL_CONVERT_OUTPUTFILE_H

#include "failure.h"
#include "fileidentity.h"
#include "interruptcleanup.h"
#include "outputlock.h"

#include <QFile>
#include <QString>

// One file a conversion writes. It is written under a temporary name beside
// its target (".NAME.XXXXXX.tmp") and put in place by a Placement only when
// every output of the run is complete; until then the target is untouched.
// The target is the path with symbolic links followed, so a link keeps
// pointing at the file it named; a hard link is replaced by a new file. A
// lock file beside the target (see OutputLock) keeps two runs from writing
// one target at once. Methods that can fail return a failure naming the
// file as what it is: OutputPathInvalid before anything is written,
// OutputWriteFailed after.
class OutputFile
{
public:
    // what: the file's name in messages ("new image", "manifest"); output:
    // the conversion's output kind it is (see Failure::output), or -1.
    OutputFile(const QString &path, const QString &what, int output = -1);
    ~OutputFile(); // removes the temporary file unless it was put in place
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    const QString &path() const { return m_path; }
    const QString &what() const { return m_what; }
    const QString &target() const { return m_target; }
    // "new image \"out/a.bin\"", as messages name it.
    QString named() const;
    // A failure of this file, tagged with its path and output.
    Failure failure(FailureKind kind, const QString &subject, const QString &cause = QString()) const;

    // The path with links followed, as its absolute canonical folder and its
    // name: two keys are equal when they name one file, made or not. Empty
    // when the folder does not exist.
    static QString keyOf(const QString &path);

    // Follows links and checks that the target can be replaced: it is a
    // regular file the user may write, or absent in an existing folder, and
    // never one of the program's standard streams (see StandardStreamOf).
    Failure check();

    // The key of the target (check() first).
    const QString &targetKey() const { return m_targetKey; }

    // The target's file when it exists (check() first).
    FileIdentity targetIdentity() const { return FileIdentity::ofPath(m_target); }

    // True when both name one target, whether it exists or not.
    bool sameTarget(const OutputFile &other) const;

    // The lock file's path (check() first).
    QString lockPath() const { return OutputLock::pathFor(m_targetKey); }

    // Takes the lock; fails at once when another run holds it.
    Failure lock();
    void unlock() { m_lock.release(); }

    // Creates the temporary file, open for reading and writing.
    Failure create();
    QFile &file() { return m_file; }

    // Flushes what is written and waits until it is on the disk; the file
    // stays open for reading back.
    Failure sync();

    // The last write of the temporary file failed: its cause, or fallback
    // when the system gave none.
    Failure writeFailed(const QString &fallback) const;
    // The cause of the last failure of the temporary file, or fallback.
    QString cause(const QString &fallback) const;

    // A temporary name for a file beside target that no file has yet; empty
    // when none was found.
    static QString unusedTemporaryName(const QString &target);
    // Whether fileName has the form of a temporary name of targetName.
    static bool isTemporaryName(const QString &fileName, const QString &targetName);
    // The target name whose temporary name fileName has the form of, or an
    // empty text.
    static QString temporaryTargetName(const QString &fileName);

    // Whether two paths name one file, made or not: by identity when either
    // exists, else by key (see keyOf).
    static bool namesSameFile(const QString &a, const QString &b);

    // What the file of that key (see keyOf) and identity is to this output
    // when the run makes, renames or removes it: "lock file", "temporary
    // file", or an empty text (check() first).
    QString reservationOf(const QString &key, const FileIdentity &identity) const;

private:
    friend class TargetReplacement;

    QString m_path;
    QString m_what;
    int m_output = -1;
    QString m_target;
    QString m_targetKey;
    QFile m_file;
    InterruptCleanup::Entry m_fileCleanup;
    OutputLock m_lock;
    bool m_placed = false;
};

#endif
