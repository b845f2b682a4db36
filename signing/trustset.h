#ifndef VANDREL_SIGNING_TRUSTSET_H
#define VANDREL_SIGNING_TRUSTSET_H

#include "signature.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The keys whose signatures are accepted, and the fingerprints of keys that
// are not, whatever else says so: a team moving to a new key trusts both
// for a while, and revokes one that is lost.
struct TrustedKey
{
    PublicKey key;
    QString fingerprint; // KeyFingerprint of the key
    QString source;      // the file it was read from
};

struct TrustSet
{
    QVector<TrustedKey> keys;
    QSet<QString> revoked; // fingerprints, lower-case
};

// The largest revocation file that is read.
constexpr qint64 MaxRevocationFileSize = 1024 * 1024;

// Adds the public key files at paths: each a signify public key file, or a
// folder whose *.pub files are all read (in name order). A key given twice
// is kept once. Returns an empty text, or what is wrong, naming the file.
QString AddTrustedKeys(const QStringList &paths, TrustSet *trust);

// Adds the fingerprints of a revocation file: one a line, 64 hexadecimal
// digits in either case; "#" starts a comment; blank lines are skipped.
// Returns an empty text, or what is wrong, naming the file and the line.
QString ReadRevocations(const QString &path, TrustSet *trust);
QString ParseRevocations(const QByteArray &contents, QSet<QString> *fingerprints);

struct TrustVerdict
{
    enum Outcome {
        Verified,     // by key, which is trusted and not revoked
        Malformed,    // the signature file cannot be read as one
        UnknownKey,   // no trusted key has the signature's key number
        BadSignature, // a trusted key has its number, but the signature does not hold
        Revoked,      // it holds, by key, whose fingerprint is revoked
    };

    Outcome outcome = Malformed;
    QString reason;  // the end of a sentence that begins with the signature's name; empty when verified
    TrustedKey key;  // Verified, Revoked: the key that made it

    bool verified() const { return outcome == Verified; }
};

// Checks a signature file of message against the trust set. A signature by
// a revoked key fails with that reason even when the key is also trusted.
TrustVerdict CheckTrustedSignature(const QByteArray &message, const QByteArray &signatureFile, const TrustSet &trust);

#endif
