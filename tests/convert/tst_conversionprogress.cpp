// Progress and cancel of a conversion: how far a run has come, and a run
// stopped on request at any point changes no file on disk.
#include "conversion.h"
#include "conversionstatus.h"
#include "conversionprogress.h"
#include "referencetools.h"
#include "testfiles.h"
#include "testpayload.h"
#include "workingfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Large enough for many pieces in the image and in each record file.
constexpr qint64 SourceSize = 3 * 1024 * 1024 + 5;
// The 36 bytes are what the run adds to the source; the test expects the written image to be
// exactly this size, and counts the work as this size once for each of the three outputs.
constexpr qint64 ImageSize = SourceSize + 36;

// Every output goes under out/, which init creates; the start address, version and wall clock are
// fixed, so no part of the request depends on when the test runs.
ConversionRequest requestIn(const QString &folder)
{
    ConversionRequest request;
    request.sourcePath = folder + QStringLiteral("/source.bin");
    request.setOutput(OutputKind::Image, folder + QStringLiteral("/out/app.bin"));
    request.setOutput(OutputKind::SRecords, folder + QStringLiteral("/out/app.s19"));
    request.setOutput(OutputKind::IntelHex, folder + QStringLiteral("/out/app.hex"));
    request.startAddress = 0x08000000;
    request.version = 101;
    request.wallClock = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    return request;
}

} // namespace

class TestConversionProgress : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void progressCoversEveryOutput();
    void cancelChangesNothing_data();
    void cancelChangesNothing();

private:
    // Made fresh by init for each test function and released by cleanup, so no output of one test
    // is seen by the next.
    std::unique_ptr<WorkingFolder> m_dir;
};

void TestConversionProgress::init()
{
    m_dir = std::make_unique<WorkingFolder>();
    QVERIFY(m_dir->isValid());
    // mkpath and WriteFile get relative names, resolved against the current directory, while
    // requestIn joins the same names to m_dir->path(); the tests rely on both meaning the working
    // folder.
    QVERIFY(QDir().mkpath(QStringLiteral("out")));
    QVERIFY(WriteFile(QStringLiteral("source.bin"), RandomPayload(SourceSize, 17)));
}

void TestConversionProgress::cleanup()
{
    m_dir.reset();
}

// The figures only grow, end at the whole work (the image once per output
// file), and a successful run reports what it wrote.
void TestConversionProgress::progressCoversEveryOutput()
{
    QList<qint64> seen;
    qint64 lastTotal = -1;
    // The callback stores every done figure in call order and keeps only the last total; it
    // captures locals by reference, which holds because RunConversion returns before they go away.
    ConversionProgress progress([&](qint64 done, qint64 total) {
        seen.append(done);
        lastTotal = total;
    });
    ConversionRequest request = requestIn(m_dir->path());
    request.progress = &progress;
    const ConversionResult result = RunConversion(request);
    QVERIFY2(result.succeeded(), qPrintable(result.failure.text()));

    // With ImageSize = 3145769, the total is 3 * 3145769 = 9437307 bytes.
    QCOMPARE(lastTotal, 3 * ImageSize);
    QCOMPARE(progress.total(), 3 * ImageSize);
    QCOMPARE(progress.done(), 3 * ImageSize);
    // SourceSize / 65536 is 48 in integer division, so more than 144 reports are needed: more than
    // one per whole 64 KiB of source in each of the three files.
    QVERIFY(seen.size() > 3 * (SourceSize / (64 * 1024)));
    // std::is_sorted allows equal neighbours, so a figure may repeat but never drop.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.first(), qint64(0));

    // A list comparison, so the paths must come in this order: image, S-records, Intel HEX.
    QCOMPARE(result.facts.writtenPaths, (QStringList{request.outputPath(OutputKind::Image),
                                                     request.outputPath(OutputKind::SRecords),
                                                     request.outputPath(OutputKind::IntelHex)}));
    QCOMPARE(result.facts.imageSize, QFileInfo(request.outputPath(OutputKind::Image)).size());
    QCOMPARE(result.facts.imageSize, ImageSize);
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    quint16 crc = 0;
    QString error;
    // The CRC is checked against Python's binascii.crc_hqx over the source file, not over the
    // written image.
    QVERIFY2(PythonCrcHqx(request.sourcePath, &crc, &error), qPrintable(error));
    QCOMPARE(result.facts.crc, crc);
}

void TestConversionProgress::cancelChangesNothing_data()
{
    QTest::addColumn<qint64>("cancelAt"); // bytes done when cancel is asked; -1 before the run

    // Worked figures with ImageSize = 3145769: 1048589 lies in the image, 4718653 in the
    // S-records, 6291539 is one byte into the Intel HEX, and 9437307 is reached only by the final
    // report.
    QTest::newRow("before the run") << qint64(-1);
    QTest::newRow("at the start") << qint64(0);
    QTest::newRow("in the image") << ImageSize / 3;
    QTest::newRow("in the S-records") << ImageSize + ImageSize / 2;
    QTest::newRow("in the Intel HEX") << 2 * ImageSize + 1;
    QTest::newRow("after the last piece") << 3 * ImageSize;
}

void TestConversionProgress::cancelChangesNothing()
{
    QFETCH(qint64, cancelAt);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    ConversionRequest request = requestIn(m_dir->path());
    // Known contents in each output let the checks below prove none was replaced or truncated.
    QVERIFY(WriteFile(request.outputPath(OutputKind::Image), "previous image"));
    QVERIFY(WriteFile(request.outputPath(OutputKind::SRecords), "previous S-records"));
    QVERIFY(WriteFile(request.outputPath(OutputKind::IntelHex), "previous Intel HEX"));
    const QStringList before = FolderEntries(out);

    // The callback cancels through this pointer, which is set before RunConversion starts.
    ConversionProgress *progressPointer = nullptr;
    ConversionProgress progress([&](qint64 done, qint64) {
        if (cancelAt >= 0 && done >= cancelAt)
            progressPointer->cancel();
    });
    progressPointer = &progress;
    // For -1 the cancel is asked before the run, and the callback's test on cancelAt keeps it from
    // asking again.
    if (cancelAt < 0)
        progress.cancel();
    request.progress = &progress;
    const ConversionResult result = RunConversion(request);

    // Even a cancel on the very last report must end as Cancelled, with a reason and no written
    // paths.
    QCOMPARE(StatusOf(result), ConversionStatus::Cancelled);
    QVERIFY(!result.failure.text().isEmpty());
    QVERIFY(result.facts.writtenPaths.isEmpty());
    QCOMPARE(ReadFile(request.outputPath(OutputKind::Image)), QByteArray("previous image"));
    QCOMPARE(ReadFile(request.outputPath(OutputKind::SRecords)), QByteArray("previous S-records"));
    QCOMPARE(ReadFile(request.outputPath(OutputKind::IntelHex)), QByteArray("previous Intel HEX"));
    // No temporary file and no lock left beside the outputs.
    QCOMPARE(FolderEntries(out), before);
}

QTEST_GUILESS_MAIN(TestConversionProgress)
#include "tst_conversionprogress.moc"
