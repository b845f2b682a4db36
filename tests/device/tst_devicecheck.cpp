// The device check library (C, built for the host) against the tool: every
// image the conversion writes passes with the fields inspect reports, and
// every damage inspect refuses is refused with the matching verdict. The two
// sides share no code; this table keeps them equal. Built twice: with the
// CRC table and bitwise.

#include "imageinspection.h"
#include "linkeroutputs.h"
#include "programrun.h"
#include "qtcompat.h"
#include "referencetools.h"
#include "testfiles.h"
#include "testpayload.h"
#include "vandrel_check.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {
constexpr quint32 PayloadSeed = 27;
constexpr int SmallPayload = 100;
// Over the stamp's buffer and many read chunks, with a short last piece.
constexpr int LargePayload = 3 * 1024 * 1024 + 17;
constexpr int HeaderSize = 32;
constexpr int FrameSize = 36;
const char StampText[] = "2026-12-09 14:30:00";

// The header's offsets, as the format describes them.
enum Offset { Length = 0, Magic = 4, Seconds = 8, Milliseconds = 12, Version = 14, ByteOrder = 16, Reserved = 20,
              Checksum = 30, Payload = 32 };

quint32 StampSeconds()
{
    return quint32(UtcDateTime(QDate(2026, 12, 9), QTime(14, 30)).toSecsSinceEpoch());
}

const quint8 *Bytes(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

vandrel_verdict CheckImage(const QByteArray &image, vandrel_image_info *info)
{
    return vandrel_check_image(image.constData(), std::size_t(image.size()), info);
}

QString VerdictName(vandrel_verdict verdict)
{
    return QString::fromLatin1(vandrel_verdict_name(verdict));
}

// A field of a header, read and written in its byte order by this test's own
// code (not the tool's codec).
quint32 Field(const QByteArray &image, int offset, int size, bool littleEndian)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i) {
        const quint32 byte = Bytes(image)[offset + (littleEndian ? size - 1 - i : i)];
        value = value << 8 | byte;
    }
    return value;
}

void SetField(QByteArray &image, int offset, int size, bool littleEndian, quint32 value)
{
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (littleEndian ? i : size - 1 - i);
        image[offset + i] = char(value >> shift & 0xFF);
    }
}

void FixChecksum(QByteArray &image, bool littleEndian)
{
    quint32 sum = 0;
    for (int i = 0; i < Checksum; ++i)
        sum += Bytes(image)[i];
    SetField(image, Checksum, 2, littleEndian, sum & 0xFFFF);
}

ImageInspection Inspect(const QByteArray &image)
{
    QByteArray bytes = image;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return InspectImage(&device);
}

// The inspect check that must fail where the device check gives a verdict.
QString InspectCheckFor(const QString &verdict)
{
    static const QMap<QString, QString> checks{
        {"bad-magic", "magic"},          {"bad-byte-order", "magic"},   {"bad-header-checksum", "headerChecksum"},
        {"bad-reserved", "reserved"},    {"bad-length", "length"},      {"truncated", "length"},
        {"crc-mismatch", "crc"},         {"bad-trailer", "trailerPadding"}};
    return checks.value(verdict);
}

bool CheckFailed(const ImageInspection &inspection, const QString &name)
{
    for (const InspectionCheck &check : inspection.checks) {
        if (check.name == name)
            return !check.passed;
    }
    return false;
}

// One damage to a good image: what changes, and whether the header's checksum
// is made to match again (so that the field's own verdict shows).
struct Damage
{
    enum Kind { AddToField, XorField, XorByte, SwapBytes, CutTo, Append } kind;
    int offset; // header offset; for bytes, negative counts from the end; CutTo: the size, negative from the end
    int size;   // field size, or the count of bytes appended
    qint64 value;
    bool fixChecksum;
};

int At(const QByteArray &image, int offset)
{
    return offset < 0 ? image.size() + offset : offset;
}

