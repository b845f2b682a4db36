#include "factoryfixtures.h"
#include "programrun.h"
#include "referencetools.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
using namespace FactoryFixture;

const QString Time = QStringLiteral("2026-12-09 12:00:00");

QString Hex8(quint64 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The fixture's map with a line of [Dev0] replaced or added, a region's
// section replaced, or sections appended.
QByteArray Edited(const QByteArray &settings, const QByteArray &from, const QByteArray &to)
{
    QByteArray edited = settings;
    return edited.replace(from, to);
}
} // namespace

// vandrel-cli factory on a project of a bootloader ELF, the stamped image
// of an Intel HEX source and a raw configuration page, against merges by
// srec_cat and python3-intelhex; every refusal leaving each file as it was.
class TestFactoryCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void matchesIndependentMerges_data();
    void matchesIndependentMerges();
    void reportNamesEachRegion();
    void addressSpaceEdges_data();
    void addressSpaceEdges();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void profileWithoutMapIsRefusedByName();
    void inspectChecksEachRegion_data();
    void inspectChecksEachRegion();
    void releaseVerifiesFactoryFiles_data();
    void releaseVerifiesFactoryFiles();
    void releaseRefusesMapChangingNothing();

private:
    ProgramRun factory(const QStringList &arguments) const;
    bool referenceMerge(const QString &erased, const QString &range, const QString &entry, const QStringList &parts,
                        QString *error) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_fixtures;
    quint32 m_bootEntry = 0;
};

void TestFactoryCli::initTestCase()
{
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    QVERIFY(m_dir.isValid());
    QString error;
    m_fixtures = m_dir.filePath(QStringLiteral("fixtures"));
    QVERIFY(QDir().mkpath(m_fixtures));
    QVERIFY2(BuildFactoryFixtures(m_fixtures, &error), qPrintable(error));
    QVERIFY2(BootloaderEntry(m_fixtures, &m_bootEntry, &error), qPrintable(error));
}

// Each test starts from the fixture files and an empty out/.
void TestFactoryCli::init()
{
    for (const char *name : {Bootloader, Application, Config}) {
        const QString target = path(QLatin1String(name));
        QFile::remove(target);
        QVERIFY(QFile::copy(QDir(m_fixtures).filePath(QLatin1String(name)), target));
    }
    QDir(path(QStringLiteral("out"))).removeRecursively();
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
}

ProgramRun TestFactoryCli::factory(const QStringList &arguments) const
{
    return RunProgram(QStringLiteral(VANDREL_CLI_PATH), QStringList{QStringLiteral("factory"), QStringLiteral("--time"), Time} + arguments,
                      m_dir.path());
}

bool TestFactoryCli::referenceMerge(const QString &erased, const QString &range, const QString &entry,
                                    const QStringList &parts, QString *error) const
{
    QStringList arguments{QStringLiteral(REFERENCE_MERGE), QStringLiteral("--erased"), erased,
                          QStringLiteral("--range"), range, QStringLiteral("--entry"), entry,
                          QStringLiteral("--bin"), path(QStringLiteral("out/factory.bin")),
                          QStringLiteral("--s19"), path(QStringLiteral("out/factory.s19")),
                          QStringLiteral("--hex"), path(QStringLiteral("out/factory.hex"))};
    for (const QString &part : parts)
        arguments << QStringLiteral("--part") << part;
    const ProgramRun run = RunProgram(QStringLiteral("/usr/bin/python3"), arguments, m_dir.path());
    if (run.exitCode != 0)
        *error = QString::fromUtf8(run.err);
    return run.exitCode == 0;
}

void TestFactoryCli::matchesIndependentMerges_data()
{
    QTest::addColumn<QByteArray>("profileLines");
    QTest::addColumn<QString>("erased");
    QTest::addColumn<bool>("boot");

    QTest::newRow("boot region, erased FF") << QByteArray("Boot=boot\n") << "FF" << true;
    QTest::newRow("boot region, erased 00") << QByteArray("Boot=boot\nErased=00\n") << "00" << true;
    // One content states a start address (the bootloader's ELF entry): no
    // conflict, and the record files state none.
    QTest::newRow("no boot region") << QByteArray() << "FF" << false;
}

