#ifndef VANDREL_PLATFORM_OPENFILELIMIT_H
#define VANDREL_PLATFORM_OPENFILELIMIT_H

// Lets the program hold as many open files as the system allows it, not
// the few that a shell grants by default (1024 on Linux): a release holds
// the lock of every output of every profile until all are in place. One
// file per system.
void AllowManyOpenFiles();

#endif
