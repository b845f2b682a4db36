// The S-record and Intel HEX line codecs, on lines from the formats'
// published examples (checked with Python, not with this code).

#include "intelhex.h"
#include "hexdigits.h"
#include "srecord.h"

#include <QTest>

// Parses single lines with ParseSRecord and ParseIntelHexRecord, then writes sound ones back with
// the matching Format function to check the round trip.
class TestRecordCodecs : public QObject
{
    Q_OBJECT

private slots:
    void parseSRecord_data();
    void parseSRecord();
    void sRecordFaults_data();
    void sRecordFaults();
    void parseIntelHex_data();
    void parseIntelHex();
    void intelHexFaults_data();
    void intelHexFaults();
    void nonHexDigitAtEveryColumn();
};

void TestRecordCodecs::parseSRecord_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("checksumMatches");

    // Count 0F is 15 bytes: 2 of address, 12 of data (the text and two zero bytes) and 1 of
    // checksum. The length argument keeps the zero bytes.
    QTest::newRow("S0 with text") << QByteArray("S00F000068656C6C6F202020202000003C") << 0 << 0u
                                  << QByteArray("hello     \0\0", 12) << true;
    // Count 1F is 31 bytes: 2 of address, 28 of data and 1 of checksum.
    QTest::newRow("S1") << QByteArray("S11F00007C0802A6900100049421FFF07C6C1B787C8C23783C6000003863000026") << 1
                        << 0u << QByteArray::fromHex("7C0802A6900100049421FFF07C6C1B787C8C23783C60000038630000")
                        << true;
    // S2 has a 3-byte address: count 08 is 3 address, 4 data and 1 checksum bytes.
    QTest::newRow("S2") << QByteArray("S20801000012345678E2") << 2 << 0x010000u << QByteArray::fromHex("12345678")
                        << true;
    QTest::newRow("S3, a full record") << QByteArray("S31508000020000102030405060708090A0B0C0D0E0F4A") << 3
                                       << 0x08000020u << QByteArray::fromHex("000102030405060708090A0B0C0D0E0F")
                                       << true;
    // Count 06 is 4 address, 1 data and 1 checksum byte. The checksum is 0xFF minus the low byte
    // of 06+AB=B1, which gives 4E.
    QTest::newRow("S3, one byte") << QByteArray("S30600000000AB4E") << 3 << 0u << QByteArray::fromHex("AB") << true;
    // Lower-case digits parse to the same bytes; written back, they come out in upper case.
    QTest::newRow("S3, lower case") << QByteArray("S309080000301234abcd00")
                                    << 3 << 0x08000030u << QByteArray::fromHex("1234ABCD") << true;
    // S5 and S6 carry a record count in the address field, 16 and 24 bits wide, with no data.
    QTest::newRow("S5 count") << QByteArray("S5030003F9") << 5 << 3u << QByteArray() << true;
    QTest::newRow("S6 count") << QByteArray("S604000001FA") << 6 << 1u << QByteArray() << true;
    // S7, S8 and S9 give an end address of 32, 24 and 16 bits respectively.
    QTest::newRow("S7 end") << QByteArray("S705080052910F") << 7 << 0x08005291u << QByteArray() << true;
    QTest::newRow("S8 end") << QByteArray("S804000000FB") << 8 << 0u << QByteArray() << true;
    QTest::newRow("S9 end") << QByteArray("S9030000FC") << 9 << 0u << QByteArray() << true;
    // The checksum should be FC (0xFF minus 03). A wrong one still parses without error: only
    // checksumMatches() turns false, and the line is not written back.
    QTest::newRow("wrong checksum") << QByteArray("S9030000FD") << 9 << 0u << QByteArray() << false;
}

void TestRecordCodecs::parseSRecord()
{
    QFETCH(QByteArray, line);
    QFETCH(int, type);
    QFETCH(quint32, address);
    QFETCH(QByteArray, data);
    QFETCH(bool, checksumMatches);

    SRecord record;
    // An empty QString means the line parsed; any fault comes back as text.
    QCOMPARE(ParseSRecord(line.constData(), line.size(), record), QString());
    QCOMPARE(record.type, type);
    QCOMPARE(record.address, address);
    // Only the first count bytes of record.data belong to this record.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), record.count), data);
    QCOMPARE(record.checksumMatches(), checksumMatches);

    // Written back, a sound record is the same line in upper case.
    if (checksumMatches) {
        char text[SRecordLayout::MaxLineLength + 1];
        const char *end = FormatSRecord(text, type, address, record.data.data(), record.count);
        // FormatSRecord returns a pointer just past its last character, and the line it writes
        // ends in an LF.
        QCOMPARE(QByteArray(text, int(end - text)), line.toUpper() + '\n');
    }
}

