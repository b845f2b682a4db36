/*
 * Reads a window of another device by seeking that device to offset plus this device's position
 * before each read, so windows can share one device; reads stop at size.
 */
#include "spandevice.h"

SpanDevice::SpanDevice(QIODevice *device, qint64 offset, qint64 size)
    : m_device(device), m_offset(offset), m_size(size)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SpanDevice::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_size - pos();
    if (left <= 0)
        return 0;
    if (!m_device->seek(m_offset + pos())) {
        setErrorString(m_device->errorString());
        return -1;
    }
    const qint64 n = m_device->read(data, qMin(maxSize, left));
    if (n < 0)
        setErrorString(m_device->errorString());
    return n;
}
