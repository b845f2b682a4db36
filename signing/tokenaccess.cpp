/*
 * Finds and reads Ed25519 keys on a PKCS#11 token through a TokenSession. OpenToken chooses and
 * loads the module and opens a session into a TokenAccess, which the other functions then use.
 * FindEd25519Key builds a template from the URI's key class, label and id, requires exactly one
 * match and then checks its type and curve. PublicKeyBeside finds the public key sharing a private
 * key's id or label, and ReadPublicKey turns its CKA_EC_POINT into the key. TokenKeyOf packages
 * that key with the token's label, a key number and a fingerprint.
 */
#include "tokenaccess.h"

#include "edwardskey.h"
#include "keyidentity.h"
#include "tokenrequest.h"

#include <QVector>

#include <vector>

namespace {
CK_ATTRIBUTE attributeOf(CK_ATTRIBUTE_TYPE type, const QByteArray &value)
{
    // The attribute borrows value's bytes without copying them, so value must outlive every use of
    // the template.
    return CK_ATTRIBUTE{type, const_cast<char *>(value.constData()), CK_ULONG(value.size())};
}

CK_ATTRIBUTE attributeOf(CK_ATTRIBUTE_TYPE type, const CK_ULONG &value)
{
    // Points at the referenced number itself, so the argument must be an object that lives as long
    // as the template, not a temporary.
    return CK_ATTRIBUTE{type, const_cast<CK_ULONG *>(&value), sizeof(value)};
}

QString className(CK_OBJECT_CLASS keyClass)
{
    // Any class other than CKO_PRIVATE_KEY is named "public key".
    return keyClass == CKO_PRIVATE_KEY ? QStringLiteral("private key") : QStringLiteral("public key");
}

// What a key that is not Ed25519 is, e.g. "an RSA key", "an EC key on P-256".
QString keyKind(const TokenSession &session, CK_OBJECT_HANDLE key, CK_KEY_TYPE type)
{
    QByteArray parameters;
    // The curve is read on a best-effort basis; when it cannot be read or named, the description
    // has no suffix.
    const QString curve = session.read(key, CKA_EC_PARAMS, &parameters) ? CurveName(parameters) : QString();
    const QString on = curve.isEmpty() ? QString() : QStringLiteral(" on curve %1").arg(curve);
    switch (type) {
    case CKK_RSA:
        return QStringLiteral("an RSA key");
    case CKK_DSA:
        return QStringLiteral("a DSA key");
    case CKK_EC:
        return QStringLiteral("an EC (ECDSA) key") + on;
    case CKK_EC_EDWARDS:
        return QStringLiteral("an Edwards-curve key") + on;
    default:
        break;
    }
    // Types not listed above are shown in hexadecimal.
    return QStringLiteral("a key of type 0x%1").arg(qulonglong(type), 0, 16);
}
} // namespace

QString OpenToken(const TokenRequest &request, TokenSession::Access access, TokenAccess *token)
{
    ModuleChoice choice;
    QString problem = ChooseModule(request.modulePath, request.uri, &choice);
    if (!problem.isEmpty())
        return problem;
    // The session is opened only if the module loaded. The problem string is shared, so the caller
    // gets whatever load or open reported.
    token->module = Pkcs11Module::load(choice, &problem);
    if (token->module)
        token->session = TokenSession::open(*token->module, request.uri, access, &problem);
    return problem;
}

QString CheckObjectType(const TokenRequest &request, const QStringList &allowed)
{
    const QString &type = request.uri.type;
    // A URI without type= passes. Otherwise, e.g. with allowed {"private"} and type=cert, the
    // message asks for type=private; several allowed types are joined with " or type=".
    if (type.isEmpty() || allowed.contains(type))
        return QString();
    return QStringLiteral("the URI names an object of type=%1; a key of type=%2 is needed here")
        .arg(type, allowed.join(QStringLiteral(" or type=")));
}

