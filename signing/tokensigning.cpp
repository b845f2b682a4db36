/*
 * Signs messages with an Ed25519 private key on a PKCS#11 token and returns each signature in
 * signify's file format. TokenSigner's constructor runs open once, which resolves the PIN, opens a
 * read-only session, logs in and finds the private key and its public partner. Every later sign()
 * reuses that session and key, or reports the stored open error when open failed. sign() checks
 * each token signature against the public key before building the file.
 */
#include "tokensigning.h"

#include "tokenaccess.h"

namespace {
QString signOnToken(const TokenSession &session, CK_OBJECT_HANDLE key, const QByteArray &message, QByteArray *signature)
{
    CK_MECHANISM eddsa{CKM_EDDSA, nullptr, 0};
    CK_RV result = session.api()->C_SignInit(session.handle(), &eddsa, key);
    // The buffer is sized before C_Sign so the token writes into it directly; size comes back as
    // the length written.
    signature->resize(Ed25519SignatureSize);
    CK_ULONG size = CK_ULONG(signature->size());
    QByteArray input = message; // C_Sign takes a non-const pointer
    if (result == CKR_OK)
        result = session.api()->C_Sign(session.handle(), reinterpret_cast<CK_BYTE *>(input.data()),
                                       CK_ULONG(input.size()), reinterpret_cast<CK_BYTE *>(signature->data()), &size);
    if (result != CKR_OK)
        return QStringLiteral("%1 did not sign: %2").arg(session.name(), Pkcs11ResultText(result));
    // A signature of any other length is refused even when C_Sign reported success.
    if (size != CK_ULONG(Ed25519SignatureSize))
        return QStringLiteral("%1 gave a signature of %2 bytes, not %3")
            .arg(session.name())
            .arg(size)
            .arg(Ed25519SignatureSize);
    return QString();
}
} // namespace

TokenSigner::TokenSigner(const TokenRequest &request)
    : m_token(std::make_unique<TokenAccess>())
{
    m_error = open(request);
    // On failure m_key holds only the error, so key() also reports why.
    if (!m_error.isEmpty()) {
        m_key = TokenKey();
        m_key.error = m_error;
    }
}

TokenSigner::~TokenSigner() = default;

QString TokenSigner::open(const TokenRequest &request)
{
    // The URI may name only a private key here.
    QString problem = CheckObjectType(request, {QStringLiteral("private")});
    PinSource pin;
    if (problem.isEmpty())
        problem = ResolvePinSource(request.pin, request.uri, &pin);
    // ReadOnly is enough because signing creates no object; the login still needs the resolved
    // PIN.
    if (problem.isEmpty())
        problem = OpenToken(request, TokenSession::ReadOnly, m_token.get());
    if (problem.isEmpty())
        problem = m_token->session->logIn(pin);
    CK_OBJECT_HANDLE privateKey = 0;
    if (problem.isEmpty())
        problem = FindEd25519Key(*m_token->session, request, CKO_PRIVATE_KEY, &privateKey);
    QByteArray publicKey;
    if (problem.isEmpty())
        problem = PublicKeyBeside(*m_token->session, privateKey, &publicKey);
    if (!problem.isEmpty())
        return problem;
    // m_privateKey and m_key are set only when every step succeeded.
    m_privateKey = privateKey;
    m_key = TokenKeyOf(*m_token->session, publicKey);
    return QString();
}

TokenSignature TokenSigner::sign(const QByteArray &message) const
{
    TokenSignature signature;
    signature.error = m_error;
    // The key number comes from the pair's public key, so the signature file names the same key
    // number as the exported public key file.
    DetachedSignature made{m_key.key.keyNumber, QByteArray()};
    if (signature.error.isEmpty())
        signature.error = signOnToken(*m_token->session, m_privateKey, message, &made.signature);
    if (!signature.error.isEmpty())
        return signature;
    // A signature that fails this check is dropped and no file is built.
    const QString failed = CheckSignature(message, made, m_key.key);
    if (!failed.isEmpty()) {
        signature.error = QStringLiteral("%1 made a signature that its own public key does not verify (it %2); it "
                                         "is not used")
                              .arg(m_token->session->name(), failed);
        return signature;
    }
    signature.signatureFile = SignatureFileOf(made);
    signature.signer = m_key;
    return signature;
}

TokenSignature SignWithToken(const TokenRequest &request, const QByteArray &message)
{
    const TokenSigner signer(request);
    return signer.sign(message);
}
