#ifndef VANDREL_PLATFORM_SYSTEMMESSAGE_H
#define VANDREL_PLATFORM_SYSTEMMESSAGE_H

#include "failure.h"

#include <QString>

// The C runtime's own text for an errno value, in the user's language where
// the system has it, e.g. "No space left on device".
QString ErrnoMessage(int error);

// A file at path that the system could not open or read, by errno: missing
// (ENOENT), unreachable (ENAMETOOLONG) or unreadable, with the system's text.
Failure ErrnoFileFailure(int error, const QString &path);

#ifdef Q_OS_WIN
// The system's own text for a Windows error code (GetLastError()), without
// its closing full stop, so it reads as the end of one of our messages.
QString SystemMessage(unsigned long code);

// ErrnoFileFailure for a Windows error code.
Failure SystemFileFailure(unsigned long code, const QString &path);
#endif

#endif
