#ifndef VANDREL_PLATFORM_INTERRUPTS_H
#define VANDREL_PLATFORM_INTERRUPTS_H

#include <QtGlobal>

#include <csignal>

#ifndef Q_OS_WIN
#include <signal.h>
#endif

// What the system offers a program that cleans up after itself when it is
// interrupted. One file per system.

// The signals that interrupt a run: Ctrl+C, a termination request and,
// where there is one, a hang-up.
constexpr int InterruptSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// Removes a file from inside a signal handler: only what the system allows
// there (unlink() on POSIX).
void RemoveFromSignalHandler(const char *path);

// While one lives, interrupts wait on this thread, and come once it ends.
// (Windows runs its handler on a thread of its own: nothing to hold.)
class InterruptHold
{
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold &) = delete;
    InterruptHold &operator=(const InterruptHold &) = delete;

private:
#ifndef Q_OS_WIN
    sigset_t m_previous;
#endif
};

#endif
