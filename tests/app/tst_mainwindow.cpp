/*
 * Drives the main window as a user would and checks what it shows, what it reads from the settings
 * file, and which files its conversion writes. widgetsOf finds the inputs by object name and the
 * buttons by label, and the tests check complete() before they touch any of them. File dialogs and
 * message boxes run modally inside a button's click, so a test arms whenModalAppears first. Its
 * timer fires inside the dialog's own event loop, reads the dialog and closes it, and that lets
 * the click return. clickAndReadMessageBox wraps this for the conversion's result box. The
 * conversion tests then compare the window's output with a direct RunConversion call given the
 * same fields and stamp time.
 */
#include "mainwindow.h"
#include "conversion.h"
#include "projectbar.h"
#include "imagestamp.h"
#include "qtcompat.h"
#include "testfiles.h"
#include "workingfolder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QDoubleValidator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QtEndian>

#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

// Name of the settings file the window reads from the current directory; tests write it with
// WriteFile before building the window.
const QByteArray SettingsFileName = "VandrelSet.ini";
// How long whenModalAppears polls for a modal widget before giving up, in milliseconds;
// clickAndReadMessageBox waits twice this long for the poll to finish.
constexpr int ModalWaitMs = 10000;

// The window's inputs and buttons, found where its layout puts them.
struct WindowWidgets
{
    QComboBox *device = nullptr;
    QLineEdit *address = nullptr;
    QLineEdit *version = nullptr;
    QLineEdit *source = nullptr;
    QLineEdit *image = nullptr;
    QLineEdit *srecord = nullptr;
    QPushButton *chooseSource = nullptr;
    QPushButton *chooseImage = nullptr;
    QPushButton *chooseSRecord = nullptr;
    QPushButton *convert = nullptr;
    QPushButton *exit = nullptr;

    // False when any lookup in widgetsOf failed, for example when there are not exactly three
    // chooser buttons; tests check this before dereferencing any member.
    bool complete() const
    {
        return device && address && version && source && image && srecord && chooseSource && chooseImage
            && chooseSRecord && convert && exit;
    }
    // Order is device, address, version, source, image, S-records, so indices 3 to 5 are the three
    // path fields that the chooser tests index as 3 + row.
    QStringList texts() const
    {
        return {device->currentText(), address->text(), version->text(), source->text(), image->text(),
                srecord->text()};
    }
};

// The buttons labelled text, in the order the window made them.
QList<QPushButton *> buttonsLabelled(const QMainWindow &window, const QString &text)
{
    QList<QPushButton *> buttons;
    // findChildren searches recursively, so a matching button inside a child widget such as the
    // project line would also be counted.
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == text)
            buttons.append(button);
    }
    return buttons;
}

// The six inputs by their names; the buttons by their labels, the three
// "选择" buttons in row order.
WindowWidgets widgetsOf(const QMainWindow &window)
{
    WindowWidgets w;
    w.device = window.findChild<QComboBox *>(QStringLiteral("DevComboBox"));
    w.address = window.findChild<QLineEdit *>(QStringLiteral("AddrLineEdit"));
    w.version = window.findChild<QLineEdit *>(QStringLiteral("VerLineEdit"));
    w.source = window.findChild<QLineEdit *>(QStringLiteral("PBinLineEdit"));
    w.image = window.findChild<QLineEdit *>(QStringLiteral("NBinLineEdit"));
    w.srecord = window.findChild<QLineEdit *>(QStringLiteral("NS19LineEdit"));
    // The three choosers share one label, so they are told apart only by creation order; any other
    // count leaves all three null and makes complete() false.
    const QList<QPushButton *> choosers = buttonsLabelled(window, QStringLiteral("选择"));
    if (choosers.size() == 3) {
        w.chooseSource = choosers.at(0);
        w.chooseImage = choosers.at(1);
        w.chooseSRecord = choosers.at(2);
    }
    // value(0) yields nullptr on an empty list, so a missing button also shows up as complete()
    // returning false.
    w.convert = buttonsLabelled(window, QStringLiteral("转换")).value(0);
    w.exit = buttonsLabelled(window, QStringLiteral("退出")).value(0);
    return w;
}

// Row index of the window's vertical layout; only the layout's own test
// walks the rows by position.
QBoxLayout *rowAt(const QMainWindow &window, int index)
{
    QWidget *central = window.centralWidget();
    // Returns null when the central widget has no layout or the index is out of range.
    QLayoutItem *item = central && central->layout() ? central->layout()->itemAt(index) : nullptr;
    // Items that are widgets or spacers rather than nested layouts give null here, and
    // describe(null) then returns an empty list.
    return item ? qobject_cast<QBoxLayout *>(item->layout()) : nullptr;
}

