/*
 * Builds the set of trusted public keys and revoked fingerprints, and judges a detached signature
 * against that set. Key files and folders are read one path at a time into TrustSet::keys,
 * stopping at the first bad file; revocation files add lower-cased fingerprints to
 * TrustSet::revoked. CheckTrustedSignature picks candidates by the signature's key number,
 * verifies with each in turn and only then checks the revoked set, so a revoked key is reported
 * only for a signature it actually made.
 */
#include "trustset.h"

#include "keyidentity.h"
#include "messagetext.h"
#include "smallfile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString PublicKeyPattern = QStringLiteral("*.pub");

QString addKeyFile(const QString &path, TrustSet *trust)
{
    QByteArray contents;
    PublicKey key;
    // ReadSmallFile caps the read at MaxKeyFileSize before parsing.
    QString problem = ReadSmallFile(path, MaxKeyFileSize, &contents).text();
    if (problem.isEmpty())
        problem = ParsePublicKey(contents, &key);
    if (!problem.isEmpty())
        return QStringLiteral("public key %1 %2").arg(Quoted(path), problem);
    const QString fingerprint = KeyFingerprint(key.key);
    if (fingerprint.isEmpty())
        return QStringLiteral("public key %1 cannot be used: the cryptography library failed").arg(Quoted(path));
    // A key counts as already present only when both its fingerprint and its key number match; the
    // same key under another key number is kept as a second entry.
    for (const TrustedKey &known : std::as_const(trust->keys)) {
        if (known.fingerprint == fingerprint && known.key.keyNumber == key.keyNumber)
            return QString();
    }
    trust->keys << TrustedKey{key, fingerprint, path};
    return QString();
}

QString addKeyFolder(const QString &path, TrustSet *trust)
{
    const QDir folder(path);
    // Only regular files matching *.pub, sorted by name; subfolders and other files are ignored.
    const QStringList names = folder.entryList({PublicKeyPattern}, QDir::Files, QDir::Name);
    // An empty folder is an error, so a wrong path does not silently add nothing.
    if (names.isEmpty())
        return QStringLiteral("the key folder %1 holds no %2 file").arg(Quoted(path), PublicKeyPattern);
    for (const QString &name : names) {
        const QString problem = addKeyFile(folder.filePath(name), trust);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// "key FINGERPRINT from "FILE"", or without the file for a key given as such.
QString keyShown(const TrustedKey &key)
{
    if (key.source.isEmpty())
        return QStringLiteral("key %1").arg(key.fingerprint);
    return QStringLiteral("key %1 from %2").arg(key.fingerprint, Quoted(key.source));
}
} // namespace

QString AddTrustedKeys(const QStringList &paths, TrustSet *trust)
{
    for (const QString &path : paths) {
        // Stops at the first problem; keys added from earlier paths, or from earlier files of the
        // same folder, stay in trust.
        const QString problem = QFileInfo(path).isDir() ? addKeyFolder(path, trust) : addKeyFile(path, trust);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QString ParseRevocations(const QByteArray &contents, QSet<QString> *fingerprints)
{
    const QList<QByteArray> lines = contents.split('\n');
    QSet<QString> found;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // The comment is cut before trimming, so "abc… # old" keeps only the fingerprint;
        // trimmed() also drops a trailing carriage return.
        const int comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        const QString text = QString::fromUtf8(line.trimmed());
        if (text.isEmpty())
            continue;
        if (!IsKeyFingerprint(text))
            return QStringLiteral("line %1: %2 is not a key fingerprint (64 hexadecimal digits, the SHA-256 of a "
                                  "public key)")
                .arg(i + 1)
                .arg(Quoted(text));
        // Stored lower-case so that a fingerprint written in upper case still matches.
        found.insert(text.toLower());
    }
    // Fingerprints are merged only after every line has passed, so a file with one bad line adds
    // nothing.
    fingerprints->unite(found);
    return QString();
}

QString ReadRevocations(const QString &path, TrustSet *trust)
{
    QByteArray contents;
    QString problem = ReadSmallFile(path, MaxRevocationFileSize, &contents).text();
    if (!problem.isEmpty())
        return QStringLiteral("revocation list %1 %2").arg(Quoted(path), problem);
    problem = ParseRevocations(contents, &trust->revoked);
    if (!problem.isEmpty())
        return QStringLiteral("revocation list %1, %2").arg(Quoted(path), problem);
    return QString();
}

TrustVerdict CheckTrustedSignature(const QByteArray &message, const QByteArray &signatureFile, const TrustSet &trust)
{
    TrustVerdict verdict;
    DetachedSignature signature;
    verdict.reason = ParseSignatureFile(signatureFile, &signature);
    if (!verdict.reason.isEmpty())
        return verdict;
    // Set before the loop so that, with no candidate of that key number, UnknownKey and this
    // reason are returned; a parse failure, returned earlier, keeps Malformed.
    verdict.outcome = TrustVerdict::UnknownKey;
    verdict.reason = QStringLiteral("was made with key number %1, which none of the %2 trusted keys has")
                         .arg(hexOf(signature.keyNumber))
                         .arg(trust.keys.size());
    // Key numbers are a hint: several keys may share one.
    for (const TrustedKey &candidate : trust.keys) {
        if (candidate.key.keyNumber != signature.keyNumber)
            continue;
        const QString failure = CheckSignature(message, signature, candidate.key);
        // A failing candidate does not end the search: a later key of the same number may still
        // verify, and if none does the last failure is reported.
        if (!failure.isEmpty()) {
            verdict.outcome = TrustVerdict::BadSignature;
            verdict.reason = QStringLiteral("%1 (%2)").arg(failure, keyShown(candidate));
            continue;
        }
        verdict.key = candidate;
        // Revocation is checked only for the key that verified the signature.
        if (trust.revoked.contains(candidate.fingerprint)) {
            verdict.outcome = TrustVerdict::Revoked;
            verdict.reason = QStringLiteral("was made with a revoked key: %1").arg(keyShown(candidate));
            return verdict;
        }
        verdict.outcome = TrustVerdict::Verified;
        verdict.reason.clear();
        return verdict;
    }
    return verdict;
}
