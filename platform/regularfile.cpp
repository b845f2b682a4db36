/*
 * Gives the shared cause text for refusing anything but a regular file.
 */
#include "regularfile.h"

QString NotRegularFileText()
{
    return QStringLiteral("not a regular file");
}