QByteArray Damaged(QByteArray image, const Damage &damage, bool littleEndian)
{
    switch (damage.kind) {
    case Damage::AddToField:
        SetField(image, damage.offset, damage.size, littleEndian,
                 quint32(Field(image, damage.offset, damage.size, littleEndian) + damage.value));
        break;
    case Damage::XorField:
        SetField(image, damage.offset, damage.size, littleEndian,
                 quint32(Field(image, damage.offset, damage.size, littleEndian) ^ damage.value));
        break;
    case Damage::XorByte:
        image[At(image, damage.offset)] = char(image.at(At(image, damage.offset)) ^ char(damage.value));
        break;
    case Damage::SwapBytes: {
        const int at = At(image, damage.offset);
        const char first = image.at(at);
        image[at] = image.at(at + 1);
        image[at + 1] = first;
        break;
    }
    case Damage::CutTo:
        image.truncate(At(image, damage.offset));
        break;
    case Damage::Append:
        image.append(QByteArray(damage.size, char(damage.value)));
        break;
    }
    if (damage.fixChecksum)
        FixChecksum(image, littleEndian);
    return image;
}
} // namespace

Q_DECLARE_METATYPE(Damage)

class TestDeviceCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workedExample_data();
    void workedExample();
    void rawSourcesPass_data() { conversionRows(false); }
    void rawSourcesPass() { checkConversion(); }
    void linkerOutputsPass_data() { conversionRows(true); }
    void linkerOutputsPass() { checkConversion(); }
    void damagesRefused_data();
    void damagesRefused();
    void slotChecks_data();
    void slotChecks();
    void streamingCalls();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    ProgramRun cli(const QStringList &arguments) const
    {
        return RunProgram(QStringLiteral(VANDREL_CLI_PATH), arguments, m_dir.path());
    }
    QByteArray goodImage(bool littleEndian);
    bool makeSources(bool linkerOutputs, QString *error);
    static void conversionRows(bool linkerOutputs);
    void checkConversion();

    QTemporaryDir m_dir;
    bool m_rawSourcesMade = false;
    bool m_linkerOutputsMade = false;
    QByteArray m_good[2];
};

void TestDeviceCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// The fixtures of the conversion rows, made when a row first needs them:
// raw sources, and the linker's outputs.
bool TestDeviceCheck::makeSources(bool linkerOutputs, QString *error)
{
    for (const int size : {0, 1, SmallPayload, LargePayload}) {
        if (!m_rawSourcesMade
            && !WriteFile(path(QStringLiteral("raw%1.bin").arg(size)), RandomPayload(size, PayloadSeed + quint32(size)))) {
            *error = QStringLiteral("cannot write the raw sources");
            return false;
        }
    }
    m_rawSourcesMade = true;
    if (!linkerOutputs || m_linkerOutputsMade || !ReferenceToolsAvailable
        || QStandardPaths::findExecutable(LinkerOutputs::Assembler).isEmpty())
        return true;
    const QString objcopy = QStringLiteral("arm-none-eabi-objcopy");
    m_linkerOutputsMade = BuildArmProgram(m_dir.path(), error)
        && RunTool(objcopy, {"-O", "ihex", path("app.elf"), path("app.hex")}, nullptr, error)
        && RunTool(objcopy, {"-O", "srec", path("app.elf"), path("app.s19")}, nullptr, error)
        && ObjcopyFromBinary(path(QStringLiteral("raw%1.bin").arg(LargePayload)), 0x08000020, "ihex", path("large.hex"),
                             error)
        && ObjcopyFromBinary(path(QStringLiteral("raw%1.bin").arg(LargePayload)), 0x08000020, "srec", path("large.s19"),
                             error);
    return m_linkerOutputsMade;
}

// A good image of SmallPayload bytes, as vandrel-cli writes it.
QByteArray TestDeviceCheck::goodImage(bool littleEndian)
{
    QByteArray &image = m_good[littleEndian ? 1 : 0];
    if (!image.isEmpty())
        return image;
    const QString name = littleEndian ? QStringLiteral("good-le.bin") : QStringLiteral("good-be.bin");
    QString error;
    if (!makeSources(false, &error))
        return QByteArray();
    const ProgramRun run = cli({"convert", "--source", QStringLiteral("raw%1.bin").arg(SmallPayload), "--image", name,
                                "--s19", name + ".s19", "--address", "08000000", "--image-version", "101", "--time",
                                StampText, "--byte-order", littleEndian ? "little" : "big"});
    if (run.exitCode == 0)
        image = ReadFile(path(name));
    return image;
}

