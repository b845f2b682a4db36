// Opening projects: the folder chooser when the window starts without one,
// the project remembered in the user's own settings, drops of a folder, a
// VandrelSet.ini or a file on a path field, and the project line beneath the
// rows with "打开项目…" (Ctrl+O) and its menu of recent projects.
#include "mainwindow.h"
#include "projectbar.h"
#include "projectchooser.h"
#include "projectfolder.h"
#include "recentproject.h"
#include "testfiles.h"
#include "workingfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Calls handle with the first modal widget that shows within the wait.
void whenModalAppears(QTimer &poll, const std::function<void(QWidget *)> &handle)
{
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, handle]() {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll.stop();
            handle(modal);
        }
    });
    poll.start(10);
}

struct DropOutcome
{
    bool enterAccepted = false;
    bool dropAccepted = false;
};

// What a drag of urls over target and a drop there do.
DropOutcome dragAndDrop(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    DropOutcome outcome;
    outcome.enterAccepted = enter.isAccepted();
    if (!outcome.enterAccepted)
        return outcome;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    outcome.dropAccepted = drop.isAccepted();
    return outcome;
}

} // namespace

class TestWindowProjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chooserWhenNoProject_data();
    void chooserWhenNoProject();
    void drops_data();
    void drops();
    void projectLine_data();
    void projectLine();
    void openFromTheWindow_data();
    void openFromTheWindow();
    void recentProjects();
    void convertWithoutProject_data();
    void convertWithoutProject();

private:
    QString project(const char *name) const { return m_dir->filePath(QLatin1String(name)); }
    QString projectLineOf(const char *name) const
    {
        return QStringLiteral("项目：") + QDir::toNativeSeparators(project(name));
    }

    std::unique_ptr<WorkingFolder> m_dir;
    QString m_start; // the working folder the window starts in
};

void TestWindowProjects::initTestCase()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// Two projects, a folder that is none, and an empty start folder.
void TestWindowProjects::init()
{
    m_dir = std::make_unique<WorkingFolder>();
    QVERIFY(m_dir->isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("user")));
    for (const char *name : {"alpha", "beta", "plain", "start"})
        QVERIFY(QDir().mkpath(QLatin1String(name)));
    QVERIFY(WriteFile(project("alpha/VandrelSet.ini"),
                      "[Sys]\nDevs=1\nAddr=08000000\nVer=101\n[Dev0]\nName=Alpha\nPBin=fw/a.bin\n"));
    QVERIFY(WriteFile(project("beta/VandrelSet.ini"),
                      "[Sys]\nDevs=2\nAddr=08004000\nVer=202\n[Dev0]\nName=Beta\nPBin=fw/b.bin\n[Dev1]\nName=B1\n"));
    QVERIFY(WriteFile(project("plain/app.bin"), "firmware"));
    m_start = project("start");
    QVERIFY(QDir::setCurrent(m_start));
}

void TestWindowProjects::cleanup()
{
    m_dir.reset();
}

// Without an argument and without VandrelSet.ini here, the window asks for
// a project folder, starting in the one opened last, and opens the choice.
void TestWindowProjects::chooserWhenNoProject_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("settingsHere");
    QTest::addColumn<QString>("choice");      // "" cancels
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("folderAfter");
    QTest::addColumn<QString>("warning");     // start of the warning, "" for none

    const QStringList bare{QStringLiteral("vandrel")};
    QTest::newRow("chosen project") << bare << false << "beta" << true << "beta" << "";
    QTest::newRow("cancelled") << bare << false << "" << true << "start" << "";
    QTest::newRow("chosen folder is no project")
        << bare << false << "plain" << true << "start" << QStringLiteral("项目文件夹中没有VandrelSet.ini文件！");
    QTest::newRow("settings here") << bare << true << "beta" << false << "start" << "";
    QTest::newRow("project given") << QStringList{QStringLiteral("vandrel"), QStringLiteral("../alpha")} << false
                                   << "beta" << false << "start" << "";
}

