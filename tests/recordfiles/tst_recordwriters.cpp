/*
 * Tests the S-record writer. AppendS3Record formats one S3 line, and WriteSRecords turns an image
 * read from one QIODevice into a header, S3 data lines and an end line written to another. Helpers
 * in the anonymous namespace decode S3 lines independently (ParseS3), run the writer on in-memory
 * buffers (SRecordText) and keep only the data lines (S3Lines) for comparison with objcopy. Whole
 * files are checked for structure, against srec_cat and objcopy where those tools exist, and for
 * the Failure kind returned when the image cannot be read or the output cannot be written. A
 * Failure tests as true when something went wrong.
 */
#include "srecord.h"
#include "imagestamp.h"
#include "failingdevice.h"
#include "referencetools.h"
#include "testfiles.h"
#include "testpayload.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The seed passed to RandomPayload by every test that builds an image.
constexpr quint32 PayloadSeed = 1209;
constexpr int MiB = 1024 * 1024;
// Every file written must begin with this exact header line, whatever the image or start address.
const QByteArray HeaderLine("S01000005570646174654170702E73313960");
// The end line is the same S7 record for every start address tested.
const QByteArray EndLine("S705080052910F");

// One decoded S3 line: its 32-bit address and its data bytes.
struct S3Record
{
    quint32 address = 0;
    QByteArray data;
};

// Decodes one S3 line on its own terms: count, address and checksum.
bool ParseS3(const QByteArray &line, S3Record *record, QString *error)
{
    // Appends the whole line to the reason, so a failing check shows which line it was.
    const auto fail = [&](const char *why) {
        *error = QString::fromLatin1(why) + QStringLiteral(": ") + QString::fromLatin1(line);
        return false;
    };
    // S3 followed by whole bytes of two digits each gives an even length.
    if (!line.startsWith("S3") || line.size() % 2 != 0)
        return fail("not an S3 line");
    // Only upper-case hex is accepted, as the writer emits it.
    for (char c : line.mid(2)) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return fail("not upper-case hex");
    }
    const QByteArray bytes = QByteArray::fromHex(line.mid(2));
    // The first byte is the count of all the bytes after it.
    const int count = quint8(bytes[0]);
    // The count must equal the bytes that follow and lie between 6 (4 address, 1 data, 1 checksum)
    // and 5 + DataBytesPerRecord, so a record without data fails.
    if (count != bytes.size() - 1 || count < 6 || count > 5 + SRecordLayout::DataBytesPerRecord)
        return fail("wrong byte count");
    // Adding the ones' complement checksum to the other bytes gives 0xFF. For S30600000000AB4E,
    // 06+AB = B1 and B1+4E = FF.
    quint8 sum = 0;
    for (char byte : bytes)
        sum = quint8(sum + quint8(byte));
    if (sum != 0xFF)
        return fail("wrong checksum");
    // Bytes 1 to 4 are the address, most significant first.
    record->address = (quint32(quint8(bytes[1])) << 24) | (quint32(quint8(bytes[2])) << 16)
        | (quint32(quint8(bytes[3])) << 8) | quint32(quint8(bytes[4]));
    // Data runs from byte 5 for count - 5 bytes, which leaves out the checksum.
    record->data = bytes.mid(5, count - 5);
    return true;
}

// Runs WriteSRecords on in-memory copies and returns its text. It returns an empty array if a
// buffer fails to open or the writer reports a failure.
QByteArray SRecordText(const QByteArray &image, quint32 startAddress)
{
    QByteArray imageBytes = image;
    QBuffer imageDevice(&imageBytes);
    QByteArray text;
    QBuffer output(&text);
    if (!imageDevice.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly))
        return QByteArray();
    imageDevice.seek(imageDevice.size()); // WriteSRecords starts from offset 0 itself
    if (WriteSRecords(&imageDevice, startAddress, &output))
        return QByteArray();
    return text;
}