void TestFactoryCli::matchesIndependentMerges()
{
    QFETCH(QByteArray, profileLines);
    QFETCH(QString, erased);
    QFETCH(bool, boot);
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), FactorySettings(profileLines)));

    const ProgramRun run = factory({});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QString error;
    const QStringList parts{QStringLiteral("elf:") + path(QLatin1String(Bootloader)),
                            QStringLiteral("bin:%1@%2").arg(path(QStringLiteral("out/app.bin")), Hex8(SlotStart)),
                            QStringLiteral("bin:%1@%2").arg(path(QLatin1String(Config)), Hex8(ConfigStart))};
    const QString entry = boot ? Hex8(m_bootEntry) : QStringLiteral("none");
    QVERIFY2(referenceMerge(erased, Hex8(BootStart) + QLatin1Char('-') + Hex8(FlashEnd), entry, parts, &error),
             qPrintable(error));
    // The stamped application's own .s19 keeps its fixed end line.
    QVERIFY(ReadFile(path(QStringLiteral("out/app.s19"))).endsWith("S705080052910F\n"));
}

// The JSON layout: each region's range and counts, and the SHA-256 of its
// bytes in the .bin and of the whole .bin, as Qt's hash of the file gives them.
void TestFactoryCli::reportNamesEachRegion()
{
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), FactorySettings("Boot=boot\n")));
    const ProgramRun run = factory({QStringLiteral("--json")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    QVERIFY(report.value(QStringLiteral("$schema")).toString().endsWith(QStringLiteral("/factory-1.schema.json")));
    const QJsonObject profile = report.value(QStringLiteral("profiles")).toArray().at(0).toObject();
    const QByteArray binary = ReadFile(path(QStringLiteral("out/factory.bin")));
    QCOMPARE(qint64(binary.size()), qint64(FlashEnd - BootStart));
    const auto sha256 = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    QCOMPARE(profile.value(QStringLiteral("binary")).toObject().value(QStringLiteral("sha256")).toString(),
             sha256(binary));

    const struct
    {
        const char *name;
        quint32 start;
        quint32 size;
        const char *content;
        qint64 dataBytes; // -1: not known here
    } regions[] = {{"boot", BootStart, BootSize, "file", -1},
                   {"application", SlotStart, SlotSize, "image", QFileInfo(path(QStringLiteral("out/app.bin"))).size()},
                   {"config", ConfigStart, ConfigSize, "file", ConfigBytes},
                   {"spare", SpareStart, SpareSize, "erased", 0}};
    const QJsonArray shown = profile.value(QStringLiteral("regions")).toArray();
    QCOMPARE(shown.size(), 4);
    for (int i = 0; i < shown.size(); ++i) {
        const QJsonObject region = shown.at(i).toObject();
        QCOMPARE(region.value(QStringLiteral("name")).toString(), QLatin1String(regions[i].name));
        QCOMPARE(region.value(QStringLiteral("start")).toString(), QStringLiteral("0x") + Hex8(regions[i].start));
        QCOMPARE(region.value(QStringLiteral("content")).toString(), QLatin1String(regions[i].content));
        const qint64 data = qint64(region.value(QStringLiteral("dataBytes")).toDouble());
        const qint64 fill = qint64(region.value(QStringLiteral("fillBytes")).toDouble());
        if (regions[i].dataBytes >= 0)
            QCOMPARE(data, regions[i].dataBytes);
        QCOMPARE(data + fill, qint64(regions[i].size));
        QCOMPARE(region.value(QStringLiteral("sha256")).toString(),
                 sha256(binary.mid(int(regions[i].start - BootStart), int(regions[i].size))));
    }
    QCOMPARE(profile.value(QStringLiteral("entryAddress")).toString(), QStringLiteral("0x") + Hex8(m_bootEntry));

    // The text report says the same, and how the gaps were written.
    const ProgramRun text = factory({});
    QVERIFY2(text.exitCode == 0, text.err.constData());
    QVERIFY(text.out.contains("region \"config\" 0x08010000-0x08010800 (2048 bytes): raw binary \"config.bin\"; "
                              "256 bytes data, 1792 bytes fill; SHA-256 "
                              + sha256(binary.mid(int(ConfigStart - BootStart), int(ConfigSize))).toLatin1()));
    QVERIFY(text.out.contains("the .bin holds the erased value 0xFF in each; the .s19 and .hex leave them out"));
}

// A region at address 0, and one ending at 0xFFFFFFFF: the stamped image
// beside a raw page at either end of the address space.
void TestFactoryCli::addressSpaceEdges_data()
{
    QTest::addColumn<quint32>("imageAddress");
    QTest::addColumn<quint32>("pageAddress");

    QTest::newRow("region at 0") << quint32(0x00001000) << quint32(0x00000000);
    QTest::newRow("region ending at FFFFFFFF") << quint32(0xFFFF0000) << quint32(0xFFFFFF00);
}

void TestFactoryCli::addressSpaceEdges()
{
    QFETCH(quint32, imageAddress);
    QFETCH(quint32, pageAddress);
    QByteArray source(3000, Qt::Uninitialized);
    for (int i = 0; i < source.size(); ++i)
        source[i] = char(i * 7 + 1);
    QVERIFY(WriteFile(path(QStringLiteral("source.bin")), source));
    QVERIFY(WriteFile(path(QStringLiteral("page.bin")), QByteArray(256, '\x5A')));
    const QByteArray settings = "[Sys]\nDevs=1\nAddr=" + Hex8(imageAddress).toLatin1()
        + "\nVer=1\n[Dev0]\nName=edge\nPBin=source.bin\nNBin=out/app.bin\nNS19=out/app.s19\n"
          "Regions=2\nFactory=out/factory.bin\n"
          "[Dev0Region0]\nName=page\nStart=" + Hex8(pageAddress).toLatin1() + "\nSize=0x100\nFile=page.bin\n"
          "[Dev0Region1]\nName=app\nStart=" + Hex8(imageAddress).toLatin1() + "\nSize=0x1000\nContent=image\n";
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), settings));
    const ProgramRun run = factory({QStringLiteral("--max-size"), QStringLiteral("0x10000")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const quint64 start = qMin(imageAddress, pageAddress);
    const quint64 end = qMax<quint64>(quint64(imageAddress) + 0x1000, quint64(pageAddress) + 0x100);
    QString error;
    QVERIFY2(referenceMerge(QStringLiteral("FF"), Hex8(start) + QLatin1Char('-') + Hex8(end), QStringLiteral("none"),
                            {QStringLiteral("bin:%1@%2").arg(path(QStringLiteral("out/app.bin")), Hex8(imageAddress)),
                             QStringLiteral("bin:%1@%2").arg(path(QStringLiteral("page.bin")), Hex8(pageAddress))},
                            &error),
             qPrintable(error));
}

// Each refusal: exit status 1, a message naming the regions, and every file
// as it was (the previous outputs, no temporary or lock file left).
void TestFactoryCli::refusalsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QByteArray bootRegion = "[Dev0Region0]\nName=boot\nStart=08000000\nSize=16K\n";
    const QByteArray configRegion = "[Dev0Region2]\nName=config\nStart=08010000\nSize=2K\nFile=config.bin\n";
    const QByteArray spareRegion = "[Dev0Region3]\nName=spare\nStart=08010800\nSize=0x800\n";
    QTest::newRow("overlap by one byte")
        << bootRegion << QByteArray("[Dev0Region0]\nName=boot\nStart=08000000\nSize=16385\n") << QStringList()
        << "region \"boot\" (0x08000000-0x08004001 (16385 bytes)) and region \"application\" "
           "(0x08004000-0x08010000 (49152 bytes)) overlap by 1 byte, from 0x08004000 to 0x08004000";
    // The same file in two regions: identical bytes, still two regions on one address.
    QTest::newRow("identical bytes overlapping")
        << spareRegion
        << QByteArray("[Dev0Region3]\nName=spare\nStart=08010000\nSize=0x800\nFile=config.bin\n") << QStringList()
        << "region \"config\" (0x08010000-0x08010800 (2048 bytes)) and region \"spare\" "
           "(0x08010000-0x08010800 (2048 bytes)) overlap by 2048 bytes, from 0x08010000 to 0x080107FF";
    QTest::newRow("content past its region")
        << configRegion << QByteArray("[Dev0Region2]\nName=config\nStart=08010000\nSize=128\nFile=config.bin\n")
        << QStringList()
        << "the content of region \"config\" (0x08010000-0x08010080 (128 bytes)), raw binary \"config.bin\", "
           "spans 256 bytes from 0x08010000 to 0x080100FF: 128 bytes more than the region holds";
    QTest::newRow("content outside the map")
        << configRegion << QByteArray("[Dev0Region2]\nName=config\nStart=08010000\nSize=2K\nFile=far.hex\n")
        << QStringList() << "has data at 0x20000000, outside every region of the map";
    QTest::newRow("region past 4 GiB")
        << spareRegion << QByteArray("[Dev0Region3]\nName=spare\nStart=FFFFF800\nSize=0x1000\n") << QStringList()
        << "region \"spare\" (0xFFFFF800-0x100000800 (4096 bytes)) runs 2048 bytes past 0xFFFFFFFF";
    QTest::newRow("two start addresses")
        << configRegion << QByteArray("[Dev0Region2]\nName=config\nStart=08010000\nSize=2K\nFile=started.hex\n")
        << QStringList()
        << "Intel HEX \"started.hex\" of region \"config\" (0x08010000-0x08010800 (2048 bytes)) states "
           "0x08010000; name the region to start from with Boot=";
    QTest::newRow("erased value not a byte")
        << QByteArray("Factory=out/factory.bin\n") << QByteArray("Factory=out/factory.bin\nErased=1FF\n")
        << QStringList() << "[Dev0] Erased=\"1FF\" is not a byte in hexadecimal (00 to FF)";
    QTest::newRow("missing file")
        << configRegion << QByteArray("[Dev0Region2]\nName=config\nStart=08010000\nSize=2K\nFile=gone.bin\n")
        << QStringList() << "region \"config\": file \"gone.bin\" does not exist";
    QTest::newRow(".bin over its limit")
        << QByteArray() << QByteArray() << QStringList{QStringLiteral("--max-size"), QStringLiteral("64K")}
        << "the factory .bin would span 69632 bytes from 0x08000000 to 0x08010FFF, more than the limit of 65536 bytes";
}

