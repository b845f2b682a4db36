// The window's language: Qt's own texts (message box buttons, the file and
// folder choosers) in Chinese beside the window's Chinese, whatever the
// system's locale; English only when asked for, then every text English and
// Qt's left as they are; the choice remembered in the user's settings.
#include "commandline.h"
#include "mainwindow.h"
#include "projectbar.h"
#include "runprogressdialog.h"
#include "testfiles.h"
#include "windowlanguage.h"
#include "workingfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

constexpr int ModalWaitMs = 10000;

bool HasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9FFF}\\x{FF01}-\\x{FF5E}\\x{3000}-\\x{303F}]"));
    return text.contains(han);
}

bool HasEnglishWord(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return text.contains(word);
}

// The texts a user reads in a widget tree: labels, buttons (and a text-less
// button's tool tip), column headers, menu entries, window titles. What the
// user typed or chose (fields, selectors, file lists) is data, not a text of
// the program.
QStringList ShownTexts(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(root) && widget != root)
            continue;
        if (widget->isWindow() && !widget->windowTitle().isEmpty())
            texts.append(widget->windowTitle());
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts.append(button->text().isEmpty() ? button->toolTip() : button->text());
        if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model()) {
            for (int section = 0; section < header->count(); ++section) {
                if (!header->isSectionHidden(section))
                    texts.append(header->model()->headerData(section, header->orientation()).toString());
            }
        }
        for (QAction *action : widget->actions()) {
            if (!action->text().isEmpty())
                texts.append(action->text());
        }
    }
    texts.removeAll(QString());
    return texts;
}

// Texts in English, or with no Chinese in them at all.
QStringList TextsIn(const QStringList &texts, bool chinese)
{
    QStringList matching;
    for (const QString &text : texts) {
        if (chinese ? HasChinese(text) : !HasChinese(text))
            matching.append(text);
    }
    return matching;
}

// Calls handle with the next modal widget, from inside its exec(); handle
// must close it. Returns a flag that turns true once handle has run, or the
// wait has ended without one.
std::shared_ptr<bool> WhenModalAppears(const std::function<void(QWidget *)> &handle)
{
    auto *poll = new QTimer(qApp);
    auto over = std::make_shared<bool>(false);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle, over, waited]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && (*waited += 10) < ModalWaitMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (modal)
            handle(modal);
        *over = true;
    });
    poll->start(10);
    return over;
}

struct ModalSeen
{
    bool shown = false;
    QString kind;       // "box" or "chooser"
    QStringList texts;  // ShownTexts of it
    QStringList buttons; // a box's buttons, a chooser's dialog buttons
    QString lookIn;     // a chooser's "Look in:" label
    QStringList folderTypes; // the type column of the folders a chooser lists
};

// The type column of the folders in the chooser's list, once it has loaded.
QStringList FolderTypes(QFileDialog *dialog)
{
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!model)
        return {};
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    if (!QTest::qWaitFor([&]() { return model->rowCount(folder) > 0; }, ModalWaitMs))
        return {};
    QStringList types;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex entry = model->index(row, 0, folder);
        if (model->isDir(entry))
            types.append(model->data(entry.siblingAtColumn(2)).toString());
    }
    return types;
}

// Runs act, then reads and cancels the message box or chooser it opens.
ModalSeen ReadModal(const std::function<void()> &act)
{
    ModalSeen seen;
    const std::shared_ptr<bool> over = WhenModalAppears([&seen](QWidget *modal) {
        seen.shown = true;
        seen.texts = ShownTexts(modal);
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.kind = QStringLiteral("box");
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(button->text());
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            return;
        }
        seen.kind = QStringLiteral("chooser");
        if (auto *buttons = modal->findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *button : buttons->buttons())
                seen.buttons.append(button->text());
        }
        if (auto *lookIn = modal->findChild<QLabel *>(QStringLiteral("lookInLabel")))
            seen.lookIn = lookIn->text();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            seen.folderTypes = FolderTypes(dialog);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    act();
    if (!QTest::qWaitFor([&over]() { return *over; }, 2 * ModalWaitMs))
        seen.shown = false;
    return seen;
}

QPushButton *ButtonLabelled(const QWidget &window, const QString &text)
{
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void DropFolder(QWidget *target, const QString &folder)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// The window's own texts as written in the sources.
const QStringList DesignTexts{QStringLiteral("装置选择："),        QStringLiteral("程序起始地址："),
                              QStringLiteral("软件版本:"),         QStringLiteral("原始.bin文件路径："),
                              QStringLiteral("生成.bin文件路径："), QStringLiteral("生成.S19文件路径："),
                              QStringLiteral("选择"),              QStringLiteral("转换"),
                              QStringLiteral("退出")};

} // namespace

class TestWindowLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageOption_data();
    void languageOption();
    void languageChoice_data();
    void languageChoice();
    void qtBoxesInChinese_data();
    void qtBoxesInChinese();
    void qtChoosersInChinese_data();
    void qtChoosersInChinese();
    void englishWhenAsked();

