#ifndef VANDREL_SIGNING_TOKENREQUEST_H
#define VANDREL_SIGNING_TOKENREQUEST_H

#include "pinsource.h"
#include "pkcs11uri.h"
#include "signature.h"

#include <QString>

// A key on a PKCS#11 token, and how to reach it.
struct TokenRequest
{
    Pkcs11Uri uri;
    // A module named by an option; empty: the URI's module-path or
    // module-name, else p11-kit's proxy module.
    QString modulePath;
    // Automatic: the URI's pin-source, else PinVariable, else the terminal.
    PinSource pin;
};

// A token key's public half, as export, generation and signing report it.
struct TokenKey
{
    QString error;      // empty: found or made
    QString tokenLabel; // the token it lies on
    PublicKey key;      // its key number derived from the key (DerivedKeyNumber)
    QString fingerprint;
};

#endif
