// release, verify and keygen as a user runs them, on a copy of the example
// project: reproducible manifests whose hashes sha256sum confirms, signatures
// that signify-openbsd checks, every tampered file named by verify, and a
// failing profile that leaves every file of the release as it was.

#include "messagetext.h"
#include "programrun.h"
#include "referencetools.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
// The fixed time given to every release through --time, so that two releases of the same inputs
// can be compared byte for byte; failingProfileChangesNothing passes a different time on purpose,
// so that any file it writes would differ from the first release.
const char TimeText[] = "2026-12-09 14:30:00";
// The example project's firmware names in profile order, which the CLI's messages number as
// profile 0, 1 and 2. Each one is copied in as firmware/<name>.bin, and each profile gives a
// source plus three outputs (image, S-record and Intel HEX file), which is why counts below are
// Firmware.size() * 4.
const QStringList Firmware{QStringLiteral("main_board"), QStringLiteral("motor_driver"),
                           QStringLiteral("display_panel")};

using CliRun = ProgramRun;

// Looks up signify-openbsd on PATH each time it is called and returns an empty string when the
// tool is absent; the signature cross-check skips in that case.
QString Signify()
{
    return QStandardPaths::findExecutable(QStringLiteral("signify-openbsd"));
}

// Takes the bytes by value and returns the copy with the lowest bit of one byte inverted. The size
// stays the same, so only the content and its SHA-256 change. The offset must lie inside the
// array.
QByteArray Flipped(QByteArray bytes, int offset)
{
    bytes[offset] = char(bytes.at(offset) ^ 0x01);
    return bytes;
}
} // namespace

// QtTest calls init before every test function and before every data row, so each case starts from
// a fresh copy of the example project and a new key pair.
class TestRelease : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exampleReleasedTwiceIsIdentical();
    void tamperedFilesFail_data();
    void tamperedFilesFail();
    void sourcesCheckedWhenPresent();
    void addressedSourcesReleased();
    void failingProfileChangesNothing_data();
    void failingProfileChangesNothing();
    void unsignedReleaseDropsStaleSignature();
    void keygenNeverReplaces();
    void hostileManifestsRefused_data();
    void hostileManifestsRefused();
    void usageErrors_data();
    void usageErrors();
    void verifyComparesSizesFirst();
    void verifyEscapesPaths_data();
    void verifyEscapesPaths();
    void verifyJsonForEveryOutcome_data();
    void verifyJsonForEveryOutcome();
#ifdef Q_OS_UNIX
    void keyAndStreamsNeverReplaced_data();
    void keyAndStreamsNeverReplaced();
    void verifyReportThatCannotBeWritten_data();
    void verifyReportThatCannotBeWritten();
    void killedReleaseLeavesNoObstacle();
#endif

private:
    // Runs the built CLI in the project folder and returns its exit code, stdout and stderr as
    // RunProgram collects them.
    CliRun run(const QStringList &arguments) const;
    // The run with its stdout appended to a file, as a shell's >> does.
    CliRun runIntoFile(const QStringList &arguments, const QString &file) const;
    // Resolves a name relative to the project folder; valid only after init has set m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The standard signed release at the fixed time with Intel HEX output, plus any extra
    // arguments. A failed QVERIFY here returns from this helper only: the test is marked failed,
    // but the caller goes on.
    void release(const QStringList &extra = {});

    // Owned by the test; each init replaces it, and the old QTemporaryDir's destructor removes the
    // previous project.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// VANDREL_CLI_PATH is a compile-time macro that names the CLI binary; the project folder is the
// working directory, so every relative path in the arguments resolves inside it.
CliRun TestRelease::run(const QStringList &arguments) const
{
    return RunProgram(QStringLiteral(VANDREL_CLI_PATH), arguments, m_dir->path());
}

// Unlike run, this hands the child a regular file as its standard output, so the CLI sees stdout
// as a file on disk. stdout is not captured, so result.out stays empty.
CliRun TestRelease::runIntoFile(const QStringList &arguments, const QString &file) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps an inherited SOURCE_DATE_EPOCH from reaching the CLI, so these runs depend only on
    // their arguments.
    environment.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir->path());
    // Append mode keeps what the test wrote to the file beforehand, so a case can check afterwards
    // that the file still holds exactly that.
    process.setStandardOutputFile(file, QIODevice::Append);
    process.start(QStringLiteral(VANDREL_CLI_PATH), arguments);
    CliRun result;
    // The exit code is copied only for a normal exit within 60 s. After a crash or a timeout,
    // exitCode keeps the value a CliRun starts with.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    // stderr is read only once the process has ended; stdout has gone to the file.
    result.err = process.readAllStandardError();
    return result;
}

// A copy of the example project, and a key pair made by keygen.
void TestRelease::init()
{
    // A new temporary folder per case. If creation fails, the QVERIFY ends init and the case is
    // not run.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString examples = qEnvironmentVariable("VANDREL_SOURCE_DIR") + QStringLiteral("/examples/");
    // The firmware folder receives the sources and the out folder receives the outputs and the
    // manifest, at the places the copied settings file expects.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("firmware")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    QVERIFY(QFile::copy(examples + QStringLiteral("VandrelSet.ini"), path(QStringLiteral("VandrelSet.ini"))));
    for (const QString &name : Firmware) {
        const QString file = QStringLiteral("firmware/") + name + QStringLiteral(".bin");
        // The failure message names the missing example file.
        QVERIFY2(QFile::copy(examples + file, path(file)), qPrintable(examples + file));
    }
    // The key pair comes from the CLI's own keygen. key.sec signs in release and key.pub is the
    // trusted key for verify in the tests below.
    const CliRun keys = run({QStringLiteral("keygen"), QStringLiteral("--secret"), QStringLiteral("key.sec"),
                             QStringLiteral("--public"), QStringLiteral("key.pub")});
    QVERIFY2(keys.exitCode == 0, keys.err.constData());
}

void TestRelease::release(const QStringList &extra)
{
    // --hex adds an Intel HEX file to each profile's outputs, which gives the three outputs per
    // profile that the counts rely on.
    const CliRun result = run(QStringList{QStringLiteral("release"), QStringLiteral("--manifest"),
                                          QStringLiteral("out/release.json"), QStringLiteral("--sign"),
                                          QStringLiteral("key.sec"), QStringLiteral("--hex"), QStringLiteral("--time"),
                                          QString::fromLatin1(TimeText)}
                              + extra);
    QVERIFY2(result.exitCode == 0, result.err.constData());
}

