/*
 * Checks how ProfileSettings reads the INI settings file named by SettingsFileName(). It covers
 * device names and counts from [Sys] and the DevN sections, the shared start address and version,
 * per-device paths, text encodings, files that cannot be read, and memory-map keys. Each slot
 * writes raw bytes with writeSettings(), then builds a fresh ProfileSettings and compares what it
 * reports, so every reading starts from the file as it is on disk. Data-driven slots pair a _data
 * function that lists rows with a slot that fetches one row at a time. init() and cleanup() give
 * each test function its own WorkingFolder and, on Qt 5, put the locale codec back.
 */
#include "profilesettings.h"
#include "workingfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// Each test runs in an empty working directory of its own, where it writes
// the settings file under test.
class TestProfileSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingFileGivesDefaultsAndIsNotCreated();
    void deviceNames_data();
    void deviceNames();
    void sharedValues_data();
    void sharedValues();
    void paths_data();
    void paths();
    void pathsComeFromTheirOwnKeysAndGroup();
    void encoding_data();
    void encoding();
    void changedFileIsReadAnewEvenWithSameSizeAndTime();
    void systemValuesAsWritten_data();
    void systemValuesAsWritten();
    void filesThatCannotBeRead_data();
    void filesThatCannotBeRead();
    void memoryMapKeys_data();
    void memoryMapKeys();
    void memoryMapLeavesTheProfileAsItWas();
    void memoryMapTraps();

private:
    void writeSettings(const QByteArray &bytes);

    std::unique_ptr<WorkingFolder> m_dir;
};

void TestProfileSettings::init()
{
    // The new folder is built before the old one is released. isValid() stops the test here,
    // before any file is written, if the folder could not be set up.
    m_dir = std::make_unique<WorkingFolder>();
    QVERIFY(m_dir->isValid());
}

void TestProfileSettings::cleanup()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // encoding() may set GBK as the locale codec. Passing nullptr returns to the default, so later
    // tests do not read local 8-bit text as GBK.
    QTextCodec::setCodecForLocale(nullptr);
#endif
    // Destroys this test's WorkingFolder; init() makes a new one for the next test.
    m_dir.reset();
}

void TestProfileSettings::writeSettings(const QByteArray &bytes)
{
    QFile file(SettingsFileName());
    // Truncate matters when a test writes twice: a shorter second text must not keep the tail of
    // the first.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails the test here rather than later, as a confusing parse result.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

void TestProfileSettings::missingFileGivesDefaultsAndIsNotCreated()
{
    {
        // The object lives only in this block, so its destructor has run before the folder is
        // listed. Neither reading nor destruction may create the settings file.
        const ProfileSettings settings;
        QCOMPARE(settings.deviceCount(), 0);
        QCOMPARE(settings.deviceNames(), QStringList());
        // Absent shared values read as the text "0", not as an empty string.
        QCOMPARE(settings.startAddress(), QStringLiteral("0"));
        QCOMPARE(settings.version(), QStringLiteral("0"));
        const ProfilePaths paths = settings.paths(0);
        QVERIFY(paths.sourcePath.isEmpty());
        QVERIFY(paths.imagePath.isEmpty());
        QVERIFY(paths.srecordPath.isEmpty());
    }
    // Hidden entries are included, so a lock or temporary file left beside the settings file also
    // fails the test.
    QVERIFY(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestProfileSettings::deviceNames_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("names");

    // Four sections named A to D. Each row varies only Devs, so the names returned depend on the
    // count alone.
    const QByteArray sections = "[Dev0]\nName=A\n[Dev1]\nName=B\n[Dev2]\nName=C\n[Dev3]\nName=D\n";
    // Without a valid Devs, no section is read, even though Dev0 to Dev3 exist.
    QTest::newRow("Devs absent") << sections << QStringList();
    QTest::newRow("Devs 0") << "[Sys]\nDevs=0\n" + sections << QStringList();
    QTest::newRow("Devs negative") << "[Sys]\nDevs=-2\n" + sections << QStringList();
    QTest::newRow("Devs not a number") << "[Sys]\nDevs=two\n" + sections << QStringList();
    // An unquoted comma makes the value a list, which counts as not a number.
    QTest::newRow("Devs a list") << "[Sys]\nDevs=2,3\n" + sections << QStringList();
    // Devs=2 reads Dev0 and Dev1 only; Dev2 and Dev3 are ignored.
    QTest::newRow("fewer than sections") << "[Sys]\nDevs=2\n" + sections << QStringList{"A", "B"};
    // Dev1 is missing, so index 1 gives an empty name and C stays third instead of moving up.
    QTest::newRow("gap keeps its place")
        << QByteArray("[Sys]\nDevs=3\n[Dev0]\nName=A\n[Dev2]\nName=C\n") << QStringList{"A", "", "C"};

    // Eleven names, all empty except B at index 1 and K at index 10; every other index lacks a
    // section.
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QString());
    eleven[1] = QStringLiteral("B");
    eleven[10] = QStringLiteral("K");
    // Dev010 is not read for index 10. Section names use the plain decimal index, so only Dev10
    // gives K.
    QTest::newRow("eleventh from Dev10")
        << QByteArray("[Sys]\nDevs=11\n[Dev1]\nName=B\n[Dev010]\nName=padded\n[Dev10]\nName=K\n") << eleven;
}

void TestProfileSettings::deviceNames()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, names);
    writeSettings(ini);

    const ProfileSettings settings;
    // The whole list is compared, so both its length (from Devs) and each position (from DevN)
    // must match.
    QCOMPARE(settings.deviceNames(), names);
}

