/*
 * readData returns -1 on every call, so the device cannot be read.
 */
#include "consoledevice.h"

qint64 ConsoleDevice::readData(char *, qint64)
{
    return -1;
}
