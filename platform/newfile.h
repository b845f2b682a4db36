#ifndef VANDREL_PLATFORM_NEWFILE_H
#define VANDREL_PLATFORM_NEWFILE_H

#include "failure.h"

#include <QByteArray>
#include <QString>

// Makes path as a new file holding contents and waits until it is on the
// disk. Never replaces what is there (a file, a link, anything); ownerOnly
// makes it readable by its owner alone from the start (POSIX permissions;
// on Windows the folder's access rules apply). Returns none, or a failure
// (FileUnwritable) naming the file as what ("secret key") with the system's
// cause; a file left half-written is removed again. One file per system.
Failure CreateNewFile(const QString &what, const QString &path, const QByteArray &contents, bool ownerOnly);

#endif
