// vandrel-cli vectors: every image gives the device check the verdict its
// index names (the library linked in), the same options write the same
// files, and the files are written whole or not at all, never over the
// source.

#include "imageinspection.h"
#include "programrun.h"
#include "testfiles.h"
#include "testpayload.h"
#include "vandrel_check.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// 2026-01-01 00:00:00, the default stamp.
constexpr quint32 DefaultSeconds = 1767225600;

// One line of index.txt.
struct IndexEntry
{
    QString file;
    QString check;
    qint64 size = 0;
    QString verdict;
    QStringList fields; // version, seconds, payload length; "-" when refused
};

QList<IndexEntry> ReadIndex(const QString &path)
{
    QList<IndexEntry> entries;
    for (const QByteArray &line : ReadFile(path).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList words = QString::fromLatin1(line).split(QLatin1Char(' '));
        if (words.size() != 7)
            return {};
        entries.append({words.at(0), words.at(1), words.at(2).toLongLong(), words.at(3), words.mid(4)});
    }
    return entries;
}

QString VerdictOf(const IndexEntry &entry, const QByteArray &bytes, vandrel_image_info *info)
{
    const std::size_t size = std::size_t(entry.size);
    const vandrel_verdict verdict = entry.check == QLatin1String("slot")
        ? vandrel_check_slot(bytes.constData(), std::min(size, std::size_t(bytes.size())), info)
        : vandrel_check_image(bytes.constData(), size, info);
    return QString::fromLatin1(vandrel_verdict_name(verdict));
}

bool InspectPasses(const QByteArray &image)
{
    QByteArray bytes = image;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return InspectImage(&device).passed();
}
} // namespace

class TestCliVectors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void everyVerdict();
    void sameOptionsSameFiles_data();
    void sameOptionsSameFiles();
    void refusals_data();
    void refusals();
    void neverOverTheSource_data();
    void neverOverTheSource();
    void wholeOrNothing();

private:
    ProgramRun run(const QStringList &arguments, const QStringList &environment = {}) const
    {
        return RunProgram(QStringLiteral(VANDREL_CLI_PATH), arguments, m_dir->path(), environment);
    }
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliVectors::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(WriteFile(path("payload.bin"), RandomPayload(3001, 5)));
}

// The folder is made and holds the index and its images, nothing else; each
// image gives its verdict, every verdict of a refused image appears, and
// inspect passes exactly the good images held whole.
void TestCliVectors::everyVerdict()
{
    const ProgramRun result = run({"vectors", "out"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY(result.out.isEmpty());
    const QList<IndexEntry> entries = ReadIndex(path("out/index.txt"));
    QVERIFY(!entries.isEmpty());

    QStringList names{"index.txt"};
    QSet<QString> verdicts;
    for (const IndexEntry &entry : entries) {
        names << entry.file;
        verdicts << entry.verdict;
        const QByteArray bytes = ReadFile(path("out/" + entry.file));
        QVERIFY2(!bytes.isEmpty(), qPrintable(entry.file));
        if (entry.check == QLatin1String("image"))
            QCOMPARE(entry.size, qint64(bytes.size()));
        vandrel_image_info info;
        QCOMPARE(VerdictOf(entry, bytes, &info), entry.verdict);
        const bool ok = entry.verdict == QLatin1String("ok");
        const QStringList fields = ok ? QStringList{"1", QString::number(DefaultSeconds), "256"}
                                      : QStringList{"-", "-", "-"};
        QCOMPARE(entry.fields, fields);
        if (ok) {
            QCOMPARE(int(info.version), 1);
            QCOMPARE(info.seconds, DefaultSeconds);
            QCOMPARE(info.payload_length, 256u);
        }
        if (entry.check == QLatin1String("image"))
            QVERIFY2(InspectPasses(bytes) == ok, qPrintable(entry.file));
    }
    names.sort();
    QCOMPARE(FolderEntries(path("out")), names);
    for (int verdict = VANDREL_OK; verdict < VANDREL_BAD_CALL; ++verdict)
        QVERIFY2(verdicts.contains(QString::fromLatin1(vandrel_verdict_name(vandrel_verdict(verdict)))),
                 vandrel_verdict_name(vandrel_verdict(verdict)));
}

void TestCliVectors::sameOptionsSameFiles_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("fields"); // of a good image in the index

    QTest::newRow("defaults") << QStringList{} << QStringList{}
                              << QStringList{"1", QString::number(DefaultSeconds), "256"};
    QTest::newRow("source, version, time")
        << QStringList{"--source", "payload.bin", "--image-version", "65535", "--time", "2099-12-31 23:59:59"}
        << QStringList{} << QStringList{"65535", "4102444799", "3001"};
    QTest::newRow("SOURCE_DATE_EPOCH") << QStringList{} << QStringList{"SOURCE_DATE_EPOCH=946684800"}
                                       << QStringList{"1", "946684800", "256"};
    QTest::newRow("--time wins over SOURCE_DATE_EPOCH")
        << QStringList{"--time", "2000-01-01 00:00:01"} << QStringList{"SOURCE_DATE_EPOCH=946684800"}
        << QStringList{"1", "946684801", "256"};
}

void TestCliVectors::sameOptionsSameFiles()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, fields);

    for (const char *folder : {"a", "b"}) {
        const ProgramRun result = run(QStringList{"vectors", folder} + options, environment);
        QVERIFY2(result.exitCode == 0, result.err.constData());
    }
    QCOMPARE(FolderState(path("a")), FolderState(path("b")));
    const QList<IndexEntry> entries = ReadIndex(path("a/index.txt"));
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.constFirst().verdict, QStringLiteral("ok"));
    QCOMPARE(entries.constFirst().fields, fields);
    if (options.contains("--source")) {
        const QByteArray image = ReadFile(path("a/" + entries.constFirst().file));
        QCOMPARE(image.mid(32, image.size() - 36), ReadFile(path("payload.bin")));
    }
}