// The format's worked example, written out by hand: "abc", version 100,
// stamped 2018-04-02 12:00:00, in both byte orders.
void TestDeviceCheck::workedExample_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("littleEndian");
    const QByteArray tail = QByteArray(10, '\0');
    QTest::newRow("little-endian") << QByteArray::fromHex("27000000BB44AA55401BC25A00006400" "01000000") + tail
                                          + QByteArray::fromHex("0104" "616263" "9DD60000")
                                   << true;
    QTest::newRow("big-endian") << QByteArray::fromHex("0000002755AA44BB5AC21B4000000064" "00000000") + tail
                                       + QByteArray::fromHex("0400" "616263" "9DD60000")
                                << false;
}

void TestDeviceCheck::workedExample()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, littleEndian);
    vandrel_image_info info;
    QCOMPARE(VerdictName(CheckImage(image, &info)), QStringLiteral("ok"));
    QCOMPARE(info.length, 39u);
    QCOMPARE(info.payload_length, 3u);
    QCOMPARE(info.seconds, 1522670400u);
    QCOMPARE(int(info.version), 100);
    QCOMPARE(int(info.crc), 0x9DD6);
    QCOMPARE(info.little_endian, littleEndian);
}

// Raw sources of every size class, or the linker's outputs (ELF of either
// byte order, Intel HEX and S-records, small and of 3 MiB + 17): each in both
// header byte orders.
void TestDeviceCheck::conversionRows(bool linkerOutputs)
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("linkerOutputs");

    const auto rows = [linkerOutputs](const char *name, const QStringList &options, int version) {
        for (const char *order : {"little", "big"})
            QTest::addRow("%s, %s-endian", name, order)
                << options + QStringList{"--byte-order", order} << version << linkerOutputs;
    };
    if (!linkerOutputs) {
        const QStringList raw{"--address", "08000000"};
        rows("empty", QStringList{"--source", "raw0.bin"} + raw, 0);
        rows("1 byte", QStringList{"--source", "raw1.bin"} + raw, 65535);
        rows("100 bytes", QStringList{"--source", "raw100.bin"} + raw, 101);
        rows("3 MiB + 17", QStringList{"--source", QStringLiteral("raw%1.bin").arg(LargePayload)} + raw, 7);
        return;
    }
    rows("ELF", {"--source", "app.elf"}, 101);
    rows("big-endian ELF", {"--source", "app_be.elf"}, 102);
    rows("Intel HEX from the ELF", {"--source", "app.hex", "--fill", "00"}, 103);
    rows("S-records from the ELF", {"--source", "app.s19"}, 104);
    rows("Intel HEX of 3 MiB + 17", {"--source", "large.hex"}, 105);
    rows("S-records of 3 MiB + 17", {"--source", "large.s19"}, 106);
}

// Each image vandrel-cli writes passes the device check, in one call, in a
// slot of erased flash and streamed in pieces, with the header fields and
// CRC that vandrel-cli inspect --json reports.
void TestDeviceCheck::checkConversion()
{
    QFETCH(QStringList, options);
    QFETCH(int, version);
    QFETCH(bool, linkerOutputs);
    QString error;
    QVERIFY2(makeSources(linkerOutputs, &error), qPrintable(error));
    if (linkerOutputs && !m_linkerOutputsMade)
        QSKIP("the linker's outputs need arm-none-eabi-as and the Linux reference tools");

    const ProgramRun converted = cli(QStringList{"convert", "--image", "out.bin", "--s19", "out.s19", "--image-version",
                                                 QString::number(version), "--time", StampText}
                                     + options);
    QVERIFY2(converted.exitCode == 0, converted.err.constData());
    const ProgramRun inspected = cli({"inspect", "out.bin", "--json"});
    QVERIFY2(inspected.exitCode == 0, inspected.out.constData());
    const QJsonObject report = QJsonDocument::fromJson(inspected.out).object().value("image").toObject();
    const QJsonObject header = report.value("header").toObject();
    const QJsonObject trailer = report.value("trailer").toObject();
    const QByteArray image = ReadFile(path("out.bin"));
    QCOMPARE(image.size(), report.value("size").toInt());

    vandrel_image_info info;
    QCOMPARE(VerdictName(CheckImage(image, &info)), QStringLiteral("ok"));
    QCOMPARE(double(info.length), header.value("length").toDouble());
    QCOMPARE(info.payload_length, quint32(image.size() - FrameSize));
    QCOMPARE(double(info.seconds), header.value("seconds").toDouble());
    QCOMPARE(info.seconds, StampSeconds());
    QCOMPARE(int(info.milliseconds), header.value("milliseconds").toInt());
    QCOMPARE(int(info.version), header.value("version").toInt());
    QCOMPARE(int(info.version), version);
    QCOMPARE(info.little_endian ? QStringLiteral("little") : QStringLiteral("big"),
             header.value("byteOrder").toString());
    QCOMPARE(QStringLiteral("0x") + QStringLiteral("%1").arg(info.crc, 4, 16, QLatin1Char('0')).toUpper(),
             trailer.value("crc").toString());

    // In a slot of erased flash: the bytes after the image are not its own.
    QByteArray slot = image + QByteArray(1024, char(0xFF));
    vandrel_image_info slotInfo;
    QCOMPARE(VerdictName(vandrel_check_slot(slot.constData(), std::size_t(slot.size()), &slotInfo)),
             QStringLiteral("ok"));
    QCOMPARE(slotInfo.crc, info.crc);

    // Streamed as a flash driver hands it over, in pages of 256 bytes.
    vandrel_check check;
    QCOMPARE(VerdictName(vandrel_check_begin(&check, image.constData(), HeaderSize, quint32(slot.size()))),
             QStringLiteral("ok"));
    for (quint32 at = 0; at < check.info.payload_length; at += 256)
        QCOMPARE(VerdictName(vandrel_check_update(&check, image.constData() + HeaderSize + at,
                                                  std::min<quint32>(256, check.info.payload_length - at))),
                 QStringLiteral("ok"));
    vandrel_image_info streamed;
    QCOMPARE(VerdictName(vandrel_check_finish(&check, image.constData() + image.size() - 4, 4, &streamed)),
             QStringLiteral("ok"));
    QCOMPARE(streamed.crc, info.crc);
}