// One line per layout item: "row", "spacing 6", "stretch 0",
// "label 装置选择： min 50", "field max 150", "button 选择" ...
QStringList describe(QBoxLayout *layout)
{
    QStringList lines;
    if (!layout)
        return lines;
    // Spacers are measured along the layout's direction: width in a horizontal row, height in the
    // vertical stack.
    const bool horizontal = layout->direction() == QBoxLayout::LeftToRight;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QString line;
        if (QSpacerItem *spacer = item->spacerItem()) {
            const QSizePolicy::Policy policy = horizontal ? spacer->sizePolicy().horizontalPolicy()
                                                          : spacer->sizePolicy().verticalPolicy();
            const int length = horizontal ? spacer->sizeHint().width() : spacer->sizeHint().height();
            // An expanding spacer is what addStretch makes, so it is reported by its stretch
            // factor; a fixed spacer is what addSpacing makes, so it is reported by its length.
            // addSpacing(6) gives "spacing 6" and addStretch() gives "stretch 0".
            line = policy & QSizePolicy::ExpandFlag ? QStringLiteral("stretch %1").arg(layout->stretch(i))
                                                    : QStringLiteral("spacing %1").arg(length);
        } else if (item->layout()) {
            line = QStringLiteral("row");
        } else if (auto *label = qobject_cast<QLabel *>(item->widget())) {
            line = QStringLiteral("label %1 min %2").arg(label->text()).arg(label->minimumWidth());
        } else if (auto *selector = qobject_cast<QComboBox *>(item->widget())) {
            line = QStringLiteral("selector min %1").arg(selector->minimumWidth());
        } else if (auto *field = qobject_cast<QLineEdit *>(item->widget())) {
            line = QStringLiteral("field");
            // Only limits that differ from the defaults are printed, so a field with neither limit
            // reads just "field".
            if (field->minimumWidth() > 0)
                line += QStringLiteral(" min %1").arg(field->minimumWidth());
            if (field->maximumWidth() < QWIDGETSIZE_MAX)
                line += QStringLiteral(" max %1").arg(field->maximumWidth());
        } else if (auto *button = qobject_cast<QPushButton *>(item->widget())) {
            line = QStringLiteral("button %1").arg(button->text());
        } else if (qobject_cast<ProjectBar *>(item->widget())) {
            line = QStringLiteral("project line");
        } else {
            line = QStringLiteral("unexpected item");
        }
        // A stretch factor on a widget or nested row is appended; spacers already carry theirs in
        // the text.
        if (!item->spacerItem() && layout->stretch(i) != 0)
            line += QStringLiteral(" (stretch %1)").arg(layout->stretch(i));
        // Any explicit alignment is flagged without saying which one, so the expected lists show
        // none.
        if (item->alignment() != 0)
            line += QStringLiteral(" (aligned)");
        lines.append(line);
    }
    return lines;
}

// Calls handle with the next modal widget, from inside the event loop of its
// exec(). handle must close it. The flag returned turns true once handle has
// run or the wait has ended without a modal widget.
std::shared_ptr<bool> whenModalAppears(const std::function<void(QWidget *)> &handle)
{
    // Parented to the application so the timer outlives this function and keeps firing in whatever
    // event loop runs next, including the nested one inside a dialog's exec().
    auto *poll = new QTimer(qApp);
    // The elapsed timer and the flag are shared pointers because the lambda and the caller both
    // hold them after this function returns.
    auto waited = std::make_shared<QElapsedTimer>();
    auto over = std::make_shared<bool>(false);
    waited->start();
    // handle is copied into the lambda, but whatever it captures by reference must still be alive
    // when the timer fires, which is why callers click right after arming and wait on the flag or
    // on the click.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle, waited, over]() {
        QWidget *modal = QApplication::activeModalWidget();
        // Keeps polling while no modal widget is up and the wait has not reached ModalWaitMs; once
        // either changes, it stops for good.
        if (!modal && waited->elapsed() < ModalWaitMs)
            return;
        poll->stop();
        // deleteLater rather than delete, because the timer is still inside its own timeout
        // signal.
        poll->deleteLater();
        if (modal)
            handle(modal);
        *over = true;
    });
    // A 10 ms interval, so a dialog is handled within about one interval of appearing.
    poll->start(10);
    return over;
}

// Ends a modal widget so that its exec() returns to the click that opened it.
void closeDialog(QWidget *modal)
{
    // reject() ends a dialog's event loop with a rejected result; any other modal widget is closed
    // instead.
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

// What clickAndReadMessageBox read from the box; shown stays false when no message box appeared,
// another modal widget came instead, or the wait ran out.
struct MessageBoxSeen
{
    bool shown = false;
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Compared with the window, so that the box is known to be parented to it.
    QWidget *parent = nullptr;
};

// Clicks button, then reads and closes through "OK" the message box it opens,
// also when the box comes only after a run on another thread.
MessageBoxSeen clickAndReadMessageBox(QPushButton *button)
{
    MessageBoxSeen seen;
    // A modal widget that is not a message box is closed unread, so the flag still turns true but
    // shown stays false.
    const std::shared_ptr<bool> over = whenModalAppears([&seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            closeDialog(modal);
            return;
        }
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.parent = box->parentWidget();
        // Clicking OK ends the box as a user would; a box without OK is rejected so that its
        // exec() still returns.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    // If the box is shown synchronously, the click returns only after the handler has run; if it
    // comes later from another thread's result, qWaitFor below keeps the event loop turning until
    // it does.
    button->click();
    // The wait is twice ModalWaitMs, so it outlasts the poll's own timeout, and the flag turns
    // true in both cases unless events stop being processed.
    if (!QTest::qWaitFor([&over]() { return *over; }, 2 * ModalWaitMs))
        seen.shown = false;
    return seen;
}

// Deterministic, non-repeating bytes, so an output that drops, shifts or reorders bytes differs
// from the expected one.
QByteArray samplePayload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Byte i is (37 i + i / 256) mod 256: i = 1 gives 37, i = 7 gives 259 & 0xFF = 3, and i = 256
    // gives (9472 + 1) & 0xFF = 1, so the i / 256 term keeps each 256-byte block from repeating
    // the one before.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + i / 256) & 0xFF);
    return bytes;
}

// The header's seconds count the local wall-clock reading as if it were UTC.
qint64 wallClockSeconds(const QDateTime &localTime)
{
    // Under TZ CST-8 (UTC+8), a local reading of 12:00 yields the seconds of 12:00 UTC, which is
    // eight hours more than the true epoch count.
    return UtcDateTime(localTime.date(), localTime.time()).toSecsSinceEpoch();
}

} // namespace

