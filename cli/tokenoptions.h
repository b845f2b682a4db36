#ifndef VANDREL_CLI_TOKENOPTIONS_H
#define VANDREL_CLI_TOKENOPTIONS_H

#include "failure.h"
#include "tokenrequest.h"

#include <QCommandLineOption>
#include <QString>

// The options that reach a key on a PKCS#11 token, shared by release and
// keygen. The PIN has no option on purpose: a process's arguments are
// visible to every user of the machine.

// --pkcs11-module MODULE: the module's library (or a name the system's
// loader finds), instead of the URI's module-path or p11-kit's proxy.
QCommandLineOption Pkcs11ModuleOption();

// The token key that uriText names, typed as option's value; modulePath is
// the module option's value (empty: not given). A URI that does not parse
// (pin-value among others) is a usage error naming the option.
Failure ReadTokenRequest(const QString &option, const QString &uriText, const QString &modulePath,
                         TokenRequest *request);

// A token's refusal ("the PIN is wrong ..."), said of the key that option named.
Failure TokenFailure(const QString &option, const QString &uriText, const QString &problem);

#endif