// Each damage in both byte orders, with the verdict the device check must
// give; inspect must fail the matching check (or pass, for "ok").
void TestDeviceCheck::damagesRefused_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<QString>("verdict");

    using D = Damage;
    const auto row = [](const char *name, const Damage &damage, const char *verdict) {
        for (const bool littleEndian : {true, false})
            QTest::addRow("%s, %s-endian", name, littleEndian ? "little" : "big")
                << damage << littleEndian << QString::fromLatin1(verdict);
    };
    // Each header field, its checksum left as it was, then made to match.
    row("length one more", {D::AddToField, Length, 4, 1, false}, "bad-header-checksum");
    row("length one more, checksum matching", {D::AddToField, Length, 4, 1, true}, "truncated");
    row("length one less, checksum matching", {D::AddToField, Length, 4, -1, true}, "bad-length");
    row("length 35, checksum matching", {D::AddToField, Length, 4, -(SmallPayload + 1), true}, "bad-length");
    row("length 0, checksum matching", {D::AddToField, Length, 4, -(SmallPayload + FrameSize), true}, "bad-length");
    row("length FFFFFFFF, checksum matching", {D::XorField, Length, 4, ~qint64(SmallPayload + FrameSize), true},
        "truncated");
    row("magic's first byte", {D::XorByte, Magic, 1, 0xFF, false}, "bad-magic");
    row("magic's last byte, checksum matching", {D::XorByte, Magic + 3, 1, 0x01, true}, "bad-magic");
    // The fields then read in the other order, the checksum among them.
    row("magic in the other byte order, checksum matching", {D::XorField, Magic, 4, 0x55AA44BB ^ 0xBB44AA55, true},
        "bad-header-checksum");
    row("seconds", {D::AddToField, Seconds, 4, 1, false}, "bad-header-checksum");
    row("seconds, checksum matching", {D::AddToField, Seconds, 4, 1, true}, "ok");
    row("milliseconds", {D::AddToField, Milliseconds, 2, 1, false}, "bad-header-checksum");
    row("milliseconds 999, checksum matching", {D::AddToField, Milliseconds, 2, 999, true}, "ok");
    row("version", {D::AddToField, Version, 2, 1, false}, "bad-header-checksum");
    row("version, checksum matching", {D::AddToField, Version, 2, 1, true}, "ok");
    row("byte-order flag", {D::XorField, ByteOrder, 4, 1, false}, "bad-header-checksum");
    row("byte-order flag of the other order, checksum matching", {D::XorField, ByteOrder, 4, 1, true},
        "bad-byte-order");
    row("byte-order flag 2, checksum matching", {D::XorField, ByteOrder, 4, 2, true}, "bad-byte-order");
    row("byte-order flag's top byte, checksum matching", {D::XorByte, ByteOrder + 3, 1, 0x80, true}, "bad-byte-order");
    row("reserved byte", {D::XorByte, Reserved + 5, 1, 0x01, false}, "bad-header-checksum");
    row("first reserved byte, checksum matching", {D::XorByte, Reserved, 1, 0x01, true}, "bad-reserved");
    row("last reserved byte, checksum matching", {D::XorByte, Reserved + 9, 1, 0x80, true}, "bad-reserved");
    // The checksum itself.
    row("checksum one more", {D::AddToField, Checksum, 2, 1, false}, "bad-header-checksum");
    row("checksum in the other byte order", {D::SwapBytes, Checksum, 2, 0, false}, "bad-header-checksum");
    // The CRC and the trailer.
    row("first payload byte", {D::XorByte, Payload, 1, 0x01, false}, "crc-mismatch");
    row("last payload byte", {D::XorByte, -5, 1, 0x80, false}, "crc-mismatch");
    row("CRC high byte", {D::XorByte, -4, 1, 0x01, false}, "crc-mismatch");
    row("CRC low byte", {D::XorByte, -3, 1, 0x10, false}, "crc-mismatch");
    row("CRC low byte first", {D::SwapBytes, -4, 2, 0, false}, "crc-mismatch");
    row("trailer padding, first byte", {D::XorByte, -2, 1, 0x01, false}, "bad-trailer");
    row("trailer padding, last byte", {D::XorByte, -1, 1, 0xFF, false}, "bad-trailer");
    // Cut short at several places, or longer.
    row("no byte", {D::CutTo, 0, 0, 0, false}, "truncated");
    row("half a header", {D::CutTo, 16, 0, 0, false}, "truncated");
    row("header but its last byte", {D::CutTo, 31, 0, 0, false}, "truncated");
    row("header alone", {D::CutTo, HeaderSize, 0, 0, false}, "truncated");
    row("half the payload", {D::CutTo, HeaderSize + SmallPayload / 2, 0, 0, false}, "truncated");
    row("no trailer", {D::CutTo, -4, 0, 0, false}, "truncated");
    row("the last byte cut", {D::CutTo, -1, 0, 0, false}, "truncated");
    row("an extra byte", {D::Append, 0, 1, 0, false}, "bad-length");
    row("an extra erased byte", {D::Append, 0, 1, 0xFF, false}, "bad-length");
    row("a second trailer", {D::Append, 0, 4, 0, false}, "bad-length");
}