// The same inputs and time give the same manifest and signature; every
// SHA-256 in it is sha256sum's; signify-openbsd checks the signature with
// our public key and refuses it with another; verify says OK for every file.
void TestRelease::exampleReleasedTwiceIsIdentical()
{
    release();
    const QByteArray manifest = ReadFile(path(QStringLiteral("out/release.json")));
    const QByteArray signature = ReadFile(path(QStringLiteral("out/release.json.sig")));
    // A second release over the first one's outputs, at the same time; both the manifest and the
    // signature must come out identical.
    release();
    QCOMPARE(ReadFile(path(QStringLiteral("out/release.json"))), manifest);
    QCOMPARE(ReadFile(path(QStringLiteral("out/release.json.sig"))), signature);

    const QJsonObject document = QJsonDocument::fromJson(manifest).object();
    // Checks the layout as well as the content: the document must open with the format field,
    // indented by two spaces.
    QVERIFY(manifest.startsWith("{\n  \"format\": \"vandrel-release/1\",\n"));
    QCOMPARE(document.value(QStringLiteral("profiles")).toArray().size(), Firmware.size());
    // Everything after this point needs sha256sum, so it is skipped without the reference tools.
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    QStringList hashed;
    QString error;
    for (const QJsonValue &profile : document.value(QStringLiteral("profiles")).toArray()) {
        QJsonArray files = profile.toObject().value(QStringLiteral("outputs")).toArray();
        // The source is put in front of the outputs so one loop checks all four files of a
        // profile. Manifest paths are relative to out/ (sources appear as ../firmware/...), hence
        // the "out/" prefix.
        files.prepend(profile.toObject().value(QStringLiteral("source")));
        for (const QJsonValue &file : std::as_const(files)) {
            const QString name = path(QStringLiteral("out/") + file.toObject().value(QStringLiteral("path")).toString());
            QByteArray sum;
            QVERIFY2(RunTool(QStringLiteral("sha256sum"), {name}, &sum, &error), qPrintable(error));
            // sha256sum prints the 64 hex digits first, then the file name, so left(64) is the
            // digest.
            QCOMPARE(sum.left(64), file.toObject().value(QStringLiteral("sha256")).toString().toLatin1());
            // Sizes are JSON numbers read as double, which is exact for any size below 2^53.
            QCOMPARE(QFileInfo(name).size(), qint64(file.toObject().value(QStringLiteral("size")).toDouble()));
            hashed << name;
        }
    }
    // 3 profiles times (1 source + 3 outputs) gives 12 files, each checked once.
    QCOMPARE(hashed.size(), Firmware.size() * 4);

    const CliRun verified = run({QStringLiteral("verify"), QStringLiteral("out/release.json"),
                                 QStringLiteral("--public-key"), QStringLiteral("key.pub")});
    QVERIFY2(verified.exitCode == 0, verified.out + verified.err);
    // The signature's line names the key; the settings file's and every file's say OK.
    QVERIFY2(verified.out.startsWith("out/release.json.sig: OK: signed by key number "), verified.out.constData());
    // The signature's line ends ": OK: signed by…" rather than ": OK\n", so the 13 counted lines
    // are the settings file plus the 12 files.
    QCOMPARE(verified.out.count(": OK\n"), 1 + Firmware.size() * 4);

    if (Signify().isEmpty())
        QSKIP("signify-openbsd is not installed (Debian package signify-openbsd)");
    // -V verifies, -q keeps it quiet, -p names the public key and -m the signed file. signify then
    // reads the signature from the file name plus ".sig", which is where release put it.
    const QStringList check{QStringLiteral("-V"), QStringLiteral("-q"), QStringLiteral("-p"), path(QStringLiteral("key.pub")),
                            QStringLiteral("-m"), path(QStringLiteral("out/release.json"))};
    QVERIFY2(RunTool(Signify(), check, nullptr, &error), qPrintable(error));
    // -G makes a second key pair and -n leaves its secret key without a passphrase; it exists only
    // to be refused.
    QVERIFY(RunTool(Signify(), {QStringLiteral("-G"), QStringLiteral("-n"), QStringLiteral("-p"),
                                path(QStringLiteral("other.pub")), QStringLiteral("-s"), path(QStringLiteral("other.sec"))},
                    nullptr, &error));
    QStringList withOther = check;
    // Index 3 is the value that follows -p, so only the public key changes.
    withOther[3] = path(QStringLiteral("other.pub"));
    // The same signature must fail against the other key; this proves the check actually depends
    // on the key.
    QVERIFY(!RunTool(Signify(), withOther, nullptr, &error));
}

void TestRelease::tamperedFilesFail_data()
{
    QTest::addColumn<QString>("file");  // relative to the project
    QTest::addColumn<QString>("how");   // byte, missing, renamed
    QTest::addColumn<QString>("failed"); // the line verify prints for it

    QTest::newRow("one byte of an image") << "out/motor_driver_app.bin" << "byte"
                                          << "out/motor_driver_app.bin: FAILED: its SHA-256 differs";
    QTest::newRow("one byte of an S-record file") << "out/display_panel_app.s19" << "byte"
                                                  << "out/display_panel_app.s19: FAILED: its SHA-256 differs";
    QTest::newRow("one byte of an Intel HEX file") << "out/main_board_app.hex" << "byte"
                                                   << "out/main_board_app.hex: FAILED: its SHA-256 differs";
    QTest::newRow("one byte of a source") << "firmware/main_board.bin" << "byte"
                                          << "firmware/main_board.bin: FAILED: its SHA-256 differs";
    // Changing a manifest byte shows up as a signature mismatch. The expected text stops at "(key
    // " because what follows depends on the generated key.
    QTest::newRow("one byte of the manifest") << "out/release.json" << "byte"
                                              << "out/release.json.sig: FAILED: does not match the signed file "
                                                 "(key ";
    QTest::newRow("one byte of the signature") << "out/release.json.sig" << "byte"
                                               << "out/release.json.sig: FAILED: does not match the signed file";
    // Removing an output and renaming one both have to be reported as "does not exist" under the
    // output's own name.
    QTest::newRow("an output missing") << "out/motor_driver_app.s19" << "missing"
                                       << "out/motor_driver_app.s19: FAILED: does not exist";
    QTest::newRow("an output renamed") << "out/display_panel_app.bin" << "renamed"
                                       << "out/display_panel_app.bin: FAILED: does not exist";
    // Without the .sig file, verify with --public-key reports the manifest as unsigned rather than
    // skipping the check.
    QTest::newRow("the signature missing") << "out/release.json.sig" << "missing"
                                           << "out/release.json.sig: FAILED: the manifest is not signed";
}