// Keeps only the S3 lines, each with its LF, so that only data lines are compared.
QByteArray S3Lines(const QByteArray &text)
{
    QByteArray lines;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("S3"))
            lines += line + '\n';
    }
    return lines;
}

} // namespace

class TestSRecordWriter : public QObject
{
    Q_OBJECT

private slots:
    void appendS3Record_data();
    void appendS3Record();
    void lineStructure_data();
    void lineStructure();
    void againstReferences_data();
    void againstReferences();
    void imageReadFails_data();
    void imageReadFails();
    void outputWriteFails_data();
    void outputWriteFails();
};

void TestSRecordWriter::appendS3Record_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("00..0F at 08000020")
        << QByteArray::fromHex("000102030405060708090A0B0C0D0E0F") << 0x08000020u
        << QByteArray("S31508000020000102030405060708090A0B0C0D0E0F4A\n");
    // Count 09 is 4 address, 4 data and 1 checksum bytes. Count, address and data sum to 0x87, so
    // the checksum is FF - 87 = 78.
    QTest::newRow("12 34 00 00 at 08000030") << QByteArray::fromHex("12340000") << 0x08000030u
                                             << QByteArray("S309080000301234000078\n");
    QTest::newRow("AB at 0") << QByteArray::fromHex("AB") << 0u << QByteArray("S30600000000AB4E\n");
    // Count 15, address 7FFFFFF0 and sixteen FF bytes sum to 0x72 modulo 256, so the checksum is
    // 8D.
    QTest::newRow("16 x FF at 7FFFFFF0")
        << QByteArray(16, '\xFF') << 0x7FFFFFF0u
        << QByteArray("S3157FFFFFF0FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF8D\n");
}

void TestSRecordWriter::appendS3Record()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, address);
    QFETCH(QByteArray, line);

    // The leading text checks that the record is appended after existing content, not written over
    // it.
    QByteArray text("before\n");
    AppendS3Record(text, address, reinterpret_cast<const quint8 *>(data.constData()), data.size());
    QCOMPARE(text, QByteArray("before\n") + line);
}

// Whole files: fixed first and last lines, records of up to 16 bytes at
// rising addresses that wrap at 2^32, valid checksums, LF only.
void TestSRecordWriter::lineStructure_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<quint32>("startAddress");
    QTest::addColumn<QList<int>>("recordSizes");
    QTest::addColumn<QList<quint32>>("addresses");

    // Records are 16 bytes each until the remainder: 36 bytes give 16, 16 and 4.
    QTest::newRow("36 bytes") << 36 << 0x08000000u << QList<int>{16, 16, 4}
                              << QList<quint32>{0x08000000u, 0x08000010u, 0x08000020u};
    QTest::newRow("37 bytes") << 37 << 0x08000000u << QList<int>{16, 16, 5}
                              << QList<quint32>{0x08000000u, 0x08000010u, 0x08000020u};
    QTest::newRow("48 bytes, start 0") << 48 << 0u << QList<int>{16, 16, 16}
                                       << QList<quint32>{0u, 0x10u, 0x20u};
    QTest::newRow("crossing 80000000") << 36 << 0x7FFFFFF0u << QList<int>{16, 16, 4}
                                       << QList<quint32>{0x7FFFFFF0u, 0x80000000u, 0x80000010u};
    // The second record starts at FFFFFFF8 + 16, which wraps to 00000008.
    QTest::newRow("wraps at FFFFFFFF") << 40 << 0xFFFFFFF8u << QList<int>{16, 16, 8}
                                       << QList<quint32>{0xFFFFFFF8u, 0x8u, 0x18u};
    // An empty image gives only the header and end lines.
    QTest::newRow("empty image") << 0 << 0x08000000u << QList<int>{} << QList<quint32>{};
}