void TestDeviceCheck::damagesRefused()
{
    QFETCH(Damage, damage);
    QFETCH(bool, littleEndian);
    QFETCH(QString, verdict);
    const QByteArray good = goodImage(littleEndian);
    QVERIFY(!good.isEmpty());
    const QByteArray image = Damaged(good, damage, littleEndian);
    QVERIFY2(image != good, "the damage changed nothing");

    vandrel_image_info info;
    QCOMPARE(VerdictName(CheckImage(image, &info)), verdict);
    const ImageInspection inspection = Inspect(image);
    if (verdict == QLatin1String("ok")) {
        QVERIFY(inspection.passed());
        QCOMPARE(info.length, inspection.header.length);
        QCOMPARE(info.seconds, inspection.header.seconds);
        QCOMPARE(info.milliseconds, inspection.header.milliseconds);
        QCOMPARE(info.version, inspection.header.version);
        QCOMPARE(info.crc, inspection.trailer.crc);
        return;
    }
    QVERIFY(!inspection.passed());
    QVERIFY2(CheckFailed(inspection, InspectCheckFor(verdict)), qPrintable(InspectCheckFor(verdict)));
}

// What only a device has: a slot, with room after the image or too little.
void TestDeviceCheck::slotChecks_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("slotSize"); // -1: the slot's bytes
    QTest::addColumn<QString>("verdict");

    const QByteArray good = goodImage(true);
    const int length = good.size();
    QTest::newRow("exactly the image") << good << -1 << "ok";
    QTest::newRow("erased flash after the image") << good + QByteArray(4096, char(0xFF)) << -1 << "ok";
    QTest::newRow("an old image's bytes after it") << good + good << -1 << "ok";
    QTest::newRow("one byte short of the image") << good << length - 1 << "too-large";
    QTest::newRow("smaller than a header") << good << 31 << "truncated";
    QTest::newRow("erased slot") << QByteArray(4096, char(0xFF)) << -1 << "bad-magic";
    QTest::newRow("zeroed slot") << QByteArray(4096, '\0') << -1 << "bad-magic";
}