void TestRelease::tamperedFilesFail()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(QString, failed);

    release();
    const QString target = path(file);
    if (how == QLatin1String("byte")) {
        QByteArray contents = ReadFile(target);
        if (file.endsWith(QLatin1String(".sig"))) {
            // Another base64 digit inside the signature's own 64 bytes, so
            // that it still decodes: only the signature is wrong.
            const int offset = contents.indexOf('\n') + 1 + 40;
            // Swapping between 'A' and 'B' keeps a valid base64 digit at the same position.
            contents[offset] = contents.at(offset) == 'A' ? 'B' : 'A';
        } else if (file.endsWith(QLatin1String(".json"))) {
            // A digit of the first SHA-256 that stays a digit: still a valid document.
            const int offset = contents.indexOf("\"sha256\": \"") + 12;
            contents[offset] = contents.at(offset) == '0' ? '1' : '0';
        } else {
            // Middle byte of an image, S-record file, HEX file or source: same size, different
            // hash.
            contents = Flipped(contents, int(contents.size() / 2));
        }
        QVERIFY(WriteFile(target, contents));
    } else if (how == QLatin1String("missing")) {
        QVERIFY(QFile::remove(target));
    } else {
        // Renaming leaves a stray .old file behind; only the missing original name is expected in
        // the report.
        QVERIFY(QFile::rename(target, target + QStringLiteral(".old")));
    }
    const CliRun result = run({QStringLiteral("verify"), QStringLiteral("out/release.json"),
                               QStringLiteral("--public-key"), QStringLiteral("key.pub")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(failed.toUtf8()), result.out.constData());
    // Besides the FAILED line on stdout, a failed verification also writes a line to stderr with
    // the program prefix.
    QVERIFY2(result.err.startsWith("vandrel-cli: "), result.err.constData());
    const CliRun json = run({QStringLiteral("verify"), QStringLiteral("out/release.json"), QStringLiteral("--public-key"),
                             QStringLiteral("key.pub"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 1);
    const QJsonObject report = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(report.value(QStringLiteral("format")).toString(), QStringLiteral("vandrel-verify/1"));
    // The default of true means a report without a "passed" key also fails this check.
    QCOMPARE(report.value(QStringLiteral("passed")).toBool(true), false);
}

// A source that is not there is not checked, unless it is required; a
// missing output fails either way.
void TestRelease::sourcesCheckedWhenPresent()
{
    release();
    // Moving the whole firmware folder makes every source absent while all the outputs stay in
    // place.
    QVERIFY(QFile::rename(path(QStringLiteral("firmware")), path(QStringLiteral("elsewhere"))));
    // Without --public-key and without --require-sources, absent sources are reported as NOT
    // CHECKED and the run still exits 0.
    const CliRun lenient = run({QStringLiteral("verify"), QStringLiteral("out/release.json")});
    QVERIFY2(lenient.exitCode == 0, lenient.out + lenient.err);
    QVERIFY(lenient.out.contains("firmware/motor_driver.bin: NOT CHECKED: not present\n"));
    const CliRun strict = run({QStringLiteral("verify"), QStringLiteral("out/release.json"),
                               QStringLiteral("--require-sources")});
    // --require-sources turns the same absence into FAILED and exit status 1.
    QCOMPARE(strict.exitCode, 1);
    QVERIFY(strict.out.contains("firmware/motor_driver.bin: FAILED: not present\n"));
}

// Sources straight from the linker: the profiles' firmware as Intel HEX and
// S-records (objcopy's), one of them linked elsewhere. Refused until
// --relocate is given; then the images and record files are those of the
// raw release, and the manifest names each format and hashes the file read.
void TestRelease::addressedSourcesReleased()
{
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    release();
    // The outputs of a release from raw .bin sources, kept so the relocated release can be
    // compared against them byte for byte.
    const QMap<QString, QByteArray> rawOutputs = FolderState(path(QStringLiteral("out")), true);
    // One entry per profile, in Firmware order: the objcopy output format, the file suffix and the
    // load address.
    const struct
    {
        QString name;
        QString format; // objcopy's name
        QString suffix;
        QString address;
    } sources[] = {{Firmware.at(0), QStringLiteral("ihex"), QStringLiteral(".hex"), QStringLiteral("0x08000020")},
                   {Firmware.at(1), QStringLiteral("srec"), QStringLiteral(".s19"), QStringLiteral("0x08000020")},
                   {Firmware.at(2), QStringLiteral("srec"), QStringLiteral(".srec"), QStringLiteral("0x20000000")}};
    QByteArray settings = ReadFile(path(QStringLiteral("VandrelSet.ini")));
    QString error;
    for (const auto &source : sources) {
        const QString raw = QStringLiteral("firmware/") + source.name + QStringLiteral(".bin");
        const QString addressed = QStringLiteral("firmware/") + source.name + source.suffix;
        // -I binary reads the raw image, -O writes Intel HEX or S-records, and --change-addresses
        // moves the records from address 0 to the given address.
        QVERIFY2(RunTool(QStringLiteral("objcopy"),
                         {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), source.format,
                          QStringLiteral("--change-addresses=") + source.address, path(raw), path(addressed)},
                         nullptr, &error),
                 qPrintable(error));
        // Points the settings at the record files. This relies on each raw path appearing
        // literally in VandrelSet.ini.
        settings.replace(raw.toUtf8(), addressed.toUtf8());
    }
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), settings));

    // A snapshot of the whole project taken before the refused run, so the comparison shows the
    // refusal wrote nothing.
    const QMap<QString, QByteArray> before = FolderState(m_dir->path(), true);
    const CliRun refused = run({QStringLiteral("release"), QStringLiteral("--manifest"), QStringLiteral("out/release.json"),
                                QStringLiteral("--time"), QString::fromLatin1(TimeText)});
    // Without --relocate the release fails with status 1 and names the source that starts at
    // 0x20000000.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("profile 2 \"显示面板\": source image \"firmware/display_panel.srec\" starts at "
                                  "0x20000000"),
             refused.err.constData());
    QCOMPARE(FolderState(m_dir->path(), true), before);

    // The same release as before, now with --relocate.
    release({QStringLiteral("--relocate")});
    QMap<QString, QByteArray> outputs = FolderState(path(QStringLiteral("out")), true);
    // take removes the manifest from the map and returns its bytes. The signature is dropped
    // because it signs a different manifest.
    const QJsonObject manifest = QJsonDocument::fromJson(outputs.take(QStringLiteral("release.json"))).object();
    outputs.remove(QStringLiteral("release.json.sig"));
    QMap<QString, QByteArray> expected = rawOutputs;
    expected.remove(QStringLiteral("release.json"));
    expected.remove(QStringLiteral("release.json.sig"));
    // After relocation, every image and record file matches the raw release exactly.
    QCOMPARE(outputs, expected);
    const QJsonArray profiles = manifest.value(QStringLiteral("profiles")).toArray();
    QCOMPARE(profiles.size(), 3);
    for (int i = 0; i < profiles.size(); ++i) {
        const QJsonObject source = profiles.at(i).toObject().value(QStringLiteral("source")).toObject();
        QCOMPARE(source.value(QStringLiteral("format")).toString(), sources[i].format);
        // The source path is relative to the manifest's out/ folder and keeps the record file's
        // own suffix.
        QCOMPARE(source.value(QStringLiteral("path")).toString(),
                 QStringLiteral("../firmware/") + sources[i].name + sources[i].suffix);
        const QString file = path(QStringLiteral("firmware/") + sources[i].name + sources[i].suffix);
        QByteArray sum;
        QVERIFY2(RunTool(QStringLiteral("sha256sum"), {file}, &sum, &error), qPrintable(error));
        // The source hash and size are those of the record file as read from disk, not of the
        // image decoded from it.
        QCOMPARE(source.value(QStringLiteral("sha256")).toString().toLatin1(), sum.left(64));
        QCOMPARE(qint64(source.value(QStringLiteral("size")).toDouble()), QFileInfo(file).size());
    }
    const CliRun verified = run({QStringLiteral("verify"), QStringLiteral("out/release.json"),
                                 QStringLiteral("--public-key"), QStringLiteral("key.pub")});
    QVERIFY2(verified.exitCode == 0, verified.out + verified.err);
    const QString hexSource = path(QStringLiteral("firmware/main_board.hex"));
    // Flips a bit of the 21st character of the HEX text; verify without a key must then fail that
    // source.
    QVERIFY(WriteFile(hexSource, Flipped(ReadFile(hexSource), 20)));
    const CliRun tampered = run({QStringLiteral("verify"), QStringLiteral("out/release.json")});
    QCOMPARE(tampered.exitCode, 1);
    QVERIFY2(tampered.out.contains("firmware/main_board.hex: FAILED"), tampered.out.constData());
}

