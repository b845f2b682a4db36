/*
 * Turns --profile into an index. All-digit text is an index checked against the profile count, and
 * any other text must equal exactly one profile's name. index stays -1 on every refusal.
 */
#include "profilechoice.h"

#include <QRegularExpression>

Failure ChooseProfile(const ProfileSettings &settings, const QString &settingsFile, const QString &profile, int *index)
{
    const auto refused = [](const QString &message) { return Failure(FailureKind::Usage, message); };
    *index = -1;
    const int count = settings.deviceCount();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Text with a sign or spaces is not all digits, so it is looked up as a name. Leading zeros
    // still read as the number.
    if (digits.match(profile).hasMatch()) {
        bool ok = false;
        // Digits too large for an int fail toInt and are refused as no such profile.
        const int number = profile.toInt(&ok);
        if (!ok || number >= count)
            return refused(QStringLiteral("no profile %1 in settings file \"%2\", which lists %3 profiles")
                               .arg(profile, settingsFile, QString::number(qMax(count, 0))));
        *index = number;
        return Failure();
    }

    int matches = 0;
    int found = -1;
    for (int i = 0; i < count; ++i) {
        // found keeps only the first match. Later matches are only counted, so that a duplicated
        // name is refused.
        if (settings.deviceName(i) == profile && matches++ == 0)
            found = i;
    }
    if (matches == 0)
        return refused(QStringLiteral("no profile named \"%1\" in settings file \"%2\"").arg(profile, settingsFile));
    if (matches > 1)
        return refused(QStringLiteral("%1 profiles are named \"%2\" in settings file \"%3\"; give the index instead")
                           .arg(matches)
                           .arg(profile, settingsFile));
    *index = found;
    return Failure();
}