void TestProfileSettings::sharedValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("version");

    // Values come back as the exact text, with leading zeros kept.
    QTest::newRow("as written") << QByteArray("[Sys]\nAddr=08000000\nVer=101\n") << "08000000" << "101";
    // With Addr and Ver both absent, each defaults to the text "0".
    QTest::newRow("absent") << QByteArray("[Sys]\nDevs=1\n") << "0" << "0";
    // Only the conversion judges these texts.
    QTest::newRow("not numbers") << QByteArray("[Sys]\nAddr=8000G00\nVer=v1.2\n") << "8000G00" << "v1.2";
}

void TestProfileSettings::sharedValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, address);
    QFETCH(QString, version);
    writeSettings(ini);

    const ProfileSettings settings;
    QCOMPARE(settings.startAddress(), address);
    QCOMPARE(settings.version(), version);
}

void TestProfileSettings::paths_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("path");

    QTest::newRow("relative") << QByteArray("PBin=firmware/app.bin") << "firmware/app.bin";
    // The file holds two backslashes per separator, which the INI reading turns into one; in the
    // C++ literal each of them is doubled again.
    QTest::newRow("doubled backslashes") << QByteArray("PBin=D:\\\\fw\\\\app.bin") << "D:\\fw\\app.bin";
    // The file holds the \x escape with four hex digits per character, and the reading turns each
    // escape into that character.
    QTest::newRow("Qt's unicode escape") << QByteArray("PBin=fw/\\x7535\\x673a.bin") << QStringLiteral("fw/电机.bin");
    QTest::newRow("spaces kept inside") << QByteArray("PBin=my firmware/app 2.bin") << "my firmware/app 2.bin";
    // An unquoted comma makes a list, which is no path.
    QTest::newRow("unquoted comma") << QByteArray("PBin=fw/a,b.bin") << "";
    // Quotes keep the comma inside one value, and the quotes themselves are dropped.
    QTest::newRow("quoted comma") << QByteArray("PBin=\"fw/a,b.bin\"") << "fw/a,b.bin";
    // Only Name is present, so sourcePath is empty.
    QTest::newRow("absent") << QByteArray("Name=A") << "";
}

void TestProfileSettings::paths()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, path);
    // Each row becomes a one-line [Dev0] section; only PBin feeds sourcePath.
    writeSettings("[Dev0]\n" + line + "\n");

    QCOMPARE(ProfileSettings().paths(0).sourcePath, path);
}

