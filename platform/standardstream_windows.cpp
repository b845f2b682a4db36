#include "standardstream.h"

#include <QFileInfo>

#include <fcntl.h>
#include <io.h>

// The console's device names, in any folder and with any extension, as
// Windows reads them: CONIN$ the input, CONOUT$ and CON the output.
int DescriptorNamed(const QString &path)
{
    const QString name = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).trimmed();
    if (name.compare(QLatin1String("CONIN$"), Qt::CaseInsensitive) == 0)
        return 0;
    if (name.compare(QLatin1String("CONOUT$"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("CON"), Qt::CaseInsensitive) == 0)
        return 1;
    return -1;
}

// Windows hands a closed standard stream's handle to no later file.
void HoldClosedStandardStreams() {}

void UseBinaryMode(int descriptor)
{
    _setmode(descriptor, _O_BINARY);
}
