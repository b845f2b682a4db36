#ifndef VANDREL_SIGNING_OUTSIDESIGNATURE_H
#define VANDREL_SIGNING_OUTSIDESIGNATURE_H

#include "trustset.h"

#include <QByteArray>
#include <QString>

// A signature made elsewhere, e.g. by "signify-openbsd -S" on a machine
// that holds the key, over the exact bytes that were handed out to be
// signed. It is accepted only when it verifies with a trusted key that is
// not revoked; the file is then put in place as it is, byte for byte.

TrustVerdict CheckOutsideSignature(const QByteArray &message, const QByteArray &signatureFile, const TrustSet &trust);
TrustVerdict CheckOutsideSignature(const QByteArray &message, const QByteArray &signatureFile, const PublicKey &key);

// The same for the signature file at path, read whole (a regular file of
// at most MaxKeyFileSize bytes); the file's contents come back in contents.
TrustVerdict CheckOutsideSignatureFile(const QByteArray &message, const QString &path, const TrustSet &trust,
                                       QByteArray *contents);

#endif
