/*
 * Decodes with the local 8-bit encoding, which is the ANSI code page here.
 */
#include "legacytext.h"

QString DecodeLegacyText(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}
