/*
 * Tests factory planning and the walk that follows it, using regions and contents built in memory.
 * Content gives each region its data ranges and a reader that hands out bytes in 7-byte pieces.
 * Factory turns its map into the per-region content pointers that PlanFactory and WalkFactory
 * expect. Each test plans first, then checks the plan or its refusal, and some then walk it into a
 * Collector or FactoryDigests to compare the bytes. The pointers come from the Factory being
 * planned, so that Factory must outlive every walk over them.
 */
#include "factorydigests.h"
#include "factoryplan.h"
#include "factorywalk.h"

#include <QCryptographicHash>
#include <QTest>

#include <memory>

namespace {

// A content held in memory: bytes at addresses, handed out in small
// pieces so that pieces cross the data ranges' ends.
class Content
{
public:
    // Pieces may be added in any order, because make() sorts the data ranges it reports; the
    // chaining return lets a content be built in one expression.
    Content &at(quint64 address, const QByteArray &bytes)
    {
        m_pieces.push_back({address, bytes});
        return *this;
    }
    // With no call here the content has no entry, which entry() relies on to tell "no start
    // address" apart from one.
    Content &entry(quint64 address)
    {
        m_entry = address;
        return *this;
    }

    // The content as the plan takes it; what names it in messages.
    RegionContent make(const QString &what, quint8 erased = 0xFF) const
    {
        RegionContent content;
        content.what = what;
        content.entry = m_entry;
        // Each piece becomes one data range [address, address + size), so pieces that touch stay
        // separate ranges here.
        for (const auto &piece : m_pieces)
            content.data.push_back({piece.first, piece.first + quint64(piece.second.size())});
        // Sorted by start so the ranges come out in address order whatever order at() was called
        // in.
        std::sort(content.data.begin(), content.data.end(),
                  [](const AddressRange &a, const AddressRange &b) { return a.start < b.start; });
        // The copies are taken by value into the reader, so copies of a Factory can be changed or
        // destroyed without affecting each other's readers.
        const auto pieces = m_pieces;
        // With no pieces the span is a default range, so the reader below lays out an empty buffer
        // and hands out nothing.
        const AddressRange span = content.data.empty() ? AddressRange{} : content.span();
        // The reader covers the whole span, gaps included, so the walk must keep only the bytes
        // inside the data ranges; boot's span is 0x440 bytes although only 0x240 of them are data.
        content.read = [pieces, span, erased](const ChunkSink &take) {
            // Laid out whole, the gaps in a byte no reader of the file should see.
            QByteArray bytes(int(span.size()), char(erased ^ 0x5A));
            // Each piece lands at its offset from the span's start; for boot, the 0x40 bytes at
            // 0x08000400 go to offset 0x400.
            for (const auto &piece : pieces)
                bytes.replace(int(piece.first - span.start), piece.second.size(), piece.second);
            // Seven does not divide 0x200, so the chunk at offset 511 covers 511..517 and runs
            // from boot's first range into its gap.
            for (int at = 0; at < bytes.size(); at += 7) {
                if (!take(reinterpret_cast<const quint8 *>(bytes.constData()) + at, qMin(7, bytes.size() - at)))
                    break;
            }
            // An empty string means the read succeeded; readFailureStopsTheWalk swaps in readers
            // that return an error or stop short.
            return QString();
        };
        return content;
    }

private:
    // Address and bytes of each at() call, in call order.
    std::vector<std::pair<quint64, QByteArray>> m_pieces;
    // Stays empty unless entry() is called.
    std::optional<quint64> m_entry;
};

// The range is [start, start + size), so size 0x1000 from 0x08000000 ends at 0x08001000; regions
// left at the default kind, Erased, need no content.
MapRegion Region(const char *name, quint64 start, quint64 size, RegionContentKind kind = RegionContentKind::Erased)
{
    MapRegion region;
    region.name = QString::fromLatin1(name);
    region.range = {start, start + size};
    region.content = kind;
    return region;
}

// A different seed gives different bytes at the same index: at i = 0, seed 1 gives 8 and seed 2
// gives 15, so a misplaced piece shows up in a comparison.
QByteArray Bytes(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + 1) & 0xFF);
    return bytes;
}

