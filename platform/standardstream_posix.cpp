/*
 * Recognises the POSIX names of this process's descriptors, and at start-up fills closed standard
 * descriptors with the null device.
 */
#include "standardstream.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, and this process's
// /proc/.../fd/N (as self, thread-self, its number or one of its threads).
int DescriptorNamed(const QString &path)
{
    // Capture 1 is a std name, 2 a /dev/fd number, 3 the process under /proc and 4 its descriptor.
    // Nine digits at most keeps toInt within an int.
    static const QRegularExpression form(QStringLiteral(
        "^/(?:dev/(std(?:in|out|err))|dev/fd/([0-9]{1,9})|proc/(self|thread-self|[0-9]+)(?:/task/[0-9]+)?/fd/([0-9]{1,9}))$"));
    const QRegularExpressionMatch match = form.match(path);
    if (!match.hasMatch())
        return -1;
    const QString stream = match.captured(1);
    if (!stream.isEmpty())
        return stream == QLatin1String("stdin") ? 0 : stream == QLatin1String("stdout") ? 1 : 2;
    if (!match.captured(2).isEmpty())
        return match.captured(2).toInt();
    const QString process = match.captured(3);
    // self and thread-self are taken as this process; a numeric one counts only when it equals
    // getpid().
    if (process.at(0).isDigit() && process.toLongLong() != qint64(getpid()))
        return -1; // another program's
    return match.captured(4).toInt();
}

void HoldClosedStandardStreams()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1)
            continue;
        const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        // open returns the lowest free descriptor, so when it equals the closed one the stream is
        // already held and no dup2 is needed.
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}

void UseBinaryMode(int) {}
