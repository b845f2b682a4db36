#ifndef VANDREL_SIGNING_EDWARDSKEY_H
#define VANDREL_SIGNING_EDWARDSKEY_H

#include <QByteArray>
#include <QString>

// The DER values by which a PKCS#11 token describes an Edwards-curve key
// (CKK_EC_EDWARDS): its curve (CKA_EC_PARAMS) and its public key
// (CKA_EC_POINT). Read and written with OpenSSL's ASN.1 functions.

// The curve's name for messages: "Ed25519", "Ed448", "P-256"; empty when
// the value names no curve.
QString CurveName(const QByteArray &ecParameters);

// Whether the parameters name Ed25519, in any of the forms tokens use: the
// object identifier 1.3.101.112 (RFC 8410), the PrintableString
// "edwards25519" (PKCS#11 3.0, written by OpenSC's pkcs11-tool), or
// GnuPG's identifier 1.3.6.1.4.1.11591.15.1.
bool IsEd25519(const QByteArray &ecParameters);

// Ed25519 as a new key's CKA_EC_PARAMS: the object identifier first, the
// PrintableString for tokens that refuse it.
QByteArray Ed25519Identifier();
QByteArray Ed25519CurveName();

// The 32-byte key of a CKA_EC_POINT: a DER OCTET STRING around it, or the
// bare 32 bytes that some modules give; empty when it is neither.
QByteArray Ed25519PointKey(const QByteArray &ecPoint);

#endif
