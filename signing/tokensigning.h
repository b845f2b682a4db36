#ifndef VANDREL_SIGNING_TOKENSIGNING_H
#define VANDREL_SIGNING_TOKENSIGNING_H

#include "tokenrequest.h"

#include <QByteArray>

#include <memory>

struct TokenAccess;

struct TokenSignature
{
    QString error;            // empty: signed
    QByteArray signatureFile; // signify's format, as SignatureFile writes for a key file
    TokenKey signer;          // the key that signed
};

// Signs with the Ed25519 private key (CKK_EC_EDWARDS, CKM_EDDSA) that a
// request's URI names. Opening logs in with the PIN from the request's
// source and finds the pair, so that a wrong PIN or key is known, and the
// key's identity too, before anything is written; sign() may then be
// called for each message. Each signature is checked with OpenSSL against
// the token's public key of the pair before it is returned, so a wrong key
// or a faulty module never yields a signature file. Its key number is
// derived from the public key, as in the exported public key file.
class TokenSigner
{
public:
    explicit TokenSigner(const TokenRequest &request);
    ~TokenSigner();
    TokenSigner(const TokenSigner &) = delete;
    TokenSigner &operator=(const TokenSigner &) = delete;

    // Empty when the signer is ready; otherwise why not.
    QString error() const { return m_error; }
    const TokenKey &key() const { return m_key; }

    TokenSignature sign(const QByteArray &message) const;

private:
    QString open(const TokenRequest &request);

    std::unique_ptr<TokenAccess> m_token;
    unsigned long m_privateKey = 0; // CK_OBJECT_HANDLE
    TokenKey m_key;
    QString m_error;
};

// One signature: a signer opened, used once and closed.
TokenSignature SignWithToken(const TokenRequest &request, const QByteArray &message);

#endif