void TestRecordCodecs::sRecordFaults_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("fault");

    // Empty and Intel HEX lines both fail the first check, the leading S.
    QTest::newRow("empty") << QByteArray() << "not an S-record";
    QTest::newRow("no S") << QByteArray(":00000001FF") << "not an S-record";
    // S4 is refused just like a letter: the digit after S is checked against the known types.
    QTest::newRow("S4") << QByteArray("S4030000FC") << "'4' is not a record type";
    QTest::newRow("letter type") << QByteArray("SX030000FC") << "'X' is not a record type";
    // Columns count from 1. S, 9, 0, 3 and 0 fill columns 1 to 5, so G is in column 6.
    QTest::newRow("not hex") << QByteArray("S9030G00FC") << "'G' at column 6";
    // A control byte is named by its hex value instead of being printed.
    QTest::newRow("control byte") << QByteArray("S9030000F\x01") << "byte 0x01 at column 10";
    // Nine characters leave an odd number of hex digits after S9.
    QTest::newRow("odd length") << QByteArray("S9030000F") << "not a whole S9 record";
    // An S3 record needs a count of at least 5 (4 address bytes and a checksum); count 03 is too
    // small.
    QTest::newRow("too short for its address") << QByteArray("S30300FC") << "not a whole S3 record";
    // Count 04 promises 4 more bytes, but only 3 follow (0000 and FC).
    QTest::newRow("count too large") << QByteArray("S9040000FC") << "byte count 04";
    // Count 14 is 20, but 21 bytes follow: 4 of address, 16 of data and 1 of checksum.
    QTest::newRow("count too small") << QByteArray("S31408000020000102030405060708090A0B0C0D0E0F4A")
                                     << "byte count 14";
}

void TestRecordCodecs::sRecordFaults()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, fault);

    SRecord record;
    const QString problem = ParseSRecord(line.constData(), line.size(), record);
    // Only part of the message is checked; the full message is shown when it does not match.
    QVERIFY2(problem.contains(fault), qPrintable(problem));
}

void TestRecordCodecs::parseIntelHex_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("checksumMatches");

    // Count 10 is 16 data bytes, at offset 0100 with type 00. The checksum makes all the bytes sum
    // to 0 modulo 256.
    QTest::newRow("data") << QByteArray(":10010000214601360121470136007EFE09D2190140") << 0 << 0x0100
                          << QByteArray::fromHex("214601360121470136007EFE09D21901") << true;
    QTest::newRow("data, lower case") << QByteArray(":10010000214601360121470136007efe09d2190140") << 0 << 0x0100
                                      << QByteArray::fromHex("214601360121470136007EFE09D21901") << true;
    // Count 00, offset 0000, type 01: the sum is 01, so the checksum is its two's complement, FF.
    QTest::newRow("end of file") << QByteArray(":00000001FF") << 1 << 0 << QByteArray() << true;
    // Types 02 to 05 carry their value as data bytes, with offset 0.
    QTest::newRow("extended segment address") << QByteArray(":020000021000EC") << 2 << 0
                                              << QByteArray::fromHex("1000") << true;
    QTest::newRow("start segment address") << QByteArray(":0400000300003800C1") << 3 << 0
                                           << QByteArray::fromHex("00003800") << true;
    QTest::newRow("extended linear address") << QByteArray(":020000040800F2") << 4 << 0
                                             << QByteArray::fromHex("0800") << true;
    QTest::newRow("start linear address") << QByteArray(":0400000508000000EF") << 5 << 0
                                          << QByteArray::fromHex("08000000") << true;
    // FE leaves the sum at FF rather than 0. Parsing still succeeds, and only checksumMatches() is
    // false.
    QTest::newRow("wrong checksum") << QByteArray(":00000001FE") << 1 << 0 << QByteArray() << false;
}

