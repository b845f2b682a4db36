#ifndef VANDREL_PROFILES_SETTINGSFILE_H
#define VANDREL_PROFILES_SETTINGSFILE_H

#include "failure.h"

#include <QByteArray>
#include <QString>

// A settings file holds a few lines per profile; anything larger is not one,
// and reading it whole could exhaust memory.
constexpr qint64 MaxSettingsFileSize = 4 * 1024 * 1024;

// Reads a settings file whole into bytes without ever waiting: a FIFO, a
// device, a folder or a link to one of them is refused as not a regular file,
// a file over MaxSettingsFileSize as too large. Returns none, or the failure
// naming the file: FileMissing when there is no file at all under the name
// (not even a dangling link), else the cause it could not be read for; bytes
// are then left empty.
Failure ReadSettingsFile(const QString &path, QByteArray *bytes);

#endif