QString FindEd25519Key(const TokenSession &session, const TokenRequest &request, CK_OBJECT_CLASS keyClass,
                       CK_OBJECT_HANDLE *key)
{
    const Pkcs11Uri &uri = request.uri;
    // The class is always part of the template; label and id narrow it only when the URI gives
    // them.
    std::vector<CK_ATTRIBUTE> match = {attributeOf(CKA_CLASS, keyClass)};
    if (!uri.object.isEmpty())
        match.push_back(attributeOf(CKA_LABEL, uri.object));
    if (uri.id)
        match.push_back(attributeOf(CKA_ID, *uri.id));
    QString problem;
    const QVector<CK_OBJECT_HANDLE> keys = session.find(match, &problem);
    if (!problem.isEmpty())
        return problem;
    const QString wanted = QStringLiteral("%1 with %2").arg(className(keyClass), ObjectDescription(uri));
    if (keys.isEmpty())
        return QStringLiteral("%1 holds no %2").arg(session.name(), wanted);
    // Exactly one key must match; several matches are refused rather than guessed between.
    if (keys.size() > 1)
        return QStringLiteral("%1 holds %2 keys that match (%3): name one with object= and id=")
            .arg(session.name())
            .arg(keys.size())
            .arg(wanted);
    CK_KEY_TYPE type = 0;
    QByteArray parameters;
    if (!session.readNumber(keys.constFirst(), CKA_KEY_TYPE, &type))
        return QStringLiteral("the type of the %1 on %2 cannot be read").arg(wanted, session.name());
    // The short-circuit reads CKA_EC_PARAMS only for an Edwards key; any other type, or another
    // curve, is described by keyKind in the error.
    if (type != CKK_EC_EDWARDS || !session.read(keys.constFirst(), CKA_EC_PARAMS, &parameters)
        || !IsEd25519(parameters))
        return QStringLiteral("the %1 on %2 is %3, not an Ed25519 key")
            .arg(wanted, session.name(), keyKind(session, keys.constFirst(), type));
    *key = keys.constFirst();
    return QString();
}

QString ReadPublicKey(const TokenSession &session, CK_OBJECT_HANDLE publicKey, QByteArray *key)
{
    QByteArray point;
    if (!session.read(publicKey, CKA_EC_POINT, &point))
        return QStringLiteral("the public key on %1 cannot be read (CKA_EC_POINT)").arg(session.name());
    *key = Ed25519PointKey(point);
    if (key->isEmpty())
        return QStringLiteral("the public key on %1 is not 32 bytes of Ed25519 (CKA_EC_POINT %2)")
            .arg(session.name(), QString::fromLatin1(point.toHex()));
    return QString();
}

QString PublicKeyBeside(const TokenSession &session, CK_OBJECT_HANDLE privateKey, QByteArray *key)
{
    // Copied into locals because attributeOf keeps a pointer to the number, and the locals live
    // until the search ends.
    const CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
    const CK_KEY_TYPE edwards = CKK_EC_EDWARDS;
    QByteArray id;
    QByteArray label;
    std::vector<CK_ATTRIBUTE> match = {attributeOf(CKA_CLASS, publicClass), attributeOf(CKA_KEY_TYPE, edwards)};
    // The id is preferred; the label is used only when the id cannot be read or is empty.
    if (session.read(privateKey, CKA_ID, &id) && !id.isEmpty())
        match.push_back(attributeOf(CKA_ID, id));
    else if (session.read(privateKey, CKA_LABEL, &label) && !label.isEmpty())
        match.push_back(attributeOf(CKA_LABEL, label));
    else
        return QStringLiteral("the private key on %1 has neither an id nor a label to find its public key by")
            .arg(session.name());
    QString problem;
    const QVector<CK_OBJECT_HANDLE> keys = session.find(match, &problem);
    if (!problem.isEmpty())
        return problem;
    // Zero or several matches both fail, since only one key can be read back.
    if (keys.size() != 1)
        return QStringLiteral("%1 holds %2 public keys beside the private key (one is needed to check its "
                              "signatures)")
            .arg(session.name())
            .arg(keys.size());
    return ReadPublicKey(session, keys.constFirst(), key);
}

TokenKey TokenKeyOf(const TokenSession &session, const QByteArray &publicKey)
{
    TokenKey found;
    found.tokenLabel = session.label();
    // Key number and fingerprint are derived from the public key bytes alone.
    found.key = KeyWithDerivedNumber(publicKey);
    found.fingerprint = KeyFingerprint(publicKey);
    return found;
}