void TestFactoryCli::refusalsChangeNothing()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A page linked far away, and one that states its own start address.
    QString error;
    QVERIFY2(RunTool(QStringLiteral("srec_cat"),
                     {path(QLatin1String(Config)), QStringLiteral("-binary"), QStringLiteral("-offset"),
                      QStringLiteral("0x20000000"), QStringLiteral("-o"), path(QStringLiteral("far.hex")),
                      QStringLiteral("-intel")},
                     nullptr, &error),
             qPrintable(error));
    QVERIFY2(RunTool(QStringLiteral("srec_cat"),
                     {path(QLatin1String(Config)), QStringLiteral("-binary"), QStringLiteral("-offset"),
                      QStringLiteral("0x08010000"), QStringLiteral("-execution-start-address"),
                      QStringLiteral("0x08010000"), QStringLiteral("-o"), path(QStringLiteral("started.hex")),
                      QStringLiteral("-intel")},
                     nullptr, &error),
             qPrintable(error));
    // A run that succeeded first: its files must stay as they are.
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), FactorySettings(QByteArray())));
    const ProgramRun first = factory({QStringLiteral("--time"), QStringLiteral("2026-01-01 00:00:00")});
    QVERIFY2(first.exitCode == 0, first.err.constData());
    const QByteArray settings = FactorySettings(QByteArray());
    QVERIFY(from.isEmpty() || settings.contains(from));
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), from.isEmpty() ? settings : Edited(settings, from, to)));
    const QMap<QString, QByteArray> before = FolderState(m_dir.path(), true);

    const ProgramRun run = factory(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(FolderState(m_dir.path(), true) == before);
}

