#ifndef VANDREL_BASE_QTCOMPAT_H
#define VANDREL_BASE_QTCOMPAT_H

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <optional>

QT_BEGIN_NAMESPACE
class QSettings;
class QTextStream;
QT_END_NAMESPACE

// What Qt 5.15 and Qt 6 spell differently, spelt once.

// UTC date-times on every supported Qt. From 6.5 UTC is a light time zone and
// the time spec is on its way out; before it QTimeZone::utc() is a zone from
// the database with another time spec, so the spec stays there.
QDateTime UtcDateTime(const QDate &date, const QTime &time);
QDateTime UtcFromSecsSinceEpoch(qint64 seconds);

// Whole UTF-8, or nothing when the bytes are not valid UTF-8.
std::optional<QString> DecodeUtf8(const QByteArray &bytes);

// The bytes in the named encoding ("GB18030"), or nothing when this Qt knows
// no such encoding (one built without its big codecs or ICU).
std::optional<QString> DecodeWithCodec(const char *codec, const QByteArray &bytes);

// A text stream that writes UTF-8, as Qt 6 streams do by default.
void WriteUtf8(QTextStream &stream);

// An INI file's text read as UTF-8: Qt 6 reads it so, Qt 5 must be told
// before the first value is read.
void ReadIniAsUtf8(QSettings &settings);

#endif