void TestRecordCodecs::parseIntelHex()
{
    QFETCH(QByteArray, line);
    QFETCH(int, type);
    QFETCH(int, offset);
    QFETCH(QByteArray, data);
    QFETCH(bool, checksumMatches);

    IntelHexRecord record;
    QCOMPARE(ParseIntelHexRecord(line.constData(), line.size(), record), QString());
    QCOMPARE(int(record.type), type);
    QCOMPARE(int(record.offset), offset);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), record.count), data);
    QCOMPARE(record.checksumMatches(), checksumMatches);

    if (checksumMatches) {
        char text[IntelHexLayout::MaxLineLength + 1];
        const char *end = FormatIntelHexRecord(text, quint8(type), quint16(offset), record.data.data(), record.count);
        QCOMPARE(QByteArray(text, int(end - text)), line.toUpper() + '\n');
    }
}

void TestRecordCodecs::intelHexFaults_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("fault");

    QTest::newRow("empty") << QByteArray() << "not an Intel HEX line";
    QTest::newRow("S-record") << QByteArray("S9030000FC") << "not an Intel HEX line";
    // The colon is column 1, so the type's second digit is column 9.
    QTest::newRow("not hex") << QByteArray(":0000000XFF") << "'X' at column 9";
    // Five bytes (count, two of offset, type and checksum) need ten hex digits after the colon;
    // this line has eight.
    QTest::newRow("too short") << QByteArray(":000001FF") << "not a whole record";
    // The colon plus whole bytes always gives an odd length, so twelve characters cannot be whole
    // bytes.
    QTest::newRow("even length") << QByteArray(":00000001FF0") << "not a whole record";
    // Count 01 promises one data byte, but FF is the checksum and nothing is left for data.
    QTest::newRow("count too large") << QByteArray(":01000001FF") << "byte count 01";
}

void TestRecordCodecs::intelHexFaults()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, fault);

    IntelHexRecord record;
    const QString problem = ParseIntelHexRecord(line.constData(), line.size(), record);
    QVERIFY2(problem.contains(fault), qPrintable(problem));
}

// No QCoreApplication is created; these slots only parse and format bytes.
QTEST_APPLESS_MAIN(TestRecordCodecs)
// The digit check reads whole lines at a time: a character that is not a
// hex digit is named at whatever column it stands, in either format, and the
// neighbours of the digit ranges are not taken for digits.
void TestRecordCodecs::nonHexDigitAtEveryColumn()
{
    // Both lines are sound, so any fault comes from the one replaced character.
    const QByteArray sLine("S31508000020000102030405060708090A0B0C0D0E0F4A");
    const QByteArray hexLine(":10010000214601360121470136007EFE09D2190140");
    // The neighbours of each digit range: / and : around 0-9, @ and G around A-F, ` and g around
    // a-f. The set adds a space, plus 0xC1 and 0xE1, which are A and a with the top bit set.
    for (const char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\xC1', '\xE1'}) {
        // HexDigitValue returns -1 for anything that is not a hex digit.
        QCOMPARE(HexDigitValue(bad), -1);
        // The loop starts at column 3, because columns 1 and 2 hold S and the type digit, which
        // have faults of their own. The last column is the checksum.
        for (int column = 3; column <= sLine.size(); ++column) {
            QByteArray line = sLine;
            // The column is counted from 1, the array index from 0.
            line[column - 1] = bad;
            SRecord record;
            const QString fault = ParseSRecord(line.constData(), int(line.size()), record);
            QVERIFY2(fault.endsWith(QStringLiteral(" at column %1 is not a hex digit").arg(column)), qPrintable(fault));
        }
        // Runs from column 2, just after the colon, through the checksum.
        for (int column = 2; column <= hexLine.size(); ++column) {
            QByteArray line = hexLine;
            line[column - 1] = bad;
            IntelHexRecord record;
            const QString fault = ParseIntelHexRecord(line.constData(), int(line.size()), record);
            QVERIFY2(fault.endsWith(QStringLiteral(" at column %1 is not a hex digit").arg(column)), qPrintable(fault));
        }
    }
    for (int value = 0; value < 16; ++value) {
        // Indexing each literal picks every digit in turn, in upper and in lower case.
        QCOMPARE(HexDigitValue("0123456789ABCDEF"[value]), value);
        QCOMPARE(HexDigitValue("0123456789abcdef"[value]), value);
    }
}

#include "tst_recordcodecs.moc"
