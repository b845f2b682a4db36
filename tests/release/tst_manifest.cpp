// The release manifest: written byte for byte the same in a fixed key
// order, read back whole, and a hostile document refused with a clear line.

#include "manifestreader.h"
#include "manifestwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Each hash is 64 copies of one lower-case hex digit, so it passes as SHA-256 text. A different
// digit per file means a hash written under the wrong key breaks the byte comparison.
const QByteArray SourceSha = QByteArray(64, 'a');
const QByteArray ImageSha = QByteArray(64, 'b');
const QByteArray RecordsSha = QByteArray(64, 'c');
const QByteArray SettingsSha = QByteArray(64, 'd');

// Builds the one-profile manifest that ExpectedProfile spells out; every test starts from it, so a
// changed field here must also change ExpectedProfile and Version1Profile.
ReleaseManifest SampleManifest()
{
    ReleaseManifest manifest;
    manifest.toolName = QStringLiteral("vandrel-cli");
    manifest.toolVersion = QStringLiteral("1.0.0");
    manifest.seconds = 1796826600;
    manifest.calendar = QStringLiteral("2026-12-09 14:30:00");
    // The settings file's empty first field adds no key of its own: ExpectedManifest's settings
    // entry holds only path, size and sha256.
    manifest.settings = ManifestFile{QString(), QStringLiteral("../VandrelSet.ini"), 383, SettingsSha};
    ManifestProfile profile;
    profile.index = 2;
    // Non-ASCII characters plus quotes: the writer must keep the characters as UTF-8 and escape
    // only the quotes, as ExpectedProfile shows.
    profile.name = QStringLiteral("显示\"面板\"");
    profile.source = ManifestSource{QStringLiteral("../firmware/a.bin"), QStringLiteral("binary"), 700, SourceSha};
    profile.startAddress = 0x08000000;
    profile.softwareVersion = 101;
    // A littleEndian of 0 is written as byteOrder "big".
    profile.littleEndian = 0;
    // The header's checksum is not spelled out here; Filled reads it back from this sample to
    // build the expected text.
    profile.header = StampedHeader(736, 1796826600, 101, 0);
    profile.crc = 0x7819;
    // The image output sits first; hostileValuesRefused shows a reader refuses a document whose
    // first output is some other kind.
    profile.outputs = {{QStringLiteral("image"), QStringLiteral("a.bin"), 736, ImageSha},
                       {QStringLiteral("s19"), QStringLiteral("sub/a.s19"), 2214, RecordsSha}};
    manifest.profiles = {profile};
    return manifest;
}

// The sample with a factory file: an image region and a file region.
ReleaseManifest FactorySample()
{
    ReleaseManifest manifest = SampleManifest();
    ManifestFactory factory;
    // Written as "0x00", which readsBackWhatIsWritten looks for in the text.
    factory.erased = 0x00;
    // The .bin file sits first; the "factory .bin not first" row shows the reader requires that.
    factory.files = {{QStringLiteral("bin"), QStringLiteral("factory.bin"), 4096, ImageSha},
                     {QStringLiteral("hex"), QStringLiteral("factory.hex"), 2000, RecordsSha}};
    ManifestRegion image;
    image.name = QStringLiteral("application");
    image.start = 0x08000000;
    image.size = 2048;
    image.content = QStringLiteral("image");
    image.boot = true;
    image.dataBytes = 736;
    // Region size less its data: 2048 - 736 = 1312 bytes of fill.
    image.fillBytes = 2048 - 736;
    image.sha256 = SourceSha;
    // The page region copies the image region and overrides only some fields, so size, dataBytes,
    // fillBytes and sha256 carry over. Its start 0x08000800 is 0x08000000 + 2048, right after the
    // image region.
    ManifestRegion page = image;
    page.name = QStringLiteral("page");
    page.start = 0x08000800;
    page.content = QStringLiteral("file");
    page.boot = false;
    // A file region names its source; the "region file missing" row removes it and expects a
    // refusal.
    page.source = ManifestSource{QStringLiteral("../page.hex"), QStringLiteral("ihex"), 700, SettingsSha};
    factory.regions = {image, page};
    manifest.profiles[0].factory = factory;
    return manifest;
}