// Each test runs in an empty working directory of its own, which holds the
// settings file under test.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void widgetTree();
    void noSettingsFile();
    void startsWithDevice0PathsWithoutDevices();
    void selectorItems_data();
    void selectorItems();
    void switchingLoadsPathsAndKeepsSharedValues();
    void switchingReadsTheFileAnew();
    void chooserCancelKeepsText_data();
    void chooserCancelKeepsText();
    void chooserChoiceBecomesAbsolutePath_data();
    void chooserChoiceBecomesAbsolutePath();
    void conversionMatchesEngineAtItsStampTime();
    void conversionWarnings_data();
    void conversionWarnings();
    void sourceGapsTakeTheSettingsFill_data();
    void sourceGapsTakeTheSettingsFill();
#ifdef Q_OS_LINUX
    void failedRunKeepsPreviousFiles();
#endif
    void exitClosesWindow();

private:
    // Owns the current test's working folder; created in init and released in cleanup.
    std::unique_ptr<WorkingFolder> m_dir;
};

void TestMainWindow::initTestCase()
{
    // A zone far from UTC, so that a stamp of anything but the local wall
    // clock would show.
    qputenv("TZ", "CST-8");
    // A native dialog (Windows, a GTK desktop) is no widget that the tests
    // can reach and close: it would block.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestMainWindow::init()
{
    // A new folder per test, so files and settings written by one test are never seen by the next.
    m_dir = std::make_unique<WorkingFolder>();
    QVERIFY(m_dir->isValid());
    // Redirects user-scope INI settings into a hidden folder inside the test's directory, so
    // nothing the window might store there can reach the real user profile.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path() + QStringLiteral("/.user"));
}

void TestMainWindow::cleanup()
{
    // Releases the folder object before the next init creates a new one.
    m_dir.reset();
}

void TestMainWindow::widgetTree()
{
    // One device with shared values, so the tree is built the way it looks with a project open.
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n[Dev0]\nName=A\n"));
    const MainWindow window;

    QCOMPARE(window.windowTitle(), QStringLiteral("Vandrel"));
    // The window is checked to have no menu, status bar or tool bar, only the central widget.
    QCOMPARE(window.minimumSize(), QSize(550, 150));
    QVERIFY(!window.menuWidget());
    QVERIFY(!window.findChild<QStatusBar *>());
    QVERIFY(!window.findChild<QToolBar *>());

    QWidget *central = window.centralWidget();
    QVERIFY(central);
    auto *rows = qobject_cast<QVBoxLayout *>(central->layout());
    QVERIFY(rows);
    // The design's rows, then beneath them the line of the project open.
    QCOMPARE(describe(rows), (QStringList{"row", "spacing 6", "row", "spacing 6", "row", "spacing 6", "row",
                                          "stretch 0", "spacing 6", "row", "spacing 6", "project line"}));
    QCOMPARE(describe(rowAt(window, 0)),
             (QStringList{"spacing 6", "label 装置选择： min 50", "selector min 50", "spacing 10",
                          "label 程序起始地址： min 20", "field max 150", "spacing 10", "label 软件版本: min 20",
                          "field max 60", "stretch 0"}));
    QCOMPARE(describe(rowAt(window, 2)), (QStringList{"spacing 6", "label 原始.bin文件路径： min 110",
                                                      "field min 350", "button 选择", "stretch 0"}));
    QCOMPARE(describe(rowAt(window, 4)), (QStringList{"spacing 6", "label 生成.bin文件路径： min 110",
                                                      "field min 350", "button 选择", "stretch 0"}));
    QCOMPARE(describe(rowAt(window, 6)), (QStringList{"spacing 6", "label 生成.S19文件路径： min 110",
                                                      "field min 350", "button 选择", "stretch 0"}));
    // Row 9 is the button row: a leading stretch pushes the two buttons to the right edge.
    QCOMPARE(describe(rowAt(window, 9)), (QStringList{"stretch 0", "button 转换", "button 退出"}));

    // Every input is a plain child of the central widget, editable, with no extras.
    const WindowWidgets w = widgetsOf(window);
    // complete() first, since the loops below dereference every pointer.
    QVERIFY(w.complete());
    // The selector offers only the listed devices and accepts no typed names.
    QVERIFY(!w.device->isEditable());
    for (QLineEdit *field : {w.address, w.version, w.source, w.image, w.srecord}) {
        QCOMPARE(field->parentWidget(), central);
        QVERIFY(!field->isReadOnly());
        QVERIFY(field->placeholderText().isEmpty());
        QVERIFY(field->toolTip().isEmpty());
    }
    // No widget, the project line's included, has a tool tip.
    for (const QWidget *widget : window.findChildren<QWidget *>())
        QVERIFY2(widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
    // The project line's label and button are its own.
    QCOMPARE(central->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 6);
    // Three choosers plus convert and exit make five; the six labels are three in the first row
    // plus one per path row.
    QCOMPARE(central->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
    QCOMPARE(central->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
    // The address field takes any text; its format is checked only when converting, as
    // conversionWarnings shows.
    QVERIFY(!w.address->validator());

    auto *validator = qobject_cast<const QDoubleValidator *>(w.version->validator());
    QVERIFY(validator);
    // Owned by the field, so it is destroyed together with it.
    QCOMPARE(validator->parent(), w.version);
    QCOMPARE(validator->bottom(), 100.0);
    QCOMPARE(validator->top(), 999.0);
    // With zero decimals and the range 100 to 999, only three-digit whole numbers can be typed;
    // setText still bypasses the validator, as the switching test shows.
    QCOMPARE(validator->decimals(), 0);
    QCOMPARE(validator->notation(), QDoubleValidator::StandardNotation);

    const QMetaObject &meta = MainWindow::staticMetaObject;
    QCOMPARE(QByteArray(meta.className()), QByteArray("MainWindow"));
    // Equal counts mean the window declares no Qt properties of its own.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QList<QByteArray> slotSignatures;
    // Only the methods MainWindow declares itself are listed; each must be a private slot, so it
    // declares no signals and no public slots.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Private);
        slotSignatures.append(method.methodSignature());
    }
    // Signatures in declaration order, so any added, renamed or reordered slot fails this
    // comparison.
    QCOMPARE(slotSignatures, (QList<QByteArray>{"Conversion()", "PBinButton()", "NBinButton()", "NS19Button()",
                                                "SwitchingPath(int)"}));
}

void TestMainWindow::noSettingsFile()
{
    {
        // Built in its own scope so the window is destroyed before the directory is listed, which
        // catches a write at destruction as well.
        const MainWindow window;
        const WindowWidgets w = widgetsOf(window);
        QVERIFY(w.complete());
        QCOMPARE(w.device->count(), 0);
        // Without a settings file, both the address and the version field show "0" and every path
        // is empty.
        QCOMPARE(w.texts(), (QStringList{"", "0", "0", "", "", ""}));
    }
    // Never written, so never created.
    QVERIFY(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestMainWindow::startsWithDevice0PathsWithoutDevices()
{
    // No [Sys] section, so no devices are listed, yet Dev0's paths still appear in the fields.
    QVERIFY(WriteFile(SettingsFileName, "[Dev0]\nName=A\nPBin=a.bin\nNBin=a_out.bin\nNS19=a.s19\n"));
    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    QCOMPARE(w.device->count(), 0);
    QCOMPARE(w.texts(), (QStringList{"", "0", "0", "a.bin", "a_out.bin", "a.s19"}));
}

void TestMainWindow::selectorItems_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("lastSource"); // loaded by choosing the last item

    // Devs=3 with no [Dev1] section gives an empty item at index 1 rather than shifting Dev2 up.
    QTest::newRow("gap keeps its place")
        << QStringLiteral("[Sys]\nDevs=3\n[Dev0]\nName=主控板\nPBin=a.bin\n[Dev2]\nName=显示面板\nPBin=固件/显示.bin\n")
               .toUtf8()
        << QStringList{QStringLiteral("主控板"), "", QStringLiteral("显示面板")} << QStringLiteral("固件/显示.bin");

    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QStringLiteral("D%1").arg(i));
    // A [Dev010] section is written first so that a zero-padded name would pick padded.bin; the
    // eleventh item must instead load [Dev10] and show d10.bin.
    QByteArray elevenIni = "[Sys]\nDevs=11\n[Dev010]\nPBin=padded.bin\n";
    for (int i = 0; i < 11; ++i)
        elevenIni += QStringLiteral("[Dev%1]\nName=D%1\nPBin=d%1.bin\n").arg(i).toUtf8();
    QTest::newRow("eleventh is Dev10") << elevenIni << eleven << "d10.bin";

    const QByteArray profiles = "[Dev0]\nName=A\nPBin=a.bin\n[Dev1]\nName=B\nPBin=b.bin\n";
    // A negative or non-numeric count lists no devices even though profiles exist.
    QTest::newRow("Devs negative") << "[Sys]\nDevs=-1\n" + profiles << QStringList() << "";
    QTest::newRow("Devs not a number") << "[Sys]\nDevs=2a\n" + profiles << QStringList() << "";
}

void TestMainWindow::selectorItems()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, items);
    QFETCH(QString, lastSource);
    QVERIFY(WriteFile(SettingsFileName, ini));

    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    QStringList shown;
    for (int i = 0; i < w.device->count(); ++i)
        shown.append(w.device->itemText(i));
    QCOMPARE(shown, items);
    // An empty selector has no current item (-1); otherwise the first item is selected at start.
    QCOMPARE(w.device->currentIndex(), items.isEmpty() ? -1 : 0);
    if (items.size() > 1) {
        // Choosing the last item runs the switch and loads that profile's source path.
        w.device->setCurrentIndex(items.size() - 1);
        QCOMPARE(w.source->text(), lastSource);
    }
}

void TestMainWindow::switchingLoadsPathsAndKeepsSharedValues()
{
    // Addr and Ver are kept as written even though they are odd: 1234 lies outside the validator's
    // range. Dev1 has no NBin entry and a quoted NS19 value that contains a comma, and there is no
    // Dev2 section.
    const QByteArray ini = "[Sys]\nDevs=3\nAddr=8000abc\nVer=1234\n"
                           "[Dev0]\nName=A\nPBin=a.bin\nNBin=a_out.bin\nNS19=a.s19\n"
                           "[Dev1]\nName=B\nPBin=b.bin\nNS19=\"b,1.s19\"\n";
    QVERIFY(WriteFile(SettingsFileName, ini));
    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    // Values from the file are shown as written, the validator aside.
    QCOMPARE(w.texts(), (QStringList{"A", "8000abc", "1234", "a.bin", "a_out.bin", "a.s19"}));

    w.address->setText(QStringLiteral("08001000"));
    w.version->setText(QStringLiteral("202"));
    w.source->setText(QStringLiteral("typed.bin"));
    w.image->setText(QStringLiteral("typed_out.bin"));
    // Switching loads all three paths from Dev1 and overwrites the typed source and image, while
    // the typed address and version stay; Dev1's missing NBin gives an empty field.
    w.device->setCurrentIndex(1);
    QCOMPARE(w.texts(), (QStringList{"B", "08001000", "202", "b.bin", "", "b,1.s19"}));

    // Choosing the current item again is no change, so typed paths stay.
    w.source->setText(QStringLiteral("typed.bin"));
    // setCurrentIndex on the index already selected emits no change, so the profile is not
    // reloaded.
    w.device->setCurrentIndex(1);
    QCOMPARE(w.source->text(), QStringLiteral("typed.bin"));

    // Index 2 has no section, so the name and all three paths come out empty while the shared
    // values stay.
    w.device->setCurrentIndex(2);
    QCOMPARE(w.texts(), (QStringList{"", "08001000", "202", "", "", ""}));
    // The file's bytes are unchanged: switching only reads the settings file.
    QCOMPARE(ReadFile(SettingsFileName), ini);
}

void TestMainWindow::switchingReadsTheFileAnew()
{
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=2\nAddr=08000000\nVer=101\n"
                                        "[Dev0]\nName=A\nPBin=a.bin\n[Dev1]\nName=B\nPBin=b.bin\n"));
    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());

    // Rewritten after the window is built, with new names, device count and shared values.
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=3\nAddr=09000000\nVer=300\n"
                                        "[Dev0]\nName=A2\nPBin=a2.bin\n[Dev1]\nName=B2\nPBin=b2.bin\n"));
    // Each switch reads the file again, so the new paths appear without restarting the window.
    w.device->setCurrentIndex(1);
    QCOMPARE(w.source->text(), QStringLiteral("b2.bin"));
    w.device->setCurrentIndex(0);
    QCOMPARE(w.source->text(), QStringLiteral("a2.bin"));
    // The device list and the shared values are read once, at start-up.
    QCOMPARE(w.device->count(), 2);
    QCOMPARE(w.device->itemText(1), QStringLiteral("B"));
    QCOMPARE(w.address->text(), QStringLiteral("08000000"));
    QCOMPARE(w.version->text(), QStringLiteral("101"));
}