void TestProfileSettings::pathsComeFromTheirOwnKeysAndGroup()
{
    // Dev1 has no NBin, and [Dev-1] is a section name in its own right.
    writeSettings("[Dev0]\nPBin=a.bin\nNBin=a_out.bin\nNS19=a.s19\n"
                  "[Dev1]\nPBin=b.bin\nNS19=b.s19\n"
                  "[Dev-1]\nPBin=minus.bin\n");

    const ProfileSettings settings;
    const ProfilePaths second = settings.paths(1);
    QCOMPARE(second.sourcePath, QStringLiteral("b.bin"));
    // Dev1's missing NBin gives an empty imagePath; Dev0's value is not borrowed.
    QCOMPARE(second.imagePath, QString());
    QCOMPARE(second.srecordPath, QStringLiteral("b.s19"));
    const ProfilePaths first = settings.paths(0);
    QCOMPARE(first.imagePath, QStringLiteral("a_out.bin"));
    QCOMPARE(first.srecordPath, QStringLiteral("a.s19"));
    // A negative index is formatted into the section name, so -1 reads [Dev-1].
    QCOMPARE(settings.paths(-1).sourcePath, QStringLiteral("minus.bin"));
    // With no [Dev2] section, every path is empty rather than an error.
    QCOMPARE(settings.paths(2).sourcePath, QString());
}

void TestProfileSettings::encoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("localeCodec"); // Qt 5 only: the local 8-bit code page, when not the default

    const QString name = QStringLiteral("电机驱动器");
    // The UTF-8 text is built from the literal. The other rows hold the same keys, with the name
    // and path in other byte forms.
    const QByteArray utf8 = QStringLiteral("[Sys]\nDevs=1\n[Dev0]\nName=电机驱动器\nPBin=固件/电机.bin\n").toUtf8();
    // The same text as a Chinese Windows editor saves it (GBK, from Python's codec).
    const QByteArray gbk = "[Sys]\nDevs=1\n[Dev0]\nName=\xb5\xe7\xbb\xfa\xc7\xfd\xb6\xaf\xc6\xf7\n"
                           "PBin=\xb9\xcc\xbc\xfe/\xb5\xe7\xbb\xfa.bin\n";
    // 𠮷 lies outside GBK: GB18030 writes it in four bytes.
    const QByteArray gb18030 = "[Sys]\nDevs=1\n[Dev0]\nName=\x95\x34\xb2\x35\xd2\xb0\xbc\xd2\n"
                               "PBin=\xb9\xcc\xbc\xfe/\xb5\xe7\xbb\xfa.bin\n";

    // Every row must yield the same name and the same PBin path, whatever byte form the file uses.
    QTest::newRow("UTF-8") << utf8 << name << QByteArray();
    // If the byte-order mark were kept, it would stand before [Sys] and that section would not be
    // found, so deviceCount() would read 0 instead of 1.
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + utf8 << name << QByteArray();
    QTest::newRow("GBK") << gbk << name << QByteArray();
    // This row expects a different name, one built with a character that needs four bytes. Its
    // PBin bytes match the GBK row.
    QTest::newRow("GB18030 four-byte character") << gb18030 << QStringLiteral("𠮷野家") << QByteArray();
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // UTF-8 wins over a local code page that would read the same bytes otherwise.
    QTest::newRow("UTF-8 under a GBK locale") << utf8 << name << QByteArray("GBK");
    QTest::newRow("UTF-8 with byte-order mark under a GBK locale") << "\xEF\xBB\xBF" + utf8 << name
                                                                    << QByteArray("GBK");
#endif
}

void TestProfileSettings::encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QByteArray, localeCodec);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // An empty column leaves the default locale codec, which cleanup() restores after each test.
    if (!localeCodec.isEmpty())
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(localeCodec));
#endif
#ifdef Q_OS_WIN
    // There the fallback is the ANSI code page: Chinese bytes read right only
    // where it is Chinese.
    if (!QString::fromUtf8(bytes).contains(name) && !QString::fromLocal8Bit(bytes).contains(name))
        QSKIP("the ANSI code page here is not Chinese");
#endif
    writeSettings(bytes);

    const ProfileSettings settings;
    // One device shows that [Sys] and Devs were read through the encoding. The name and path then
    // show that the non-ASCII text was decoded.
    QCOMPARE(settings.deviceCount(), 1);
    QCOMPARE(settings.deviceName(0), name);
    QCOMPARE(settings.paths(0).sourcePath, QStringLiteral("固件/电机.bin"));
}