// A map and the contents of its regions, by region name.
struct Factory
{
    MemoryMap map;
    // Keyed by region name; a content whose name matches no region is never passed to the plan or
    // the walk.
    std::map<QString, RegionContent> contents;

    // One entry per map region in declaration order, null where no content is named for it; the
    // pointers point into contents, so they are valid only while this Factory lives.
    std::vector<const RegionContent *> pointers() const
    {
        std::vector<const RegionContent *> pointers;
        for (const MapRegion &region : map.regions) {
            const auto found = contents.find(region.name);
            pointers.push_back(found == contents.end() ? nullptr : &found->second);
        }
        return pointers;
    }
    // Without a limit the plan uses its default, which the refusal texts below give as the total
    // size of the regions.
    FactoryPlanning plan(std::optional<quint64> limit = std::nullopt) const
    {
        return PlanFactory(map, pointers(), limit);
    }
};

// A bootloader, an application slot with the stamped image, a
// configuration page: the map of the tests.
Factory ThreeRegions(quint8 erased = 0xFF)
{
    // Boot's content has two separate ranges and an entry, app's content fills 0x1234 of its
    // 0x3000 bytes, and config's fills half its page; the regions end to end span 0x4100 bytes.
    Factory factory;
    factory.map.erased = erased;
    factory.map.regions = {Region("boot", 0x08000000, 0x1000, RegionContentKind::File),
                           Region("app", 0x08001000, 0x3000, RegionContentKind::Image),
                           Region("config", 0x08004000, 0x100, RegionContentKind::File)};
    factory.contents[QStringLiteral("boot")] =
        Content().at(0x08000000, Bytes(0x200, 1)).at(0x08000400, Bytes(0x40, 2)).entry(0x08000101)
            .make(QStringLiteral("ELF boot.elf"), erased);
    factory.contents[QStringLiteral("app")] =
        Content().at(0x08001000, Bytes(0x1234, 3)).make(QStringLiteral("stamped image app.bin"), erased);
    factory.contents[QStringLiteral("config")] =
        Content().at(0x08004000, Bytes(0x80, 4)).make(QStringLiteral("raw binary config.bin"), erased);
    return factory;
}

// Collects what a sink is given: the .bin's bytes, and the data alone.
class Collector : public FactorySink
{
public:
    // The erased byte stands for what fill() writes, and must match the map's erased byte for
    // m_binary to equal a real .bin.
    explicit Collector(quint8 erased) : m_erased(erased) {}

    // Runs that continue exactly where the last one ended are merged, so m_data counts the
    // contiguous runs the walk produced rather than its calls.
    bool data(quint64 address, const quint8 *bytes, qint64 size) override
    {
        if (!m_data.empty() && m_data.back().first + quint64(m_data.back().second.size()) == address)
            m_data.back().second.append(reinterpret_cast<const char *>(bytes), int(size));
        else
            m_data.push_back({address, QByteArray(reinterpret_cast<const char *>(bytes), int(size))});
        // m_binary gets data and fill in call order, so it is the .bin only if the walk calls in
        // address order with no holes.
        if (m_keepBinary)
            m_binary.append(reinterpret_cast<const char *>(bytes), int(size));
        return true;
    }
    // The address is ignored: the fill's position in m_binary is given by the calls before it.
    bool fill(quint64, quint64 size) override
    {
        if (m_keepBinary)
            m_binary.append(QByteArray(int(size), char(m_erased)));
        return true;
    }

    // Cleared when the gap would be too large to hold in memory; m_data is still kept.
    bool m_keepBinary = true;
    QByteArray m_binary;
    // Address and bytes of each contiguous run the walk gave as data, fills excluded.
    std::vector<std::pair<quint64, QByteArray>> m_data;

private:
    quint8 m_erased;
};

// Lower-case hex, the form the digests are compared in.
QByteArray Sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// Lets whole Factory values be passed as QTest data columns; QFETCH hands each test a copy, whose
// own contents the pointers then point into.
Q_DECLARE_METATYPE(Factory)