// The document with the value at path (keys, and array indexes as numbers)
// replaced, or removed when value is undefined.
QJsonValue Replaced(const QJsonValue &node, QStringList path, const QJsonValue &value)
{
    // An exhausted path means this node is the target, which ends the recursion. An undefined
    // value returned here makes the object level above remove the key.
    if (path.isEmpty())
        return value;
    const QString step = path.takeFirst();
    // At array levels the step text is an index. For example, "profiles/0/outputs/1/kind" turns
    // "0" and "1" into indexes.
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = step.toInt();
        array[index] = Replaced(array.at(index), path, value);
        return array;
    }
    // Any node that is not an array is treated as an object. A key missing along the way reads as
    // undefined and becomes an empty object, so a path through absent keys creates them.
    QJsonObject object = node.toObject();
    const QJsonValue changed = Replaced(object.value(step), path, value);
    if (changed.isUndefined())
        object.remove(step);
    else
        object.insert(step, changed);
    // QJsonObject and QJsonArray are values, so the caller's document is left as it was and a
    // changed copy comes back.
    return object;
}
// SampleManifest as written: %1 to %4 the SHA-256 texts of the source,
// image, S-record file and settings, %5 the header checksum, %6 the profile.
// Defined after the test class: moc misreads raw strings before it.
QString ExpectedManifest();
QString ExpectedProfile();
QString Version1Manifest(); // as the first version wrote it
QString Version1Profile();
} // namespace

// Each slot builds its own documents from SampleManifest or FactorySample, so the slots share no
// state and can run in any order.
class TestManifest : public QObject
{
    Q_OBJECT

private slots:
    void writesFixedOrder();
    void readsBackWhatIsWritten();
    void signerReadsBack();
    void readsVersion1();
    // QtTest runs each _data slot to build named rows, then runs the matching slot once per row,
    // with the columns fetched by name.
    void versionsNotMixed_data();
    void versionsNotMixed();
    void hostileValuesRefused_data();
    void hostileValuesRefused();
    void hostileDocumentsRefused_data();
    void hostileDocumentsRefused();
};

namespace {
// The version 2 layout: $schema first and the calendar time under stampTime. %6 sits on its own
// line, and the profile text carries its own indent and no trailing newline.
QString ExpectedManifest()
{
    // A raw literal keeps the exact bytes, including two-space indents and the final newline.
    // writesFixedOrder compares byte for byte, so any whitespace change fails.
    return QStringLiteral(R"({
  "$schema": "https://example.org/vandrel/schemas/release-2.schema.json",
  "tool": {
    "name": "vandrel-cli",
    "version": "1.0.0"
  },
  "time": {
    "seconds": 1796826600,
    "stampTime": "2026-12-09 14:30:00"
  },
  "settings": {
    "path": "../VandrelSet.ini",
    "size": 383,
    "sha256": "%4"
  },
  "profiles": [
%6
  ]
}
)");
}

QString ExpectedProfile()
{
    // Version 2 profile order: index, name, imageAddress, version, byteOrder, source with format
    // last, header with version first, the CRC inside trailer, then outputs. %5 becomes four
    // upper-case hex digits.
    return QStringLiteral(R"(    {
      "index": 2,
      "name": "显示\"面板\"",
      "imageAddress": "0x08000000",
      "version": 101,
      "byteOrder": "big",
      "source": {
        "path": "../firmware/a.bin",
        "size": 700,
        "sha256": "%1",
        "format": "binary"
      },
      "header": {
        "version": 101,
        "length": 736,
        "magic": "0x55AA44BB",
        "littleEndian": 0,
        "seconds": 1796826600,
        "milliseconds": 0,
        "checksum": "0x%5"
      },
      "trailer": {
        "crc": "0x7819"
      },
      "outputs": [
        {
          "kind": "image",
          "path": "a.bin",
          "size": 736,
          "sha256": "%2"
        },
        {
          "kind": "s19",
          "path": "sub/a.s19",
          "size": 2214,
          "sha256": "%3"
        }
      ]
    })");
}

QString Version1Manifest()
{
    // Version 1 names itself with "format" instead of $schema, and keeps the calendar time under
    // "calendar".
    return QStringLiteral(R"({
  "format": "vandrel-release/1",
  "tool": {
    "name": "vandrel-cli",
    "version": "1.0.0"
  },
  "time": {
    "seconds": 1796826600,
    "calendar": "2026-12-09 14:30:00"
  },
  "settings": {
    "path": "../VandrelSet.ini",
    "size": 383,
    "sha256": "%4"
  },
  "profiles": [
%6
  ]
}
)");
}