void TestDeviceCheck::slotChecks()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, slotSize);
    QFETCH(QString, verdict);
    QVERIFY(!slot.isEmpty());
    const std::size_t size = slotSize < 0 ? std::size_t(slot.size()) : std::size_t(slotSize);
    vandrel_image_info info;
    QCOMPARE(VerdictName(vandrel_check_slot(slot.constData(), size, &info)), verdict);
    // A bootloader reading the header first learns as much.
    vandrel_check check;
    QCOMPARE(VerdictName(vandrel_check_begin(&check, slot.constData(), std::min<std::size_t>(size, HeaderSize),
                                             quint32(size))),
             verdict);
}

// The calls in and out of order: every refusal sticks, and a context that
// begin did not set up or has finished is refused.
void TestDeviceCheck::streamingCalls()
{
    const QByteArray image = goodImage(true);
    QVERIFY(!image.isEmpty());
    const char *payload = image.constData() + HeaderSize;
    const char *trailer = image.constData() + image.size() - 4;
    vandrel_check check;
    std::memset(&check, 0, sizeof check);
    QCOMPARE(vandrel_check_update(&check, payload, 1), VANDREL_BAD_CALL);
    QCOMPARE(vandrel_check_begin(nullptr, image.constData(), HeaderSize, 0xFFFFFFFFu), VANDREL_BAD_CALL);
    QCOMPARE(vandrel_check_finish(nullptr, trailer, 4, nullptr), VANDREL_BAD_CALL);

    // Too much payload sticks through finish.
    QCOMPARE(vandrel_check_begin(&check, image.constData(), HeaderSize, 0xFFFFFFFFu), VANDREL_OK);
    QCOMPARE(vandrel_check_update(&check, payload, SmallPayload + 1), VANDREL_BAD_LENGTH);
    QCOMPARE(vandrel_check_update(&check, payload, 1), VANDREL_BAD_LENGTH);
    QCOMPARE(vandrel_check_finish(&check, trailer, 4, nullptr), VANDREL_BAD_LENGTH);

    // Short and long trailers; a second finish.
    for (const auto &[trailerSize, verdict] : {std::pair<int, vandrel_verdict>{3, VANDREL_TRUNCATED},
                                               std::pair<int, vandrel_verdict>{5, VANDREL_BAD_LENGTH},
                                               std::pair<int, vandrel_verdict>{4, VANDREL_OK}}) {
        QCOMPARE(vandrel_check_begin(&check, image.constData(), HeaderSize, 0xFFFFFFFFu), VANDREL_OK);
        QCOMPARE(vandrel_check_update(&check, payload, SmallPayload), VANDREL_OK);
        QCOMPARE(vandrel_check_update(&check, payload, 0), VANDREL_OK);
        QCOMPARE(vandrel_check_finish(&check, trailer, std::size_t(trailerSize), nullptr), verdict);
    }
    QCOMPARE(vandrel_check_finish(&check, trailer, 4, nullptr), VANDREL_BAD_CALL);
    QCOMPARE(vandrel_check_update(&check, payload, 1), VANDREL_BAD_CALL);

    // Null data where bytes are promised; none where none are.
    QCOMPARE(vandrel_check_begin(&check, nullptr, HeaderSize, 0xFFFFFFFFu), VANDREL_BAD_CALL);
    QCOMPARE(vandrel_check_begin(&check, image.constData(), HeaderSize, 0xFFFFFFFFu), VANDREL_OK);
    QCOMPARE(vandrel_check_update(&check, nullptr, 1), VANDREL_BAD_CALL);
    QCOMPARE(vandrel_check_image(nullptr, 100, nullptr), VANDREL_BAD_CALL);
    QCOMPARE(vandrel_check_slot(nullptr, 100, nullptr), VANDREL_BAD_CALL);
    QCOMPARE(QString::fromLatin1(vandrel_verdict_name(vandrel_verdict(99))), QStringLiteral("unknown"));
}

QTEST_GUILESS_MAIN(TestDeviceCheck)
#include "tst_devicecheck.moc"
