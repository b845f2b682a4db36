/*
 * Tests how FileIdentity tells files apart and how StandardStreamOf recognises the names of this
 * program's standard streams. Each test works in a fresh temporary folder that init fills with two
 * files of equal bytes and a subfolder. Identities are taken either from a path or from an open
 * QFile and compared with both == and !=, so each operator is checked on its own. The Unix-only
 * tests build FIFOs, symbolic links and a redirected descriptor to reach cases a plain file
 * cannot.
 */
#include "fileidentity.h"
#include "standardstream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The spellings of one file that compare equal are tested through the
// conversion's same-file refusals; here: what must NOT compare equal, and
// where the identity comes from.
class TestFileIdentity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openFileMatchesItsPath();
    void differentFiles_data();
    void differentFiles();
    void identityFollowsTheOpenFileNotThePath();
#ifdef Q_OS_UNIX
    void fifoDoesNotBlock();
    void standardStreamNames_data();
    void standardStreamNames();
    void fileBehindStandardStream();
#endif

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static bool writeFile(const QString &path, const QByteArray &contents);

    // Replaced before every test by init, which deletes the previous folder and its contents with
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// True only if the file opened, every byte was written and the flush succeeded; a short write
// counts as failure.
bool TestFileIdentity::writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.flush();
}

