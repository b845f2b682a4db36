/*
 * Asks _isatty about stderr's descriptor; any nonzero answer counts as a terminal.
 */
#include "terminal.h"

#include <cstdio>
#include <io.h>

bool StandardErrorIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}
