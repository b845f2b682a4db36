/*
 * Blocks the interrupt signals on the calling thread while an InterruptHold lives, then puts back
 * the mask it replaced.
 */
#include "interrupts.h"

#include <pthread.h>
#include <unistd.h>

void RemoveFromSignalHandler(const char *path)
{
    ::unlink(path);
}

InterruptHold::InterruptHold()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : InterruptSignals)
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

InterruptHold::~InterruptHold()
{
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}