// A file edited while the program runs is seen at the next reading, also
// when the edit keeps its size and the file system's clock is too coarse to
// give it a new time stamp.
void TestProfileSettings::changedFileIsReadAnewEvenWithSameSizeAndTime()
{
    writeSettings("[Dev0]\nPBin=fw/v1.bin\n");
    // The first time stamp is kept so it can be put back after the second write.
    const QDateTime firstWrite = QFileInfo(SettingsFileName()).lastModified();
    // The first text must be read before the file changes.
    QCOMPARE(ProfileSettings().paths(0).sourcePath, QStringLiteral("fw/v1.bin"));

    // v1 and v2 have the same length, so the file's size stays the same.
    writeSettings("[Dev0]\nPBin=fw/v2.bin\n");
    QFile file(SettingsFileName());
    // The file is opened without Truncate so the new content stays; setFileTime needs an open
    // file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Puts the old modification time back, so size and time both match the first version and only
    // the content differs.
    QVERIFY(file.setFileTime(firstWrite, QFileDevice::FileModificationTime));
    file.close();

    // The second reading must see v2, so the content itself, not size and time, decides whether
    // the file changed.
    QCOMPARE(ProfileSettings().paths(0).sourcePath, QStringLiteral("fw/v2.bin"));
}

// Devs is a whole number from 0 or it is reported as written; [Sys] is
// there or its absence is reported.
void TestProfileSettings::systemValuesAsWritten_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("system");          // hasSystemSection()
    QTest::addColumn<QString>("unreadable");   // unreadableDeviceCount(), "-" for none
    QTest::addColumn<int>("count");

    const QString none = QStringLiteral("-");
    QTest::newRow("whole number") << QByteArray("[Sys]\nDevs=3\n") << true << none << 3;
    QTest::newRow("zero") << QByteArray("[Sys]\nDevs=0\n") << true << none << 0;
    // Spaces around the number are trimmed, so it counts as 3, not as unreadable.
    QTest::newRow("spaces around") << QByteArray("[Sys]\nDevs=  3  \n") << true << none << 3;
    // An absent Devs is not unreadable: there is no text to report, and the count is 0.
    QTest::newRow("absent") << QByteArray("[Sys]\nAddr=0\n") << true << none << 0;
    // Each of these is reported as written, with count 0: a word, a negative, a fraction, hex
    // notation, 2147483648 (one above the largest 32-bit int) and an empty value.
    const char *const unreadable[] = {"abc", "-1", "3.7", "0x10", "2147483648", ""};
    for (const char *text : unreadable)
        QTest::addRow("Devs=%s", text) << "[Sys]\nDevs=" + QByteArray(text) + "\n" << true << QString::fromLatin1(text)
                                       << 0;
    QTest::newRow("no [Sys]") << QByteArray("[Dev0]\nName=A\n") << false << none << 0;
    // A comment before [Sys], and another after its header, still leave the section found.
    QTest::newRow("[Sys] below a comment") << QByteArray("; x\n[Sys] ; shared\nDevs=1\n") << true << none << 1;
    // An empty file exists, so it is no failure, but it has no [Sys].
    QTest::newRow("empty file") << QByteArray() << false << none << 0;
}

void TestProfileSettings::systemValuesAsWritten()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, system);
    QFETCH(QString, unreadable);
    QFETCH(int, count);
    writeSettings(ini);

    const ProfileSettings settings;
    // Every row writes a file that can be read, so none may report a failure.
    QVERIFY(!settings.readFailure());
    QCOMPARE(settings.hasSystemSection(), system);
    // An empty Devs gives "" while an absent one gives "-", which keeps those two rows apart.
    QCOMPARE(settings.unreadableDeviceCount().value_or(QStringLiteral("-")), unreadable);
    QCOMPARE(settings.declaredDeviceCount(), count);
}

// Whatever stands under the name, the reading ends at once: no wait on a
// FIFO, no endless read of a device; the settings then read as none.
void TestProfileSettings::filesThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    // Whether a name exists in the folder, so that the failure is not FileMissing.
    QTest::addColumn<bool>("found");

    // A missing file gives a failure of kind FileMissing; its cause is not checked.
    QTest::newRow("missing") << "missing" << "" << false;
    QTest::newRow("folder") << "folder" << "not a regular file" << true;
    // The file is devices plus MaxSettingsFileSize filler bytes, so it exceeds the limit by
    // devices.size().
    QTest::newRow("over 4 MiB") << "large" << "larger than 4 MiB, more than a settings file holds" << true;
    // At exactly MaxSettingsFileSize bytes the file still reads, with one device.
    QTest::newRow("exactly 4 MiB") << "limit" << "" << true;
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << "fifo" << "not a regular file" << true;
    // A symbolic link to /dev/zero, a device that never reaches its end.
    QTest::newRow("link to /dev/zero") << "zero" << "not a regular file" << true;
    // The link exists but its target does not: found is true, and the cause is the system's
    // message.
    QTest::newRow("dangling link") << "dangling" << "No such file or directory" << true;
