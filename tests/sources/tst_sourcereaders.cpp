// The addressed source readers and their layout: record files of awkward
// forms placed as srec_cat places them, the values a user types for the
// layout, and the choice of format by name and content.

#include "addressranges.h"
#include "craftedelf.h"
#include "failingdevice.h"
#include "recordlines.h"
#include "referencetools.h"
#include "sourcefields.h"
#include "sourceformat.h"
#include "sourcelayout.h"
#include "testfiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <optional>

// Registered so that these enums can be QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(SourceFormat)
Q_DECLARE_METATYPE(FailureKind)

namespace {
// Byte i is (7 * i + seed) mod 256: seed 1 gives 01 08 0F 16 and so on. Since 7 is odd, the 256
// bytes of one period are all different, so a byte read from the wrong offset shows up as a
// different value.
QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// Offsets and addresses just below it make offset plus size wrap in 64-bit arithmetic.
constexpr quint64 Top = ~quint64(0); // the highest 64-bit value
// The load address of the crafted ELF files; the expected messages name it as 0x08000020.
constexpr quint64 FlashData = 0x08000020;

// A segment (or a section) of size bytes at the data offset, loaded at address.
CraftedSegment LoadSegment(const CraftedElf &elf, quint64 address, quint64 size, quint64 offsetInData = 0)
{
    // A PT_LOAD entry (type 1) with both addresses set to address, and file size equal to memory
    // size, so there is no zero-filled tail; the offset counts from the start of the crafted file,
    // past its headers.
    return CraftedSegment{1, elf.dataOffset() + offsetInData, address, address, size, size};
}

// An ELF32 file of one segment over 256 bytes of data at 0x08000020.
CraftedElf OneSegment()
{
    CraftedElf elf;
    elf.segments.resize(1);
    elf.data = Pattern(256, 1);
    // With the default 32-bit class, the data starts after the 52-byte header and one 32-byte
    // program header, at 0x54, which is the offset named in the "segment bytes past the end" row.
    elf.segments[0] = LoadSegment(elf, FlashData, 256);
    return elf;
}

// A file of count PT_LOAD segments of size bytes, all at one address; the
// n-th reads the data from offset n * shift, over data that repeats one byte
// when equal is set, so that every overlap agrees.
CraftedElf RepeatedSegments(int count, quint64 size, quint64 shift, bool equal)
{
    CraftedElf elf;
    elf.segments.resize(size_t(count));
    // The data is size + count * shift bytes, so the last segment, reading from (count - 1) *
    // shift, still ends inside it; with seed 2, neighbouring offsets differ, so shifted segments
    // disagree at once.
    elf.data = equal ? QByteArray(int(size + quint64(count) * shift), '\x5A') : Pattern(int(size + quint64(count) * shift), 2);
    for (int i = 0; i < count; ++i)
        elf.segments[size_t(i)] = LoadSegment(elf, FlashData, size, quint64(i) * shift);
    return elf;
}

// Joins the chunks the layout yields into one flat image starting at its first address, the form
// srec_cat writes with -binary.
QByteArray Placed(const SourceLayout &layout)
{
    QByteArray bytes;
    layout.forEachChunk([&bytes](const quint8 *data, qint64 count) {
        bytes.append(reinterpret_cast<const char *>(data), int(count));
        return true;
    });
    return bytes;
}
} // namespace

// Tests of reading Intel HEX, S-record and ELF sources into a SourceLayout, of parsing the user's
// layout fields, of choosing the format, of joining address ranges, and of refusals and stops
// while reading.
class TestSourceReaders : public QObject
{
    Q_OBJECT

private slots:
    void placedAsSrecCatPlaces_data();
    void placedAsSrecCatPlaces();
    void fieldValues_data();
    void fieldValues();
    void formatChoice_data();
    void formatChoice();
    void rangesJoinAndGaps();
    void segmentCrossingRefused();
    void hostileElfHeaders_data();
    void hostileElfHeaders();
    void overlapWorkIsBounded_data();
    void overlapWorkIsBounded();
    void stopHeardWhileReading_data();
    void stopHeardWhileReading();
};

