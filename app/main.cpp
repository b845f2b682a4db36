#include "applicationicon.h"
#include "commandline.h"
#include "mainwindow.h"
#include "projectchooser.h"
#include "projectfolder.h"
#include "standardstream.h"
#include "windowlanguage.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void Warn(const QString &text)
{
    QMessageBox::warning(nullptr, QCoreApplication::translate("MainWindow", "警告"), text, QMessageBox::Ok,
                         QMessageBox::NoButton);
}

} // namespace

int main(int argc, char *argv[])
{
    HoldClosedStandardStreams();
    if (const std::optional<int> status = AnswerOnConsole(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    // Before the first box: every text from here on is in the window's language.
    const WindowArguments arguments = ParseWindowArguments(QApplication::arguments());
    const QString missingTranslation = InstallWindowLanguage(ChooseWindowLanguage(arguments.language), &app);
    if (!missingTranslation.isEmpty())
        qWarning("vandrel: no %s; Qt's own texts stay in English", qPrintable(missingTranslation));

    const QString problem = EnterProjectFolder(QApplication::arguments());
    if (!problem.isEmpty()) {
        Warn(problem);
        return WindowExitNoProject;
    }
    const QString notOpened = AskForProjectWhenNone(QApplication::arguments());
    if (!notOpened.isEmpty())
        Warn(notOpened);
    const QString settingsProblem = WorkingFolderSettingsWarning();
    if (!settingsProblem.isEmpty())
        Warn(settingsProblem);

    MainWindow window;
    window.show();
    return app.exec();
}