void TestMainWindow::chooserCancelKeepsText_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("acceptMode");

    // The caption, filter list and accept mode each row's chooser should open its dialog with.
    QTest::newRow("source") << 0 << QStringLiteral("选择路径.bin")
                            << QStringList{"bin file(*.bin)",
                                           "elf hex s19 file(*.elf *.axf *.out *.hex *.ihex *.s19 *.s28 *.s37 "
                                           "*.srec *.mot)",
                                           "all file(*)"}
                            << int(QFileDialog::AcceptOpen);
    QTest::newRow("new image") << 1 << QStringLiteral("保存") << QStringList{"bin file(*.bin)"}
                               << int(QFileDialog::AcceptSave);
    QTest::newRow("S-records") << 2 << QStringLiteral("保存") << QStringList{"s19 file(*.s19)"}
                               << int(QFileDialog::AcceptSave);
}

void TestMainWindow::chooserCancelKeepsText()
{
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QStringList, filters);
    QFETCH(int, acceptMode);

    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    // row selects the matching field and chooser: 0 is the source, 1 the new image, 2 the S-record
    // file.
    QLineEdit *field = QList<QLineEdit *>{w.source, w.image, w.srecord}.at(row);
    QPushButton *button = QList<QPushButton *>{w.chooseSource, w.chooseImage, w.chooseSRecord}.at(row);
    field->setText(QStringLiteral("typed by hand/app.bin"));

    bool shown = false;
    QString title;
    QStringList nameFilters;
    int mode = -1;
    // The return flag is not needed here: the dialog runs modally inside button->click(), so the
    // handler has run by the time the click returns.
    whenModalAppears([&](QWidget *modal) {
        // A file dialog is a widget the handler can reach only because initTestCase turned off
        // native dialogs.
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            shown = true;
            title = dialog->windowTitle();
            nameFilters = dialog->nameFilters();
            mode = dialog->acceptMode();
        }
        closeDialog(modal);
    });
    button->click();

    QVERIFY(shown);
    QCOMPARE(title, caption);
    QCOMPARE(nameFilters, filters);
    QCOMPARE(mode, acceptMode);
    // Cancelling leaves the typed text as it was, rather than clearing it.
    QCOMPARE(field->text(), QStringLiteral("typed by hand/app.bin"));
}