void TestSourceReaders::placedAsSrecCatPlaces_data()
{
    QTest::addColumn<SourceFormat>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("lowest");

    // A type 04 record sets the upper 16 bits of every following address to 0x0800.
    const QByteArray upper0800 = IntelHexLine(4, 0, QByteArray::fromHex("0800"));
    // 32 bytes at 0xFFF8 under type 04 run from 0x0800FFF8 to 0x08010017, across the 64 KiB
    // boundary, and must be placed running on, as srec_cat places them; the record at 0xFFE0 gives
    // the lowest address, 0x0800FFE0.
    QTest::newRow("HEX record across a 64 KiB boundary after type 04")
        << SourceFormat::IntelHex
        << upper0800 + IntelHexLine(0, 0xFFF8, Pattern(32, 1)) + IntelHexLine(0, 0xFFE0, Pattern(16, 3))
               + IntelHexLine(1, 0, {})
        << 0x0800FFE0u;
    // Under type 02 records, each record inside its segment (one ends on the
    // segment's last byte), segments not 64 KiB aligned.
    QTest::newRow("HEX records under type 02, each inside its segment")
        << SourceFormat::IntelHex
        << IntelHexLine(2, 0, QByteArray::fromHex("1000")) + IntelHexLine(0, 0xFFF0, Pattern(16, 4))
               + IntelHexLine(0, 0x0000, Pattern(8, 10)) + IntelHexLine(2, 0, QByteArray::fromHex("0123"))
               + IntelHexLine(0, 0xFFF8, Pattern(8, 11)) + IntelHexLine(1, 0, {})
        << 0x00010000u;
    // Lower case and CR LF are applied to the whole text after it is built. The record at 0x0010
    // comes after the one at 0x0100, the gap from 0x08000013 to 0x080000FF is filled, and the type
    // 05 record gives a start address rather than data, so the lowest address stays 0x08000010.
    QTest::newRow("HEX lower case, CR LF, blank lines, out of order, with gaps")
        << SourceFormat::IntelHex
        << (upper0800 + IntelHexLine(0, 0x0100, Pattern(255, 5)) + "\n" + IntelHexLine(0, 0x0010, Pattern(3, 6))
            + IntelHexLine(5, 0, QByteArray::fromHex("08000101")) + IntelHexLine(1, 0, {}))
               .toLower()
               .replace("\n", "\r\n")
        << 0x08000010u;
    // The S0 header, the S5 count (3, the number of data records) and the S9 record give no data;
    // the S1 record at 0x1FF0 is the lowest, though it comes after S3.
    QTest::newRow("S1, S2 and S3 mixed, S5 count, out of order")
        << SourceFormat::SRecord
        << SRecordLine(0, 0, "hdr") + SRecordLine(3, 0x00012000, Pattern(64, 7)) + SRecordLine(1, 0x1FF0, Pattern(9, 8))
               + SRecordLine(2, 0x011000, Pattern(200, 9)) + SRecordLine(5, 3, {}) + SRecordLine(9, 0x1FF0, {})
        << 0x00001FF0u;
}

// Against srec_cat reading the same file, with the same fill.
void TestSourceReaders::placedAsSrecCatPlaces()
{
    QFETCH(SourceFormat, format);
    QFETCH(QByteArray, text);
    QFETCH(quint32, lowest);
    // Only the comparison needs srec_cat, so without it the row is skipped rather than failed.
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("source.txt");
    const QString flat = dir.filePath("reference.bin");
    QVERIFY(WriteFile(source, text));
    const QString option = format == SourceFormat::IntelHex ? "-intel" : "-motorola";
    // The source is filled with 0xA5 only over its own span (-fill with -over the same source),
    // then moved down by the lowest address, so the binary output starts at that address, as
    // Placed does.
    const QStringList arguments{"(", source, option, "-fill", "0xA5", "-over", "(", source, option, ")", ")", "-offset",
                                QStringLiteral("-0x%1").arg(lowest, 8, 16, QLatin1Char('0')), "-o", flat, "-binary"};
    QString error;
    QVERIFY2(RunTool("srec_cat", arguments, nullptr, &error), qPrintable(error));

    QBuffer device(&text);
    QVERIFY(device.open(QIODevice::ReadOnly));
    SourceLayoutOptions options;
    // The same fill byte as srec_cat, so the gaps compare equal.
    options.fill = 0xA5;
    SourceLayout layout(format, options);
    const Failure placed = layout.read(&device);
    QVERIFY2(!placed, qPrintable(placed.text()));
    // firstAddress is the lowest placed address, where the flat image begins.
    QCOMPARE(layout.firstAddress(), lowest);
    QCOMPARE(Placed(layout), ReadFile(flat));
}

