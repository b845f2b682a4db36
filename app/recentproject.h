#ifndef VANDREL_APP_RECENTPROJECT_H
#define VANDREL_APP_RECENTPROJECT_H

#include <QString>
#include <QStringList>

// The project folders opened, kept in the user's own settings of the window
// program (see UserSettings), never in a project's VandrelSet.ini.

// How many projects the window offers again.
constexpr int MaxRecentProjects = 6;

QString RememberedProjectFolder();     // the last one opened; "" when none, or when it is gone
QStringList RecentProjectFolders();    // the last first, at most MaxRecentProjects, only those still there
void RememberProjectFolder(const QString &folder);

#endif