class TestFactoryPlan : public QObject
{
    Q_OBJECT

private slots:
    void binaryAndDigests_data();
    void binaryAndDigests();
    void recordDataLeavesGapsAsGaps();
    void layout();
    void entry_data();
    void entry();
    void refusals_data();
    void refusals();
    void addressSpaceEnds();
    void binaryLimit();
    void readFailureStopsTheWalk();
};

// The .bin against one laid out here byte by byte, the digests against
// Qt's own SHA-256 of those bytes.
void TestFactoryPlan::binaryAndDigests_data()
{
    // Both erased bytes are tried so that a fill written with a fixed byte, or gap bytes leaking
    // from a reader, would show.
    QTest::addColumn<quint8>("erased");
    QTest::newRow("erased FF") << quint8(0xFF);
    QTest::newRow("erased 00") << quint8(0x00);
}

void TestFactoryPlan::binaryAndDigests()
{
    QFETCH(quint8, erased);
    // The reader fills boot's gap with erased ^ 0x5A, 0xA5 or 0x5A, never the erased byte, so any
    // of those bytes in the .bin fails the comparison.
    Factory factory = ThreeRegions(erased);
    // An empty slot between the application and the configuration page.
    factory.map.regions[2].range = {0x08005000, 0x08005100};
    // The data starts 0x10 bytes into the moved page, so the page's first 16 bytes must come out
    // as fill.
    factory.contents[QStringLiteral("config")] =
        Content().at(0x08005010, Bytes(0x80, 4)).make(QStringLiteral("raw binary config.bin"), erased);
    // Without spare, 0x08004000-0x08005000 would be a stretch no region declares, and the .bin of
    // 0x5100 bytes would exceed the 0x4100 the regions hold; with it the regions total 0x5100.
    factory.map.regions.push_back(Region("spare", 0x08004000, 0x1000));
    const FactoryPlanning planning = factory.plan();
    QVERIFY2(planning.plan, qPrintable(planning.refusalText));

    // Starts all erased and gets each piece laid at its offset from 0x08000000, the lowest
    // region's start.
    QByteArray expected(0x5100, char(erased));
    const auto lay = [&](quint64 address, const QByteArray &bytes) {
        expected.replace(int(address - 0x08000000), bytes.size(), bytes);
    };
    lay(0x08000000, Bytes(0x200, 1));
    lay(0x08000400, Bytes(0x40, 2));
    lay(0x08001000, Bytes(0x1234, 3));
    lay(0x08005010, Bytes(0x80, 4));

    Collector collector(erased);
    FactoryDigests digests(erased);
    // Both sinks are given in one walk, so the digests are of the same bytes the collector saw.
    const FactoryWalk walk = WalkFactory(*planning.plan, factory.pointers(), {&collector, &digests});
    QVERIFY(walk.complete());
    QCOMPARE(collector.m_binary.size(), expected.size());
    QVERIFY(collector.m_binary == expected);
    QCOMPARE(digests.file(), Sha256Hex(expected));
    // Offsets and sizes within the .bin in address order: spare, declared last, is third here, so
    // the region digests follow addresses, not declaration.
    const std::vector<std::pair<int, int>> regionOffsets{{0, 0x1000}, {0x1000, 0x3000}, {0x4000, 0x1000},
                                                         {0x5000, 0x100}};
    QCOMPARE(digests.regions().size(), regionOffsets.size());
    for (size_t i = 0; i < regionOffsets.size(); ++i)
        QCOMPARE(digests.regions()[i], Sha256Hex(expected.mid(regionOffsets[i].first, regionOffsets[i].second)));
}

// The record files take the data only: an ELF's two sections stay two runs.
void TestFactoryPlan::recordDataLeavesGapsAsGaps()
{
    const Factory factory = ThreeRegions();
    const FactoryPlanning planning = factory.plan();
    QVERIFY(planning.plan);
    Collector collector(0xFF);
    QVERIFY(WalkFactory(*planning.plan, factory.pointers(), {&collector}).complete());
    // Boot's ranges end at 0x08000200 and restart at 0x08000400, so they stay two runs even though
    // Collector merges touching ones.
    const std::vector<std::pair<quint64, QByteArray>> expected{{0x08000000, Bytes(0x200, 1)},
                                                               {0x08000400, Bytes(0x40, 2)},
                                                               {0x08001000, Bytes(0x1234, 3)},
                                                               {0x08004000, Bytes(0x80, 4)}};
    QCOMPARE(collector.m_data.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(collector.m_data[i].first, expected[i].first);
        QVERIFY(collector.m_data[i].second == expected[i].second);
    }
}

