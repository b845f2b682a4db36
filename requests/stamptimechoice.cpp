/*
 * Picks the time to stamp from three sources in order: the --time text, then SOURCE_DATE_EPOCH,
 * then the caller's reading of the local clock. The two given forms are parsed into UTC times by
 * the anonymous helpers. They are refused as usage errors when they are malformed or when
 * HeaderTimeAt reports them unstampable. The local clock is never refused, only warned about.
 * ChooseStampTime resets the choice first, so a leftover warning or time from an earlier call
 * never survives.
 */
#include "stamptimechoice.h"

#include "calendar.h"
#include "qtcompat.h"
#include "stamptime.h"

#include <QRegularExpression>

namespace {
QString rangeText()
{
    // Spans the first second of FirstCalendarYear to the last second of LastCalendarYear, the form
    // every range message quotes.
    return QStringLiteral("%1-01-01 00:00:00 to %2-12-31 23:59:59").arg(FirstCalendarYear).arg(LastCalendarYear);
}

Failure usageError(const QString &message)
{
    return Failure(FailureKind::Usage, message);
}

Failure fromTimeOption(const QString &text, StampTimeChoice *choice)
{
    // Static, so it is compiled once; anchored and with fixed digit counts, so "2024-1-5 00:00:00"
    // or a trailing space fails to match.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    // QDate and QTime check the fields themselves: 2023-02-30 or 24:00:00 give invalid values,
    // refused below just like a text that did not match.
    const QDate date = match.hasMatch() ? QDate(number(1), number(2), number(3)) : QDate();
    const QTime time = match.hasMatch() ? QTime(number(4), number(5), number(6)) : QTime();
    if (!date.isValid() || !time.isValid())
        return usageError(QStringLiteral("--time \"%1\" is not a date and time of the form \"%2\"")
                              .arg(text, StampTimeFormat()));
    // Stored before the range check, so a refused choice still holds the rejected time.
    choice->time = UtcDateTime(date, time);
    if (!HeaderTimeAt(choice->time).stampable)
        return usageError(QStringLiteral("--time \"%1\" is outside the stampable range %2").arg(text, rangeText()));
    return Failure();
}

Failure fromSourceDateEpoch(const QByteArray &value, StampTimeChoice *choice)
{
    // At most 19 digits keeps the text near qint64's range, and no sign is allowed, so times
    // before 1970 are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,19}$"));
    const QString text = QString::fromLatin1(value);
    bool ok = false;
    // ok stays false both when the digits don't match and when toLongLong overflows, e.g.
    // "9999999999999999999", so one test covers both.
    const qint64 seconds = digits.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        return usageError(QStringLiteral("SOURCE_DATE_EPOCH=\"%1\" is not a whole number of seconds since 1970")
                              .arg(text));
    choice->time = UtcFromSecsSinceEpoch(seconds);
    if (!HeaderTimeAt(choice->time).stampable)
        return usageError(QStringLiteral("SOURCE_DATE_EPOCH=%1 is outside the stampable range %2 (UTC)")
                              .arg(text, rangeText()));
    return Failure();
}
} // namespace

QByteArray SourceDateEpoch()
{
    return qgetenv("SOURCE_DATE_EPOCH");
}

Failure ChooseStampTime(const std::optional<QString> &timeText, const QByteArray &sourceDateEpoch,
                        const QDateTime &localClock, StampTimeChoice *choice)
{
    *choice = StampTimeChoice();
    if (timeText)
        return fromTimeOption(*timeText, choice);
    // --time has already won even when this is set; an empty value counts as unset and falls
    // through to the local clock.
    if (!sourceDateEpoch.isEmpty())
        return fromSourceDateEpoch(sourceDateEpoch, choice);

    // As in the window: a clock outside the range stamps seconds 0.
    choice->time = localClock;
    // Unlike the given forms, an unstampable local clock still returns success; the time is kept
    // and only warning is set.
    if (!HeaderTimeAt(localClock).stampable)
        choice->warning = QStringLiteral("the local clock reads %1, outside the stampable range %2; "
                                         "the header's seconds are 0 (give --time or SOURCE_DATE_EPOCH to stamp a time)")
                              .arg(localClock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), rangeText());
    return Failure();
}
