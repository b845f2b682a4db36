/*
 * Makes or reads an Ed25519 key pair on a PKCS#11 token for a TokenRequest and reports the public
 * half as a TokenKey. Both public entry points check the URI's type= against private and public,
 * open the token through OpenToken and run one step on its session; any non-empty problem text
 * becomes a TokenKey that carries only that error. Generation needs a read-write session and a
 * login, refuses a label or id already on the token, and retries with the other curve form when
 * the token rejects the first. Export finds the public key object and reads it without logging in.
 */
#include "tokenkeys.h"

#include "edwardskey.h"
#include "tokenaccess.h"

#include <vector>

namespace {
const QStringList PairTypes = {QStringLiteral("private"), QStringLiteral("public")};

// The attribute points at value itself, so value must outlive every use of the returned attribute;
// generatePair keeps its yes and no alive until C_GenerateKeyPair returns.
CK_ATTRIBUTE flag(CK_ATTRIBUTE_TYPE type, const CK_BBOOL &value)
{
    return CK_ATTRIBUTE{type, const_cast<CK_BBOOL *>(&value), sizeof(value)};
}

// Points into value's buffer without copying, so value must stay alive and unchanged while the
// attribute is used; an empty array gives length 0.
CK_ATTRIBUTE bytes(CK_ATTRIBUTE_TYPE type, const QByteArray &value)
{
    return CK_ATTRIBUTE{type, const_cast<char *>(value.constData()), CK_ULONG(value.size())};
}

// Refuses a label or id that an object on the token has already.
QString checkUnused(const TokenSession &session, const Pkcs11Uri &uri)
{
    // The label is always searched and the id only when the URI gives one, each search on its own
    // so the message can say which is taken; a search error is returned before any later search
    // runs.
    std::vector<std::vector<CK_ATTRIBUTE>> searches = {{bytes(CKA_LABEL, uri.object)}};
    if (uri.id)
        searches.push_back({bytes(CKA_ID, *uri.id)});
    for (const std::vector<CK_ATTRIBUTE> &match : searches) {
        QString problem;
        const bool taken = !session.find(match, &problem).isEmpty();
        if (!problem.isEmpty())
            return problem;
        if (taken)
            return QStringLiteral("%1 already holds an object with %2; it is not replaced")
                .arg(session.name(),
                     match.front().type == CKA_LABEL
                         ? QStringLiteral("label \"%1\"").arg(QString::fromUtf8(uri.object))
                         : QStringLiteral("id %1").arg(QString::fromLatin1(uri.id->toHex())));
    }
    return QString();
}

// Whether a token's refusal may be of the curve's form, which the other
// form may pass.
bool curveRefused(CK_RV result)
{
    return result == CKR_ATTRIBUTE_VALUE_INVALID || result == CKR_DOMAIN_PARAMS_INVALID
           || result == CKR_CURVE_NOT_SUPPORTED || result == CKR_TEMPLATE_INCONSISTENT;
}

CK_RV generatePair(const TokenSession &session, const Pkcs11Uri &uri, const QByteArray &curve,
                   CK_OBJECT_HANDLE *publicKey, CK_OBJECT_HANDLE *privateKey)
{
    // Named locals rather than literals because flag() stores their addresses in the templates.
    const CK_BBOOL yes = CK_TRUE;
    const CK_BBOOL no = CK_FALSE;
    std::vector<CK_ATTRIBUTE> publicTemplate = {flag(CKA_TOKEN, yes), flag(CKA_PRIVATE, no), flag(CKA_VERIFY, yes),
                                            bytes(CKA_EC_PARAMS, curve), bytes(CKA_LABEL, uri.object)};
    std::vector<CK_ATTRIBUTE> privateTemplate = {flag(CKA_TOKEN, yes),       flag(CKA_PRIVATE, yes),
                                             flag(CKA_SENSITIVE, yes),   flag(CKA_EXTRACTABLE, no),
                                             flag(CKA_SIGN, yes),        bytes(CKA_LABEL, uri.object)};
    if (uri.id) {
        publicTemplate.push_back(bytes(CKA_ID, *uri.id));
        privateTemplate.push_back(bytes(CKA_ID, *uri.id));
    }
    CK_MECHANISM mechanism{CKM_EC_EDWARDS_KEY_PAIR_GEN, nullptr, 0};
    return session.api()->C_GenerateKeyPair(session.handle(), &mechanism, publicTemplate.data(),
                                            CK_ULONG(publicTemplate.size()), privateTemplate.data(),
                                            CK_ULONG(privateTemplate.size()), publicKey, privateKey);
}

QString generate(TokenSession &session, const TokenRequest &request, TokenKey *made)
{
    PinSource pin;
    QString problem = ResolvePinSource(request.pin, request.uri, &pin);
    // The PIN source is resolved before the login, and the login comes before the search, so
    // checkUnused also sees objects that are visible only to a logged-in user.
    if (problem.isEmpty())
        problem = session.logIn(pin);
    if (problem.isEmpty())
        problem = checkUnused(session, request.uri);
    if (!problem.isEmpty())
        return problem;
    CK_OBJECT_HANDLE publicKey = 0;
    CK_OBJECT_HANDLE privateKey = 0;
    // The first attempt passes Ed25519Identifier as CKA_EC_PARAMS; only a refusal that
    // curveRefused lists brings a second attempt with Ed25519CurveName, and the second result,
    // success or not, is the one reported.
    CK_RV result = generatePair(session, request.uri, Ed25519Identifier(), &publicKey, &privateKey);
    if (curveRefused(result))
        result = generatePair(session, request.uri, Ed25519CurveName(), &publicKey, &privateKey);
    if (result != CKR_OK)
        return QStringLiteral("%1 did not make an Ed25519 key pair: %2").arg(session.name(), Pkcs11ResultText(result));
    QByteArray key;
    problem = ReadPublicKey(session, publicKey, &key);
    if (!problem.isEmpty()) {
        // A pair whose public half cannot be read is of no use.
        session.api()->C_DestroyObject(session.handle(), privateKey);
        session.api()->C_DestroyObject(session.handle(), publicKey);
        return problem;
    }
    *made = TokenKeyOf(session, key);
    return QString();
}

QString exportKey(const TokenSession &session, const TokenRequest &request, TokenKey *found)
{
    CK_OBJECT_HANDLE publicKey = 0;
    // Export never logs in, so only public objects can be found; FindEd25519Key also refuses a key
    // that is not Ed25519.
    QString problem = FindEd25519Key(session, request, CKO_PUBLIC_KEY, &publicKey);
    QByteArray key;
    if (problem.isEmpty())
        problem = ReadPublicKey(session, publicKey, &key);
    if (problem.isEmpty())
        *found = TokenKeyOf(session, key);
    return problem;
}

// A TokenKey with only error set; every other field keeps its default.
TokenKey failed(const QString &problem)
{
    TokenKey key;
    key.error = problem;
    return key;
}
} // namespace