// Regions in address order whatever the declaration order, each with its
// data and fill, and the stretches between them.
void TestFactoryPlan::layout()
{
    Factory factory = ThreeRegions();
    // After the swap the declaration order is config, app, boot, so the plan has to sort to get
    // address order.
    std::swap(factory.map.regions[0], factory.map.regions[2]);
    // The old boot entry becomes an erased region below app, leaving 0x08000000-0x08001000
    // undeclared; "boot"'s content stays in the map but no region is named for it.
    factory.map.regions[2].range = {0x07FFF000, 0x08000000};
    factory.map.regions[2].name = QStringLiteral("low");
    factory.map.regions[2].content = RegionContentKind::Erased;
    factory.map.regions.push_back(Region("high", 0x08010000, 0x100));
    // The .bin spans 0x11100 bytes, more than the 0x4200 the regions hold, so the default limit
    // would refuse it.
    const FactoryPlanning planning = factory.plan(0x20000);
    QVERIFY2(planning.plan, qPrintable(planning.refusalText));
    const FactoryPlan &plan = *planning.plan;

    QStringList names;
    for (const PlannedRegion &region : plan.regions)
        names << QStringLiteral("%1 %2 %3+%4").arg(region.name, region.filledBy).arg(region.dataBytes).arg(region.fillBytes);
    QCOMPARE(names, (QStringList{"low erased 0+4096", "app stamped image app.bin 4660+7628",
                                 "config raw binary config.bin 128+128", "high erased 0+256"}));
    // App is both second by address and second as declared here.
    QCOMPARE(plan.regions[1].index, size_t(1));
    QCOMPARE(plan.binary, (AddressRange{0x07FFF000, 0x08010100}));
    QCOMPARE(plan.gaps.size(), size_t(2));
    QCOMPARE(plan.gaps[0], (AddressRange{0x08000000, 0x08001000}));
    // Gaps are the undeclared stretches between regions in the .bin: the first is where boot used
    // to be, the second runs from config's end to high.
    QCOMPARE(plan.gaps[1], (AddressRange{0x08004100, 0x08010000}));
    // Only app's 0x1234 and config's 0x80 bytes count; the content under "boot" no longer belongs
    // to a region.
    QCOMPARE(plan.dataBytes(), quint64(4660 + 128));
}

// The boot region's entry when the map names one; else 0, once no two
// contents disagree.
void TestFactoryPlan::entry_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<quint32>("entry");
    QTest::addColumn<int>("source");

    // Boot's content states 0x08000101 and app's none; with no boot region the plan reports entry
    // 0 and source None.
    Factory noBoot = ThreeRegions();
    QTest::newRow("no boot region, one start address") << noBoot << quint32(0) << int(EntrySource::None);
    Factory same = noBoot;
    // Two contents stating the same address is not a conflict.
    same.contents[QStringLiteral("app")].entry = 0x08000101;
    QTest::newRow("no boot region, the same start address twice") << same << quint32(0) << int(EntrySource::None);
    Factory boot = same;
    // App now states a different address, which refusals shows is refused without a boot region;
    // naming one settles it.
    boot.contents[QStringLiteral("app")].entry = 0x08001021;
    boot.map.bootRegion = 0;
    QTest::newRow("boot region's ELF entry") << boot << quint32(0x08000101) << int(EntrySource::Content);
    Factory app = boot;
    // The boot region is a declaration index into map.regions.
    app.map.bootRegion = 1;
    QTest::newRow("the application as the boot region") << app << quint32(0x08001021) << int(EntrySource::Content);
    Factory raw = boot;
    // Config's content has no entry, so the entry falls back to the region's start address.
    raw.map.bootRegion = 2;
    QTest::newRow("boot region without a start address") << raw << quint32(0x08004000) << int(EntrySource::RegionStart);
    Factory erased = boot;
    // Spare has no content at all, yet its start still serves as the entry.
    erased.map.regions.push_back(Region("spare", 0x08004100, 0x100));
    erased.map.bootRegion = 3;
    QTest::newRow("erased boot region") << erased << quint32(0x08004100) << int(EntrySource::RegionStart);
}