void TestFactoryCli::profileWithoutMapIsRefusedByName()
{
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")),
                      "[Sys]\nDevs=1\nAddr=08004000\nVer=1\n[Dev0]\nName=plain\nPBin=app.hex\nNBin=out/a.bin\n"
                      "NS19=out/a.s19\n"));
    const ProgramRun all = factory({});
    QCOMPARE(all.exitCode, 1);
    QVERIFY2(all.err.contains("declares no memory map"), all.err.constData());
    const ProgramRun one = factory({QStringLiteral("--profile"), QStringLiteral("plain")});
    QCOMPARE(one.exitCode, 1);
    QVERIFY2(one.err.contains("profile 0 of settings file \"VandrelSet.ini\" declares no memory map"),
             one.err.constData());
    QCOMPARE(FolderEntries(path(QStringLiteral("out"))), QStringList());
}

// inspect FILE --map: a byte changed in one region fails that region alone,
// with its address; the image region fails by the stamped image's checks.
void TestFactoryCli::inspectChecksEachRegion_data()
{
    QTest::addColumn<qint64>("changed"); // offset in the .bin; -1: none, -2: one byte cut off
    QTest::addColumn<QString>("failed");  // the region that fails; empty: none
    QTest::addColumn<QString>("detail");

    QTest::newRow("as written") << qint64(-1) << QString() << QString();
    QTest::newRow("bootloader byte") << qint64(0x10) << "boot" << "at 0x08000010";
    QTest::newRow("payload byte") << qint64(SlotStart - BootStart + 100) << "application"
                                  << "the stamped image fails its checks";
    QTest::newRow("erased after the image") << qint64(SlotStart - BootStart + SlotSize - 1) << "application"
                                            << "at 0x0800FFFF";
    QTest::newRow("config byte") << qint64(ConfigStart - BootStart + 5) << "config" << "at 0x08010005";
    QTest::newRow("erased region") << qint64(SpareStart - BootStart + 7) << "spare" << "at 0x08010807";
}

