#ifndef VANDREL_BASE_MESSAGETEXT_H
#define VANDREL_BASE_MESSAGETEXT_H

#include "hexdigits.h"
#include "showncharacter.h"

#include <QString>

// Pieces of the one-line English messages every part of the program gives
// (hex digits and shown characters are the record formats' own).

// HexDigits with a "0x" in front.
inline QString HexNumber(quint32 value, int width)
{
    return QStringLiteral("0x") + HexDigits(value, width);
}

// Whether a character would break a one-line message or change how a
// terminal shows what follows: controls (C0, DEL, C1), the line and
// paragraph separators, and the marks that reorder text (bidirectional
// embeddings, overrides and isolates).
inline bool IsHiddenControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || (u >= 0x202A && u <= 0x202E)
           || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
}

// The text on one line whatever it holds: control characters are shown
// escaped (\n, \r, \t, \xNN, \uNNNN), so that no byte of a path can end
// a line, forge another or reach the terminal.
inline QString Escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (IsHiddenControl(c) && c.unicode() <= 0xFF)
            shown += QStringLiteral("\\x") + HexDigits(c.unicode(), 2);
        else if (IsHiddenControl(c))
            shown += QStringLiteral("\\u") + HexDigits(c.unicode(), 4);
        else
            shown += c;
    }
    return shown;
}

// A path or value in double quotes, on one line whatever it holds (see Escaped).
inline QString Quoted(const QString &text)
{
    return QLatin1Char('"') + Escaped(text) + QLatin1Char('"');
}

#endif