void TestMainWindow::chooserChoiceBecomesAbsolutePath_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("chosen"); // relative to the working directory

    QTest::newRow("source") << 0 << QStringLiteral("fw/other.bin");
    QTest::newRow("new image, not there yet") << 1 << QStringLiteral("out/new image.bin");
    // The two output rows name files that do not exist yet, as a save dialog allows.
    QTest::newRow("S-records, not there yet") << 2 << QStringLiteral("out/固件.s19");
}

void TestMainWindow::chooserChoiceBecomesAbsolutePath()
{
    QFETCH(int, row);
    QFETCH(QString, chosen);
    QVERIFY(QDir().mkpath(QStringLiteral("fw")));
    QVERIFY(QDir().mkpath(QStringLiteral("out")));
    QVERIFY(WriteFile(QStringLiteral("fw/start.bin"), "start"));
    QVERIFY(WriteFile(QStringLiteral("fw/other.bin"), "other"));
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n"
                                        "[Dev0]\nName=A\nPBin=a.bin\nNBin=a_out.bin\nNS19=a.s19\n"));

    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    QLineEdit *field = QList<QLineEdit *>{w.source, w.image, w.srecord}.at(row);
    QPushButton *button = QList<QPushButton *>{w.chooseSource, w.chooseImage, w.chooseSRecord}.at(row);
    // A field that names an existing file opens the dialog on that file.
    field->setText(QStringLiteral("fw/start.bin"));
    QStringList expected = w.texts();
    const QString chosenPath = QDir::current().absoluteFilePath(chosen);
    // Only this row's field should change; the other five texts must stay as they were before the
    // click.
    expected[3 + row] = chosenPath;

    QString startFolder;
    QStringList startSelection;
    whenModalAppears([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            closeDialog(modal);
            return;
        }
        // Read before typing, so these record where the dialog opened rather than what was chosen.
        startFolder = dialog->directory().absolutePath();
        startSelection = dialog->selectedFiles();
        // Typed into the dialog's name box, as a user may.
        if (auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            nameBox->setText(chosenPath);
        // The cast reaches accept through QDialog's public declaration; the call is virtual, so
        // the file dialog's own accept still runs and takes the name typed into the box.
        static_cast<QDialog *>(dialog)->accept();
    });
    button->click();

    QCOMPARE(startFolder, QDir::current().absoluteFilePath(QStringLiteral("fw")));
    QCOMPARE(startSelection, QStringList{QDir::current().absoluteFilePath(QStringLiteral("fw/start.bin"))});
    QVERIFY(QDir::isAbsolutePath(field->text()));
    QCOMPARE(w.texts(), expected);
    // Choosing an output name neither creates nor truncates it.
    QCOMPARE(QFile::exists(chosenPath), row == 0);
}