void TestFactoryCli::inspectChecksEachRegion()
{
    QFETCH(qint64, changed);
    QFETCH(QString, failed);
    QFETCH(QString, detail);
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), FactorySettings("Boot=boot\n")));
    const ProgramRun written = factory({QStringLiteral("--formats"), QStringLiteral("bin")});
    QVERIFY2(written.exitCode == 0, written.err.constData());
    QByteArray bytes = ReadFile(path(QStringLiteral("out/factory.bin")));
    if (changed >= 0)
        bytes[int(changed)] = char(bytes.at(int(changed)) ^ 0x01);
    QVERIFY(WriteFile(path(QStringLiteral("checked.bin")), bytes));

    const ProgramRun run = RunProgram(QStringLiteral(VANDREL_CLI_PATH),
                                      {QStringLiteral("inspect"), QStringLiteral("checked.bin"), QStringLiteral("--map"),
                                       QStringLiteral("board"), QStringLiteral("--json")},
                                      m_dir.path());
    QCOMPARE(run.exitCode, failed.isEmpty() ? 0 : 1);
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(report.value(QStringLiteral("passed")).toBool(), failed.isEmpty());
    const QJsonArray regions = report.value(QStringLiteral("regions")).toArray();
    QCOMPARE(regions.size(), 4);
    for (const QJsonValue &value : regions) {
        const QJsonObject region = value.toObject();
        const bool fails = region.value(QStringLiteral("name")).toString() == failed;
        QCOMPARE(region.value(QStringLiteral("passed")).toBool(), !fails);
        if (fails)
            QVERIFY2(region.value(QStringLiteral("detail")).toString().contains(detail),
                     qPrintable(region.value(QStringLiteral("detail")).toString()));
    }
    QCOMPARE(regions.at(1).toObject().value(QStringLiteral("image")).toObject().value(QStringLiteral("passed")).toBool(),
             failed != QStringLiteral("application") || !detail.contains(QStringLiteral("image")));

    // --quiet: the status alone, and a line on stderr for the region that fails.
    const ProgramRun quiet = RunProgram(QStringLiteral(VANDREL_CLI_PATH),
                                        {QStringLiteral("inspect"), QStringLiteral("checked.bin"), QStringLiteral("--map"),
                                         QStringLiteral("board"), QStringLiteral("--quiet")},
                                        m_dir.path());
    QCOMPARE(quiet.exitCode, run.exitCode);
    QVERIFY(quiet.out.isEmpty());
    QCOMPARE(quiet.err.isEmpty(), failed.isEmpty());
    if (!failed.isEmpty())
        QVERIFY2(quiet.err.contains(QStringLiteral("region \"%1\": ").arg(failed).toUtf8()), quiet.err.constData());

    // One byte short: the file is not the map's .bin, and says so.
    QVERIFY(WriteFile(path(QStringLiteral("checked.bin")), bytes.left(bytes.size() - 1)));
    const ProgramRun cut = RunProgram(QStringLiteral(VANDREL_CLI_PATH),
                                      {QStringLiteral("inspect"), QStringLiteral("checked.bin"), QStringLiteral("--map"),
                                       QStringLiteral("0")},
                                      m_dir.path());
    QCOMPARE(cut.exitCode, 1);
    QVERIFY2(cut.out.contains("the file holds 69631 bytes; the map's .bin spans 69632 bytes"), cut.out.constData());
}

