#ifndef VANDREL_SIGNING_TOKENACCESS_H
#define VANDREL_SIGNING_TOKENACCESS_H

#include "pkcs11module.h"
#include "tokensession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct TokenKey;
struct TokenRequest;

// A module and a session with the token a request names. The session goes
// before the module.
struct TokenAccess
{
    std::unique_ptr<Pkcs11Module> module;
    std::unique_ptr<TokenSession> session;
};

// Loads the module and opens the session. Returns an empty text or why not.
QString OpenToken(const TokenRequest &request, TokenSession::Access access, TokenAccess *token);

// Refuses a URI whose type= names none of the classes allowed.
QString CheckObjectType(const TokenRequest &request, const QStringList &allowed);

// The one key of keyClass that the URI's object and id name, checked to be
// an Ed25519 key: a key of another type or curve is refused, saying which.
QString FindEd25519Key(const TokenSession &session, const TokenRequest &request, CK_OBJECT_CLASS keyClass,
                       CK_OBJECT_HANDLE *key);

// The 32 bytes of a public key object.
QString ReadPublicKey(const TokenSession &session, CK_OBJECT_HANDLE publicKey, QByteArray *key);

// The 32 bytes of the public key that belongs to privateKey: the public key
// object of the same CKA_ID (or, without one, the same CKA_LABEL).
QString PublicKeyBeside(const TokenSession &session, CK_OBJECT_HANDLE privateKey, QByteArray *key);

// The report of a token's public key.
TokenKey TokenKeyOf(const TokenSession &session, const QByteArray &publicKey);

#endif