void TestMainWindow::conversionMatchesEngineAtItsStampTime()
{
    const QByteArray payload = samplePayload(1000);
    QVERIFY(QDir().mkpath(QStringLiteral("fw")));
    QVERIFY(QDir().mkpath(QStringLiteral("out")));
    QVERIFY(WriteFile(QStringLiteral("fw/app.bin"), payload));
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n[Dev0]\nName=A\n"
                                        "PBin=fw/app.bin\nNBin=out/window.bin\nNS19=out/window.s19\n"));
    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    // Values the user types replace those from the file.
    w.address->selectAll();
    QTest::keyClicks(w.address, QStringLiteral("0800c000"));
    w.version->selectAll();
    QTest::keyClicks(w.version, QStringLiteral("205"));
    // 205 is within the validator's range of 100 to 999, so every keystroke was accepted.
    QCOMPARE(w.version->text(), QStringLiteral("205"));

    // The stamp must fall between these two wall-clock readings taken around the click.
    const qint64 before = wallClockSeconds(QDateTime::currentDateTime());
    const MessageBoxSeen box = clickAndReadMessageBox(w.convert);
    const qint64 after = wallClockSeconds(QDateTime::currentDateTime());
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("提示"));
    QCOMPARE(box.text, QStringLiteral("转换成功！"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, static_cast<const QWidget *>(&window));

    const QByteArray image = ReadFile(QStringLiteral("out/window.bin"));
    // The image is the payload plus a fixed frame of ImageLayout::FrameSize bytes.
    QCOMPARE(image.size(), payload.size() + ImageLayout::FrameSize);
    const auto *header = reinterpret_cast<const uchar *>(image.constData());
    QCOMPARE(qFromLittleEndian<quint16>(header + ImageLayout::VersionOffset), quint16(205));
    // Stamped by the local clock during the click.
    const quint32 seconds = qFromLittleEndian<quint32>(header + ImageLayout::SecondsOffset);
    // Seconds are compared as wall-clock seconds, so a stamp taken in UTC would be eight hours off
    // under the zone set in initTestCase.
    QVERIFY2(seconds >= before && seconds <= after, qPrintable(QString::number(seconds)));

    // Turns the stamp back into a date and a time, which then become a local wall-clock reading
    // for the engine.
    const QDateTime stamp = UtcFromSecsSinceEpoch(seconds);
    ConversionRequest request;
    request.sourcePath = QStringLiteral("fw/app.bin");
    request.setOutput(OutputKind::Image, QStringLiteral("out/engine.bin"));
    request.setOutput(OutputKind::SRecords, QStringLiteral("out/engine.s19"));
    request.version = 205;
    request.startAddress = 0x0800C000;
    // The same fields and the same stamp as the window's run, so any difference in the outputs
    // comes from what the window passes to the engine.
    request.wallClock = QDateTime(stamp.date(), stamp.time());
    QVERIFY(RunConversion(request).succeeded());
    QCOMPARE(image, ReadFile(QStringLiteral("out/engine.bin")));
    const QByteArray srecords = ReadFile(QStringLiteral("out/window.s19"));
    // An S3 data record whose address field is the typed start address 0800C000, on a line after
    // the first.
    QVERIFY(srecords.contains("\nS3150800C000"));
    QCOMPARE(srecords, ReadFile(QStringLiteral("out/engine.s19")));
    // The source file is read only, never rewritten.
    QCOMPARE(ReadFile(QStringLiteral("fw/app.bin")), payload);
}

