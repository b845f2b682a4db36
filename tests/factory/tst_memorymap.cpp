/*
 * Checks that ReadMemoryMap turns the raw key strings of a memory-map profile into a MemoryMap,
 * and that it refuses bad input with one message naming the section, key and value as written.
 * Keys and Region build that input: every case uses profile section Dev0 and the factory path
 * out/factory.bin, and each region gets the section that the refusals show as Dev0Region followed
 * by its index. readsEachValue checks one mixed map field by field. sizesAndContents checks each
 * way of writing a size and a content. refusals compares each refusal text in full, so any change
 * in wording makes it fail.
 */
#include "memorymap.h"

#include <QTest>

// Both key types travel through QTest data columns, and that needs them registered as metatypes.
Q_DECLARE_METATYPE(RegionKeys)
Q_DECLARE_METATYPE(MemoryMapKeys)

namespace {

// A map of profile 0 with the given regions and map keys.
MemoryMapKeys Keys(const QVector<RegionKeys> &regions, std::optional<QString> boot = std::nullopt,
                   std::optional<QString> erased = std::nullopt)
{
    // regionsText and regionCount both come from the vector's size, so the text and the parsed
    // count agree; refusals_data clears the count to stand for text that did not parse.
    MemoryMapKeys keys;
    keys.profileSection = QStringLiteral("Dev0");
    keys.regionsText = QString::number(regions.size());
    keys.regionCount = regions.size();
    keys.boot = boot;
    keys.erased = erased;
    keys.factory = QStringLiteral("out/factory.bin");
    keys.regions = regions;
    return keys;
}

RegionKeys Region(int index, std::optional<QString> name, std::optional<QString> start, std::optional<QString> size,
                  std::optional<QString> content = std::nullopt, std::optional<QString> file = std::nullopt)
{
    // RegionSection(0, index) gives the section of that region in profile 0; readsEachValue shows
    // it as Dev0Region1 for index 1, where the name falls back to it.
    return RegionKeys{RegionSection(0, index), name, start, size, content, file};
}

} // namespace

class TestMemoryMap : public QObject
{
    Q_OBJECT

private slots:
    void readsEachValue();
    void sizesAndContents_data();
    void sizesAndContents();
    void refusals_data();
    void refusals();
};

void TestMemoryMap::readsEachValue()
{
    // Three regions are written three ways: start 08000000 without 0x and size 16K, start
    // 0x08004000 with size 0x1C000, and the decimal size 131072. The Boot value and one region
    // name carry spaces that must be trimmed.
    const MemoryMapReading reading = ReadMemoryMap(
        Keys({Region(0, QStringLiteral("boot"), QStringLiteral("08000000"), QStringLiteral("16K"), std::nullopt,
                     QStringLiteral("fw/boot.elf")),
              Region(1, std::nullopt, QStringLiteral("0x08004000"), QStringLiteral("0x1C000"), QStringLiteral("Image")),
              Region(2, QStringLiteral(" spare "), QStringLiteral("8020000"), QStringLiteral("131072"))},
             QStringLiteral(" boot "), QStringLiteral("0x00")));
    // If reading fails, the refusal text is printed, so a failing run says why.
    QVERIFY2(reading.map, qPrintable(reading.refusal));
    const MemoryMap &map = *reading.map;
    QCOMPARE(map.erased, quint8(0x00));
    // Boot " boot " matches region 0's name "boot" once it is trimmed.
    QCOMPARE(map.bootRegion, std::optional<size_t>(0));
    // Content "Image" on region 1 is matched regardless of case, which makes it the image region.
    QCOMPARE(map.imageRegion(), std::optional<size_t>(1));
    QCOMPARE(map.factoryPath, QStringLiteral("out/factory.bin"));
    QCOMPARE(int(map.regions.size()), 3);
    QCOMPARE(map.regions[0].name, QStringLiteral("boot"));
    QCOMPARE(map.regions[0].content, RegionContentKind::File);
    QCOMPARE(map.regions[0].file, QStringLiteral("fw/boot.elf"));
    // Ranges end one past the last byte: 0x08000000 + 16K (0x4000) = 0x08004000.
    QCOMPARE(map.regions[0].range, (AddressRange{0x08000000, 0x08004000}));
    // Region 1 has no Name key, so its name is its section.
    QCOMPARE(map.regions[1].name, QStringLiteral("Dev0Region1"));
    // 0x08004000 + 0x1C000 = 0x08020000, exactly where region 2 starts.
    QCOMPARE(map.regions[1].range, (AddressRange{0x08004000, 0x08020000}));
    QCOMPARE(map.regions[2].name, QStringLiteral("spare"));
    // With no Content key and no File key, the region is erased.
    QCOMPARE(map.regions[2].content, RegionContentKind::Erased);
    // 131072 is 0x20000, so the range runs to 0x08040000.
    QCOMPARE(map.regions[2].range, (AddressRange{0x08020000, 0x08040000}));
}