void TestRelease::failingProfileChangesNothing_data()
{
    // How the last profile is broken before the second release.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("error");

    // Replaces the S-record file with a folder of the same name, so it cannot be written.
    QTest::newRow("last profile's S-record file a folder")
        << "folder" << "profile 2 \"显示面板\": S-record file \"out/display_panel_app.s19\" is a folder";
    // The lock is taken through QLockFile at out/.display_panel_app.bin.lock, the name that
    // killedReleaseLeavesNoObstacle also finds beside an output.
    QTest::newRow("last profile's image locked by a run")
        << "locked" << "profile 2 \"显示面板\": new image \"out/display_panel_app.bin\" is being written";
    // Only the message's opening is checked; the rest of the line is not compared.
    QTest::newRow("last profile's image read-only") << "read-only" << "profile 2 \"显示面板\": new image";
    // Uses profile 0's source as the manifest path, which must be refused before anything is
    // written.
    QTest::newRow("the manifest names a profile's source")
        << "manifest is source" << "manifest \"firmware/main_board.bin\" is also the source image";
}

// After a first release, a second one with another time and version whose
// last profile cannot be written: every file of the project stays as it
// was, and no temporary file is left.
void TestRelease::failingProfileChangesNothing()
{
    QFETCH(QString, spoil);
    QFETCH(QString, error);

    release();
    QString manifest = QStringLiteral("out/release.json");
    const QString lastImage = path(QStringLiteral("out/display_panel_app.bin"));
    // Built in every row but locked only in the "locked" row; its destructor releases the lock
    // when the test ends.
    QLockFile otherRun(path(QStringLiteral("out/.display_panel_app.bin.lock")));
    if (spoil == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path(QStringLiteral("out/display_panel_app.s19"))));
        QVERIFY(QDir().mkdir(path(QStringLiteral("out/display_panel_app.s19"))));
    } else if (spoil == QLatin1String("locked")) {
        // A timeout of 0 tries once and returns at once.
        QVERIFY(otherRun.tryLock(0));
    } else if (spoil == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(lastImage, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QFile probe(lastImage);
        // If the file can still be opened for writing (as root), the case would prove nothing, so
        // it is skipped.
        if (probe.open(QIODevice::ReadWrite))
            QSKIP("permission bits do not stop this user from writing (root)");
    } else {
        manifest = QStringLiteral("firmware/main_board.bin");
    }
    // The snapshot is taken after the spoiling step, so the step itself does not count as a
    // change.
    const QMap<QString, QByteArray> before = FolderState(m_dir->path(), true);
    // A new time and --image-version 202 mean any file this release managed to write would differ
    // from the first release's.
    const CliRun result = run({QStringLiteral("release"), QStringLiteral("--manifest"), manifest, QStringLiteral("--sign"),
                               QStringLiteral("key.sec"), QStringLiteral("--hex"), QStringLiteral("--time"),
                               QStringLiteral("2027-01-01 00:00:00"), QStringLiteral("--image-version"),
                               QStringLiteral("202")});
    // Restored right after the run, before any check that could end the test early; in rows that
    // never changed the permissions, it only sets owner read/write on the image.
    QFile::setPermissions(lastImage, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(QString::fromUtf8(result.err).contains(error), result.err.constData());
    // The whole project, the spoiled part included, must be as the snapshot recorded it.
    QCOMPARE(FolderState(m_dir->path(), true), before);
}

void TestRelease::unsignedReleaseDropsStaleSignature()
{
    release();
    // Releases only profile 1 and does not sign, over the earlier signed release.
    const CliRun unsignedRun = run({QStringLiteral("release"), QStringLiteral("--manifest"),
                                    QStringLiteral("out/release.json"), QStringLiteral("--profile"), QStringLiteral("1")});
    QVERIFY2(unsignedRun.exitCode == 0, unsignedRun.err.constData());
    // The old .sig is removed rather than left beside a manifest it no longer matches.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out/release.json.sig"))));
    const QJsonArray profiles =
        QJsonDocument::fromJson(ReadFile(path(QStringLiteral("out/release.json")))).object().value(QStringLiteral("profiles")).toArray();
    QCOMPARE(profiles.size(), 1);
    // Only profile 1 is left in the manifest, under its name from the settings.
    QCOMPARE(profiles.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("电机驱动器"));
    const CliRun verified = run({QStringLiteral("verify"), QStringLiteral("out/release.json"),
                                 QStringLiteral("--public-key"), QStringLiteral("key.pub")});
    // Once a public key is given, a missing signature fails the whole verification.
    QCOMPARE(verified.exitCode, 1);
    QVERIFY(verified.out.contains("out/release.json.sig: FAILED: the manifest is not signed"));
}

// The secret key is its owner's alone; existing files are never replaced.
void TestRelease::keygenNeverReplaces()
{
#ifdef Q_OS_UNIX
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path(QStringLiteral("key.sec"))).constData(), &status), 0);
    // Masking with 0777 keeps only the permission bits, which must be owner read and write.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
#endif
    const QByteArray secret = ReadFile(path(QStringLiteral("key.sec")));
    const QByteArray publicKey = ReadFile(path(QStringLiteral("key.pub")));
    // new.sec does not exist and key.pub does; the whole run is refused, so new.sec must not be
    // created either.
    const CliRun again = run({QStringLiteral("keygen"), QStringLiteral("--secret"), QStringLiteral("new.sec"),
                              QStringLiteral("--public"), QStringLiteral("key.pub")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("\"key.pub\" exists; it is not replaced"), again.err.constData());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new.sec"))));
    QCOMPARE(ReadFile(path(QStringLiteral("key.sec"))), secret);
    QCOMPARE(ReadFile(path(QStringLiteral("key.pub"))), publicKey);
}

void TestRelease::hostileManifestsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");

    QTest::newRow("missing") << "missing" << "gone.json: FAILED: the manifest does not exist";
    // 16 MiB is 16 × 1024 × 1024 = 16777216 bytes; the test file is one byte over that.
    QTest::newRow("over 16 MiB") << "huge" << "huge.json: FAILED: the manifest is larger than 16777216 bytes";
    QTest::newRow("not JSON") << "garbage" << "garbage.json: FAILED: the manifest is not JSON";
    // The row's expected line stops after "a whole".
    QTest::newRow("a size as text") << "wrong type"
                                    << "wrong.json: FAILED: the manifest profiles[0].outputs[0].size is not a whole";