void TestFactoryPlan::entry()
{
    QFETCH(Factory, factory);
    QFETCH(quint32, entry);
    QFETCH(int, source);

    const FactoryPlanning planning = factory.plan();
    QVERIFY2(planning.plan, qPrintable(planning.refusalText));
    QCOMPARE(planning.plan->entry, entry);
    QCOMPARE(int(planning.plan->entrySource), source);
}

// Each refusal names the regions, contents and addresses it concerns.
void TestFactoryPlan::refusals_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("text");

    // Moving boot's end one byte past app's start makes the two overlap at 0x08001000 alone; the
    // message gives ranges with exclusive ends but the overlap with its last address.
    Factory byOne = ThreeRegions();
    byOne.map.regions[0].range.end += 1;
    QTest::newRow("overlap by one byte")
        << byOne << int(FactoryRefusal::RegionsOverlap)
        << "region \"boot\" (0x08000000-0x08001001 (4097 bytes)) and region \"app\" (0x08001000-0x08004000 (12288 "
           "bytes)) overlap by 1 byte, from 0x08001000 to 0x08001000";

    // The same bytes given twice are still two regions claiming one address.
    Factory identical;
    // The regions overlap from 0x1080 to 0x1100 whatever their contents hold, and that is what is
    // refused.
    identical.map.regions = {Region("a", 0x1000, 0x100, RegionContentKind::File),
                             Region("b", 0x1080, 0x100, RegionContentKind::File)};
    identical.contents[QStringLiteral("a")] = Content().at(0x1080, Bytes(0x10, 9)).make(QStringLiteral("raw a.bin"));
    identical.contents[QStringLiteral("b")] = Content().at(0x1080, Bytes(0x10, 9)).make(QStringLiteral("raw b.bin"));
    QTest::newRow("identical bytes overlapping")
        << identical << int(FactoryRefusal::RegionsOverlap)
        << "region \"a\" (0x00001000-0x00001100 (256 bytes)) and region \"b\" (0x00001080-0x00001180 (256 bytes)) "
           "overlap by 128 bytes, from 0x00001080 to 0x000010FF";

    Factory inside;
    inside.map.regions = {Region("outer", 0x0, 0x10000), Region("inner", 0x100, 0x10)};
    QTest::newRow("one region inside another")
        << inside << int(FactoryRefusal::RegionsOverlap)
        << "region \"outer\" (0x00000000-0x00010000 (65536 bytes)) and region \"inner\" (0x00000100-0x00000110 (16 "
           "bytes)) overlap by 16 bytes, from 0x00000100 to 0x0000010F";

    // 0x3010 bytes is 12304, 16 more than app's 0x3000.
    Factory tooLarge = ThreeRegions();
    tooLarge.contents[QStringLiteral("app")] =
        Content().at(0x08001000, Bytes(0x3010, 3)).make(QStringLiteral("stamped image app.bin"));
    QTest::newRow("content past its region")
        << tooLarge << int(FactoryRefusal::ContentTooLarge)
        << "the content of region \"app\" (0x08001000-0x08004000 (12288 bytes)), stamped image app.bin, spans 12304 "
           "bytes from 0x08001000 to 0x0800400F: 16 bytes more than the region holds";

    // 128 bytes fit in config's 256, but from 0x08004090 they run past its end at 0x08004100 where
    // no region lies, so this refusal, not ContentTooLarge, applies.
    Factory shifted = ThreeRegions();
    shifted.contents[QStringLiteral("config")] =
        Content().at(0x08004090, Bytes(0x80, 4)).make(QStringLiteral("raw binary config.bin"));
    QTest::newRow("content outside the map")
        << shifted << int(FactoryRefusal::ContentOutsideMap)
        << "the content of region \"config\" (0x08004000-0x08004100 (256 bytes)), raw binary config.bin, has data at "
           "0x08004100, outside every region of the map; its data ranges: 0x08004090-0x08004110 (128 bytes)";

    // The second range puts the span at 0x08000000-0x20000010, 402653200 bytes, minus boot's 4096
    // gives the excess in the text.
    Factory ram = ThreeRegions();
    ram.contents[QStringLiteral("boot")] = Content()
                                               .at(0x08000000, Bytes(0x200, 1))
                                               .at(0x20000000, Bytes(0x10, 5))
                                               .make(QStringLiteral("ELF boot.elf"));
    QTest::newRow("a RAM section")
        << ram << int(FactoryRefusal::ContentTooLarge)
        << "the content of region \"boot\" (0x08000000-0x08001000 (4096 bytes)), ELF boot.elf, spans 402653200 bytes "
           "from 0x08000000 to 0x2000000F: 402649104 bytes more than the region holds";

    // The 256 bytes fit in app's size but lie inside boot, so the refusal names the region they
    // fall in.
    Factory below = ThreeRegions();
    below.contents[QStringLiteral("app")] =
        Content().at(0x08000F00, Bytes(0x100, 3)).make(QStringLiteral("stamped image app.bin"));
    QTest::newRow("content in another region")
        << below << int(FactoryRefusal::ContentOutsideRegion)
        << "the content of region \"app\" (0x08001000-0x08004000 (12288 bytes)), stamped image app.bin, has data at "
           "0x08000F00, inside region \"boot\" (0x08000000-0x08001000 (4096 bytes))";

    // 0xFFFFF000 + 0x1001 ends at 0x100000001, one byte past the 32-bit space.
    Factory past = ThreeRegions();
    past.map.regions.push_back(Region("top", 0xFFFFF000, 0x1001));
    QTest::newRow("a region past 4 GiB")
        << past << int(FactoryRefusal::RegionPastAddressSpace)
        << "region \"top\" (0xFFFFF000-0x100000001 (4097 bytes)) runs 1 byte past 0xFFFFFFFF, the end of a 32-bit "
           "address space";

    // Boot states 0x08000101 and app now 0x08001021 while the map names no boot region.
    Factory twoStarts = ThreeRegions();
    twoStarts.contents[QStringLiteral("app")].entry = 0x08001021;
    QTest::newRow("two start addresses")
        << twoStarts << int(FactoryRefusal::StartAddressConflict)
        << "ELF boot.elf of region \"boot\" (0x08000000-0x08001000 (4096 bytes)) states the start address 0x08000101 "
           "and stamped image app.bin of region \"app\" (0x08001000-0x08004000 (12288 bytes)) states 0x08001021; name "
           "the region to start from with Boot=";

    // Moving config to 0x08008000 makes the .bin 0x8100 bytes against the 0x4100 the regions hold.
    Factory gap = ThreeRegions();
    gap.map.regions[2].range = {0x08008000, 0x08008100};
    gap.contents[QStringLiteral("config")] =
        Content().at(0x08008000, Bytes(0x80, 4)).make(QStringLiteral("raw binary config.bin"));
    QTest::newRow("an undeclared stretch")
        << gap << int(FactoryRefusal::BinaryTooLarge)
        << "the factory .bin would span 33024 bytes from 0x08000000 to 0x080080FF, more than the 16640 bytes its "
           "regions hold, the default limit; stretches no region declares: 0x08004000-0x08008000 (16384 bytes)";
}