// Where a region ends, and what it holds, for each way of writing them.
void TestMemoryMap::sizesAndContents_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("size");
    QTest::addColumn<quint64>("end");
    QTest::addColumn<RegionKeys>("keys");
    // The expected kind travels as an int, and sizesAndContents compares it as an int on both
    // sides.
    QTest::addColumn<int>("content");

    const auto row = [](const char *name, const char *start, const char *size, quint64 end,
                        std::optional<QString> content, std::optional<QString> file, RegionContentKind kind) {
        // Only the content and file of these RegionKeys are used; section, name, start and size
        // stay empty because start and size travel in their own columns.
        QTest::newRow(name) << QString::fromLatin1(start) << QString::fromLatin1(size) << end
                            << RegionKeys{QString(), std::nullopt, std::nullopt, std::nullopt, content, file}
                            << int(kind);
    };
    const std::optional<QString> none;
    const QString fileName = QStringLiteral("a.bin");
    // 2K is 2 * 1024 = 0x800 bytes counted from address 0.
    row("K", "0", "2K", 0x800, none, none, RegionContentKind::Erased);
    row("M", "08000000", "1M", 0x08100000, QStringLiteral("erased"), none, RegionContentKind::Erased);
    row("decimal", "0", "1000", 1000, QStringLiteral("file"), fileName, RegionContentKind::File);
    row("hexadecimal", "0", "0x1000", 0x1000, none, fileName, RegionContentKind::File);
    // 0xFFFFF000 + 0x1000 = 0x100000000, an end that fits only because it is a quint64; " IMAGE ",
    // with its spaces and upper case, is still read as image.
    row("to the end of 4 GiB", "FFFFF000", "0x1000", Q_UINT64_C(0x100000000), QStringLiteral(" IMAGE "), none,
        RegionContentKind::Image);
    // The bound is the plan's to refuse, naming the regions.
    row("past 4 GiB", "FFFFF000", "0x2000", Q_UINT64_C(0x100001000), none, none, RegionContentKind::Erased);
}

void TestMemoryMap::sizesAndContents()
{
    QFETCH(QString, start);
    QFETCH(QString, size);
    QFETCH(quint64, end);
    QFETCH(RegionKeys, keys);
    QFETCH(int, content);

    // Each row becomes a one-region map named r, so only the start, size, content and file vary.
    const MemoryMapReading reading =
        ReadMemoryMap(Keys({Region(0, QStringLiteral("r"), start, size, keys.content, keys.file)}));
    QVERIFY2(reading.map, qPrintable(reading.refusal));
    QCOMPARE(reading.map->regions[0].range.end, end);
    QCOMPARE(int(reading.map->regions[0].content), content);
}

