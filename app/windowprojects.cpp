#include "mainwindow.h"

#include "projectbar.h"
#include "projectchooser.h"
#include "recentproject.h"

#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

// The project open, and opening another: "打开项目…" (Ctrl+O), its menu of
// recent projects and drops all come here; none while a run goes on, since
// a run reads the project's folder until it ends.

void MainWindow::showOpenProject()
{
    m_project = WorkingFolderProject();
    m_projectBar->showProject(m_project);
}

void MainWindow::chooseProject()
{
    if (isConverting())
        return;
    QString start = m_project.isOpen() ? m_project.folder : RememberedProjectFolder();
    if (start.isEmpty())
        start = QDir::currentPath();
    const QString chosen = ChooseProjectFolder(this, start);
    if (!chosen.isEmpty())
        openProject(chosen);
}

void MainWindow::openProject(const QString &path)
{
    if (isConverting())
        return;
    const QString problem = OpenProjectFolder(path);
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, tr("警告"), problem, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    loadSharedValues();
    SwitchingPath(0);
    showOpenProject();
}

// "转换" with no project and nothing typed in its place: say what is missing
// rather than fail on the defaults ("0" for the version).
void MainWindow::explainMissingProject()
{
    const QString where = m_project.state == WorkingProject::Unreadable
                              ? tr("%1 无法读取。").arg(QDir::toNativeSeparators(m_project.settingsPath))
                              : tr("%1 中没有VandrelSet.ini文件。").arg(QDir::toNativeSeparators(m_project.folder));
    const QString shortcut = m_projectBar->openButton()->shortcut().toString(QKeySequence::NativeText);
    QMessageBox box(QMessageBox::Warning, tr("警告"), tr("未打开项目！"), QMessageBox::Ok, this);
    box.setInformativeText(where + QLatin1Char('\n')
                           + tr("装置、程序起始地址、软件版本和文件路径都来自项目的VandrelSet.ini文件。"
                                "请点击“打开项目…”（%1）选择项目文件夹，或把项目文件夹拖到窗口上。")
                                 .arg(shortcut));
    box.exec();
}
