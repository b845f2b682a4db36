/*
 * Checks a signature made elsewhere against trusted keys; all three entries end in
 * CheckTrustedSignature. One passes a trust set as is, one wraps a single key in a one-key set,
 * and one reads the signature file first.
 */
#include "outsidesignature.h"

#include "keyidentity.h"
#include "smallfile.h"

TrustVerdict CheckOutsideSignature(const QByteArray &message, const QByteArray &signatureFile, const TrustSet &trust)
{
    return CheckTrustedSignature(message, signatureFile, trust);
}

TrustVerdict CheckOutsideSignature(const QByteArray &message, const QByteArray &signatureFile, const PublicKey &key)
{
    TrustSet trust;
    // The single key becomes the whole trust set, with its fingerprint computed here from its key
    // bytes.
    trust.keys << TrustedKey{key, KeyFingerprint(key.key), QString()};
    return CheckTrustedSignature(message, signatureFile, trust);
}

TrustVerdict CheckOutsideSignatureFile(const QByteArray &message, const QString &path, const TrustSet &trust,
                                       QByteArray *contents)
{
    // A read failure becomes the verdict's reason, with every other verdict field left at its
    // default.
    const QString unreadable = ReadSmallFile(path, MaxKeyFileSize, contents).text();
    if (!unreadable.isEmpty()) {
        TrustVerdict verdict;
        verdict.reason = unreadable;
        return verdict;
    }
    return CheckOutsideSignature(message, *contents, trust);
}