void TestSRecordWriter::lineStructure()
{
    QFETCH(int, imageSize);
    QFETCH(quint32, startAddress);
    QFETCH(QList<int>, recordSizes);
    QFETCH(QList<quint32>, addresses);

    const QByteArray image = RandomPayload(imageSize, PayloadSeed);
    const QByteArray text = SRecordText(image, startAddress);
    // An LF ends every line, the last one included, and no CR appears.
    QVERIFY(text.endsWith('\n'));
    QVERIFY(!text.contains('\r'));

    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // after the final LF
    // There are two more lines than records: the header and the end line.
    QCOMPARE(lines.size(), recordSizes.size() + 2);
    QCOMPARE(lines.first(), HeaderLine);
    QCOMPARE(lines.last(), EndLine);

    QByteArray data;
    for (int i = 0; i < recordSizes.size(); ++i) {
        S3Record record;
        QString error;
        // ParseS3 checks each data line's count, checksum and case on its own, apart from the code
        // under test.
        QVERIFY2(ParseS3(lines[i + 1], &record, &error), qPrintable(error));
        QCOMPARE(record.address, addresses[i]);
        QCOMPARE(record.data.size(), recordSizes[i]);
        data += record.data;
    }
    // The joined data must equal the image byte for byte, so no byte is lost, doubled or
    // reordered.
    QVERIFY(data == image);
}

// Stamped images written out as S-records and read back by srec_cat, which
// checks every checksum, must give the image exactly; objcopy must write
// the same data lines for the same bytes.
void TestSRecordWriter::againstReferences_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<quint32>("startAddress");

    // 65500 and 100000: images of exactly 64 KiB and of a long last part,
    // around the blocks in which readers commonly take large images.
    for (int size : {0, 1, 15, 16, 17, 65500, 100000, MiB, MiB + 1, 3 * MiB + 7})
        QTest::addRow("%d bytes at 08000000", size) << size << 0x08000000u;
    QTest::newRow("100 bytes at 0") << 100 << 0u;
    QTest::newRow("100 bytes at 80000000") << 100 << 0x80000000u;
    // The start is 2^32 - 136, that is, FFFFFF78.
    QTest::newRow("100 bytes ending at FFFFFFFF") << 100 << quint32(0x100000000LL - 136);
}