void TestCliVectors::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("no folder") << QStringList{"vectors"} << 2 << "no folder given";
    QTest::newRow("two folders") << QStringList{"vectors", "a", "b"} << 2 << "one folder, not 2";
    QTest::newRow("version too large") << QStringList{"vectors", "out", "--image-version", "65536"} << 2
                                       << "--image-version \"65536\" is not a whole number";
    QTest::newRow("time outside the range") << QStringList{"vectors", "out", "--time", "2100-01-01 00:00:00"} << 2
                                            << "outside the stampable range";
    QTest::newRow("unknown option") << QStringList{"vectors", "out", "--address", "0"} << 2 << "unknown option";
    QTest::newRow("missing source") << QStringList{"vectors", "out", "--source", "missing.bin"} << 1
                                    << "cannot open source \"missing.bin\"";
    QTest::newRow("empty source") << QStringList{"vectors", "out", "--source", "empty.bin"} << 1
                                  << "source \"empty.bin\" is 0 bytes; the vectors take a payload of 1 byte to 16 MiB";
    QTest::newRow("source over 16 MiB") << QStringList{"vectors", "out", "--source", "huge.bin"} << 1
                                        << "is 16777217 bytes";
    QTest::newRow("source is a folder") << QStringList{"vectors", "out", "--source", "folder"} << 1
                                        << "cannot open source \"folder\"";
    QTest::newRow("folder's parent missing") << QStringList{"vectors", "missing/out"} << 1
                                             << "folder \"missing/out\" cannot be made";
    QTest::newRow("folder is a file") << QStringList{"vectors", "payload.bin"} << 1
                                      << "folder \"payload.bin\" is not a folder";
}

// Refused with the message; nothing made, nothing changed.
void TestCliVectors::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QVERIFY(WriteFile(path("empty.bin"), QByteArray()));
    QFile huge(path("huge.bin"));
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(16 * 1024 * 1024 + 1));
    huge.close();
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    const QMap<QString, QByteArray> before = FolderState(m_dir->path(), true);

    const ProgramRun result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    QCOMPARE(FolderState(m_dir->path(), true), before);
}

void TestCliVectors::neverOverTheSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("link"); // a link in the folder to the source, or none

    QTest::newRow("the source is a vector's name") << "out/truncated.bin" << QString();
    QTest::newRow("a vector's name links to the source") << "payload.bin" << "out/crc-mismatch.bin";
    QTest::newRow("the source is the index") << "out/index.txt" << QString();
    QTest::newRow("the source is a lock's name") << "out/.bad-magic.bin.lock" << QString();
}

void TestCliVectors::neverOverTheSource()
{
    QFETCH(QString, source);
    QFETCH(QString, link);
    QVERIFY(QDir(m_dir->path()).mkdir("out"));
    QVERIFY(WriteFile(path(source), "payload"));
    if (!link.isEmpty()) {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes shortcuts on Windows, which the file system does not follow");
#endif
        QVERIFY(QFile::link(path(source), path(link)));
    }
    const QMap<QString, QByteArray> before = FolderState(m_dir->path(), true);
    const ProgramRun result = run({"vectors", "out", "--source", source});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("the source \"" + source.toUtf8() + '"'), result.err.constData());
    QCOMPARE(FolderState(m_dir->path(), true), before);
}

// A second run replaces the set whole; one that cannot write every file
// leaves the previous set as it was, without a temporary or lock file.
void TestCliVectors::wholeOrNothing()
{
    QVERIFY(run({"vectors", "out", "--image-version", "5"}).exitCode == 0);
    QVERIFY(WriteFile(path("out/notes.txt"), "kept"));
    const QMap<QString, QByteArray> first = FolderState(path("out"));

    QVERIFY(QDir(path("out")).rename("bad-trailer.bin", "moved.bin"));
    QVERIFY(QDir(path("out")).mkdir("bad-trailer.bin"));
    const QMap<QString, QByteArray> blocked = FolderState(path("out"), true);
    ProgramRun result = run({"vectors", "out", "--image-version", "6"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("vector file \"out/bad-trailer.bin\" is a folder"), result.err.constData());
    QCOMPARE(FolderState(path("out"), true), blocked);
    QVERIFY(QDir(path("out")).rmdir("bad-trailer.bin"));
    QVERIFY(QDir(path("out")).rename("moved.bin", "bad-trailer.bin"));

#ifdef Q_OS_LINUX
    // Every write beyond 1 KiB fails: the slot images are 2 KiB.
    result = RunProgram("bash", {"-c", "ulimit -f 1 && exec \"$0\" vectors out --image-version 6", VANDREL_CLI_PATH},
                        m_dir->path());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("File too large"), result.err.constData());
    QCOMPARE(FolderState(path("out")), first);
#endif

    result = run({"vectors", "out", "--image-version", "6"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QCOMPARE(ReadIndex(path("out/index.txt")).constFirst().fields.constFirst(), QStringLiteral("6"));
    QCOMPARE(ReadFile(path("out/notes.txt")), QByteArray("kept"));
    QCOMPARE(FolderState(path("out")).keys(), first.keys());
}

QTEST_GUILESS_MAIN(TestCliVectors)
#include "tst_clivectors.moc"
