#ifndef VANDREL_SIGNING_KEYIDENTITY_H
#define VANDREL_SIGNING_KEYIDENTITY_H

#include "signature.h"

#include <QByteArray>
#include <QString>

// How a public key is named across releases: its fingerprint, the SHA-256
// of its 32 bytes in lower-case hex (as sha256sum prints the digest of the
// raw key). Key numbers are signify's 8-byte hint, random for file keys.

// The fingerprint of a 32-byte Ed25519 public key; empty when the
// cryptography library fails.
QString KeyFingerprint(const QByteArray &publicKey);

// Whether text is a fingerprint: 64 hexadecimal digits.
bool IsKeyFingerprint(const QString &text);

// The key number of a key kept on a token, where nothing can be stored
// beside it: the first 8 bytes of the SHA-256 of its public key. Export and
// signing derive it alike, so their files agree.
QByteArray DerivedKeyNumber(const QByteArray &publicKey);

// A token's public key with its derived key number.
PublicKey KeyWithDerivedNumber(const QByteArray &publicKey);

#endif