void TestWindowProjects::chooserWhenNoProject()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, settingsHere);
    QFETCH(QString, choice);
    QFETCH(bool, asked);
    QFETCH(QString, folderAfter);
    QFETCH(QString, warning);
    if (settingsHere)
        QVERIFY(WriteFile(QStringLiteral("VandrelSet.ini"), "[Sys]\nDevs=0\n"));
    RememberProjectFolder(project("alpha"));

    QString caption;
    QString startFolder;
    QTimer poll;
    whenModalAppears(poll, [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        caption = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        if (choice.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(project(qPrintable(choice)));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, public in QDialog
    });
    const QString shown = AskForProjectWhenNone(arguments);
    poll.stop();

    QCOMPARE(caption.isEmpty(), !asked);
    if (asked) {
        QCOMPARE(caption, QStringLiteral("选择项目文件夹"));
        QCOMPARE(startFolder, project("alpha"));
    }
    QVERIFY2(warning.isEmpty() ? shown.isEmpty() : shown.startsWith(warning), qPrintable(shown));
    QCOMPARE(QDir::currentPath(), project(qPrintable(folderAfter)));
    // Only a project opened is remembered.
    QCOMPARE(RememberedProjectFolder(), project(folderAfter == QLatin1String("beta") ? "beta" : "alpha"));
    // Never written into a project's own settings.
    QCOMPARE(ReadFile(project("alpha/VandrelSet.ini")).left(5), QByteArray("[Sys]"));
}

void TestWindowProjects::drops_data()
{
    QTest::addColumn<QString>("target");  // an input's name, or "" for the window
    QTest::addColumn<QStringList>("urls"); // local paths, or addresses with a scheme
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("after"); // device names, address, source field

    const QStringList alpha{QStringLiteral("Alpha"), QStringLiteral("08000000"), QStringLiteral("fw/a.bin")};
    const QStringList beta{QStringLiteral("Beta|B1"), QStringLiteral("08004000"), QStringLiteral("fw/b.bin")};
    QTest::newRow("folder on the window") << "" << QStringList{"beta"} << true << beta;
    QTest::newRow("VandrelSet.ini on the window") << "" << QStringList{"beta/VandrelSet.ini"} << true << beta;
    QTest::newRow("folder on a path field") << "NBinLineEdit" << QStringList{"beta"} << true << beta;
    QTest::newRow("bin on the source field")
        << "PBinLineEdit" << QStringList{"plain/app.bin"} << true
        << QStringList{alpha.at(0), alpha.at(1), QStringLiteral("%D/plain/app.bin")};
    QTest::newRow("bin on the S-record field") << "NS19LineEdit" << QStringList{"plain/app.bin"} << true << alpha;
    QTest::newRow("bin on the window") << "" << QStringList{"plain/app.bin"} << false << alpha;
    QTest::newRow("remote file on a path field")
        << "PBinLineEdit" << QStringList{"https://example.com/app.bin"} << false << alpha;
    QTest::newRow("two files on a path field")
        << "PBinLineEdit" << QStringList{"plain/app.bin", "beta/VandrelSet.ini"} << false << alpha;
    QTest::newRow("folder without settings on the window") << "" << QStringList{"plain"} << true << alpha;
}

