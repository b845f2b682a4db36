#ifndef VANDREL_REQUESTS_PROFILECHOICE_H
#define VANDREL_REQUESTS_PROFILECHOICE_H

#include "failure.h"
#include "profilesettings.h"

#include <QString>

// Finds the profile that --profile names: a whole decimal number is an
// index (0 to Devs - 1), any other text must be the Name of exactly one
// profile. Returns none with index set, or a usage failure saying why there
// is no such profile.
Failure ChooseProfile(const ProfileSettings &settings, const QString &settingsFile, const QString &profile, int *index);

#endif