void TestFactoryPlan::refusals()
{
    QFETCH(Factory, factory);
    QFETCH(int, refusal);
    QFETCH(QString, text);

    // The default limit is used, which the BinaryTooLarge row relies on.
    const FactoryPlanning planning = factory.plan();
    QVERIFY(!planning.plan);
    QCOMPARE(int(planning.refusal), refusal);
    QCOMPARE(planning.refusalText, text);
}

// A region at address 0 and one ending at 0xFFFFFFFF: the .bin would be
// 4 GiB, refused by default; with the limit raised the record data is
// handed out without the gap costing memory.
void TestFactoryPlan::addressSpaceEnds()
{
    // The .bin would run from 0 to the top region's end at 0x100000000, with almost all of it gap.
    Factory factory;
    factory.map.regions = {Region("vectors", 0x0, 0x100, RegionContentKind::File),
                           Region("top", 0xFFFFFF00, 0x100, RegionContentKind::File)};
    factory.contents[QStringLiteral("vectors")] = Content().at(0x0, Bytes(0x100, 1)).make(QStringLiteral("raw a.bin"));
    factory.contents[QStringLiteral("top")] = Content().at(0xFFFFFFF0, Bytes(0x10, 2)).make(QStringLiteral("raw b.bin"));
    // The regions hold 0x200 bytes, the default limit, far below the 4 GiB span.
    const FactoryPlanning refused = factory.plan();
    QCOMPARE(refused.refusal, FactoryRefusal::BinaryTooLarge);

    // AddressSpaceEnd as limit admits the whole span; the binary range below ends there, which is
    // also top's end.
    const FactoryPlanning planning = factory.plan(AddressSpaceEnd);
    QVERIFY2(planning.plan, qPrintable(planning.refusalText));
    QCOMPARE(planning.plan->binary, (AddressRange{0, AddressSpaceEnd}));
    // Top's content covers its last 0x10 of 0x100 bytes, leaving 0xF0 to fill.
    QCOMPARE(planning.plan->regions[1].fillBytes, quint64(0xF0));
    Collector collector(0xFF);
    // Collector would otherwise append every fill byte, holding the whole 4 GiB .bin in memory.
    collector.m_keepBinary = false;
    QVERIFY(WalkFactory(*planning.plan, factory.pointers(), {&collector}).complete());
    QCOMPARE(collector.m_data.size(), size_t(2));
    QCOMPARE(collector.m_data[1].first, quint64(0xFFFFFFF0));
    QVERIFY(collector.m_data[1].second == Bytes(0x10, 2));
}