void TestMainWindow::conversionWarnings_data()
{
    // A list per row in the order shown; conversionWarnings writes them to the fields.
    QTest::addColumn<QStringList>("fields"); // source, new image, S-records, version, address
    QTest::addColumn<QString>("message");

    const QString source = QStringLiteral("fw/app.bin");
    const QString image = QStringLiteral("out/app_out.bin");
    const QString srecords = QStringLiteral("out/app.s19");
    QTest::newRow("all paths empty") << QStringList{"", "", "", "101", "08000000"}
                                     << QStringLiteral("原始.bin文件找不到！");
    QTest::newRow("source missing") << QStringList{"fw/none.bin", image, srecords, "101", "08000000"}
                                    << QStringLiteral("原始.bin文件找不到！");
    QTest::newRow("version not a number") << QStringList{source, image, srecords, "1.0", "08000000"}
                                          << QStringLiteral("软件版本不正确！");
    // 65536 is one more than the largest 16-bit value.
    QTest::newRow("version above 65535") << QStringList{source, image, srecords, "65536", "08000000"}
                                         << QStringLiteral("软件版本不正确！");
    QTest::newRow("address not hexadecimal") << QStringList{source, image, srecords, "101", "8000G00"}
                                             << QStringLiteral("程序起始地址不正确！");
    // 0xFFFFFF00 leaves 256 bytes below the 32-bit limit, which is fewer than the 300-byte payload
    // plus the frame.
    QTest::newRow("image would pass FFFFFFFF") << QStringList{source, image, srecords, "101", "FFFFFF00"}
                                               << QStringLiteral("程序起始地址不正确！");
    QTest::newRow("image folder missing") << QStringList{source, "none/app_out.bin", srecords, "101", "08000000"}
                                          << QStringLiteral("生成.bin文件路径不正确！");
    // The path resolves to the source file itself through "..", so the comparison must be on
    // resolved paths, not on text.
    QTest::newRow("image is the source") << QStringList{source, "fw/../fw/app.bin", srecords, "101", "08000000"}
                                         << QStringLiteral("生成.bin文件路径不正确！");
    QTest::newRow("S-record folder missing") << QStringList{source, image, "none/app.s19", "101", "08000000"}
                                             << QStringLiteral("生成.S19文件路径不正确！");
    // S-record sources written in the row's fixture (see conversionWarnings).
    QTest::newRow("source not well-formed") << QStringList{"fw/bad.hex", image, srecords, "101", "08000000"}
                                            << QStringLiteral("原始文件格式不正确！");
    QTest::newRow("source linked elsewhere") << QStringList{"fw/moved.s19", image, srecords, "101", "08000000"}
                                             << QStringLiteral("原始文件地址与起始地址不符！");
    QTest::newRow("source spanning 64 MiB and more") << QStringList{"fw/far.s19", image, srecords, "101", "08000000"}
                                                     << QStringLiteral("原始文件地址范围过大！");
    QTest::newRow("source overlapping itself") << QStringList{"fw/overlap.s19", image, srecords, "101", "08000000"}
                                               << QStringLiteral("原始文件数据重叠且不一致！");
    // Rows for a device as output exist only where /dev/full does.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QTest::newRow("image is a device") << QStringList{source, "/dev/full", srecords, "101", "08000000"}
                                           << QStringLiteral("生成.bin文件路径不正确！");
        QTest::newRow("S-record file is a device") << QStringList{source, image, "/dev/full", "101", "08000000"}
                                                   << QStringLiteral("生成.S19文件路径不正确！");
    }
}

void TestMainWindow::conversionWarnings()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    // A project open, so the fields speak for themselves.
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=0\n"));
    const QByteArray payload = samplePayload(300);
    QVERIFY(QDir().mkpath(QStringLiteral("fw")));
    QVERIFY(QDir().mkpath(QStringLiteral("out")));
    QVERIFY(WriteFile(QStringLiteral("fw/app.bin"), payload));
    const QByteArray end = "S70500000000FA\n";
    QVERIFY(WriteFile(QStringLiteral("fw/bad.hex"), "not Intel HEX\n"));
    // Each malformed or misplaced source is written here for every row, and each row names only
    // the one it needs.
    QVERIFY(WriteFile(QStringLiteral("fw/moved.s19"), "S3090800010001020304E3\n" + end));
    QVERIFY(WriteFile(QStringLiteral("fw/far.s19"), "S3090800002001020304C4\nS3090C00002005060708B0\n" + end));
    QVERIFY(WriteFile(QStringLiteral("fw/overlap.s19"), "S3090800002001020304C4\nS307080000220305C6\n" + end));

    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    w.source->setText(fields.at(0));
    w.image->setText(fields.at(1));
    w.srecord->setText(fields.at(2));
    w.version->setText(fields.at(3));
    w.address->setText(fields.at(4));

    const MessageBoxSeen box = clickAndReadMessageBox(w.convert);
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("警告"));
    QCOMPARE(box.text, message);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, static_cast<const QWidget *>(&window));
    // A refused conversion leaves the source untouched.
    QCOMPARE(ReadFile(QStringLiteral("fw/app.bin")), payload);
    // The run reads the fields and leaves them as they were.
    QCOMPARE(w.texts().mid(1), (QStringList{fields.at(4), fields.at(3), fields.at(0), fields.at(1), fields.at(2)}));
}