void TestWindowProjects::drops()
{
    QFETCH(QString, target);
    QFETCH(QStringList, urls);
    QFETCH(bool, accepted);
    QFETCH(QStringList, after);
    QVERIFY(QDir::setCurrent(project("alpha")));
    MainWindow window;
    QWidget *receiver = target.isEmpty() ? static_cast<QWidget *>(&window) : window.findChild<QWidget *>(target);
    QVERIFY(receiver);

    QList<QUrl> dragged;
    for (const QString &url : std::as_const(urls))
        dragged.append(url.contains(QLatin1Char(':')) ? QUrl(url) : QUrl::fromLocalFile(m_dir->filePath(url)));
    QString warningShown;
    QTimer poll;
    whenModalAppears(poll, [&warningShown](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            warningShown = box->text();
        modal->close();
    });
    const DropOutcome outcome = dragAndDrop(receiver, dragged);
    QTest::qWait(100); // a project opens once the drop has ended
    poll.stop();

    QCOMPARE(outcome.enterAccepted, accepted);
    QCOMPARE(outcome.dropAccepted, accepted);
    auto *devices = window.findChild<QComboBox *>(QStringLiteral("DevComboBox"));
    QStringList names;
    for (int i = 0; i < devices->count(); ++i)
        names.append(devices->itemText(i));
    const QString source = window.findChild<QLineEdit *>(QStringLiteral("PBinLineEdit"))->text();
    QCOMPARE((QStringList{names.join(QLatin1Char('|')), window.findChild<QLineEdit *>(QStringLiteral("AddrLineEdit"))->text(),
                          source}),
             (QStringList{after.at(0), after.at(1), QString(after.at(2)).replace(QStringLiteral("%D"), m_dir->path())}));
    if (after.at(0) == QLatin1String("Beta|B1"))
        QCOMPARE(RememberedProjectFolder(), project("beta"));
    // The line beneath the rows names the project open; the title stays.
    QCOMPARE(window.findChild<ProjectBar *>()->text(),
             projectLineOf(after.at(0) == QLatin1String("Beta|B1") ? "beta" : "alpha"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vandrel"));
    // A folder that holds no project is named in a warning; the window stays as it was.
    QCOMPARE(warningShown.isEmpty(), !urls.contains(QStringLiteral("plain")));
}

namespace {

QStringList deviceNames(const MainWindow &window)
{
    auto *devices = window.findChild<QComboBox *>(QStringLiteral("DevComboBox"));
    QStringList names;
    for (int i = 0; i < devices->count(); ++i)
        names.append(devices->itemText(i));
    return names;
}

std::unique_ptr<MainWindow> shownWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window did not become active");
    return window;
}

struct ModalSeen
{
    QString chooserTitle; // "" when no chooser showed
    QString startFolder;  // the chooser's folder when it opened
    QString boxTitle;     // "" when no box showed
    QString text;         // the box's text
    QString informative;  // the box's informative text
};

// Runs act, then handles each modal widget it opens, one after the other,
// until none is left: a chooser is accepted on choice ("" cancels), a box
// is closed.
ModalSeen handleModals(const std::function<void()> &act, const QString &choice = QString())
{
    ModalSeen seen;
    bool handled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        handled = true;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.boxTitle = box->windowTitle();
            seen.text = box->text();
            seen.informative = box->informativeText();
            box->button(QMessageBox::Ok)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            seen.chooserTitle = dialog->windowTitle();
            seen.startFolder = dialog->directory().absolutePath();
            if (choice.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(choice);
            static_cast<QDialog *>(dialog)->accept();
        } else {
            modal->close();
        }
    });
    poll.start(10);
    act();
    if (!QTest::qWaitFor([&handled]() { return handled && !QApplication::activeModalWidget(); }, 5000))
        qWarning("no modal widget showed, or one stayed");
    QTest::qWait(50); // a project chosen opens once the chooser has closed
    return seen;
}

} // namespace

// The line beneath the rows: the folder of the project open, or where no
// readable VandrelSet.ini was found.
void TestWindowProjects::projectLine_data()
{
    QTest::addColumn<QString>("start");   // the working folder
    QTest::addColumn<QString>("line");    // %F: the folder, %S: its VandrelSet.ini, native
    QTest::addColumn<bool>("shortened");  // in a window 550 pixels wide

    const QString deep = QStringLiteral("long/%1/%1").arg(QString(60, QLatin1Char('x')));
    QTest::newRow("project") << "alpha" << QStringLiteral("项目：%F") << false;
    QTest::newRow("no settings") << "start" << QStringLiteral("未打开项目：%F 中没有VandrelSet.ini文件") << false;
    QTest::newRow("settings unreadable") << "odd" << QStringLiteral("未打开项目：%S 无法读取") << false;
    QTest::newRow("long folder") << deep << QStringLiteral("项目：%F") << true;
}

void TestWindowProjects::projectLine()
{
    QFETCH(QString, start);
    QFETCH(QString, line);
    QFETCH(bool, shortened);
    QVERIFY(QDir().mkpath(project("odd/VandrelSet.ini")));
    const QString folder = project(qPrintable(start));
    if (start.startsWith(QLatin1String("long/"))) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteFile(folder + QStringLiteral("/VandrelSet.ini"), "[Sys]\nDevs=0\n"));
    }
    QVERIFY(QDir::setCurrent(folder));
    const std::unique_ptr<MainWindow> window = shownWindow();
    const QString expected = QString(line)
                                 .replace(QStringLiteral("%F"), QDir::toNativeSeparators(folder))
                                 .replace(QStringLiteral("%S"), QDir::toNativeSeparators(folder + QStringLiteral("/VandrelSet.ini")));
    auto *bar = window->findChild<ProjectBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->text(), expected);
    // Whole when the window is wide enough; a long one is shortened in the
    // middle rather than widening the window.
    QLabel *label = bar->findChild<QLabel *>();
    window->resize(shortened ? 550 : 1200, window->height());
    if (shortened) {
        QTRY_VERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->text().startsWith(QStringLiteral("项目：")));
        QVERIFY(window->width() <= 560);
        window->resize(2000, window->height());
    }
    QTRY_COMPARE(label->text(), expected);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vandrel"));
}