#ifdef Q_OS_UNIX
    QTest::newRow("a FIFO") << "fifo" << "fifo.json: FAILED: the manifest is not a regular file";
    // The output path is replaced by the absolute /dev/zero; refusing it as "not relative" means
    // the device is never read.
    QTest::newRow("a device named as an output") << "device" << "/dev/zero\" is not relative";
#endif
}

// Refused with one clear line and exit status 1, at once.
void TestRelease::hostileManifestsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, line);

    release();
    // A valid manifest, on which the damaged copies are based.
    const QByteArray valid = ReadFile(path(QStringLiteral("out/release.json")));
    // The default name is never created, which serves the "missing" row.
    QString name = QStringLiteral("gone.json");
    if (kind == QLatin1String("huge")) {
        name = QStringLiteral("huge.json");
        QFile file(path(name));
        // resize extends the new empty file with zeros to 16777217 bytes.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(16 * 1024 * 1024 + 1));
    } else if (kind == QLatin1String("garbage")) {
        name = QStringLiteral("garbage.json");
        // The first half of a valid document: JSON cut off partway.
        QVERIFY(WriteFile(path(name), valid.left(valid.size() / 2)));
    } else if (kind == QLatin1String("wrong type")) {
        name = QStringLiteral("wrong.json");
        QByteArray changed = valid;
        // The 8 characters of the quoted size key, colon and space skip to the first output's
        // number; e.g. 2084, becomes "2084", once a quote goes in front and another before the
        // next comma.
        const int at = changed.indexOf("\"size\": ", changed.indexOf("\"outputs\"")) + 8;
        changed.insert(at, '"');
        // The comma is searched from at, which now points at the inserted quote, so the search
        // finds the comma after the digits.
        changed.insert(changed.indexOf(',', at), '"');
        QVERIFY(WriteFile(path(name), changed));
    }
#ifdef Q_OS_UNIX
    if (kind == QLatin1String("fifo")) {
        name = QStringLiteral("fifo.json");
        // Opening a FIFO for reading blocks until a writer opens it. The row expects an immediate
        // refusal on the file type, with status 1.
        QCOMPARE(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // Written inside out/, because manifest paths are relative to the manifest's folder.
        name = QStringLiteral("out/device.json");
        QByteArray changed = valid;
        // Replaces the first quoted "main_board_app.bin" in the manifest.
        changed.replace("\"main_board_app.bin\"", "\"/dev/zero\"");
        QVERIFY(WriteFile(path(name), changed));
    }
#endif
    // Verify without a key; each row expects status 1 and its own line on stdout.
    const CliRun result = run({QStringLiteral("verify"), name});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(line.toUtf8()), result.out.constData());
}

void TestRelease::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // In these rows, usage errors end with status 2, as opposed to 1 for a failed release or
    // verification.
    QTest::newRow("release without a manifest") << QStringList{"release"} << "--manifest is missing";
    QTest::newRow("release of an unknown profile")
        << QStringList{"release", "--manifest", "r.json", "--profile", "9"} << "profile";
    // Index 0 and the name of profile 0 name the same profile, which must be refused as named
    // twice.
    QTest::newRow("release naming a profile twice")
        << QStringList{"release", "--manifest", "r.json", "--profile", "0", "--profile", "主控板"}
        << "profile 0 is named twice";
    QTest::newRow("release with an unknown source format")
        << QStringList{"release", "--manifest", "r.json", "--source-format", "coff"} << "--source-format \"coff\"";
    // The row expects "100" to be refused as a fill value.
    QTest::newRow("release with a fill that is no byte")
        << QStringList{"release", "--manifest", "r.json", "--fill", "100"} << "--fill \"100\"";
    QTest::newRow("verify without a manifest") << QStringList{"verify"} << "no manifest given";
    // keygen needs both files; naming only --secret is a usage error.
    QTest::newRow("keygen without the public file") << QStringList{"keygen", "--secret", "a.sec"}
                                                    << "--secret and --public are both needed";
}

void TestRelease::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    // A usage error must leave the project exactly as it was.
    const QMap<QString, QByteArray> before = FolderState(m_dir->path(), true);
    const CliRun result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("vandrel-cli: ") && QString::fromUtf8(result.err).contains(error),
             result.err.constData());
    QCOMPARE(FolderState(m_dir->path(), true), before);
}

// A file of another size fails at once, however large: it is not hashed.
void TestRelease::verifyComparesSizesFirst()
{
    release();
    const QString image = path(QStringLiteral("out/main_board_app.bin"));
    QFile sparse(image);
    // 10^11 bytes made by resize: a file with a hole that takes almost no disk space.
    const qint64 hugeSize = 100LL * 1000 * 1000 * 1000; // holes, no disk space
    QVERIFY(sparse.open(QIODevice::ReadWrite) && sparse.resize(hugeSize));
    sparse.close();
    // Hashing 100 GB takes over a minute here; comparing sizes, nothing.
    const CliRun result = RunProgram(QStringLiteral(VANDREL_CLI_PATH), {QStringLiteral("verify"),
                                     QStringLiteral("out/release.json")}, m_dir->path(), {}, 30000);
    QCOMPARE(result.exitCode, 1);
    // The manifest records 2084 bytes for this image; the line gives both sizes and no hash.
    QVERIFY2(result.out.contains("out/main_board_app.bin: FAILED: has 100000000000 bytes; the manifest says 2084\n"),
             result.out.constData());
    // A failed file does not stop verification; the next output is still checked and is OK.
    QVERIFY2(result.out.contains("out/main_board_app.s19: OK\n"), result.out.constData());
}

void TestRelease::verifyEscapesPaths_data()
{
    QTest::addColumn<QString>("name");  // an output's path in the manifest
    QTest::addColumn<QString>("shown"); // as the report shows it

    // Line feeds in the name would print a fake "out/fake.bin: OK" line; they are shown as \n, so
    // everything stays on one line.
    QTest::newRow("line feeds forging a verdict") << "zz/x: FAILED: x\nout/fake.bin: OK\nzz"
                                                  << "out/zz/x: FAILED: x\\nout/fake.bin: OK\\nzz";
    QTest::newRow("carriage return") << "a\rfake.bin: OK" << "out/a\\rfake.bin: OK";
    // C0 and C1 control characters are shown as \x with two uppercase hex digits, e.g. BEL as \x07
    // and ESC as \x1B.
    QTest::newRow("bell") << "a\ab" << "out/a\\x07b";
    QTest::newRow("escape sequence") << "a\x1b[2Jb" << "out/a\\x1B[2Jb";
    QTest::newRow("C1 control") << QString("a") + QChar(0x9B) + "b" << "out/a\\x9Bb";
    QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b" << "out/a\\u2028b";
    QTest::newRow("right-to-left override") << QString("a") + QChar(0x202E) + "b" << "out/a\\u202Eb";
}