void TestSourceReaders::fieldValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("first");
    QTest::addColumn<quint64>("second");

    // Fill bytes are hexadecimal with or without 0x: "a5" is 0xA5, and "100" is 0x100, too large
    // for one byte.
    QTest::newRow("fill FF") << "fill" << "FF" << true << quint64(0xFF) << quint64(0);
    QTest::newRow("fill 0x0 with spaces") << "fill" << " 0x0 " << true << quint64(0) << quint64(0);
    QTest::newRow("fill a5") << "fill" << "a5" << true << quint64(0xA5) << quint64(0);
    QTest::newRow("fill 100") << "fill" << "100" << false << quint64(0) << quint64(0);
    QTest::newRow("fill empty") << "fill" << "" << false << quint64(0) << quint64(0);
    QTest::newRow("fill -1") << "fill" << "-1" << false << quint64(0) << quint64(0);
    // Sizes without a prefix are decimal ("1000" is 1000) and with 0x hexadecimal; k and M
    // multiply by 1024 and by 1024 * 1024.
    QTest::newRow("size in bytes") << "size" << "1000" << true << quint64(1000) << quint64(0);
    QTest::newRow("size 64M") << "size" << "64M" << true << quint64(64 * 1024 * 1024) << quint64(0);
    QTest::newRow("size 512k") << "size" << "512k" << true << quint64(512 * 1024) << quint64(0);
    QTest::newRow("size 0x4000000") << "size" << "0x4000000" << true << quint64(0x4000000) << quint64(0);
    // Zero, 4096M (2^32 bytes), 12G and fractions are all refused.
    QTest::newRow("size 0") << "size" << "0" << false << quint64(0) << quint64(0);
    QTest::newRow("size 4096M, over 4 GiB") << "size" << "4096M" << false << quint64(0) << quint64(0);
    QTest::newRow("size 12G") << "size" << "12G" << false << quint64(0) << quint64(0);
    QTest::newRow("size 1.5M") << "size" << "1.5M" << false << quint64(0) << quint64(0);
    // Range ends are hexadecimal even without 0x; END must be above START and may reach
    // 0x100000000, one past the last 32-bit address, but no further.
    QTest::newRow("range") << "range" << "08000000-08010000" << true << quint64(0x08000000) << quint64(0x08010000);
    QTest::newRow("range to 4 GiB") << "range" << "0xF0000000-0x100000000" << true << quint64(0xF0000000)
                                    << quint64(0x100000000);
    QTest::newRow("range past 4 GiB") << "range" << "0-100000001" << false << quint64(0) << quint64(0);
    QTest::newRow("range END not above START") << "range" << "100-100" << false << quint64(0) << quint64(0);
    QTest::newRow("range without END") << "range" << "100-" << false << quint64(0) << quint64(0);
    QTest::newRow("range with two dashes") << "range" << "1-2-3" << false << quint64(0) << quint64(0);
}

void TestSourceReaders::fieldValues()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint64, first);
    QFETCH(quint64, second);

    // kind picks the parser the row exercises; any kind other than fill or size is a range.
    if (kind == "fill") {
        const std::optional<quint8> fill = ParseFillByte(text);
        QCOMPARE(fill.has_value(), valid);
        if (valid)
            QCOMPARE(quint64(*fill), first);
    } else if (kind == "size") {
        const std::optional<qint64> size = ParseSizeLimit(text);
        QCOMPARE(size.has_value(), valid);
        if (valid)
            QCOMPARE(quint64(*size), first);
    } else {
        const std::optional<AddressRange> range = ParseAddressRange(text);
        QCOMPARE(range.has_value(), valid);
        if (valid) {
            // Both ends are quint64, so an END of 2^32 can be represented.
            QCOMPARE(range->start, first);
            QCOMPARE(range->end, second);
        }
    }
}

