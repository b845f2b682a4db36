/*
 * Asks isatty about whatever descriptor stderr uses, so a redirected stderr reads as false.
 */
#include "terminal.h"

#include <cstdio>
#include <unistd.h>

bool StandardErrorIsTerminal()
{
    return ::isatty(::fileno(stderr)) == 1;
}
