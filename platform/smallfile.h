#ifndef VANDREL_PLATFORM_SMALLFILE_H
#define VANDREL_PLATFORM_SMALLFILE_H

#include "failure.h"

#include <QByteArray>
#include <QString>

// Reads a whole regular file of at most maxSize bytes (never a FIFO or a
// device, never waiting). Returns none, or a failure whose subject ends a
// sentence that begins with the path: FileMissing "does not exist",
// NotRegularFile "is not a regular file", FileUnreadable "cannot be read"
// with the cause, FileTooLarge "is larger than N bytes".
Failure ReadSmallFile(const QString &path, qint64 maxSize, QByteArray *contents);

#endif