void TestMainWindow::sourceGapsTakeTheSettingsFill_data()
{
    QTest::addColumn<QByteArray>("fillLine");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("payload"); // empty when nothing is written

    // Without a Fill entry, the missing byte between 01 and 03 becomes FF.
    QTest::newRow("no Fill: erased flash") << QByteArray() << QStringLiteral("转换成功！")
                                          << QByteArray::fromHex("01FF03");
    QTest::newRow("Fill=00") << QByteArray("Fill=00\n") << QStringLiteral("转换成功！")
                             << QByteArray::fromHex("010003");
    // An invalid Fill is refused with a warning, and no payload is expected.
    QTest::newRow("Fill not a byte") << QByteArray("Fill=zz\n") << QStringLiteral("填充字节不正确！")
                                     << QByteArray();
}

// An S-record source with a one-byte gap, converted as the profile says.
void TestMainWindow::sourceGapsTakeTheSettingsFill()
{
    QFETCH(QByteArray, fillLine);
    QFETCH(QString, message);
    QFETCH(QByteArray, payload);
    QVERIFY(QDir().mkpath(QStringLiteral("fw")));
    QVERIFY(QDir().mkpath(QStringLiteral("out")));
    QVERIFY(WriteFile(QStringLiteral("fw/app.s19"), "S3060800002001D0\nS3060800002203CC\nS70500000000FA\n"));
    // fillLine goes into [Sys], so the fill is a shared value rather than part of one device's
    // profile.
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n" + fillLine
                                            + "[Dev0]\nName=A\nPBin=fw/app.s19\nNBin=out/app.bin\nNS19=out/app.s19\n"));
    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());

    const MessageBoxSeen box = clickAndReadMessageBox(w.convert);
    QVERIFY(box.shown);
    QCOMPARE(box.text, message);
    const QByteArray image = ReadFile(QStringLiteral("out/app.bin"));
    // Strips the header in front and the rest of the frame behind, leaving only the payload bytes.
    QCOMPARE(image.mid(ImageLayout::HeaderSize, image.size() - ImageLayout::FrameSize), payload);
}

#ifdef Q_OS_LINUX
// The S-record file cannot be written whole (past the file size limit): the
// warning names it, and the previous image and S-record file stay as they were,
// with no temporary file beside them.
void TestMainWindow::failedRunKeepsPreviousFiles()
{
    QVERIFY(QDir().mkpath(QStringLiteral("fw")));
    QVERIFY(QDir().mkpath(QStringLiteral("out")));
    QVERIFY(WriteFile(QStringLiteral("fw/app.bin"), samplePayload(300)));
    QVERIFY(WriteFile(SettingsFileName, "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n[Dev0]\nName=A\n"
                                        "PBin=fw/app.bin\nNBin=out/app.bin\nNS19=out/app.s19\n"));
    const MainWindow window;
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    // A first successful run leaves the files that the failed run must not touch.
    QCOMPARE(clickAndReadMessageBox(w.convert).text, QStringLiteral("转换成功！"));
    const QByteArray image = ReadFile(QStringLiteral("out/app.bin"));
    const QByteArray srecords = ReadFile(QStringLiteral("out/app.s19"));
    // 300 payload bytes plus the frame; this size has to stay below the 600-byte limit set below.
    QCOMPARE(image.size(), 336);
    // Taken after the successful run, so any file left by the failed run, a temporary one
    // included, makes the later listing differ.
    const QStringList entries = QDir(QStringLiteral("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                                        | QDir::Hidden);

    // The image (336 bytes) fits below the limit, its S-record text does not.
    w.version->setText(QStringLiteral("102"));
    rlimit previousLimit;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    // Only the soft limit is lowered, to 600 bytes, which a process may raise back to the previous
    // value itself.
    limit.rlim_cur = 600;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const MessageBoxSeen box = clickAndReadMessageBox(w.convert);
    // Restored before any comparison, so that a failing check cannot leave the limit in place for
    // later tests.
    setrlimit(RLIMIT_FSIZE, &previousLimit);

    QCOMPARE(box.title, QStringLiteral("警告"));
    QCOMPARE(box.text, QStringLiteral("生成.S19文件写入失败！"));
    QCOMPARE(ReadFile(QStringLiteral("out/app.bin")), image);
    QCOMPARE(ReadFile(QStringLiteral("out/app.s19")), srecords);
    // The same entries as before the failed run: no temporary file was left in the output folder.
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
}
#endif

void TestMainWindow::exitClosesWindow()
{
    MainWindow window;
    // Shown and exposed first, so that isVisible going false proves the window was closed.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const WindowWidgets w = widgetsOf(window);
    QVERIFY(w.complete());
    // A real mouse press and release through the event system, rather than calling click().
    QTest::mouseClick(w.exit, Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

// Runs initTestCase, then each test slot between init and cleanup, once per data row for the tests
// that have a data function.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