#endif
}

void TestProfileSettings::filesThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(bool, found);

    // One device and a start address. After a sound reading they show as 1 and 08000000; after a
    // failure they show as 0 and "0".
    const QByteArray devices = "[Sys]\nDevs=1\nAddr=08000000\n[Dev0]\nName=A\n";
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(SettingsFileName()));
    else if (kind == QLatin1String("large"))
        writeSettings(devices + QByteArray(MaxSettingsFileSize, ';'));
    else if (kind == QLatin1String("limit"))
        writeSettings(devices + QByteArray(MaxSettingsFileSize - devices.size(), '\n'));
#ifdef Q_OS_UNIX
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(SettingsFileName()).constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), SettingsFileName()));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(QStringLiteral("nothing.ini"), SettingsFileName()));
#endif

    QElapsedTimer timer;
    timer.start();
    const ProfileSettings settings;
    // The 5000 ms bound fails the test if the constructor waited on the FIFO's writer or read a
    // device for long.
    QVERIFY(timer.elapsed() < 5000);
    // For every row except missing, the failure kind must not be FileMissing.
    QCOMPARE(settings.readFailure().kind() != FailureKind::FileMissing, found);
    if (kind == QLatin1String("missing"))
        QVERIFY(settings.readFailure());
    else
        QCOMPARE(settings.readFailure().cause(), error);
    // Values are read only where the file was found and no error was expected; every other row
    // falls back to the defaults.
    QCOMPARE(settings.deviceCount(), error.isEmpty() && found ? 1 : 0);
    QCOMPARE(settings.startAddress(), error.isEmpty() && found ? QStringLiteral("08000000") : QStringLiteral("0"));
}

// The map's keys as written, each region from its own section; Regions
// decides how many sections are read.
void TestProfileSettings::memoryMapKeys_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("declared");
    QTest::addColumn<int>("count"); // regionCount, -1 for none
    QTest::addColumn<QStringList>("names"); // each region's Name, "-" when absent

    // Three region sections: Region1 has no Name, and Region2 has only a Name. The rows vary
    // Dev0's Regions key.
    const QByteArray regions = "[Dev0Region0]\nName=boot\nStart=08000000\nSize=16K\nFile=boot.elf\n"
                               "[Dev0Region1]\nStart=08004000\nSize=0x1C000\nContent=image\n"
                               "[Dev0Region2]\nName=spare\n";
    // With no Regions key, nothing is declared, no count is reported and no region is read.
    QTest::newRow("no map keys") << QByteArray("[Dev0]\nName=A\n") + regions << false << -1 << QStringList();
    // Regions=0 reports a count of 0 yet leaves the map undeclared.
    QTest::newRow("Regions=0") << QByteArray("[Dev0]\nRegions=0\n") + regions << false << 0 << QStringList();
    // Only Region0 and Region1 are read; Region1's missing Name shows as "-".
    QTest::newRow("two of three sections")
        << QByteArray("[Dev0]\nRegions=2\n") + regions << true << 2 << QStringList{"boot", "-"};
    QTest::newRow("spaces around the count")
        << QByteArray("[Dev0]\nRegions= 3 \n") + regions << true << 3 << QStringList{"boot", "-", "spare"};
    // Regions=4 with three sections gives a fourth region with no keys, not a shorter list.
    QTest::newRow("a section missing")
        << QByteArray("[Dev0]\nRegions=4\n") + regions << true << 4 << QStringList{"boot", "-", "spare", "-"};
    // This row and the next two declare a map but give no count and read no regions: the count is
    // not a whole number from 0 to MaxMapRegions.
    QTest::newRow("not a number") << QByteArray("[Dev0]\nRegions=three\n") + regions << true << -1 << QStringList();
    QTest::newRow("negative") << QByteArray("[Dev0]\nRegions=-1\n") + regions << true << -1 << QStringList();
    QTest::newRow("above the most") << "[Dev0]\nRegions=" + QByteArray::number(MaxMapRegions + 1) + "\n" + regions
                                    << true << -1 << QStringList();
    // Dev1Region0 belongs to another profile, so Dev0's single region has no Name.
    QTest::newRow("another profile's regions")
        << QByteArray("[Dev0]\nRegions=1\n[Dev1Region0]\nName=other\n") << true << 1 << QStringList{"-"};
}

