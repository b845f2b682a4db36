/*
 * Turns errno values into the runtime's own text and into file failures: ENOENT is missing,
 * ENAMETOOLONG unreachable, anything else unreadable.
 */
#include "systemmessage.h"

#include <cerrno>
#include <cstring>

QString ErrnoMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Failure ErrnoFileFailure(int error, const QString &path)
{
    const FailureKind kind = error == ENOENT         ? FailureKind::FileMissing
                             : error == ENAMETOOLONG ? FailureKind::FileUnreachable
                                                     : FailureKind::FileUnreadable;
    return Failure(kind, QString(), ErrnoMessage(error)).atPath(path);
}