private:
    std::unique_ptr<MainWindow> newWindow();

    std::unique_ptr<WorkingFolder> m_dir;
    std::unique_ptr<QObject> m_language; // owns the translators installed
};

void TestWindowLanguage::initTestCase()
{
    // Qt's own widgets, not the platform's dialogs, whose texts a test cannot read.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    qInfo("system locale: %s", qPrintable(QLocale::system().name()));
}

// A project folder with one device whose source is missing, and a folder
// that is no project; the Chinese window, as without --language.
void TestWindowLanguage::init()
{
    m_dir = std::make_unique<WorkingFolder>();
    QVERIFY(m_dir->isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("user")));
    QVERIFY(QDir().mkpath(QStringLiteral("plain")));
    QVERIFY(WriteFile(QStringLiteral("VandrelSet.ini"), "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n[Dev0]\nName=Main\n"
                                                        "PBin=fw/none.bin\nNBin=out/app.bin\nNS19=out/app.s19\n"));
    m_language = std::make_unique<QObject>();
    QCOMPARE(InstallWindowLanguage(ChooseWindowLanguage(std::nullopt), m_language.get()), QString());
}

void TestWindowLanguage::cleanup()
{
    m_language.reset();
    m_dir.reset();
}

std::unique_ptr<MainWindow> TestWindowLanguage::newWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window did not become active");
    return window;
}

void TestWindowLanguage::languageOption_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program name
    QTest::addColumn<QString>("language");     // "" when none is given
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("refused");

    QTest::newRow("none") << QStringList{"project"} << "" << "project" << false;
    QTest::newRow("en") << QStringList{"--language", "en", "project"} << "en" << "project" << false;
    QTest::newRow("zh, after the project") << QStringList{"project", "--language=zh"} << "zh" << "project" << false;
    QTest::newRow("another language") << QStringList{"--language", "fr"} << "" << "" << true;
    QTest::newRow("a locale name") << QStringList{"--language", "zh_CN"} << "" << "" << true;
    QTest::newRow("no value") << QStringList{"--language"} << "" << "" << true;
}

void TestWindowLanguage::languageOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, project);
    QFETCH(bool, refused);
    const WindowArguments parsed = ParseWindowArguments(QStringList{QStringLiteral("vandrel")} + arguments);
    QCOMPARE(parsed.language ? WindowLanguageName(*parsed.language) : QString(), language);
    QCOMPARE(parsed.project, project);
    QCOMPARE(!parsed.problem.isEmpty(), refused);
}

void TestWindowLanguage::languageChoice_data()
{
    QTest::addColumn<QString>("remembered"); // in the user's settings before, "" for none
    QTest::addColumn<QString>("asked");      // --language, "" for none
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("rememberedAfter");

    QTest::newRow("first run") << "" << "" << "zh" << "";
    QTest::newRow("English asked") << "" << "en" << "en" << "en";
    QTest::newRow("English remembered") << "en" << "" << "en" << "en";
    QTest::newRow("back to Chinese") << "en" << "zh" << "zh" << "zh";
    QTest::newRow("Chinese remembered") << "zh" << "" << "zh" << "zh";
    QTest::newRow("unknown remembered") << "fr" << "" << "zh" << "fr";
}

void TestWindowLanguage::languageChoice()
{
    QFETCH(QString, remembered);
    QFETCH(QString, asked);
    QFETCH(QString, chosen);
    QFETCH(QString, rememberedAfter);
    const QString key = QStringLiteral("Window/Language");
    QSettings user(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vandrel"), QStringLiteral("vandrel"));
    if (!remembered.isEmpty())
        user.setValue(key, remembered);
    user.sync();

    QCOMPARE(WindowLanguageName(ChooseWindowLanguage(WindowLanguageNamed(asked))), chosen);
    user.sync();
    QCOMPARE(user.value(key).toString(), rememberedAfter);
    // Never in the project's settings.
    QVERIFY(!ReadFile(QStringLiteral("VandrelSet.ini")).contains("Language"));
}

void TestWindowLanguage::qtBoxesInChinese_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("outcome of 转换") << "convert";
    QTest::newRow("no project for 转换") << "no project";
    QTest::newRow("dropped folder refused") << "drop";
}

// Every button of the window's message boxes in Chinese: "确定", not "OK".
void TestWindowLanguage::qtBoxesInChinese()
{
    QFETCH(QString, how);
    if (how == QLatin1String("no project"))
        QVERIFY(QFile::remove(QStringLiteral("VandrelSet.ini")));
    const std::unique_ptr<MainWindow> window = newWindow();
    const ModalSeen seen = ReadModal([&]() {
        if (how == QLatin1String("drop"))
            DropFolder(window.get(), m_dir->filePath(QStringLiteral("plain")));
        else
            ButtonLabelled(*window, QStringLiteral("转换"))->click();
    });
    QVERIFY(seen.shown);
    QCOMPARE(seen.kind, QStringLiteral("box"));
    // A refused conversion also offers its English line behind a Chinese button.
    QStringList buttons{QStringLiteral("确定")};
    if (how == QLatin1String("convert"))
        buttons.append(QStringLiteral("显示详情..."));
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.texts.value(0), QStringLiteral("警告"));
}

