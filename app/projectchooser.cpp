/*
 * Shows the folder chooser and, at start-up when neither an argument nor the working directory
 * names a project, lets the user pick one to open.
 */
#include "projectchooser.h"

#include "commandline.h"
#include "projectfolder.h"
#include "recentproject.h"

#include <QCoreApplication>
#include <QFileDialog>

QString ChooseProjectFolder(QWidget *parent, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, QCoreApplication::translate("ProjectChooser", "选择项目文件夹"),
                                             start);
}

QString AskForProjectWhenNone(const QStringList &arguments, QWidget *parent)
{
    // A project argument or a settings file in the working directory means no chooser is shown.
    if (!ParseWindowArguments(arguments).project.isEmpty() || HasWorkingFolderSettings())
        return QString();
    const QString chosen = ChooseProjectFolder(parent, RememberedProjectFolder());
    if (chosen.isEmpty())
        return QString();
    return OpenProjectFolder(chosen);
}