QTEST_GUILESS_MAIN(TestFactoryCli)
// A release of a project with a map records its factory files and the
// layout; verify passes on it, and names the file or region that a changed
// byte, a missing file or a manifest that lies about a region makes fail.
void TestFactoryCli::releaseVerifiesFactoryFiles_data()
{
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QStringList>("expected"); // in verify's output; none: it passes

    QTest::newRow("as released") << QString() << QStringList();
    QTest::newRow("byte changed in a region")
        << "byte" << QStringList{QStringLiteral("out/factory.bin"), QStringLiteral("SHA-256 differs")};
    // The .bin's own hash rewritten to match: the region's bytes still tell.
    QTest::newRow("byte changed, manifest rehashed")
        << "byte+hash"
        << QStringList{QStringLiteral("out/factory.bin: FAILED: region \"config\" (file): the SHA-256 of its bytes "
                                      "differs from the manifest's")};
    QTest::newRow("factory file missing") << "missing" << QStringList{QStringLiteral("out/factory.hex")};
    QTest::newRow("region said to be erased")
        << "lie"
        << QStringList{QStringLiteral("out/factory.bin: FAILED: region \"config\" (erased): its byte at 0x08010000 is "
                                      "0x03, not 0xFF as erased")};
    QTest::newRow("region file changed")
        << "source" << QStringList{QStringLiteral("config.bin: FAILED: its SHA-256 differs from the manifest's")};
}

