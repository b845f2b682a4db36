#ifndef VANDREL_PLATFORM_ARGUMENTENCODING_H
#define VANDREL_PLATFORM_ARGUMENTENCODING_H

#include "failure.h"

// A command-line argument that does not survive decoding into text names
// another file once encoded again: the decoded name holds look-alike
// characters (U+FFFD) in place of its bytes. Returns, for the first such
// argument after the program name, a usage failure naming it by its bytes;
// none when every argument reads back as given. Windows hands arguments over as
// wide text, which always survives. One file per system.
Failure UndecodableArgument(int argc, const char *const *argv);

#endif
