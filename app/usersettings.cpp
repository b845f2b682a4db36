/*
 * Each call returns a new QSettings on the same per-user INI file.
 */
#include "usersettings.h"

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vandrel"), QStringLiteral("vandrel"));
}