void TestSourceReaders::formatChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<SourceFormat>("forced");
    QTest::addColumn<SourceFormat>("format");
    QTest::addColumn<bool>("byName");

    const QByteArray hex = IntelHexLine(0, 0x20, "abc") + IntelHexLine(1, 0, {});
    const QByteArray srec = SRecordLine(1, 0x20, "abc") + SRecordLine(9, 0, {});
    // The four-byte ELF magic followed by three header bytes.
    const QByteArray elf("\x7F" "ELF\x01\x01\x01", 7);
    const SourceFormat automatic = SourceFormat::Auto;
    // A known extension decides the format on its own, so a .bin holding HEX text is still raw,
    // and byName is set.
    QTest::newRow(".bin holding HEX is raw") << "a.bin" << hex << automatic << SourceFormat::Binary << true;
    // Extensions match regardless of case, and the name wins even over ELF content.
    QTest::newRow(".HEX by name, even holding an ELF") << "a.HEX" << elf << automatic << SourceFormat::IntelHex << true;
    QTest::newRow(".mot") << "a.mot" << srec << automatic << SourceFormat::SRecord << true;
    QTest::newRow(".axf") << "a.axf" << elf << automatic << SourceFormat::Elf << true;
    // Without a known extension the content is examined, and byName is false.
    QTest::newRow("other name, ELF magic") << "firmware" << elf << automatic << SourceFormat::Elf << false;
    QTest::newRow("other name, HEX line") << "a.txt" << hex << automatic << SourceFormat::IntelHex << false;
    QTest::newRow("other name, S-record line") << "a.dat" << srec << automatic << SourceFormat::SRecord << false;
    // With the last checksum digit of the first line replaced by 0, the line no longer counts as
    // HEX, so the file is raw.
    QTest::newRow("other name, a HEX line with a bad checksum is raw")
        << "a.dat" << QByteArray(hex).replace(hex.indexOf('\n') - 1, 1, "0") << automatic << SourceFormat::Binary
        << false;
    QTest::newRow("other name, binary") << "a.img" << QByteArray("\x00\x01\x02", 3) << automatic
                                        << SourceFormat::Binary << false;
    // A forced format overrides both name and content; byName stays false because the name did not
    // decide.
    QTest::newRow("forced raw for a .hex") << "a.hex" << hex << SourceFormat::Binary << SourceFormat::Binary << false;
    QTest::newRow("forced S-records for a .bin") << "a.bin" << srec << SourceFormat::SRecord << SourceFormat::SRecord
                                                 << false;
}

void TestSourceReaders::formatChoice()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(SourceFormat, forced);
    QFETCH(SourceFormat, format);
    QFETCH(bool, byName);

    QBuffer device(&content);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const SourceFormatChoice choice = ChooseSourceFormat(name, &device, forced);
    QCOMPARE(choice.format, format);
    QCOMPARE(choice.byName, byName);
    QCOMPARE(device.pos(), qint64(0)); // rewound for the reading that follows
}

// Ranges added in any order, overlapping or touching, come out joined.
void TestSourceReaders::rangesJoinAndGaps()
{
    AddressRanges ranges;
    // Worked through: 0x0F0-0x101 overlaps 0x100-0x110, which touches 0x110-0x120, giving
    // 0x0F0-0x120; 0x300-0x310 and 0x305-0x400 give 0x300-0x400; the empty 0x200-0x200 adds
    // nothing, so one gap runs from 0x120 to 0x300.
    for (const AddressRange &range : {AddressRange{0x300, 0x310}, AddressRange{0x100, 0x110},
                                      AddressRange{0x110, 0x120}, AddressRange{0x305, 0x400},
                                      AddressRange{0x200, 0x200}, AddressRange{0x0F0, 0x101}})
        ranges.add(range);
    QCOMPARE(ranges.ranges(), (std::vector<AddressRange>{{0x0F0, 0x120}, {0x300, 0x400}}));
    QCOMPARE(ranges.gaps(), (std::vector<AddressRange>{{0x120, 0x300}}));
    QCOMPARE(ranges.span(), (AddressRange{0x0F0, 0x400}));
    // A range covering both joined ranges swallows them and the gap between them.
    ranges.add({0x050, 0x500});
    QCOMPARE(ranges.ranges(), (std::vector<AddressRange>{{0x050, 0x500}}));
}