// A path the manifest gives is shown on one line, escaped: it can neither
// forge a verdict line nor send control bytes to the terminal.
void TestRelease::verifyEscapesPaths()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    release();
    // QJson objects and arrays are values, so each level is taken out, changed and written back in
    // turn: output, outputs, profile, profiles, manifest.
    QJsonObject manifest = QJsonDocument::fromJson(ReadFile(path(QStringLiteral("out/release.json")))).object();
    QJsonArray profiles = manifest.value(QStringLiteral("profiles")).toArray();
    QJsonObject profile = profiles.at(0).toObject();
    QJsonArray outputs = profile.value(QStringLiteral("outputs")).toArray();
    // Output 1 of profile 0 is renamed; the file it now names does not exist.
    QJsonObject output = outputs.at(1).toObject();
    output.insert(QStringLiteral("path"), name);
    outputs.replace(1, output);
    profile.insert(QStringLiteral("outputs"), outputs);
    profiles.replace(0, profile);
    manifest.insert(QStringLiteral("profiles"), profiles);
    // Saved unsigned beside the real manifest and verified without a key, so the path is shown
    // with the out/ prefix.
    QVERIFY(WriteFile(path(QStringLiteral("out/forged.json")), QJsonDocument(manifest).toJson()));

    const CliRun result = run({QStringLiteral("verify"), QStringLiteral("out/forged.json")});
    QCOMPARE(result.exitCode, 1);
    const QString out = QString::fromUtf8(result.out);
    QVERIFY2(out.contains(shown + QStringLiteral(": FAILED: does not exist\n")), result.out.constData());
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 13 lines, exactly as with the real manifest: the escaped characters add no line.
    QCOMPARE(lines.size(), 1 + Firmware.size() * 4); // settings, each source and output, no more
    QVERIFY(!lines.contains(QStringLiteral("out/fake.bin: OK")) && !lines.contains(QStringLiteral("out/a")));
    for (const QChar c : out)
        QVERIFY2(c == QLatin1Char('\n') || !IsHiddenControl(c), qPrintable(QString::number(c.unicode(), 16)));
}

void TestRelease::verifyJsonForEveryOutcome_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("key");   // a key the document has
    QTest::addColumn<QString>("value"); // in its text, when not empty

    // Every row asks for a JSON report of the real manifest.
    const QStringList verify{"verify", "out/release.json", "--json"};
    QTest::newRow("everything holds") << verify + QStringList{"--public-key", "key.pub"} << 0 << "files" << "";
    QTest::newRow("public key missing") << verify + QStringList{"--public-key", "missing.pub"} << 1 << "error"
                                        << "public key \"missing.pub\" does not exist";
    // The out folder holds outputs but no *.pub file.
    QTest::newRow("a folder without public keys") << verify + QStringList{"--public-key", "out"} << 1 << "error"
                                                  << "the key folder \"out\" holds no *.pub file";
    // An existing file that is not a public key; only the opening of the message is checked.
    QTest::newRow("public key not a key") << verify + QStringList{"--public-key", "VandrelSet.ini"} << 1 << "error"
                                          << "public key \"VandrelSet.ini\"";
    // A manifest that cannot be read is reported under "manifestError", not "error".
    QTest::newRow("manifest missing") << QStringList{"verify", "gone.json", "--json"} << 1 << "manifestError"
                                      << "the manifest does not exist";
    // other.pub is made at the start of each row; the manifest was signed with key.sec, so the one
    // trusted key does not match.
    QTest::newRow("a file failed") << verify + QStringList{"--public-key", "other.pub"} << 1 << "files"
                                   << "which none of the 1 trusted keys has";
}

// With --json, every outcome of a verification is one document on stdout.
void TestRelease::verifyJsonForEveryOutcome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, key);
    QFETCH(QString, value);

    release();
    // The second key pair exists only for the "a file failed" row, but it is made in every row.
    const CliRun keys = run({QStringLiteral("keygen"), QStringLiteral("--secret"), QStringLiteral("other.sec"),
                             QStringLiteral("--public"), QStringLiteral("other.pub")});
    QCOMPARE(keys.exitCode, 0);
    const CliRun result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // Checking for a parse error shows stdout is a single JSON document with nothing around it.
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(result.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, result.out.constData());
    QCOMPARE(document.value(QStringLiteral("format")).toString(), QStringLiteral("vandrel-verify/1"));
    // "passed" must agree with the exit status: true exactly when the status is 0.
    QCOMPARE(document.value(QStringLiteral("passed")).toBool(), exitCode == 0);
    QVERIFY2(document.contains(key), result.out.constData());
    // The texts of error, manifestError and every file's reason are joined. An empty expected
    // value matches any text, as in the first row.
    QString said = document.value(QStringLiteral("error")).toString() + document.value(QStringLiteral("manifestError")).toString();
    for (const QJsonValue &file : document.value(QStringLiteral("files")).toArray())
        said += file.toObject().value(QStringLiteral("reason")).toString();
    QVERIFY2(said.contains(value), qPrintable(said));
}