void TestSRecordWriter::againstReferences()
{
    QFETCH(int, payloadSize);
    QFETCH(quint32, startAddress);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    const QString srecordPath = dir.filePath(QStringLiteral("image.s19"));
    {
        QFile image(imagePath);
        QVERIFY(image.open(QIODevice::ReadWrite | QIODevice::Truncate));
        // The image begins with HeaderSize zero bytes, then the payload; StampImage then works on
        // the whole file.
        QVERIFY(WriteFill(&image, 0x00, ImageLayout::HeaderSize));
        QVERIFY(image.write(RandomPayload(payloadSize, PayloadSeed)) == payloadSize);
        QVERIFY(StampImage(&image, 1, 100, QDateTime(QDate(2026, 12, 9), QTime(23, 0))));
        QFile srecords(srecordPath);
        QVERIFY(srecords.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(!WriteSRecords(&image, startAddress, &srecords));
        QVERIFY(srecords.flush());
        // The writer must have read the image through to its end.
        QCOMPARE(image.pos(), image.size());
    }
    const QByteArray image = ReadFile(imagePath);
    const QByteArray text = ReadFile(srecordPath);
    // Stamping leaves the image FrameSize bytes longer than the payload.
    QCOMPARE(image.size(), payloadSize + ImageLayout::FrameSize);
    QVERIFY(!text.contains('\r'));
    // One line per started 16 bytes, plus the header and end lines: a 37-byte image gives 3 + 2 =
    // 5 lines.
    QCOMPARE(text.count('\n'), (image.size() + 15) / 16 + 2);

    // srec_cat and objcopy are external programs; without them, only the checks above run.
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    QString error;
    const QString backPath = dir.filePath(QStringLiteral("back.bin"));
    // srec_cat reads every record and its checksum and writes out the bytes from startAddress on,
    // which must equal the image.
    QVERIFY2(SrecCatToBinary(srecordPath, startAddress, backPath, &error), qPrintable(error));
    QVERIFY2(ReadFile(backPath) == image, "srec_cat read back other bytes");

    const QString objcopyPath = dir.filePath(QStringLiteral("objcopy.s19"));
    QVERIFY2(ObjcopyToSRecords(imagePath, startAddress, objcopyPath, &error), qPrintable(error));
    // CRs are removed from objcopy's output before the data lines are compared.
    const QByteArray expectedLines = S3Lines(ReadFile(objcopyPath).replace('\r', QByteArray()));
    const QByteArray lines = S3Lines(text);
    // Sizes are compared first, for a clearer failure than a plain mismatch.
    QCOMPARE(lines.size(), expectedLines.size());
    QVERIFY2(lines == expectedLines, "data lines differ from objcopy's");
}

void TestSRecordWriter::imageReadFails_data()
{
    QTest::addColumn<qint64>("readFailureOffset");

    // The offsets range from the very first byte to the last byte of the 100000-byte image.
    QTest::newRow("first read") << qint64(0);
    QTest::newRow("within the first record") << qint64(5);
    QTest::newRow("after some records") << qint64(1000);
    QTest::newRow("near the end") << qint64(100000 - 1);
}

void TestSRecordWriter::imageReadFails()
{
    QFETCH(qint64, readFailureOffset);

    // An image device set to fail reading at the given offset.
    FailingDevice image(RandomPayload(100000, PayloadSeed));
    image.setReadFailureOffset(readFailureOffset);
    QVERIFY(image.open(QIODevice::ReadOnly));
    QByteArray text;
    QBuffer output(&text);
    QVERIFY(output.open(QIODevice::WriteOnly));
    // A read failure at any of these offsets is reported as FileUnreadable.
    QCOMPARE(WriteSRecords(&image, 0x08000000u, &output).kind(), FailureKind::FileUnreadable);
    // The text is written as it is made; what came before the failure must
    // never look like a finished file.
    QVERIFY2(!text.contains(QByteArray(SRecordLayout::EndLine).trimmed()), "a failed read wrote the end line");
}

void TestSRecordWriter::outputWriteFails_data()
{
    QTest::addColumn<QString>("outputKind");
    QTest::addColumn<int>("imageSize");

    QTest::newRow("read-only buffer") << QStringLiteral("read-only") << 36;
    QTest::newRow("fails midway") << QStringLiteral("fails midway") << 36;
    QTest::newRow("/dev/full, small image") << QStringLiteral("/dev/full") << 36;
    QTest::newRow("/dev/full, large image") << QStringLiteral("/dev/full") << MiB;
}

void TestSRecordWriter::outputWriteFails()
{
    QFETCH(QString, outputKind);
    QFETCH(int, imageSize);

    QByteArray imageBytes = RandomPayload(imageSize, PayloadSeed);
    QBuffer image(&imageBytes);
    QVERIFY(image.open(QIODevice::ReadOnly));

    Failure result;
    if (outputKind == QStringLiteral("/dev/full")) {
        // Unbuffered: the write itself meets the full device, not a later flush.
        QFile output(outputKind);
        // The device is not present on every system.
        if (!output.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            QSKIP("/dev/full is not available here");
        result = WriteSRecords(&image, 0x08000000u, &output);
    } else {
        FailingDevice output(QByteArray{});
        output.setWriteFailureOffset(outputKind == QStringLiteral("read-only") ? 0 : 100);
        QVERIFY(output.open(outputKind == QStringLiteral("read-only") ? QIODevice::ReadOnly
                                                                      : QIODevice::WriteOnly));
        result = WriteSRecords(&image, 0x08000000u, &output);
    }
    // Each kind of write failure, on a small image or a 1 MiB one, is reported as FileUnwritable.
    QCOMPARE(result.kind(), FailureKind::FileUnwritable);
}

QTEST_APPLESS_MAIN(TestSRecordWriter)
#include "tst_recordwriters.moc"
