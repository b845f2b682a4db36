#ifndef VANDREL_PLATFORM_LEGACYTEXT_H
#define VANDREL_PLATFORM_LEGACYTEXT_H

#include <QByteArray>
#include <QString>

// Text that is not UTF-8 came from an editor that saves in the local 8-bit
// code page: the ANSI code page on Windows. Where the local encoding is UTF-8
// itself, it most likely came from a Chinese Windows editor: GB18030, a
// superset of the GBK such editors write. One file per system.
QString DecodeLegacyText(const QByteArray &bytes);

#endif