TokenKey GenerateTokenKey(const TokenRequest &request)
{
    // A URI without object= is refused because that label names the new pair and is what
    // checkUnused looks for.
    QString problem = CheckObjectType(request, PairTypes);
    if (problem.isEmpty() && request.uri.object.isEmpty())
        problem = QStringLiteral("the URI names no object=, the label of the new key pair");
    TokenAccess token;
    // ReadWrite because the pair is stored on the token (CKA_TOKEN true).
    if (problem.isEmpty())
        problem = OpenToken(request, TokenSession::ReadWrite, &token);
    TokenKey made;
    if (problem.isEmpty())
        problem = generate(*token.session, request, &made);
    // token goes out of scope after this return, so its session closes and then its module, after
    // the result has been built.
    return problem.isEmpty() ? made : failed(problem);
}

TokenKey ExportTokenPublicKey(const TokenRequest &request)
{
    QString problem = CheckObjectType(request, PairTypes);
    TokenAccess token;
    // ReadOnly, and no PIN is resolved: the public key is read without a login.
    if (problem.isEmpty())
        problem = OpenToken(request, TokenSession::ReadOnly, &token);
    TokenKey found;
    if (problem.isEmpty())
        problem = exportKey(*token.session, request, &found);
    return problem.isEmpty() ? found : failed(problem);
}