// A data record under a type 02 record that would cross its segment's end:
// srec_cat wraps it to the segment's start, python-intelhex runs on. Refused
// as ambiguous, naming the line and the type 02 record's.
void TestSourceReaders::segmentCrossingRefused()
{
    QByteArray text(":020000020800F4\n:10FFF800000102030405060708090A0B0C0D0E0F81\n:00000001FF\n");
    QBuffer device(&text);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Default options, so the refusal comes from the records and not from any layout setting.
    SourceLayout layout(SourceFormat::IntelHex, SourceLayoutOptions());
    const Failure placed = layout.read(&device);
    QCOMPARE(placed.kind(), FailureKind::SourceFormatInvalid);
    // The whole text is compared, so the line numbers and the offset in the message are checked
    // too.
    QCOMPARE(placed.text(),
             QStringLiteral("line 2: the data record's 16 bytes from offset 0xFFF8 cross the end of the 64 KiB segment "
                            "set by the type 02 record on line 1, which tools place in two ways (wrapped to the "
                            "segment's start, or run on): split the record at the segment's end"));
}

void TestSourceReaders::hostileElfHeaders_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("sparseSize"); // the file made this large (holes), or 0
    QTest::addColumn<FailureKind>("fault");
    QTest::addColumn<QString>("text"); // in the fault text

    // Each row stores the crafted file's bytes; a sparseSize of 0 means the bytes are read from
    // memory.
    const auto row = [](const char *name, const CraftedElf &elf, FailureKind fault, const char *text,
                        qint64 sparseSize = 0) {
        QTest::newRow(name) << elf.bytes() << sparseSize << fault << QString::fromLatin1(text);
    };
    const FailureKind malformed = FailureKind::SourceFormatInvalid;
    CraftedElf elf = OneSegment();
    // In a 32-bit file, an offset of 0xFFFFFFFF puts the table far past the end of the few hundred
    // bytes there are.
    elf.programOffset = 0xFFFFFFFF;
    row("program header table past the end", elf, malformed, "the program header table (1 entries at offset 0xFFFFFFFF)");
    elf = OneSegment();
    // 65534 entries of 32 bytes from 0x34, right after the 52-byte header, run far past the end.
    elf.programCount = 0xFFFE;
    row("program header count past the end", elf, malformed, "the program header table (65534 entries at offset 0x34)");
    elf = OneSegment();
    // 16-byte entries are shorter than the 32 bytes a 32-bit program header takes, and are
    // refused.
    elf.programEntrySize = 16;
    row("program header entries too short", elf, malformed, "program header entries of 16 bytes are shorter than the 32");
    elf = OneSegment();
    elf.is64 = true;
    // The segment is rebuilt after is64 is set, since the data offset depends on the header sizes
    // of the class.
    elf.segments[0] = LoadSegment(elf, FlashData, 256);
    // Top - 7 plus one entry's size wraps past 2^64, so a bounds check that added them would see a
    // small sum.
    elf.programOffset = Top - 7;
    row("program header table offset near 2^64", elf, malformed, "the program header table (1 entries at offset 0xFFFFFFFFFFFFFFF8)");

    // More sections than e_shnum holds: the count is section 0's size.
    CraftedElf escaped;
    escaped.is64 = true;
    // With e_shnum 0, 2^58 + 1 entries of 64 bytes make 2^64 + 64 bytes, which wraps to 64 in
    // 64-bit arithmetic and would look like a table of one entry.
    escaped.sections = {CraftedSection{0, 0, 0, 0, 0, (quint64(1) << 58) + 1, 0}};
    escaped.sectionCount = 0;
    escaped.data = QByteArray(4400 - int(escaped.dataOffset()), '\0');
    row("section count 2^58 + 1 from section 0, a product that wraps", escaped, malformed,
        "the section header table (288230376151711745 entries at offset 0x40)");
    escaped.sections[0].size = Top;
    row("section count 2^64 - 1 from section 0", escaped, malformed, "the section header table (18446744073709551615 entries");
    // 2^20 + 1 headers in a 32-bit file, made sparse at 52 + 40 * (2^20 + 1) bytes so that every
    // header lies inside the file; the refusal can then come only from the limit of 2^20 headers.
    escaped.sections[0].size = (quint64(1) << 20) + 1;
    escaped.is64 = false;
    row("more section headers than are read", escaped, malformed, "more than 1048576 section headers (1048577)",
        qint64(52 + 40 * ((1 << 20) + 1)));
    escaped = CraftedElf();
    escaped.is64 = true;
    escaped.sections.resize(1);
    // One 64-byte header at Top - 63 ends exactly at 2^64, which wraps to 0.
    escaped.sectionOffset = Top - 63;
    row("section header table offset near 2^64", escaped, malformed, "the section header table (1 entries at offset 0xFFFFFFFFFFFFFFC0)");

    elf = OneSegment();
    elf.segments[0].fileSize = elf.segments[0].memorySize = 0xFFFFFFFF;
    row("segment bytes past the end", elf, malformed, "segment 0 (4294967295 bytes at offset 0x54) runs past the end");
    elf.is64 = true;
    // Top - 15 plus 32 wraps past 2^64.
    elf.segments[0] = CraftedSegment{1, Top - 15, FlashData, FlashData, 32, 32};
    row("segment offset plus size past 2^64", elf, malformed, "segment 0 (32 bytes at offset 0xFFFFFFFFFFFFFFF0) runs past");
    elf = OneSegment();
    // p_filesz 256 above p_memsz 16 is refused rather than cut down to 16.
    elf.segments[0].memorySize = 16;
    row("segment with more bytes in the file than in memory", elf, malformed,
        "segment 0 has 256 bytes in the file but only 16 in memory (p_filesz is above p_memsz)");
    elf = OneSegment();
    elf.is64 = true;
    // The bytes are in the file, but the load address plus 32 runs past 2^64, which gives
    // SourceSpanTooLarge rather than a malformed-header failure.
    elf.segments[0] = CraftedSegment{1, elf.dataOffset(), Top - 15, Top - 15, 32, 32};
    row("segment loaded past 2^64", elf, FailureKind::SourceSpanTooLarge, "runs past the end of the address space");

    // A segment and a section inside it.
    const auto withSection = [](bool is64, quint64 sectionOffset, quint64 sectionSize) {
        CraftedElf file;
        file.is64 = is64;
        file.segments.resize(1);
        file.sections.resize(1);
        file.data = Pattern(256, 3);
        file.segments[0] = LoadSegment(file, FlashData, 256);
        file.sections[0] = CraftedSection{0, 1, 2, FlashData, file.dataOffset() + sectionOffset, sectionSize, 0};
        file.nameIndex = 9; // no name table: named by index
        return file;
    };
    // In the 32-bit layout the data starts at 0x7C (a 52-byte header, one 32-byte program header
    // and one 40-byte section header), so offset 16 into it is the 0x8C in the message; 0xFFFFFF00
    // is 4294967040 bytes.
    row("section bytes past the end", withSection(false, 16, 0xFFFFFF00), malformed,
        "section 0 (4294967040 bytes at offset 0x8C) runs past the end of the file");
    elf = withSection(true, 0, 32);
    elf.sections[0].offset = Top - 15;
    row("section offset plus size past 2^64", elf, malformed, "section 0 (32 bytes at offset 0xFFFFFFFFFFFFFFF0) runs past");
    elf = withSection(true, 32, 16);
    // The section keeps its own address field, yet the row expects it to be loaded past 2^64: its
    // place follows the segment's physical address, Top - 15, plus its 32-byte offset into the
    // segment.
    elf.segments[0].physicalAddress = Top - 15;
    row("section loaded past 2^64", elf, malformed, "section 0 is loaded past the end of the address space");
    // A name table whose offset plus a name's wraps past 2^64: the sections
    // are named by their index, which the overlap between them shows.
    CraftedElf named;
    named.is64 = true;
    named.sections.resize(3);
    named.data = Pattern(32, 3);
    // Sections 0 and 2 both claim 0x08000020 but read the data at offsets 0 and 16; Pattern(32, 3)
    // has 0x03 at offset 0 and 16 * 7 + 3 = 0x73 at offset 16, the two bytes in the message.
    // Section 1, the name table, starts at Top - 15.
    named.sections[0] = CraftedSection{0x20, 1, 2, FlashData, named.dataOffset(), 16, 0};
    named.sections[1] = CraftedSection{0, 3, 0, 0, Top - 15, 0x7FFFFFFF, 0};
    named.sections[2] = CraftedSection{0x20, 1, 2, FlashData, named.dataOffset() + 16, 16, 0};
    named.nameIndex = 1;
    row("name table offset near 2^64", named, FailureKind::SourceOverlap,
        "data given twice with different bytes at 0x08000020: section 0 gives 0x03, section 2 gives 0x73");

    // Every allocated section laid against every distinct segment.
    CraftedElf pairs;
    // 65534 segments of one memory byte each at distinct addresses with no file bytes, and 257
    // sections at 0x08000020, make 65534 * 257 = 16842238 pairs.
    pairs.segments.resize(0xFFFE);
    pairs.sections.resize(257);
    for (size_t i = 0; i < pairs.segments.size(); ++i)
        pairs.segments[i] = CraftedSegment{1, 0, 0x10000000 + i, 0x10000000 + i, 0, 1};
    for (CraftedSection &section : pairs.sections)
        section = CraftedSection{0, 1, 2, FlashData, 0, 1, 0};
    row("more section and segment pairs than are placed", pairs, malformed,
        "its 65534 PT_LOAD segments and 257 section headers are more than are placed");
}