QString Version1Profile()
{
    // Version 1 profile keys: startAddress and softwareVersion instead of imageAddress and
    // version, a top-level crc, format second in source, and a different header order.
    return QStringLiteral(R"(    {
      "index": 2,
      "name": "显示\"面板\"",
      "source": {
        "path": "../firmware/a.bin",
        "format": "binary",
        "size": 700,
        "sha256": "%1"
      },
      "startAddress": "0x08000000",
      "softwareVersion": 101,
      "byteOrder": "big",
      "header": {
        "length": 736,
        "magic": "0x55AA44BB",
        "seconds": 1796826600,
        "milliseconds": 0,
        "version": 101,
        "littleEndian": 0,
        "checksum": "0x%5"
      },
      "crc": "0x7819",
      "outputs": [
        {
          "kind": "image",
          "path": "a.bin",
          "size": 736,
          "sha256": "%2"
        },
        {
          "kind": "s19",
          "path": "sub/a.s19",
          "size": 2214,
          "sha256": "%3"
        }
      ]
    })");
}
} // namespace

// A manifest text with SampleManifest's values filled in.
static QByteArray Filled(const QString &manifest, const QString &profile)
{
    // %6 is replaced first so the profile's own markers join the text before arg runs. The
    // four-string arg fills %1 to %4 in one pass. The next arg fills the lowest marker left, %5,
    // with the checksum as zero-padded 4-digit upper-case hex: 0x1a3 becomes "01A3".
    return QString(manifest).replace(QStringLiteral("%6"), profile)
                                  .arg(QString::fromLatin1(SourceSha), QString::fromLatin1(ImageSha),
                                       QString::fromLatin1(RecordsSha), QString::fromLatin1(SettingsSha))
                                  .arg(QStringLiteral("%1")
                                           .arg(SampleManifest().profiles[0].header.checksum, 4, 16, QLatin1Char('0'))
                                           .toUpper())
                                  .toUtf8();
}

// The whole text: the schema first, keys in their order, numbers as numbers,
// hex fields at their widths, UTF-8 names escaped only where JSON must.
void TestManifest::writesFixedOrder()
{
    const QByteArray expected = Filled(ExpectedManifest(), ExpectedProfile());
    // The writer's output for SampleManifest is compared whole against the filled template.
    const QByteArray written = ManifestJson(SampleManifest());
    QCOMPARE(written, expected);
    // A second write must give the same bytes, so output cannot depend on hash-map order or any
    // other state that changes between runs.
    QCOMPARE(ManifestJson(SampleManifest()), written);
}

void TestManifest::readsBackWhatIsWritten()
{
    const ReleaseManifest original = SampleManifest();
    // Comparing the rewritten text checks every field at once; the spot checks below pin the
    // escaped name, the checksum, byte order and a nested path.
    const ManifestReading reading = ParseManifest(ManifestJson(original));
    QVERIFY2(reading.succeeded(), qPrintable(reading.error));
    QCOMPARE(ManifestJson(reading.manifest), ManifestJson(original));
    const ManifestProfile &profile = reading.manifest.profiles.at(0);
    QCOMPARE(profile.name, original.profiles[0].name);
    QCOMPARE(profile.header.checksum, original.profiles[0].header.checksum);
    QCOMPARE(profile.littleEndian, 0);
    QCOMPARE(profile.outputs.at(1).path, QStringLiteral("sub/a.s19"));
    // SampleManifest has no factory, and reading must not invent one.
    QVERIFY(!profile.factory);

    // A factory entry, every value of it, comes back as it went.
    const QByteArray factory = ManifestJson(FactorySample());
    const ManifestReading withFactory = ParseManifest(factory);
    QVERIFY2(withFactory.succeeded(), qPrintable(withFactory.error));
    // Written, read and written again, the factory text must match byte for byte.
    QCOMPARE(ManifestJson(withFactory.manifest), factory);
    QVERIFY(factory.contains("\"erased\": \"0x00\""));
    QCOMPARE(withFactory.manifest.profiles.at(0).factory->regions.at(1).source.format, QStringLiteral("ihex"));
}