void TestProfileSettings::memoryMapKeys()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, declared);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    writeSettings(ini);

    const MemoryMapKeys keys = ProfileSettings().memoryMap(0);
    // The profile section for index 0 is Dev0 in every row.
    QCOMPARE(keys.profileSection, QStringLiteral("Dev0"));
    QCOMPARE(keys.declared(), declared);
    QCOMPARE(keys.regionCount.value_or(-1), count);
    QStringList read;
    for (const RegionKeys &region : keys.regions)
        read << region.name.value_or(QStringLiteral("-"));
    QCOMPARE(read, names);
}

// A profile's own keys read as before beside a map, and a map's keys are
// taken from its sections only.
void TestProfileSettings::memoryMapLeavesTheProfileAsItWas()
{
    // Dev0 has every profile key plus map keys, and Dev1 has no map keys. Factory is quoted so its
    // comma stays.
    writeSettings("[Sys]\nDevs=2\nAddr=08004000\n"
                  "[Dev0]\nName=A\nPBin=a.hex\nNBin=a.bin\nNS19=a.s19\nRegions=1\nBoot=app\nErased=00\n"
                  "Factory=\"out/a,factory.bin\"\n"
                  "[Dev0Region0]\nName=app\nStart=08004000\nSize=64K\nContent=image\nFile=x.bin\n"
                  "[Dev1]\nName=B\nPBin=b.bin\nNBin=b_out.bin\nNS19=b.s19\n");
    const ProfileSettings settings;
    QCOMPARE(settings.deviceNames(), (QStringList{"A", "B"}));
    // Adding map keys to Dev0 must not make its profile keys count as missing.
    QCOMPARE(settings.missingProfileKeys(0), QStringList());
    QCOMPARE(settings.paths(0).imagePath, QStringLiteral("a.bin"));
    // Dev1 has no Regions or other map keys, so its map is undeclared.
    QVERIFY(!settings.memoryMap(1).declared());

    const MemoryMapKeys keys = settings.memoryMap(0);
    QCOMPARE(keys.boot, std::optional<QString>(QStringLiteral("app")));
    QCOMPARE(keys.erased, std::optional<QString>(QStringLiteral("00")));
    // The quotes are dropped and the comma kept, as for profile paths.
    QCOMPARE(keys.factory, std::optional<QString>(QStringLiteral("out/a,factory.bin")));
    QCOMPARE(keys.regions.size(), 1);
    const RegionKeys &region = keys.regions.constFirst();
    // Each region records the section it came from.
    QCOMPARE(region.section, QStringLiteral("Dev0Region0"));
    QCOMPARE(region.start, std::optional<QString>(QStringLiteral("08004000")));
    QCOMPARE(region.size, std::optional<QString>(QStringLiteral("64K")));
    QCOMPARE(region.content, std::optional<QString>(QStringLiteral("image")));
    QCOMPARE(region.file, std::optional<QString>(QStringLiteral("x.bin")));
}

// A map's paths fall into the same traps as a profile's: each is shown.
void TestProfileSettings::memoryMapTraps()
{
    // In the file, Factory has a single backslash before b, and the region's File has an unquoted
    // comma. Other is not a path key, and Dev1Region0 lies outside the single profile Devs
    // declares.
    writeSettings("[Sys]\nDevs=1\n[Dev0]\nRegions=1\nFactory=out\\board.bin\n"
                  "[Dev0Region0]\nFile=fw/a,b.bin\nOther=x,y\n[Dev1Region0]\nFile=c,d.bin\n");
    QStringList found;
    // Each trap is listed as section/key=value as read, in the order given.
    for (const ProfileSettings::Trap &trap : ProfileSettings().valueTraps())
        found << trap.value.section + QLatin1Char('/') + trap.value.key + QLatin1Char('=') + trap.reads;
    // The backslash-b reads as a backspace, U+0008. The comma turns File into a list, read as an
    // empty path. Other and Dev1Region0/File do not appear.
    QCOMPARE(found, (QStringList{QStringLiteral("Dev0/Factory=out\u0008oard.bin"), QStringLiteral("Dev0Region0/File=")}));
}

QTEST_GUILESS_MAIN(TestProfileSettings)
#include "tst_profilesettings.moc"
