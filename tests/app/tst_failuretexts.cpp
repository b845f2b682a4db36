// Each kind of failure as the programs show it: the window's fixed text and
// the command line's exit status, from one table in each program.

#include "conversionmessages.h"
#include "exitstatus.h"
#include "failure.h"
#include "outputkind.h"

#include <QDir>
#include <QTest>

Q_DECLARE_METATYPE(FailureKind)

class TestFailureTexts : public QObject
{
    Q_OBJECT

private slots:
    void eachKind_data();
    void eachKind();
    void everyKindInEachTable();
};

void TestFailureTexts::eachKind_data()
{
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<int>("output"); // an OutputKind, or -1
    QTest::addColumn<QString>("windowText");
    QTest::addColumn<int>("exitStatus");

    const auto row = [](FailureKind kind, int output, const char *windowText, int exitStatus) {
        QTest::addRow("%d/%d", int(kind), output) << kind << output << QString::fromUtf8(windowText) << exitStatus;
    };
    using K = FailureKind;
    const int image = int(OutputKind::Image);
    const int srecords = int(OutputKind::SRecords);
    const int hex = int(OutputKind::IntelHex);
    row(K::None, -1, "转换成功！", 0);
    row(K::Usage, -1, "转换失败！", 2);
    row(K::VersionInvalid, -1, "软件版本不正确！", 1);
    row(K::AddressInvalid, -1, "程序起始地址不正确！", 1);
    row(K::FillInvalid, -1, "填充字节不正确！", 1);
    row(K::SettingsInvalid, -1, "转换失败！", 1);
    row(K::SourceNotFound, -1, "原始.bin文件找不到！", 1);
    row(K::SourceTooLarge, -1, "原始.bin文件过大！", 1);
    row(K::SourceReadFailed, -1, "原始.bin文件读取失败！", 1);
    row(K::SourceFormatInvalid, -1, "原始文件格式不正确！", 1);
    row(K::SourceEmpty, -1, "原始文件格式不正确！", 1);
    row(K::SourceAddressMismatch, -1, "原始文件地址与起始地址不符！", 1);
    row(K::SourceSpanTooLarge, -1, "原始文件地址范围过大！", 1);
    row(K::SourceOverlap, -1, "原始文件数据重叠且不一致！", 1);
    row(K::OutputPathInvalid, image, "生成.bin文件路径不正确！", 1);
    row(K::OutputPathInvalid, srecords, "生成.S19文件路径不正确！", 1);
    row(K::OutputPathInvalid, hex, "生成.hex文件路径不正确！", 1);
    row(K::OutputWriteFailed, image, "生成.bin文件写入失败！", 1);
    row(K::OutputWriteFailed, srecords, "生成.S19文件写入失败！", 1);
    row(K::OutputWriteFailed, hex, "生成.hex文件写入失败！", 1);
    for (const K kind : {K::FileMissing, K::FileUnreachable, K::NotRegularFile, K::FileUnreadable, K::FileTooLarge,
                         K::FileUnwritable, K::FileExists, K::KeyInvalid, K::ManifestInvalid, K::CheckFailed})
        row(kind, -1, "转换失败！", 1);
    row(K::OutputClosed, -1, "转换失败！", 141);
    row(K::Cancelled, -1, "转换已取消，原有文件未改动。", 1);
    row(K::Fault, -1, "转换失败！", 1);
}

void TestFailureTexts::eachKind()
{
    QFETCH(FailureKind, kind);
    QFETCH(int, output);
    QFETCH(QString, windowText);
    QFETCH(int, exitStatus);

    Failure failure(kind, QStringLiteral("what failed"), QStringLiteral("Disk on fire"));
    failure.ofOutput(output).atPath(QStringLiteral("/fw/a\nb.bin"));
    QCOMPARE(ConversionMessage(failure), windowText);
    // Beneath it, in Chinese: the file (escaped to one line), what the kind
    // means (naming the output where it concerns one), the system's words;
    // the English subject is left to the details.
    if (kind != FailureKind::None && kind != FailureKind::Cancelled) {
        const QStringList lines = FailureExplanation(failure).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.first(), QStringLiteral("文件：") + QDir::toNativeSeparators(QStringLiteral("/fw/a")) + QStringLiteral("\\nb.bin"));
        QCOMPARE(lines.last(), QStringLiteral("系统信息：Disk on fire"));
        if (output >= 0 && windowText.startsWith(QStringLiteral("生成")))
            QVERIFY2(lines.at(1).contains(windowText.mid(2, windowText.indexOf(QStringLiteral("文件")) - 2)), qPrintable(lines.at(1)));
        QVERIFY(!lines.at(1).contains(QStringLiteral("what failed")));
    }
    QCOMPARE(int(ExitStatusOf(failure)), exitStatus);
    // Whatever the fault, a refused value typed as an option is a usage error.
    QCOMPARE(int(ExitStatusOf(failure.ofOption(QStringLiteral("--image-version")))), kind == FailureKind::None ? 0 : 2);
}

// Each table names every kind, once, in the order of the kinds.
void TestFailureTexts::everyKindInEachTable()
{
    for (int kind = 0; kind < FailureKindCount; ++kind) {
        QCOMPARE(int(WindowFailureTexts[kind].kind), kind);
        QCOMPARE(int(FailureExitStatuses[kind].kind), kind);
    }
    // Every failure is explained in the window's language; a success or a
    // cancel needs no explanation.
    for (int kind = 0; kind < FailureKindCount; ++kind) {
        const bool explained = WindowFailureTexts[kind].cause != nullptr;
        QCOMPARE(explained, kind != int(FailureKind::None) && kind != int(FailureKind::Cancelled));
    }
    // A new kind needs its row in eachKind_data as well as in the tables.
    QCOMPARE(FailureKindCount, 29);
}

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_failuretexts.moc"
