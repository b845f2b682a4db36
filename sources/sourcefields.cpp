/*
 * Parses the three placement values with regular expressions that fix their exact form, then
 * converts the captured digits. A value of the right form but outside its range gives none, as
 * does any other text.
 */
#include "sourcefields.h"

#include <QRegularExpression>

namespace {
constexpr quint64 MaxSizeLimit = 0xFFFFFFFFu;
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// Hexadecimal digits with or without "0x", and nothing else.
std::optional<quint64> HexValue(const QString &text)
{
    // At most 16 digits, which is all that fits in 64 bits.
    static const QRegularExpression form(QStringLiteral("^(0[xX])?([0-9A-Fa-f]{1,16})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint64 value = match.captured(2).toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}
} // namespace

std::optional<quint8> ParseFillByte(const QString &text)
{
    // This stricter pattern limits the fill to two digits before HexValue converts it, so the cast
    // to quint8 loses nothing: "0xA5" gives 165, and "100" gives none.
    static const QRegularExpression form(QStringLiteral("^(0[xX])?[0-9A-Fa-f]{1,2}$"));
    if (!form.match(text.trimmed()).hasMatch())
        return std::nullopt;
    const std::optional<quint64> value = HexValue(text);
    return value ? std::optional<quint8>(quint8(*value)) : std::nullopt;
}

std::optional<qint64> ParseSizeLimit(const QString &text)
{
    // Hex takes at most 8 digits and decimal at most 10. Even 9999999999M stays far below 2^64, so
    // the multiplication cannot wrap and the limit check sees the true value. For example, "4096M"
    // gives 4294967296, which is one above FFFFFFFF and so gives none.
    static const QRegularExpression form(
        QStringLiteral("^(?:0[xX]([0-9A-Fa-f]{1,8})|([0-9]{1,10})([kKmM]?))$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    quint64 value = 0;
    if (!match.captured(1).isEmpty()) {
        value = match.captured(1).toULongLong(&ok, 16);
    } else {
        value = match.captured(2).toULongLong(&ok, 10);
        const QString suffix = match.captured(3).toUpper();
        value *= suffix == QLatin1String("K") ? KiB : suffix == QLatin1String("M") ? MiB : 1;
    }
    // Zero is refused in every form: "0", "0K" and "0x0" each give none.
    if (!ok || value == 0 || value > MaxSizeLimit)
        return std::nullopt;
    return qint64(value);
}

std::optional<AddressRange> ParseAddressRange(const QString &text)
{
    // There must be exactly one dash. HexValue trims each side, so spaces around the dash are
    // allowed.
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0 || text.indexOf(QLatin1Char('-'), dash + 1) >= 0)
        return std::nullopt;
    const std::optional<quint64> start = HexValue(text.left(dash));
    const std::optional<quint64> end = HexValue(text.mid(dash + 1));
    // END is excluded, so a range whose end equals its start, such as "1000-1000", gives none.
    if (!start || !end || *end <= *start || *end > AddressSpaceEnd)
        return std::nullopt;
    return AddressRange{*start, *end};
}