// The signer a manifest names reads back as written, and is among the keys
// a signature covers.
void TestManifest::signerReadsBack()
{
    ReleaseManifest original = SampleManifest();
    // fromHex gives 8 bytes, written back as 16 lower-case hex digits.
    original.signer = ManifestSigner{QByteArray::fromHex("0123456789abcdef"), QString(64, QLatin1Char('e'))};
    const QByteArray written = ManifestJson(original);
    // The check pins the signer's indent, the order keyNumber then fingerprint, and the
    // fingerprint's start.
    QVERIFY(written.contains("\"signer\": {\n    \"keyNumber\": \"0123456789abcdef\",\n    \"fingerprint\": \"eeee"));
    const ManifestReading reading = ParseManifest(written);
    QVERIFY2(reading.succeeded(), qPrintable(reading.error));
    QVERIFY(reading.manifest.signer);
    QCOMPARE(reading.manifest.signer->keyNumber, original.signer->keyNumber);
    QCOMPARE(reading.manifest.signer->fingerprint, original.signer->fingerprint);
    // Without a signer none is written, and reading gives none back.
    QVERIFY(!ParseManifest(ManifestJson(SampleManifest())).manifest.signer);
}

// A manifest of the first version, as releases wrote it before, reads as
// the same release.
void TestManifest::readsVersion1()
{
    // Version 1 text read and then written as version 2 must equal SampleManifest's own text, so
    // both key sets fill the same fields.
    const ManifestReading reading = ParseManifest(Filled(Version1Manifest(), Version1Profile()));
    QVERIFY2(reading.succeeded(), qPrintable(reading.error));
    QCOMPARE(ManifestJson(reading.manifest), ManifestJson(SampleManifest()));
}

// Each version is read with its own keys only.
void TestManifest::versionsNotMixed_data()
{
    QTest::addColumn<bool>("version1");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error");

    // Each version-specific key removed from its own version shows the reader does not fall back
    // on the other version's key.
    QTest::newRow("version 1 without its address") << true << "profiles/0/startAddress"
                                                   << QJsonValue(QJsonValue::Undefined)
                                                   << "profiles[0].startAddress is missing";
    QTest::newRow("version 2 without its address") << false << "profiles/0/imageAddress"
                                                        << QJsonValue(QJsonValue::Undefined)
                                                        << "profiles[0].imageAddress is missing";
    // With trailer gone, the reader does not look for the CRC at the profile's top level, where
    // version 1 kept it.
    QTest::newRow("version 2 with the CRC outside its trailer") << false << "profiles/0/trailer"
                                                    << QJsonValue(QJsonValue::Undefined)
                                                    << "profiles[0].trailer is missing";
    // Only the start of the error is matched; the expected schema follows "not".
    QTest::newRow("version 2 naming another schema")
        << false << "$schema" << QJsonValue(QStringLiteral("https://example.org/vandrel/schemas/release-3.schema.json"))
        << "$schema is \"https://example.org/vandrel/schemas/release-3.schema.json\", not";
    QTest::newRow("version 1 naming version 2") << true << "format" << QJsonValue(QStringLiteral("vandrel-release/2"))
                                                << "format is \"vandrel-release/2\", not vandrel-release/1";
}

void TestManifest::versionsNotMixed()
{
    QFETCH(bool, version1);
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);

    // Version 1 text comes from the filled template and version 2 text from the writer.
    const QByteArray text = version1 ? Filled(Version1Manifest(), Version1Profile()) : ManifestJson(SampleManifest());
    // "profiles/0/startAddress" splits into the steps profiles, 0, startAddress; "$schema" is a
    // single step.
    const QJsonValue changed = Replaced(QJsonDocument::fromJson(text).object(), path.split(QLatin1Char('/')), value);
    // The text handed on is QJsonDocument's own output, and QJsonObject keeps keys sorted, so the
    // reader must not depend on the writer's key order or layout.
    const ManifestReading reading = ParseManifest(QJsonDocument(changed.toObject()).toJson());
    QVERIFY(!reading.succeeded());
    // contains is used, so an expected error may be a fragment.
    QVERIFY2(reading.error.contains(error), qPrintable(reading.error));
}

