/*
 * Tries GB18030 first and falls back to the local 8-bit encoding when that gives nothing.
 */
#include "legacytext.h"

#include "qtcompat.h"

QString DecodeLegacyText(const QByteArray &bytes)
{
    if (const std::optional<QString> text = DecodeWithCodec("GB18030", bytes))
        return *text;
    return QString::fromLocal8Bit(bytes);
}