void TestWindowLanguage::qtChoosersInChinese_data()
{
    QTest::addColumn<QString>("button"); // object name of the button that opens it
    QTest::addColumn<QString>("accept"); // the accept button's text

    QTest::newRow("source .bin") << "PBinLineEditChooser" << QStringLiteral("打开(&O)");
    QTest::newRow("new .bin") << "NBinLineEditChooser" << QStringLiteral("保存(&S)");
    QTest::newRow("S-records") << "NS19LineEditChooser" << QStringLiteral("保存(&S)");
    QTest::newRow("project folder") << "OpenProjectButton" << QStringLiteral("选择(&C)");
}

// The choosers' labels, buttons, tool buttons and columns in Chinese; only
// the design's English filters ("bin file(*.bin)") and the paths stay.
void TestWindowLanguage::qtChoosersInChinese()
{
    QFETCH(QString, button);
    QFETCH(QString, accept);
    // A folder in each chooser's list: the source's chooser opens in fw/, the others here.
    QVERIFY(QDir().mkpath(QStringLiteral("fw/old")));
    QVERIFY(WriteFile(QStringLiteral("fw/app.bin"), "firmware"));
    const std::unique_ptr<MainWindow> window = newWindow();
    auto *opener = window->findChild<QAbstractButton *>(button);
    QVERIFY(opener);
    const ModalSeen seen = ReadModal([opener]() { opener->click(); });

    QVERIFY(seen.shown);
    QCOMPARE(seen.kind, QStringLiteral("chooser"));
    QCOMPARE(seen.lookIn, QStringLiteral("查找范围："));
    QCOMPARE(seen.buttons, (QStringList{accept, QStringLiteral("取消")}));
    QVERIFY2(seen.texts.contains(QStringLiteral("名称")), qPrintable(seen.texts.join(QLatin1Char('|'))));
    QStringList english;
    for (const QString &text : seen.texts) {
        if (HasEnglishWord(text) && !HasChinese(text))
            english.append(text);
    }
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('|'))));
    // Qt 6 names a folder's type in a context of its own, which Qt's Chinese lacks.
    QVERIFY(!seen.folderTypes.isEmpty());
    for (const QString &type : std::as_const(seen.folderTypes))
        QCOMPARE(type, QStringLiteral("文件夹"));
}

// --language en: the window, its project line and menu, its boxes and the
// progress dialog in English with nothing Chinese left, Qt's texts English
// too; --language zh then gives the design's texts again.
void TestWindowLanguage::englishWhenAsked()
{
    m_language = std::make_unique<QObject>();
    QCOMPARE(InstallWindowLanguage(ChooseWindowLanguage(WindowLanguage::English), m_language.get()), QString());
    {
        const std::unique_ptr<MainWindow> window = newWindow();
        auto *recent = window->findChild<QToolButton *>(QStringLiteral("OpenProjectButton"))->menu();
        QMetaObject::invokeMethod(recent, "aboutToShow");
        const QStringList texts = ShownTexts(window.get()) + ShownTexts(recent);
        QVERIFY2(TextsIn(texts, true).isEmpty(), qPrintable(TextsIn(texts, true).join(QLatin1Char('|'))));
        for (const char *text : {"Device:", "Source .bin file path:", "Choose", "Convert", "Exit", "Open project…"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        QVERIFY(window->findChild<ProjectBar *>()->text().startsWith(QStringLiteral("Project: ")));

        const ModalSeen box = ReadModal([&]() { ButtonLabelled(*window, QStringLiteral("Convert"))->click(); });
        QCOMPARE(box.texts.mid(0, 2), (QStringList{"Warning", "Source .bin file not found!"}));
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Show Details...")}));
        const ModalSeen chooser = ReadModal([&]() { window->findChild<QAbstractButton *>(QStringLiteral("PBinLineEditChooser"))->click(); });
        QCOMPARE(chooser.lookIn, QStringLiteral("Look in:"));
        QVERIFY2(TextsIn(chooser.texts, true).isEmpty(), qPrintable(TextsIn(chooser.texts, true).join(QLatin1Char('|'))));
        QVERIFY(chooser.texts.contains(QStringLiteral("Choose the source .bin")));

        RunProgressDialog progress(1, window.get());
        QCOMPARE(progress.labelText(), QStringLiteral("Converting…"));
        QCOMPARE(progress.findChild<QPushButton *>()->text(), QStringLiteral("Cancel"));
    }

    m_language = std::make_unique<QObject>();
    QCOMPARE(InstallWindowLanguage(ChooseWindowLanguage(WindowLanguage::Chinese), m_language.get()), QString());
    const std::unique_ptr<MainWindow> window = newWindow();
    const QStringList texts = ShownTexts(window.get());
    for (const QString &text : DesignTexts)
        QVERIFY2(texts.contains(text), qPrintable(text));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vandrel"));
}

QTEST_MAIN(TestWindowLanguage)
#include "tst_windowlanguage.moc"