// Each value read from the headers is checked without overflow before it is
// used: refused with the reason, never a crash or a wrapped address.
void TestSourceReaders::hostileElfHeaders()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, sparseSize);
    QFETCH(FailureKind, fault);
    QFETCH(QString, text);

    QTemporaryFile sparse;
    QBuffer buffer(&file);
    QIODevice *device = &buffer;
    if (sparseSize > 0) {
        // The file grows to sparseSize with its tail unwritten, so the large row needs no large
        // buffer in memory.
        QVERIFY(sparse.open() && sparse.write(file) == file.size() && sparse.resize(sparseSize));
        device = &sparse;
    } else {
        QVERIFY(buffer.open(QIODevice::ReadOnly));
    }
    SourceLayout layout(SourceFormat::Elf, SourceLayoutOptions());
    const Failure placed = layout.read(device);
    QCOMPARE(placed.kind(), fault);
    QVERIFY2(placed.text().contains(text), qPrintable(placed.text()));
}

void TestSourceReaders::overlapWorkIsBounded_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FailureKind>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("placed"); // when it is placed

    // The first: 65534 segments over one MiB (3 MB of file) took 38 s and
    // read 64 GiB when each overlap was compared.
    const quint64 mebibyte = 1024 * 1024;
    // All 65534 segments have the same offset, address and size, and the row expects success
    // although they give 65534 times the bytes of their addresses; identical segments are not
    // counted again.
    QTest::newRow("65534 segments over the same MiB of the file")
        << RepeatedSegments(0xFFFE, mebibyte, 0, false).bytes() << FailureKind::None << QString()
        << Pattern(int(mebibyte), 2);
    // 4096 segments of 2^20 bytes give 2^32 = 4294967296 bytes for the same 2^20 addresses, a
    // ratio of 4096, above 16.
    QTest::newRow("4096 segments over one MiB, each read a byte further on, alike")
        << RepeatedSegments(4096, mebibyte, 1, true).bytes() << FailureKind::SourceFormatInvalid
        << "its sections or segments give 4294967296 bytes for 1048576 addresses, more than 16 times over"
        << QByteArray();
    // 16 segments give exactly 16 times the addresses, which is not more than 16 times over, so
    // they are placed.
    QTest::newRow("16 segments over one MiB, each read a byte further on, alike")
        << RepeatedSegments(16, mebibyte, 1, true).bytes() << FailureKind::None << QString()
        << QByteArray(int(mebibyte), '\x5A');
    // Seed 2 gives 0x02 at offset 0 and 0x09 at offset 1, so segment 0 and segment 1 disagree at
    // the first address.
    QTest::newRow("16 segments over one MiB, each read a byte further on, different")
        << RepeatedSegments(16, mebibyte, 1, false).bytes() << FailureKind::SourceOverlap
        << "data given twice with different bytes at 0x08000020: segment 0 gives 0x02, segment 1 gives 0x09"
        << QByteArray();
}

