// A release whose hashing stops on a fault of its own (an allocation that
// throws on the hashing thread) fails as such, naming the profile, and leaves
// the folder as it was: before, the release said a profile "wrote other files
// than asked".

#include "releaserun.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <new>

class TestReleaseRun : public QObject
{
    Q_OBJECT

private slots:
    void hashingFault_data();
    void hashingFault();
};

namespace {

// Three profiles let the fault fall on the first or the last one while others are still in the
// run.
constexpr int Profiles = 3;

// Each profile reads p<index>.bin and writes its image and S-record file beside it in the folder.
ReleaseRequest ReleaseIn(const QDir &dir)
{
    ReleaseRequest release;
    release.settingsPath = dir.filePath(QStringLiteral("VandrelSet.ini"));
    release.manifestPath = dir.filePath(QStringLiteral("release.json"));
    release.toolName = QStringLiteral("vandrel-cli");
    release.toolVersion = QStringLiteral("test");
    for (int index = 0; index < Profiles; ++index) {
        ReleaseProfile profile;
        profile.index = index;
        profile.name = QStringLiteral("P%1").arg(index);
        ConversionRequest &request = profile.request;
        request.sourcePath = dir.filePath(QStringLiteral("p%1.bin").arg(index));
        request.setOutput(OutputKind::Image, dir.filePath(QStringLiteral("p%1_app.bin").arg(index)));
        request.setRecordOutputs(dir.filePath(QStringLiteral("p%1_app.s19").arg(index)), QString());
        request.startAddress = 0x08000000;
        request.version = 101;
        request.wallClock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        request.settingsPath = release.settingsPath;
        release.profiles.push_back(profile);
    }
    return release;
}

} // namespace

void TestReleaseRun::hashingFault_data()
{
    QTest::addColumn<int>("throwingProfile"); // -1: none
    QTest::newRow("no fault") << -1;
    QTest::newRow("first profile") << 0;
    QTest::newRow("last profile") << Profiles - 1;
}

void TestReleaseRun::hashingFault()
{
    QFETCH(int, throwingProfile);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QDir dir(temporary.path());
    // The inputs and a previous manifest are written before the snapshot, so a failed run must
    // leave even these untouched.
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("VandrelSet.ini")), "[Sys]\nDevs=3\n"));
    for (int index = 0; index < Profiles; ++index)
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("p%1.bin").arg(index)), QByteArray(4096 + index, char(index))));
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("release.json")), "previous manifest"));
    const QMap<QString, QByteArray> before = FolderState(dir.path());

    ReleaseRequest release = ReleaseIn(dir);
    // The hook gets each profile's index while hashing and throws std::bad_alloc for the chosen
    // one; -1 matches no profile.
    release.whileHashing = [throwingProfile](int profileIndex) {
        if (profileIndex == throwingProfile)
            throw std::bad_alloc();
    };
    const Failure failure = RunRelease(release);

    if (throwingProfile < 0) {
        QVERIFY2(!failure, qPrintable(failure.text()));
        // On success the old placeholder is replaced by JSON object text.
        QVERIFY(ReadFile(dir.filePath(QStringLiteral("release.json"))).startsWith('{'));
        return;
    }
    QCOMPARE(failure.kind(), FailureKind::Fault);
    QVERIFY2(failure.text().contains(QStringLiteral("profile %1 could not be hashed").arg(throwingProfile)),
             qPrintable(failure.text()));
    // Equal folder states mean no output was left behind and the previous manifest was kept.
    QCOMPARE(FolderState(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestReleaseRun)
#include "tst_releaserun.moc"