void TestManifest::hostileValuesRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error");

    const QString outputSize = QStringLiteral("profiles/0/outputs/0/size");
    const QString sourcePath = QStringLiteral("profiles/0/source/path");
    QTest::newRow("schema missing") << "$schema" << QJsonValue(QJsonValue::Undefined) << "$schema is missing";
    // 9007199254740991 is 2^53 - 1, the largest integer a double holds exactly; a string is
    // refused even when it holds digits.
    QTest::newRow("size as text") << outputSize << QJsonValue(QStringLiteral("736"))
                                  << "profiles[0].outputs[0].size is not a whole number from 0 to 9007199254740991";
    QTest::newRow("size huge") << outputSize << QJsonValue(1e300) << "profiles[0].outputs[0].size is not a whole";
    // 2^53, one past the exact range.
    QTest::newRow("size beyond exact numbers") << outputSize << QJsonValue(9007199254740992.0)
                                               << "profiles[0].outputs[0].size is not a whole";
    QTest::newRow("size negative") << outputSize << QJsonValue(-1) << "size is not a whole";
    QTest::newRow("size a fraction") << outputSize << QJsonValue(1.5) << "size is not a whole";
    // 65536 is one past the largest 16-bit value.
    QTest::newRow("version over 16 bits") << "profiles/0/version" << QJsonValue(65536)
                                          << "profiles[0].version is not a whole number from 0 to 65535";
    // Seven hex digits, one short of eight.
    QTest::newRow("address short") << "profiles/0/imageAddress" << QJsonValue(QStringLiteral("0x8000000"))
                                   << "profiles[0].imageAddress is not \"0x\" and 8 upper-case hex digits";
    QTest::newRow("address lower-case") << "profiles/0/imageAddress" << QJsonValue(QStringLiteral("0x0800000a"))
                                        << "imageAddress is not \"0x\" and 8";
    // Hashes must be lower-case; 64 upper-case digits are refused.
    QTest::newRow("SHA-256 upper-case") << "profiles/0/source/sha256" << QJsonValue(QString(64, QLatin1Char('A')))
                                        << "profiles[0].source.sha256 is not a SHA-256";
    // Absolute, drive-relative "C:" and backslash paths are each refused, as is an empty path.
    QTest::newRow("absolute path, a device") << sourcePath << QJsonValue(QStringLiteral("/dev/zero"))
                                             << "\"/dev/zero\" is not relative to the manifest's folder";
    QTest::newRow("path on a drive") << sourcePath << QJsonValue(QStringLiteral("C:firmware.bin"))
                                     << "is not relative to the manifest's folder";
    QTest::newRow("path with backslashes") << sourcePath << QJsonValue(QStringLiteral("..\\a.bin"))
                                           << "is not a file path with \"/\" separators";
    QTest::newRow("path empty") << sourcePath << QJsonValue(QString()) << "is not a file path";
    QTest::newRow("name a number") << "profiles/0/name" << QJsonValue(7) << "profiles[0].name is not a string";
    // 5000 characters against the 4096 limit.
    QTest::newRow("name huge") << "profiles/0/name" << QJsonValue(QString(5000, QLatin1Char('x')))
                               << "profiles[0].name is longer than 4096 characters";
    QTest::newRow("header an array") << "profiles/0/header" << QJsonValue(QJsonArray{1, 2})
                                     << "profiles[0].header is not an object";
    // Zero outputs; a profile needs one to three.
    QTest::newRow("no outputs") << "profiles/0/outputs" << QJsonValue(QJsonArray())
                                << "profiles[0].outputs holds 0 items, not 1 to 3";
    QTest::newRow("output kind unknown") << "profiles/0/outputs/1/kind" << QJsonValue(QStringLiteral("elf"))
                                         << "profiles[0].outputs[1].kind is \"elf\", not image or s19 or hex";
    QTest::newRow("two images") << "profiles/0/outputs/1/kind" << QJsonValue(QStringLiteral("image"))
                                << "profiles[0].outputs[1].kind names a second image";
    QTest::newRow("image not first") << "profiles/0/outputs/0/kind" << QJsonValue(QStringLiteral("hex"))
                                     << "profiles[0].outputs[0].kind the image must come first";
    QTest::newRow("profiles an object") << "profiles" << QJsonValue(QJsonObject()) << "profiles is not an array";
    QJsonArray many;
    // MaxManifestProfiles + 1 entries, which the row's text puts at 1001. The entries are numbers,
    // not objects, so the expected message shows the count is checked before any item.
    for (int i = 0; i <= MaxManifestProfiles; ++i)
        many.append(i);
    QTest::newRow("too many profiles") << "profiles" << QJsonValue(many) << "profiles holds 1001 items, not 1 to 1000";
    QTest::newRow("a profile a number") << "profiles/0" << QJsonValue(3) << "profiles[0] is not an object";
    const QString fingerprint(64, QLatin1Char('e'));
    QTest::newRow("signer's key number short")
        << "signer" << QJsonValue(QJsonObject{{"keyNumber", "0123"}, {"fingerprint", fingerprint}})
        << "signer.keyNumber is not 16 lower-case hexadecimal digits";
    QTest::newRow("signer's key number not hex")
        << "signer" << QJsonValue(QJsonObject{{"keyNumber", "0123456789abcdeg"}, {"fingerprint", fingerprint}})
        << "signer.keyNumber is not 16 lower-case hexadecimal digits";
    QTest::newRow("signer without its fingerprint")
        << "signer" << QJsonValue(QJsonObject{{"keyNumber", "0123456789abcdef"}}) << "fingerprint";
    QTest::newRow("signer a text") << "signer" << QJsonValue(QStringLiteral("release.pub")) << "signer is not an object";
    const QString region = QStringLiteral("profiles/0/factory/regions/1/");
    // 0x100000000 is 4 GiB.
    QTest::newRow("region past 4 GiB") << region + "size" << QJsonValue(double(0x100000000LL))
                                       << "profiles[0].factory.regions[1].size is not a whole number from 0 to 4160747520";
    QTest::newRow("region content unknown") << region + "content" << QJsonValue(QStringLiteral("ram"))
                                            << "regions[1].content is \"ram\", not erased or image or file";
    QTest::newRow("region file absolute") << region + "source/path" << QJsonValue(QStringLiteral("/dev/zero"))
                                          << "\"/dev/zero\" is not relative to the manifest's folder";
    QTest::newRow("region file missing") << region + "source" << QJsonValue(QJsonValue::Undefined)
                                         << "profiles[0].factory.regions[1].source is missing";
    QTest::newRow("factory .bin not first") << "profiles/0/factory/files/0/kind" << QJsonValue(QStringLiteral("s19"))
                                            << "profiles[0].factory.files[0].kind the .bin must come first";
    // Three hex digits after "0x", so not one byte.
    QTest::newRow("erased not a byte") << "profiles/0/factory/erased" << QJsonValue(QStringLiteral("0x1FF"))
                                       << "profiles[0].factory.erased is not \"0x\" and 2";
}