void TestFileIdentity::init()
{
    // QTest calls init before each test function, so files and links made by one test never reach
    // the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Two files with identical contents, so a row can show that equal bytes do not make equal
    // identities.
    QVERIFY(writeFile(path(QStringLiteral("a.bin")), "same bytes"));
    QVERIFY(writeFile(path(QStringLiteral("copy-of-a.bin")), "same bytes"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
}

void TestFileIdentity::openFileMatchesItsPath()
{
    QFile file(path(QStringLiteral("a.bin")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const FileIdentity open = FileIdentity::ofOpenFile(file);
    QVERIFY(open.isValid());
    QVERIFY(open == FileIdentity::ofPath(file.fileName()));
    QVERIFY(!(open != FileIdentity::ofPath(file.fileName())));

    QFile closed(path(QStringLiteral("a.bin")));
    // A QFile that was never opened gives an invalid identity even though its name points at an
    // existing file.
    QVERIFY(!FileIdentity::ofOpenFile(closed).isValid());
}

// Pairs that must never compare equal, even where one side names nothing.
void TestFileIdentity::differentFiles_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("secondReachable");

    QTest::newRow("same bytes, other file") << "a.bin" << "copy-of-a.bin" << true;
    QTest::newRow("file and folder") << "a.bin" << "folder" << true;
    QTest::newRow("missing file") << "a.bin" << "missing.bin" << false;
    // Both sides are missing and so invalid, yet they must still compare unequal: two unreachable
    // names never count as one file.
    QTest::newRow("missing, both sides") << "missing.bin" << "missing.bin" << false;
    QTest::newRow("empty path") << "" << "" << false;
}

void TestFileIdentity::differentFiles()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondReachable);

    const auto identity = [this](const QString &name) {
        // An empty name becomes an empty path instead of going through path(), so the empty row
        // passes nothing rather than a name inside the temporary folder.
        return FileIdentity::ofPath(name.isEmpty() ? QString() : path(name));
    };
    QVERIFY(identity(first) != identity(second));
    QVERIFY(!(identity(first) == identity(second)));
    QCOMPARE(identity(second).isValid(), secondReachable);
}

// The file that was opened is the one compared, even when its name has
// since been given to another file.
void TestFileIdentity::identityFollowsTheOpenFileNotThePath()
{
#ifdef Q_OS_WIN
    QSKIP("Windows renames no file that Qt holds open");
#else
    const QString name = path(QStringLiteral("a.bin"));
    QFile opened(name);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const FileIdentity before = FileIdentity::ofPath(name);

    // After the rename and a new file under the old name, that name points at a different file
    // while the handle still holds the moved one; the checks below show the handle's identity
    // follows the moved file.
    QVERIFY(QFile::rename(name, path(QStringLiteral("moved.bin"))));
    QVERIFY(writeFile(name, "another file"));

    QVERIFY(FileIdentity::ofOpenFile(opened) == before);
    QVERIFY(FileIdentity::ofOpenFile(opened) != FileIdentity::ofPath(name));
    QVERIFY(FileIdentity::ofOpenFile(opened) == FileIdentity::ofPath(path(QStringLiteral("moved.bin"))));
#endif
}

#ifdef Q_OS_UNIX
// Opening a FIFO for reading would wait for a writer.
void TestFileIdentity::fifoDoesNotBlock()
{
    const QString fifo = path(QStringLiteral("fifo"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reaching this line at all shows ofPath did not open the FIFO for reading, which would wait
    // for a writer that never comes.
    QVERIFY(FileIdentity::ofPath(fifo).isValid());
    QVERIFY(FileIdentity::ofPath(fifo) != FileIdentity::ofPath(path(QStringLiteral("a.bin"))));
}
#endif

#ifdef Q_OS_UNIX
void TestFileIdentity::standardStreamNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stream"); // empty: none

    // The process id builds /proc paths that name this program itself, in contrast with /proc/1
    // below.
    const QString pid = QString::number(getpid());
    QTest::newRow("/dev/stdout") << "/dev/stdout" << "the standard output";
    QTest::newRow("/dev/stdin") << "/dev/stdin" << "the standard input";
    QTest::newRow("/dev/./fd/../stderr") << "/dev/./fd/../stderr" << "the standard error";
    QTest::newRow("/dev/fd/1") << "/dev/fd/1" << "the standard output";
    // Descriptor 7 is reported by number whether or not it is open.
    QTest::newRow("/dev/fd/7, open or not") << "/dev/fd/7" << "open descriptor 7 of this program";
    QTest::newRow("/proc/self/fd/2") << "/proc/self/fd/2" << "the standard error";
    QTest::newRow("/proc/thread-self/fd/1") << "/proc/thread-self/fd/1" << "the standard output";
    QTest::newRow("/proc/PID/fd/0, this program's") << "/proc/" + pid + "/fd/0" << "the standard input";
    QTest::newRow("/proc/PID/task/PID/fd/1") << "/proc/" + pid + "/task/" + pid + "/fd/1" << "the standard output";
    QTest::newRow("another program's descriptor") << "/proc/1/fd/1" << "";
    QTest::newRow("a link to /dev/stderr") << "stderr-link" << "the standard error";
    QTest::newRow("a link to a link to /dev/fd/1") << "link-link" << "the standard output";
    QTest::newRow("a file named stdout") << "stdout" << "";
    QTest::newRow("/dev/null, whatever stdin is") << "/dev/null" << "";
    QTest::newRow("an ordinary file") << "a.bin" << "";
}

// By name, on the way through links: the names of this program's streams.
void TestFileIdentity::standardStreamNames()
{
    QFETCH(QString, path);
    QFETCH(QString, stream);

    // The links are made in each row because init gives every row a fresh folder; link-link
    // reaches /dev/fd/1 through two hops.
    QVERIFY(QFile::link(QStringLiteral("/dev/stderr"), this->path(QStringLiteral("stderr-link"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/fd/1"), this->path(QStringLiteral("fd1-link"))));
    QVERIFY(QFile::link(this->path(QStringLiteral("fd1-link")), this->path(QStringLiteral("link-link"))));
    // Absolute rows are used as given, others name entries in the temporary folder; the column
    // shadows the member function, hence this->path.
    const QString given = path.startsWith(QLatin1Char('/')) ? path : this->path(path);
    QCOMPARE(StandardStreamOf(given), stream);
}

// An ordinary file that a standard stream is open on is that stream,
// through any name: here stdin, pointed at a file for the test.
void TestFileIdentity::fileBehindStandardStream()
{
    const QString file = path(QStringLiteral("a.bin"));
    QVERIFY(QFile::link(file, path(QStringLiteral("a-link"))));
    // Keeps a copy of the real standard input so it can be restored after descriptor 0 is pointed
    // at a.bin.
    const int saved = dup(0);
    const int opened = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    QVERIFY(saved >= 0 && opened >= 0);
    QCOMPARE(dup2(opened, 0), 0);
    // All three lookups happen while stdin is redirected, and the results are compared only after
    // it is restored, so a failing comparison cannot leave descriptor 0 on the test file.
    const QString direct = StandardStreamOf(file);
    const QString linked = StandardStreamOf(path(QStringLiteral("a-link")));
    // Same bytes as a.bin but a different file, so it must not count as the standard input.
    const QString other = StandardStreamOf(path(QStringLiteral("copy-of-a.bin")));
    dup2(saved, 0);
    ::close(saved);
    ::close(opened);
    QCOMPARE(direct, QStringLiteral("the standard input"));
    QCOMPARE(linked, QStringLiteral("the standard input"));
    QCOMPARE(other, QString());
}
#endif

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "tst_fileidentity.moc"
