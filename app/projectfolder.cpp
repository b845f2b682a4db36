/*
 * Checks and enters project folders, and reports on the working directory's VandrelSet.ini.
 * EnterProjectFolder parses the program's arguments and hands a named project to
 * OpenProjectFolder. That function checks the path, reads the settings file, switches the working
 * directory and records it among the recent projects. WorkingFolderProject,
 * HasWorkingFolderSettings and WorkingFolderSettingsWarning resolve SettingsFileName against the
 * current directory, so their answers change after OpenProjectFolder succeeds.
 */
#include "projectfolder.h"

#include "commandline.h"
#include "profilesettings.h"
#include "recentproject.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Every warning is the text, then on its own line the path with the platform's separators.
QString Warning(const QString &text, const QString &path)
{
    return text + QLatin1Char('\n') + QDir::toNativeSeparators(path);
}

QString UnreadableSettingsText()
{
    return QCoreApplication::translate("ProjectFolder", "VandrelSet.ini文件无法读取！");
}

} // namespace

QString EnterProjectFolder(const QStringList &arguments)
{
    const WindowArguments parsed = ParseWindowArguments(arguments);
    if (!parsed.problem.isEmpty())
        return parsed.problem;
    if (parsed.project.isEmpty())
        return QString();
    return OpenProjectFolder(parsed.project);
}

QString OpenProjectFolder(const QString &path)
{
    const QFileInfo project(path);
    if (!project.exists())
        return Warning(QCoreApplication::translate("ProjectFolder", "项目文件夹找不到！"), path);

    // Cleaned, so that a trailing slash or a ".." reaches neither the working directory nor the
    // recent list.
    QString folder = QDir::cleanPath(project.absoluteFilePath());
    if (!project.isDir()) {
        // A file stands for its folder only when it is that folder's settings file.
        folder = project.absolutePath();
        if (QFileInfo(QDir(folder), SettingsFileName()) != project)
            return Warning(QCoreApplication::translate("ProjectFolder", "请打开项目文件夹或其中的VandrelSet.ini文件！"), path);
    }

    const QString settingsPath = QDir(folder).filePath(SettingsFileName());
    if (!QFileInfo::exists(settingsPath))
        return Warning(QCoreApplication::translate("ProjectFolder", "项目文件夹中没有VandrelSet.ini文件！"), folder);
    // The bytes are read only to prove the file is readable and are then dropped; the working
    // directory changes only after this check passes.
    QByteArray bytes;
    if (ReadSettingsFile(settingsPath, &bytes))
        return Warning(UnreadableSettingsText(), settingsPath);

    if (!QDir::setCurrent(folder))
        return Warning(QCoreApplication::translate("ProjectFolder", "项目文件夹无法打开！"), folder);
    // Remembered only after the directory change succeeded, so a failed open never enters the
    // recent list.
    RememberProjectFolder(folder);
    return QString();
}

WorkingProject WorkingFolderProject()
{
    WorkingProject project;
    project.folder = QDir::currentPath();
    project.settingsPath = QDir::current().absoluteFilePath(SettingsFileName());
    QByteArray bytes;
    // Read relative to the working directory: a missing file leaves the state NoSettings, and any
    // other failure makes it Unreadable.
    const Failure read = ReadSettingsFile(SettingsFileName(), &bytes);
    if (!read)
        project.state = WorkingProject::Open;
    else if (read.kind() != FailureKind::FileMissing)
        project.state = WorkingProject::Unreadable;
    return project;
}

bool HasWorkingFolderSettings()
{
    // A dangling link is there too: its warning says more than a chooser.
    const QFileInfo settings(SettingsFileName());
    return settings.exists() || settings.isSymLink();
}

QString WorkingFolderSettingsWarning()
{
    QByteArray bytes;
    const Failure read = ReadSettingsFile(SettingsFileName(), &bytes);
    if (!read || read.kind() == FailureKind::FileMissing)
        return QString();
    return Warning(UnreadableSettingsText(), QFileInfo(SettingsFileName()).absoluteFilePath());
}
