#ifndef VANDREL_FACTORY_SPANDEVICE_H
#define VANDREL_FACTORY_SPANDEVICE_H

#include <QIODevice>

// A read-only window of size bytes from offset on onto another device that
// is open for reading: one region of a factory file read as a file of its own.
class SpanDevice : public QIODevice
{
public:
    SpanDevice(QIODevice *device, qint64 offset, qint64 size);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_device;
    qint64 m_offset;
    qint64 m_size;
};

#endif
