#ifndef VANDREL_PLATFORM_STANDARDSTREAM_H
#define VANDREL_PLATFORM_STANDARDSTREAM_H

#include <QString>

// Which of this program's standard streams (or other open descriptors) a
// path reaches: by its name (/dev/stdout, /dev/fd/1, /proc/self/fd/2, and
// the console's names on Windows), by the name of any link on the way to
// it, or as the very regular file a standard stream is open on (a stream on
// a FIFO, terminal or device is left to be refused as what it is). A stream can be
// written into, never replaced by a complete file. Returns "the standard
// input", "the standard output", "the standard error", "open descriptor N
// of this program" or "the console"; empty for any other path. Opens
// nothing, never blocks.
QString StandardStreamOf(const QString &path);

// Called first thing by each program: a standard stream it was started
// without is held by the null device opened read-only, so that no file
// opened later takes its descriptor (text for stdout would land in an
// output) and writes to it fail instead. One file per system.
void HoldClosedStandardStreams();

// A C runtime descriptor read or written as bytes: Windows would translate
// CR LF in text mode; nothing to do elsewhere. One file per system.
void UseBinaryMode(int descriptor);

// The system's names for a descriptor of this program: the descriptor
// that path (absolute, cleaned, links not followed) names, or -1. One
// file per system.
int DescriptorNamed(const QString &path);

#endif