// Comparing overlaps costs at most a bounded multiple of the bytes placed,
// whatever the number of segments: counted in the bytes read, which the
// quadratic comparison would make thousands of times the file.
void TestSourceReaders::overlapWorkIsBounded()
{
    QFETCH(QByteArray, file);
    QFETCH(FailureKind, fault);
    QFETCH(QString, text);
    QFETCH(QByteArray, placed);

    // The device reports through bytesRead how many bytes the layout took, which the bound below
    // is checked against.
    FailingDevice device(file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QElapsedTimer clock;
    clock.start();
    SourceLayout layout(SourceFormat::Elf, SourceLayoutOptions());
    const Failure refused = layout.read(&device);
    QCOMPARE(refused.kind(), fault);
    QVERIFY2(refused.text().startsWith(text), qPrintable(refused.text()));
    if (fault == FailureKind::None) {
        // Rows that succeed must place the whole MiB, starting at 0x08000020.
        QCOMPARE(layout.firstAddress(), quint32(FlashData));
        QCOMPARE(Placed(layout), placed);
    }
    // The headers, the overlaps each side at most the budget, the payload.
    const qint64 bound = 2 * file.size() + 2 * qint64(ElfPayload::MaxOverlapFactor * ElfPayload::MinOverlapBudget);
    QVERIFY2(device.bytesRead() <= bound, qPrintable(QStringLiteral("%1 bytes read").arg(device.bytesRead())));
    // Not a speed target: far above the work left, far below what comparing
    // every overlap took (38 s).
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
}

void TestSourceReaders::stopHeardWhileReading_data()
{
    QTest::addColumn<SourceFormat>("format");
    QTest::addColumn<QByteArray>("file");

    QByteArray hex;
    // 20000 records of 16 bytes, far more work than three stop questions cover.
    for (int i = 0; i < 20000; ++i)
        hex += IntelHexLine(0, quint16(i * 16), Pattern(16, i));
    hex += IntelHexLine(1, 0, {});
    // 100000 blank lines and no data: the stop must be heard even while the lines give nothing to
    // place.
    QByteArray blankLines(100000, '\n');
    QTest::newRow("Intel HEX data") << SourceFormat::IntelHex << hex;
    QTest::newRow("S-records, blank lines only") << SourceFormat::SRecord << blankLines + SRecordLine(9, 0, {});
    // Sixteen equal segments are accepted when read through, so only the stop can end this row
    // with Cancelled.
    QTest::newRow("ELF overlaps being compared")
        << SourceFormat::Elf << RepeatedSegments(16, 1024 * 1024, 1, true).bytes();
    // 20000 default section headers, so the stop must be heard while the headers themselves are
    // read.
    QTest::newRow("ELF section headers being read") << SourceFormat::Elf << [] {
        CraftedElf many;
        many.sections.resize(20000);
        return many.bytes();
    }();
}

// A stop asked for while a source is read and placed ends the work soon:
// after a bounded number of further questions, with nothing placed.
void TestSourceReaders::stopHeardWhileReading()
{
    QFETCH(SourceFormat, format);
    QFETCH(QByteArray, file);

    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    int asked = 0;
    SourceLayout layout(format, SourceLayoutOptions());
    // The callback answers true on its third call; Cancelled together with asked at exactly 3
    // shows that reading ends at the first true answer and asks no more.
    QCOMPARE(layout.read(&device, [&asked]() { return ++asked >= 3; }).kind(), FailureKind::Cancelled);
    QCOMPARE(asked, 3);
}

// Runs the tests under a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestSourceReaders)
#include "tst_sourcereaders.moc"
