/*
 * Keeps the last project folder and a list of recent ones, last first, in the user's settings.
 * Stored entries are filtered only when read, so folders that have gone stay stored but are not
 * offered.
 */
#include "recentproject.h"

#include "usersettings.h"

#include <QFileInfo>

namespace {

QString LastProjectKey() { return QStringLiteral("Projects/Last"); }
QString RecentProjectsKey() { return QStringLiteral("Projects/Recent"); }

bool IsFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// The same folder by another spelling (a trailing slash, a link, the case of
// a Windows path) is one project.
bool SameFolder(const QString &a, const QString &b)
{
    return QFileInfo(a) == QFileInfo(b);
}

} // namespace

QString RememberedProjectFolder()
{
    const QString folder = UserSettings().value(LastProjectKey()).toString();
    return IsFolder(folder) ? folder : QString();
}

QStringList RecentProjectFolders()
{
    QStringList folders;
    const QStringList stored = UserSettings().value(RecentProjectsKey()).toStringList();
    for (const QString &folder : stored) {
        // The cap counts only folders that still exist, so a gone entry takes no place.
        if (folders.size() == MaxRecentProjects)
            break;
        if (IsFolder(folder))
            folders.append(folder);
    }
    return folders;
}

void RememberProjectFolder(const QString &folder)
{
    QSettings settings = UserSettings();
    // The new folder goes first and any stored spelling of it is dropped: stored [A, B, C] with B
    // opened gives [B, A, C], cut to MaxRecentProjects entries.
    QStringList recent{folder};
    const QStringList stored = settings.value(RecentProjectsKey()).toStringList();
    for (const QString &other : stored) {
        if (recent.size() == MaxRecentProjects)
            break;
        if (!SameFolder(other, folder))
            recent.append(other);
    }
    settings.setValue(LastProjectKey(), folder);
    settings.setValue(RecentProjectsKey(), recent);
}