// Each refusal names the section and key, and the value as written.
void TestMemoryMap::refusals_data()
{
    QTest::addColumn<MemoryMapKeys>("keys");
    QTest::addColumn<QString>("refusal");

    const std::optional<QString> none;
    const auto region = [](std::optional<QString> content = std::nullopt, std::optional<QString> file = std::nullopt) {
        return Region(0, QStringLiteral("app"), QStringLiteral("08000000"), QStringLiteral("64K"), content, file);
    };
    const auto sized = [](const char *start, const char *size) {
        return Region(0, QStringLiteral("app"), QString::fromLatin1(start), QString::fromLatin1(size));
    };
    // Regions text that does not parse is modelled as a text with no count, and the refusal quotes
    // that text.
    MemoryMapKeys uncounted = Keys({region()});
    uncounted.regionsText = QStringLiteral("2,3");
    uncounted.regionCount.reset();

    QTest::newRow("Regions not a number") << uncounted << "[Dev0] Regions=\"2,3\" is not a whole number from 0 to 256";
    QTest::newRow("no Start") << Keys({Region(0, QStringLiteral("app"), none, QStringLiteral("1K"))})
                              << "[Dev0Region0] has no Start key (the region's first address, hexadecimal)";
    QTest::newRow("Start not hex") << Keys({sized("8000G", "1K")})
                                   << "[Dev0Region0] Start=\"8000G\" is not a hexadecimal number from 0 to FFFFFFFF";
    // Start is hexadecimal without 0x; nine digits go past 32 bits even though each one is a valid
    // hex digit.
    QTest::newRow("Start past 32 bits") << Keys({sized("100000000", "1K")})
                                        << "[Dev0Region0] Start=\"100000000\" is not a hexadecimal number from 0 to "
                                           "FFFFFFFF";
    QTest::newRow("no Size") << Keys({Region(0, QStringLiteral("app"), QStringLiteral("0"), none)})
                             << "[Dev0Region0] has no Size key (the region's size in bytes)";
    QTest::newRow("Size 0") << Keys({sized("0", "0")})
                            << "[Dev0Region0] Size=\"0\" is not a size from 1 byte to 4 GiB (e.g. 16K, 0x4000, 16384)";
    // Unlike Start, a Size written in hexadecimal needs the 0x prefix, so a bare 1C000 is refused.
    QTest::newRow("Size hex without 0x") << Keys({sized("0", "1C000")})
                                         << "[Dev0Region0] Size=\"1C000\" is not a size from 1 byte to 4 GiB (e.g. "
                                            "16K, 0x4000, 16384)";
    // 4096M, which is exactly 4 GiB, is refused as a size.
    QTest::newRow("Size 4 GiB") << Keys({sized("0", "4096M")})
                                << "[Dev0Region0] Size=\"4096M\" is not a size from 1 byte to 4 GiB (e.g. 16K, "
                                   "0x4000, 16384)";
    QTest::newRow("Content unknown") << Keys({region(QStringLiteral("bootloader"))})
                                     << "[Dev0Region0] Content=\"bootloader\" is none of image, file, erased";
    QTest::newRow("file without File") << Keys({region(QStringLiteral("file"))})
                                       << "[Dev0Region0] has no File key (the file the region holds)";
    // A File key that is present but empty is refused even when there is no Content key.
    QTest::newRow("File empty") << Keys({region(none, QString())}) << "[Dev0Region0] File is empty";
    QTest::newRow("File beside image") << Keys({region(QStringLiteral("image"), QStringLiteral("a.bin"))})
                                       << "[Dev0Region0] gives File=\"a.bin\" for a region whose content is image";
    QTest::newRow("File beside erased") << Keys({region(QStringLiteral("erased"), QStringLiteral("a.bin"))})
                                        << "[Dev0Region0] gives File=\"a.bin\" for a region whose content is erased";
    // The name is trimmed before it is checked for emptiness, so a single space counts as empty.
    QTest::newRow("Name empty") << Keys({Region(0, QStringLiteral(" "), QStringLiteral("0"), QStringLiteral("1K"))})
                                << "[Dev0Region0] Name is empty";
    // A repeated name is blamed on the later region, Dev0Region1.
    QTest::newRow("one name twice")
        << Keys({region(), Region(1, QStringLiteral("app"), QStringLiteral("08010000"), QStringLiteral("1K"))})
        << "[Dev0Region1] Name=\"app\" is the name of an earlier region too";
    // When two regions hold the image, one refusal names both sections.
    QTest::newRow("two images")
        << Keys({region(QStringLiteral("image")),
                 Region(1, QStringLiteral("b"), QStringLiteral("08010000"), QStringLiteral("1K"), QStringLiteral("image"))})
        << "[Dev0Region0] and [Dev0Region1] both hold the stamped image (Content=image); it has one place";
    QTest::newRow("Boot names no region") << Keys({region()}, QStringLiteral("bootloader"))
                                          << "[Dev0] Boot=\"bootloader\" names no region of the map";
    // Erased must be one byte in hexadecimal: 100 is too large, -1 is negative, and an empty value
    // is refused as well.
    QTest::newRow("Erased 100") << Keys({region()}, none, QStringLiteral("100"))
                                << "[Dev0] Erased=\"100\" is not a byte in hexadecimal (00 to FF)";
    QTest::newRow("Erased -1") << Keys({region()}, none, QStringLiteral("-1"))
                               << "[Dev0] Erased=\"-1\" is not a byte in hexadecimal (00 to FF)";
    QTest::newRow("Erased empty") << Keys({region()}, none, QString())
                                  << "[Dev0] Erased=\"\" is not a byte in hexadecimal (00 to FF)";
}

void TestMemoryMap::refusals()
{
    QFETCH(MemoryMapKeys, keys);
    QFETCH(QString, refusal);

    const MemoryMapReading reading = ReadMemoryMap(keys);
    // A refusal gives no map, and its text must match exactly.
    QVERIFY(!reading.map);
    QCOMPARE(reading.refusal, refusal);
}

QTEST_GUILESS_MAIN(TestMemoryMap)
#include "tst_memorymap.moc"