// "打开项目…" and Ctrl+O open the folder chooser in the project open; the
// choice opens, and so does re-opening the first; a cancel or a folder that
// is no project leaves the window as it was.
void TestWindowProjects::openFromTheWindow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("button") << false;
    QTest::newRow("Ctrl+O") << true;
}

void TestWindowProjects::openFromTheWindow()
{
    QFETCH(bool, byKey);
    QVERIFY(QDir::setCurrent(project("alpha")));
    const std::unique_ptr<MainWindow> window = shownWindow();
    auto *button = window->findChild<QToolButton *>(QStringLiteral("OpenProjectButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("打开项目…"));
    QCOMPARE(button->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    const auto open = [&]() {
        if (byKey) {
            // As a user would, after a box has closed: offscreen hands the activation back to no window.
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window.get()))
                qWarning("the window did not become active");
            QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        } else
            button->click();
    };
    auto *bar = window->findChild<ProjectBar *>();

    ModalSeen seen = handleModals(open, project("beta"));
    QCOMPARE(seen.chooserTitle, QStringLiteral("选择项目文件夹"));
    QCOMPARE(seen.boxTitle, QString());
    QCOMPARE(seen.startFolder, project("alpha"));
    QCOMPARE(deviceNames(*window), (QStringList{"Beta", "B1"}));
    QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("AddrLineEdit"))->text(), QStringLiteral("08004000"));
    QCOMPARE(bar->text(), projectLineOf("beta"));
    QCOMPARE(QDir::currentPath(), project("beta"));
    QCOMPARE(RememberedProjectFolder(), project("beta"));

    seen = handleModals(open, project("alpha"));
    QCOMPARE(seen.startFolder, project("beta"));
    QCOMPARE(deviceNames(*window), QStringList{"Alpha"});
    QCOMPARE(bar->text(), projectLineOf("alpha"));

    seen = handleModals(open);
    QCOMPARE(seen.chooserTitle, QStringLiteral("选择项目文件夹"));
    QCOMPARE(bar->text(), projectLineOf("alpha"));

    seen = handleModals(open, project("plain"));
    QCOMPARE(seen.chooserTitle, QStringLiteral("选择项目文件夹"));
    QCOMPARE(seen.boxTitle, QStringLiteral("警告"));
    QVERIFY2(seen.text.startsWith(QStringLiteral("项目文件夹中没有VandrelSet.ini文件！")), qPrintable(seen.text));
    QCOMPARE(deviceNames(*window), QStringList{"Alpha"});
    QCOMPARE(bar->text(), projectLineOf("alpha"));
    QCOMPARE(QDir::currentPath(), project("alpha"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vandrel"));
}

// The menu behind the button: the projects opened lately, the last first,
// but the one open and those gone; an entry opens its project.
void TestWindowProjects::recentProjects()
{
    QVERIFY(QDir().mkpath(project("gone")));
    QVERIFY(WriteFile(project("gone/VandrelSet.ini"), "[Sys]\nDevs=0\n"));
    for (const char *name : {"gone", "beta", "alpha"})
        QVERIFY(OpenProjectFolder(project(name)).isEmpty());
    QVERIFY(QDir(project("gone")).removeRecursively());
    QCOMPARE(RecentProjectFolders(), (QStringList{project("alpha"), project("beta")}));

    const std::unique_ptr<MainWindow> window = shownWindow();
    auto *button = window->findChild<QToolButton *>(QStringLiteral("OpenProjectButton"));
    QMenu *menu = button->menu();
    QVERIFY(menu);
    // Down on the button opens the menu, as on a selector.
    QStringList entries;
    QTimer::singleShot(100, menu, [&entries, menu]() {
        for (QAction *action : menu->actions())
            entries.append(action->text());
        menu->close();
    });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Down);
    QCOMPARE(entries, QStringList{QDir::toNativeSeparators(project("beta"))});

    QMetaObject::invokeMethod(menu, "aboutToShow");
    menu->actions().first()->trigger();
    QCOMPARE(deviceNames(*window), (QStringList{"Beta", "B1"}));
    QCOMPARE(window->findChild<ProjectBar *>()->text(), projectLineOf("beta"));
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QDir::toNativeSeparators(project("alpha")));

    // A few only, the last first, each once.
    for (int i = 0; i < MaxRecentProjects + 2; ++i) {
        const QString folder = project(qPrintable(QStringLiteral("p%1").arg(i)));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteFile(folder + QStringLiteral("/VandrelSet.ini"), "[Sys]\nDevs=0\n"));
        QVERIFY(OpenProjectFolder(folder).isEmpty());
        QVERIFY(OpenProjectFolder(folder + QStringLiteral("/")).isEmpty());
    }
    const QStringList recent = RecentProjectFolders();
    QCOMPARE(recent.size(), MaxRecentProjects);
    QCOMPARE(recent.first(), project(qPrintable(QStringLiteral("p%1").arg(MaxRecentProjects + 1))));
    QCOMPARE(recent.last(), project("p2"));
}

