/*
 * Windows versions: removal through the C library, and a hold that does nothing.
 */
#include "interrupts.h"

#include <cstdio>

void RemoveFromSignalHandler(const char *path)
{
    std::remove(path);
}

InterruptHold::InterruptHold() = default;
InterruptHold::~InterruptHold() = default;