#ifdef Q_OS_UNIX
void TestRelease::keyAndStreamsNeverReplaced_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setup"); // what the case prepares first
    QTest::addColumn<QString>("key");   // the key file whose SHA-256 must stay
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString key = QStringLiteral("key.sec");
    // Builds release arguments for a manifest; an empty secret leaves out --sign, so the release
    // is unsigned.
    const auto release = [](const QString &manifest, const QString &secret) {
        QStringList arguments{QStringLiteral("release"), QStringLiteral("--manifest"), manifest};
        if (!secret.isEmpty())
            arguments << QStringLiteral("--sign") << secret;
        return arguments;
    };
    // Adds one row. The key file defaults to key.sec, and the message is read as UTF-8 so it can
    // hold the profiles' names.
    const auto row = [&](const char *name, const QStringList &arguments, const char *setup, int exitCode,
                         const char *message, const QString &keyFile = QStringLiteral("key.sec")) {
        QTest::newRow(name) << arguments << QString::fromLatin1(setup) << keyFile << exitCode
                            << QString::fromUtf8(message);
    };
    // The key as an output, under every name: refused before anything is written.
    row("manifest is the key", release(key, key), "", 1, "manifest \"key.sec\" is also the secret key \"key.sec\"");
    row("manifest is the key through ./", release("./key.sec", key), "", 1, "manifest \"./key.sec\" is also the secret key");
    row("manifest is a link to the key", release("key-link", key), "link", 1, "manifest \"key-link\" is also the secret key");
    row("manifest is a hard link of the key", release("key-hard", key), "hard link", 1,
        "manifest \"key-hard\" is also the secret key");
    row("manifest through another name of the folder", release("alias/key.sec", key), "alias", 1,
        "manifest \"alias/key.sec\" is also the secret key");
    // A copy of key.sec is placed at m.json.sig and used as the secret key, so the signature path
    // is the key itself.
    row("signature of the manifest is the key", release("m.json", "m.json.sig"), "key at signature", 1,
        "signature \"m.json.sig\" is also the secret key \"m.json.sig\"", QStringLiteral("m.json.sig"));
    // The settings point profile 0's image at key.sec, so the clash is found in the settings
    // rather than on the command line.
    row("a profile's image is the key", release("out/r.json", key), "image is key", 1,
        "new image \"key.sec\" of profile 0 \"主控板\" is also the secret key");
    row("a profile's S-record file is a hard link of the key", release("out/r.json", key), "records are key", 1,
        "S-record file \"key-hard\" of profile 0 \"主控板\" is also the secret key");
    // A copy of the key sits at an output's lock file name and is used as the secret key.
    row("the key is an output's lock file", release("out/r.json", "out/.main_board_app.bin.lock"), "key is lock", 1,
        "secret key \"out/.main_board_app.bin.lock\" is the lock file of new image \"out/main_board_app.bin\"",
        QStringLiteral("out/.main_board_app.bin.lock"));
    // Keygen refuses the same file given under two names as a usage error, status 2.
    row("keygen: the public key is the secret key through ./",
        {"keygen", "--secret", "new.sec", "--public", "./new.sec"}, "", 2, "--secret and --public name the same file");
    row("keygen: the public key through another name of the folder",
        {"keygen", "--secret", "new.sec", "--public", "alias/new.sec"}, "alias", 2,
        "--secret and --public name the same file");

    // A standard stream as a replaced file, however it is named.
    const char manifestWhy[] = "the manifest is written to a file only";
    row("manifest -", release("-", key), "", 2, "--manifest \"-\": the manifest is written to a file only");
    row("manifest /dev/stdout", release("/dev/stdout", key), "", 2, "--manifest \"/dev/stdout\": the manifest");
    row("manifest /dev/stderr", release("/dev/stderr", QString()), "", 2, "--manifest \"/dev/stderr\": the manifest");
    // Names given as descriptor paths are reported together with the stream they resolve to.
    row("manifest /dev/fd/1", release("/dev/fd/1", QString()), "", 2,
        "--manifest \"/dev/fd/1\" (the standard output): the manifest is written to a file only");
    row("manifest /proc/self/fd/2", release("/proc/self/fd/2", QString()), "", 2,
        "--manifest \"/proc/self/fd/2\" (the standard error)");
    row("manifest a link to /dev/stdout", release("so", QString()), "stdout link", 2,
        "--manifest \"so\" (the standard output)");
    // With stdout appended to build.log, /dev/stdout resolves to that file and must still be
    // refused.
    row("manifest /dev/stdout with stdout appended to a file", release("/dev/stdout", QString()), "stdout to file", 2,
        manifestWhy);
    // build.log is where stdout goes, so naming it as the manifest means naming the standard
    // output.
    row("manifest the file stdout is appended to", release("build.log", QString()), "stdout to file", 2,
        "--manifest \"build.log\" (the standard output)");
    // The signature's path beside the manifest is a link to /dev/stdout, which --sign must refuse.
    row("signature a link to /dev/stdout", release("out/m.json", key), "signature link", 2,
        "--sign: the signature \"out/m.json.sig\" beside the manifest names the standard output");
    // The stream is named in the settings rather than on the command line, and this row expects
    // status 1, not 2.
    row("a profile's image /dev/stdout", release("out/r.json", QString()), "image is stdout", 1,
        "profile 0 \"主控板\": new image \"/dev/stdout\" names the standard output, which can only be written "
        "into, never replaced");
    row("keygen --public /dev/stdout", {"keygen", "--secret", "new.sec", "--public", "/dev/stdout"}, "", 2,
        "--public \"/dev/stdout\": a key is made as a new file, never written to a stream");
    row("keygen --secret -", {"keygen", "--secret", "-", "--public", "new.pub"}, "", 2, "--secret \"-\": a key");
    // Shared convert arguments; each row adds an image and a record file, one of which names a
    // stream.
    const QStringList convert{"convert", "--source", "firmware/main_board.bin", "--address", "08000000",
                              "--image-version", "1"};
    row("convert --image /dev/fd/1", convert + QStringList{"--image", "/dev/fd/1", "--s19", "x.s19"}, "", 2,
        "--image \"/dev/fd/1\" (the standard output): the new image is written to a file only");
    // The expected message says record files may be streamed to stdout only as - or /dev/stdout.
    row("convert --s19 /proc/self/fd/2", convert + QStringList{"--image", "x.bin", "--s19", "/proc/self/fd/2"}, "",
        2, "--s19 \"/proc/self/fd/2\" (the standard error): a record file is written to a file whole, or streamed "
           "to the standard output as - or /dev/stdout");
    row("convert --hex /dev/stderr", convert + QStringList{"--image", "x.bin", "--hex", "/dev/stderr"}, "", 2,
        "--hex \"/dev/stderr\": a record file");
    row("convert --image the file stdout is appended to",
        convert + QStringList{"--image", "build.log", "--s19", "x.s19"}, "stdout to file", 2,
        "--image \"build.log\" (the standard output)");
}

// Rows 1 and 2 of the third round: the secret key and the standard streams
// are never replaced, whatever names them. Each case is refused before
// anything is written: every file of the project stays, the key's SHA-256
// too, and a file that stdout is appended to holds what it held.
void TestRelease::keyAndStreamsNeverReplaced()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    QFETCH(QString, key);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    release(); // every output there, so that a replaced one would show
    // The target is used as given, relative or absolute; only the link's own name is placed in the
    // project.
    const auto link = [this](const QString &target, const QString &name) {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()) == 0;
    };
    // Both names are resolved in the project, so the hard link shares the key's inode.
    const auto hardLink = [this](const QString &target, const QString &name) {
        return ::link(QFile::encodeName(path(target)).constData(), QFile::encodeName(path(name)).constData()) == 0;
    };
    // Replaces one key's line in the [Dev0] section: it finds "key=" after "[Dev0]" and rewrites
    // up to the end of the line, e.g. NBin=… becomes NBin=key.sec. The key must be present in that
    // section.
    const auto profile0 = [this](const QByteArray &key, const QByteArray &value) {
        QByteArray settings = ReadFile(path(QStringLiteral("VandrelSet.ini")));
        const int at = settings.indexOf(key + "=", settings.indexOf("[Dev0]"));
        settings.replace(at, settings.indexOf('\n', at) - at, key + "=" + value);
        return WriteFile(path(QStringLiteral("VandrelSet.ini")), settings);
    };
    if (setup == QLatin1String("link"))
        QVERIFY(link(QStringLiteral("key.sec"), QStringLiteral("key-link")));
    else if (setup == QLatin1String("hard link"))
        QVERIFY(hardLink(QStringLiteral("key.sec"), QStringLiteral("key-hard")));
    else if (setup == QLatin1String("alias"))
        QVERIFY(link(m_dir->path(), QStringLiteral("alias")));
    else if (setup == QLatin1String("key at signature"))
        QVERIFY(QFile::copy(path(QStringLiteral("key.sec")), path(QStringLiteral("m.json.sig"))));
    else if (setup == QLatin1String("image is key"))
        QVERIFY(profile0("NBin", "key.sec"));
    else if (setup == QLatin1String("records are key"))
        QVERIFY(hardLink(QStringLiteral("key.sec"), QStringLiteral("key-hard")) && profile0("NS19", "key-hard"));
    else if (setup == QLatin1String("key is lock"))
        QVERIFY(QFile::copy(path(QStringLiteral("key.sec")), path(QStringLiteral("out/.main_board_app.bin.lock"))));
    else if (setup == QLatin1String("stdout link"))
        QVERIFY(link(QStringLiteral("/dev/stdout"), QStringLiteral("so")));
    else if (setup == QLatin1String("signature link"))
        QVERIFY(link(QStringLiteral("/dev/stdout"), QStringLiteral("out/m.json.sig")));
    else if (setup == QLatin1String("image is stdout"))
        QVERIFY(profile0("NBin", "/dev/stdout"));
    else if (setup == QLatin1String("stdout to file"))
        QVERIFY(WriteFile(path(QStringLiteral("build.log")), "EARLIER\n"));

    // Hashes the key file named by the row, which is key.sec, the signature path or the lock file,
    // to prove its content survives the run.
    const QByteArray keySum = QCryptographicHash::hash(ReadFile(path(key)), QCryptographicHash::Sha256);
    // Makes sure there really is a key file to compare, so the hash check below has content to
    // protect.
    QVERIFY(!ReadFile(path(key)).isEmpty());
    // The snapshot is taken after the setup step, so links and build.log count as the starting
    // state.
    const QMap<QString, QByteArray> before = FolderState(m_dir->path(), true);
    // Rows that redirect stdout into build.log go through runIntoFile, so the CLI really finds its
    // standard output in that file.
    const CliRun result = setup == QLatin1String("stdout to file")
        ? runIntoFile(arguments, path(QStringLiteral("build.log")))
        : run(arguments);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    QCOMPARE(result.exitCode, exitCode);
    // Refused runs write nothing to stdout. In the runIntoFile rows out is always empty, and
    // build.log is covered by the snapshot.
    QVERIFY(result.out.isEmpty());
    QCOMPARE(FolderState(m_dir->path(), true), before);
    QCOMPARE(QCryptographicHash::hash(ReadFile(path(key)), QCryptographicHash::Sha256), keySum);
}
#endif

