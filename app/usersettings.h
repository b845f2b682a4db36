#ifndef VANDREL_APP_USERSETTINGS_H
#define VANDREL_APP_USERSETTINGS_H

#include <QSettings>

// The window program's own settings of this user (the projects opened, the
// window's language): an INI file in the user's configuration folder on
// every system, so nothing lands in the Windows registry. Never a project's
// VandrelSet.ini, which Vandrel only reads.
QSettings UserSettings();

#endif
