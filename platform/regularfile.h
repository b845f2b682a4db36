#ifndef VANDREL_PLATFORM_REGULARFILE_H
#define VANDREL_PLATFORM_REGULARFILE_H

#include "failure.h"

#include <QIODevice>
#include <QString>

QT_BEGIN_NAMESPACE
class QFile;
QT_END_NAMESPACE

// What a FIFO, device, socket or folder is where a file is wanted.
QString NotRegularFileText();

// Opens an existing file for reading (or reading and writing) without ever
// waiting: a FIFO, a device or a terminal is opened non-blocking and never
// becomes the controlling terminal, then the open handle is examined and
// anything but a regular file is closed again. Opened from its handle, file
// has no name afterwards: callers keep the path for their messages.
// Returns none, or a failure with the path and the system's cause:
// FileMissing, FileUnreachable or FileUnreadable, or NotRegularFile (its
// cause NotRegularFileText()). One file per system.
Failure OpenRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode = QIODevice::ReadOnly);

#endif