// A limit given is the limit, named as such.
void TestFactoryPlan::binaryLimit()
{
    const Factory factory = ThreeRegions();
    // A .bin exactly as large as the limit is accepted: 0x4100 is 16640.
    QVERIFY(factory.plan(0x4100).plan);
    // One byte under, it is refused, and the text speaks of the limit given rather than a default
    // one.
    const FactoryPlanning refused = factory.plan(0x40FF);
    QCOMPARE(refused.refusal, FactoryRefusal::BinaryTooLarge);
    QCOMPARE(refused.refusalText, QStringLiteral("the factory .bin would span 16640 bytes from 0x08000000 to "
                                                 "0x080040FF, more than the limit of 16639 bytes"));
}

// A content that cannot be read ends the walk with its cause; so does one
// whose reader hands out less than its data.
void TestFactoryPlan::readFailureStopsTheWalk()
{
    Factory factory = ThreeRegions();
    const FactoryPlanning planning = factory.plan();
    QVERIFY(planning.plan);
    // Planned before the reader is replaced; the walk then calls the new reader through pointers()
    // taken afterwards, and the reader's error comes back as readError unchanged.
    factory.contents[QStringLiteral("app")].read = [](const ChunkSink &take) {
        const quint8 byte = 0;
        take(&byte, 1);
        return QStringLiteral("app.bin: Input/output error");
    };
    Collector collector(0xFF);
    QCOMPARE(WalkFactory(*planning.plan, factory.pointers(), {&collector}).readError,
             QStringLiteral("app.bin: Input/output error"));

    // This reader reports no error but gives 1 byte against app's 0x1234 of data, and the walk
    // reports that itself, naming the content by its what and the region it was meant to fill.
    factory.contents[QStringLiteral("app")].read = [](const ChunkSink &take) {
        const quint8 byte = 0;
        take(&byte, 1);
        return QString();
    };
    QCOMPARE(WalkFactory(*planning.plan, factory.pointers(), {&collector}).readError,
             QStringLiteral("stamped image app.bin gave other bytes than its data ranges while the factory file of "
                            "region \"app\" was written"));
}

QTEST_GUILESS_MAIN(TestFactoryPlan)
#include "tst_factoryplan.moc"