void TestFactoryCli::releaseVerifiesFactoryFiles()
{
    QFETCH(QString, tamper);
    QFETCH(QStringList, expected);
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), FactorySettings("Boot=boot\n")));
    const QString manifestPath = path(QStringLiteral("out/release.json"));
    const ProgramRun released = RunProgram(QStringLiteral(VANDREL_CLI_PATH),
                                           {QStringLiteral("release"), QStringLiteral("--time"), Time,
                                            QStringLiteral("--manifest"), QStringLiteral("out/release.json")},
                                           m_dir.path());
    QVERIFY2(released.exitCode == 0, released.err.constData());
    const auto sha256 = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    QJsonObject manifest = QJsonDocument::fromJson(ReadFile(manifestPath)).object();
    QJsonArray profiles = manifest.value(QStringLiteral("profiles")).toArray();
    QJsonObject profile = profiles.at(0).toObject();
    QJsonObject factory = profile.value(QStringLiteral("factory")).toObject();

    // What was recorded, against the files as Qt's hash reads them.
    QByteArray binary = ReadFile(path(QStringLiteral("out/factory.bin")));
    QJsonArray files = factory.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 3);
    for (int i = 0; i < files.size(); ++i) {
        const QJsonObject file = files.at(i).toObject();
        const QByteArray bytes = ReadFile(QDir(path(QStringLiteral("out"))).filePath(file.value(QStringLiteral("path")).toString()));
        QCOMPARE(file.value(QStringLiteral("sha256")).toString(), sha256(bytes));
    }
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("path")).toString(), QStringLiteral("factory.bin"));
    QJsonArray regions = factory.value(QStringLiteral("regions")).toArray();
    QCOMPARE(regions.size(), 4);
    QJsonObject config = regions.at(2).toObject();
    QCOMPARE(config.value(QStringLiteral("sha256")).toString(),
             sha256(binary.mid(int(ConfigStart - BootStart), int(ConfigSize))));
    QCOMPARE(config.value(QStringLiteral("source")).toObject().value(QStringLiteral("sha256")).toString(),
             sha256(ReadFile(path(QLatin1String(Config)))));
    QCOMPARE(regions.at(0).toObject().value(QStringLiteral("boot")).toBool(), true);

    if (tamper.startsWith(QLatin1String("byte"))) {
        binary[int(ConfigStart - BootStart)] = char(binary.at(int(ConfigStart - BootStart)) ^ 0x01);
        QVERIFY(WriteFile(path(QStringLiteral("out/factory.bin")), binary));
    }
    if (tamper == QLatin1String("byte+hash")) {
        QJsonObject bin = files.at(0).toObject();
        bin.insert(QStringLiteral("sha256"), sha256(binary));
        files.replace(0, bin);
    } else if (tamper == QLatin1String("missing")) {
        QVERIFY(QFile::remove(path(QStringLiteral("out/factory.hex"))));
    } else if (tamper == QLatin1String("lie")) {
        config.insert(QStringLiteral("content"), QStringLiteral("erased"));
        config.remove(QStringLiteral("source"));
        regions.replace(2, config);
    } else if (tamper == QLatin1String("source")) {
        QVERIFY(WriteFile(path(QLatin1String(Config)), QByteArray(ConfigBytes, '\x11')));
    }
    factory.insert(QStringLiteral("files"), files);
    factory.insert(QStringLiteral("regions"), regions);
    profile.insert(QStringLiteral("factory"), factory);
    profiles.replace(0, profile);
    manifest.insert(QStringLiteral("profiles"), profiles);
    if (tamper == QLatin1String("byte+hash") || tamper == QLatin1String("lie"))
        QVERIFY(WriteFile(manifestPath, QJsonDocument(manifest).toJson()));

    const ProgramRun verified = RunProgram(QStringLiteral(VANDREL_CLI_PATH),
                                           {QStringLiteral("verify"), QStringLiteral("out/release.json")}, m_dir.path());
    const QString said = QString::fromUtf8(verified.out + verified.err);
    QVERIFY2((verified.exitCode == 0) == expected.isEmpty(), qPrintable(said));
    for (const QString &text : expected)
        QVERIFY2(said.contains(text), qPrintable(said));
    if (expected.isEmpty())
        QVERIFY2(said.contains(QStringLiteral("out/factory.bin: OK: region \"config\" (file)")), qPrintable(said));
}

// A map the factory command refuses stops the whole release before it
// writes: the previous release, its manifest and factory files stay as they were.
void TestFactoryCli::releaseRefusesMapChangingNothing()
{
    const QStringList release{QStringLiteral("release"), QStringLiteral("--time"), Time, QStringLiteral("--manifest"),
                              QStringLiteral("out/release.json")};
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")), FactorySettings(QByteArray())));
    const ProgramRun first = RunProgram(QStringLiteral(VANDREL_CLI_PATH), release, m_dir.path());
    QVERIFY2(first.exitCode == 0, first.err.constData());
    QVERIFY(QFileInfo::exists(path(QStringLiteral("out/factory.hex"))));
    QVERIFY(WriteFile(path(QStringLiteral("VandrelSet.ini")),
                      Edited(FactorySettings(QByteArray()), "Size=2K\nFile=config.bin\n", "Size=128\nFile=config.bin\n")));
    const QMap<QString, QByteArray> before = FolderState(m_dir.path(), true);

    const ProgramRun refused = RunProgram(QStringLiteral(VANDREL_CLI_PATH), release, m_dir.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("the content of region \"config\""), refused.err.constData());
    QVERIFY(FolderState(m_dir.path(), true) == before);
}

#include "tst_factorycli.moc"
