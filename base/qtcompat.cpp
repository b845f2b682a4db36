/*
 * Gives one call for each thing whose Qt API differs between major versions, choosing the code at
 * compile time: UTC date-times, strict UTF-8 decoding, decoding by a named codec, and making a
 * text stream and an INI reader use UTF-8.
 */
#include "qtcompat.h"

#include <QSettings>
#include <QTextStream>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QTimeZone>
#endif
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#else
#include <QStringDecoder>
#endif

QDateTime UtcDateTime(const QDate &date, const QTime &time)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

QDateTime UtcFromSecsSinceEpoch(qint64 seconds)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::UTC);
#else
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
#endif
}

std::optional<QString> DecodeUtf8(const QByteArray &bytes)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Either invalid bytes or a sequence cut off at the end makes the decode fail, so only
    // complete, well-formed UTF-8 yields a string.
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return std::nullopt;
#else
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
#endif
    return text;
}

std::optional<QString> DecodeWithCodec(const char *codec, const QByteArray &bytes)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    if (QTextCodec *decoder = QTextCodec::codecForName(codec))
        return decoder->toUnicode(bytes);
#else
    QStringDecoder decoder(codec);
    if (decoder.isValid())
        return decoder(bytes);
#endif
    // An unknown codec name gives no value rather than a wrong decoding.
    return std::nullopt;
}

void WriteUtf8(QTextStream &stream)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#else
    // Qt 6 text streams and INI settings use UTF-8 by default, so nothing is set.
    Q_UNUSED(stream)
#endif
}

void ReadIniAsUtf8(QSettings &settings)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings.setIniCodec("UTF-8");
#else
    Q_UNUSED(settings)
#endif
}