#ifdef Q_OS_UNIX
void TestRelease::verifyReportThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QString>("cause");

    // Writes to /dev/full fail with ENOSPC.
    QTest::newRow("a full disk") << ">/dev/full" << "No space left on device";
    // >&- closes descriptor 1 before the CLI starts, so writes fail with EBADF.
    QTest::newRow("stdout closed") << ">&-" << "Bad file descriptor";
}

// The verdicts are the report: when they cannot be written the run fails,
// saying so, as every other report does.
void TestRelease::verifyReportThatCannotBeWritten()
{
    QFETCH(QString, redirection);
    QFETCH(QString, cause);

    release();
    QString error;
    QByteArray output;
    // "$0" and "$1" are the CLI path and the project folder passed after the script. 2>&1 comes
    // before the redirection, so stderr stays on the captured pipe while only stdout goes to the
    // broken target. echo prints the exit status.
    const QString line = QStringLiteral("\"$0\" verify out/release.json 2>&1 %1; echo \"exit $?\"").arg(redirection);
    QVERIFY2(RunTool(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && ") + line,
                                              QStringLiteral(VANDREL_CLI_PATH), m_dir->path()},
                     &output, &error),
             qPrintable(error));
    // The whole captured text must be exactly the one error line followed by "exit 1".
    QCOMPARE(QString::fromUtf8(output),
             QStringLiteral("vandrel-cli: cannot write to the standard output: %1\nexit 1\n").arg(cause));
}

// A release killed outright, with a profile half written and the locks of
// its set held, leaves nothing that keeps the next release out: its locks
// are stale (their process is gone) and taken over; its temporary files are
// never taken for outputs.
void TestRelease::killedReleaseLeavesNoObstacle()
{
    release();
    // The out folder as the first release left it, to compare against after the kill.
    const QMap<QString, QByteArray> released = FolderState(path(QStringLiteral("out")));
    // The last profile's source is grown to 48 MiB of 0x42 bytes, so writing its image lasts long
    // enough to be caught in the middle.
    QFile large(path(QStringLiteral("firmware/display_panel.bin")));
    QVERIFY(large.open(QIODevice::WriteOnly));
    const QByteArray mebibyte(1024 * 1024, '\x42');
    for (int i = 0; i < 48; ++i)
        QCOMPARE(large.write(mebibyte), qint64(mebibyte.size()));
    large.close();

    QProcess killed;
    killed.setWorkingDirectory(m_dir->path());
    // No --time: this run and the next one use whatever time the CLI picks when none is given.
    killed.start(QStringLiteral(VANDREL_CLI_PATH),
                 {QStringLiteral("release"), QStringLiteral("--manifest"), QStringLiteral("out/release.json"),
                  QStringLiteral("--sign"), QStringLiteral("key.sec")});
    QVERIFY(killed.waitForStarted());
    bool writing = false;
    // Polls every 5 ms for up to 30 s of sleeping, and stops early if the process ends by itself.
    for (int waited = 0; !writing && waited < 30000 && killed.state() == QProcess::Running; waited += 5) {
        const QFileInfoList temporary = QDir(path(QStringLiteral("out")))
                                            .entryInfoList({QStringLiteral(".display_panel_app.bin.*.tmp")},
                                                           QDir::Files | QDir::Hidden);
        // Waits for a hidden temporary file of the last image that already holds more than 10 MiB,
        // so the kill lands mid-write.
        writing = !temporary.isEmpty() && temporary.constFirst().size() > 10 * 1024 * 1024;
        QTest::qSleep(5);
    }
    QVERIFY2(writing, "the release ended before it could be killed");
    // On Unix kill sends SIGKILL, so none of the CLI's own cleanup can run.
    killed.kill();
    QVERIFY(killed.waitForFinished(30000));
    // The manifest's lock file is still there after the kill; the next release has to take it
    // over.
    QVERIFY(QFileInfo::exists(path(QStringLiteral("out/.release.json.lock"))));
    // The kill came before the manifest was replaced, so it still holds the first release's bytes.
    QCOMPARE(ReadFile(path(QStringLiteral("out/release.json"))), released.value(QStringLiteral("release.json")));

    // The next release runs over the stale lock and the leftover temporary file and must succeed.
    const CliRun next = run({QStringLiteral("release"), QStringLiteral("--manifest"), QStringLiteral("out/release.json"),
                             QStringLiteral("--sign"), QStringLiteral("key.sec")});
    QVERIFY2(next.exitCode == 0, next.err.constData());
    const CliRun verified = run({QStringLiteral("verify"), QStringLiteral("out/release.json"),
                                 QStringLiteral("--public-key"), QStringLiteral("key.pub")});
    QVERIFY2(verified.exitCode == 0, verified.out + verified.err);
    // After the successful release, no .lock file of any name is left in out/.
    for (const QString &name : QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.endsWith(QLatin1String(".lock")), qPrintable(name));
}
#endif

// Builds a main on QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRelease)
#include "tst_release.moc"
