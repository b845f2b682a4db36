#ifndef VANDREL_SIGNING_TOKENKEYS_H
#define VANDREL_SIGNING_TOKENKEYS_H

#include "tokenrequest.h"

// Makes an Ed25519 key pair on the token (CKM_EC_EDWARDS_KEY_PAIR_GEN),
// labelled with the URI's object and, when given, its id. The private key
// never leaves the token (sensitive, not extractable); the public key is
// readable without the PIN. A token that already holds an object of that
// label or id is left alone and the request refused.
TokenKey GenerateTokenKey(const TokenRequest &request);

// The public key of the Ed25519 pair that the URI names, read without
// logging in. PublicKeyFile(key) is its signify public key file, whose key
// number SignWithToken's signature files share.
TokenKey ExportTokenPublicKey(const TokenRequest &request);

#endif