// "转换" with no project and no source: a box that says what is missing,
// and nothing written; a source typed by hand converts as before.
void TestWindowProjects::convertWithoutProject_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("source");      // typed into the source field, "" for none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informative"); // what it starts with; %F the folder, %S its VandrelSet.ini

    QTest::newRow("no settings") << "start" << "" << QStringLiteral("未打开项目！")
                                 << QStringLiteral("%F 中没有VandrelSet.ini文件。\n");
    QTest::newRow("settings unreadable") << "odd" << "" << QStringLiteral("未打开项目！")
                                         << QStringLiteral("%S 无法读取。\n");
    QTest::newRow("values typed by hand") << "start" << "../plain/app.bin" << QStringLiteral("转换成功！")
                                          << QStringLiteral("已写入：");
}

void TestWindowProjects::convertWithoutProject()
{
    QFETCH(QString, start);
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(QString, informative);
    QVERIFY(QDir().mkpath(project("odd/VandrelSet.ini")));
    const QString folder = project(qPrintable(start));
    QVERIFY(QDir::setCurrent(folder));
    const std::unique_ptr<MainWindow> window = shownWindow();
    if (!source.isEmpty()) {
        window->findChild<QLineEdit *>(QStringLiteral("PBinLineEdit"))->setText(source);
        window->findChild<QLineEdit *>(QStringLiteral("NBinLineEdit"))->setText(QStringLiteral("typed.bin"));
        window->findChild<QLineEdit *>(QStringLiteral("NS19LineEdit"))->setText(QStringLiteral("typed.s19"));
        window->findChild<QLineEdit *>(QStringLiteral("VerLineEdit"))->setText(QStringLiteral("101"));
    }
    const QStringList before = FolderEntries(folder);
    QPushButton *convert = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("转换"))
            convert = button;
    }
    QVERIFY(convert);
    const ModalSeen seen = handleModals([&]() {
        convert->click();
        if (!QTest::qWaitFor([&window]() { return !window->isConverting(); }, 10000))
            qWarning("the run did not end");
    });
    const QString expected = QString(informative)
                                 .replace(QStringLiteral("%F"), QDir::toNativeSeparators(folder))
                                 .replace(QStringLiteral("%S"), QDir::toNativeSeparators(folder + QStringLiteral("/VandrelSet.ini")));
    QCOMPARE(seen.text, text);
    QVERIFY2(seen.informative.startsWith(expected), qPrintable(seen.informative));
    if (source.isEmpty()) {
        QCOMPARE(seen.boxTitle, QStringLiteral("警告"));
        QVERIFY2(seen.informative.contains(QStringLiteral("打开项目…")) && seen.informative.contains(QStringLiteral("Ctrl+O")),
                 qPrintable(seen.informative));
        QCOMPARE(FolderEntries(folder), before);
    } else {
        QVERIFY(QFile::exists(QStringLiteral("typed.bin")) && QFile::exists(QStringLiteral("typed.s19")));
    }
}

QTEST_MAIN(TestWindowProjects)
#include "tst_windowprojects.moc"