void TestManifest::hostileValuesRefused()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);

    // Starting from FactorySample puts factory paths in place for the region rows. It has no
    // signer, so the signer rows add one through Replaced.
    const QJsonObject valid = QJsonDocument::fromJson(ManifestJson(FactorySample())).object();
    const QJsonValue changed = Replaced(valid, path.split(QLatin1Char('/')), value);
    const ManifestReading reading = ParseManifest(QJsonDocument(changed.toObject()).toJson());
    QVERIFY(!reading.succeeded());
    QVERIFY2(reading.error.contains(error), qPrintable(reading.error));
    // A refused document yields no profiles, so callers never see part of a manifest.
    QVERIFY(reading.manifest.profiles.isEmpty());
}

void TestManifest::hostileDocumentsRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << "is not JSON";
    // The first 200 bytes end mid-document.
    QTest::newRow("cut short") << ManifestJson(SampleManifest()).left(200) << "is not JSON";
    QTest::newRow("an array") << QByteArray("[1, 2]") << "is not a JSON object";
    // 100000 unclosed brackets must fail with an error rather than run out of stack.
    QTest::newRow("nested without end") << QByteArray(100000, '[') << "is not JSON";
    // 5000 levels, closed and otherwise valid JSON, are still refused; only "is not" is matched.
    QTest::newRow("nested deep and closed") << QByteArray(5000, '[') + QByteArray(5000, ']') << "is not";
    // The length is given so the leading NUL byte is kept.
    QTest::newRow("binary bytes") << QByteArray("\x00\xff\xfe{", 4) << "is not JSON";
}

void TestManifest::hostileDocumentsRefused()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);

    const ManifestReading reading = ParseManifest(document);
    QVERIFY(!reading.succeeded());
    QVERIFY2(reading.error.contains(error), qPrintable(reading.error));
}

QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
