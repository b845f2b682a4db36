#ifndef VANDREL_PLATFORM_TERMINAL_H
#define VANDREL_PLATFORM_TERMINAL_H

// True when stderr is a terminal (a console on Windows). One file per system.
bool StandardErrorIsTerminal();

#endif
