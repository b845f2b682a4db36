#ifndef VANDREL_CLI_STREAMPATHS_H
#define VANDREL_CLI_STREAMPATHS_H

#include "failure.h"

#include <QString>

// The standard stream an output option's value names: "-" and /dev/stdout
// are the standard output on every system; any other value is what
// StandardStreamOf finds (/dev/stdout,
// /dev/fd/1, a link to them, the file stdout is redirected to, ...). Empty
// for a file.
QString OutputStreamNamed(const QString &value);

// The usage error for a path option whose value names a stream where a
// file is written whole: 'OPTION "VALUE": WHY', the stream said after the
// value when the value's own name does not say it.
Failure RefuseStreamPath(const QString &option, const QString &value, const QString &stream, const QString &why);

#endif
