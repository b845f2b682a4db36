#ifndef VANDREL_SIGNING_PKCS11URI_H
#define VANDREL_SIGNING_PKCS11URI_H

#include <QByteArray>
#include <QString>

#include <optional>

// A key on a PKCS#11 token named by an RFC 7512 URI, e.g.
//   pkcs11:token=release;object=firmware-2026;id=%01?module-path=/usr/lib/softhsm/libsofthsm2.so
// Values are percent-decoded bytes; the token's fields are compared with
// them as the token pads them (trailing spaces do not count). An attribute
// that is absent matches anything.
struct Pkcs11Uri
{
    // Which token: CK_TOKEN_INFO's label, manufacturerID, serialNumber, model.
    QByteArray token;
    QByteArray manufacturer;
    QByteArray serial;
    QByteArray model;
    // Which slot: its number, or CK_SLOT_INFO's slotDescription and manufacturerID.
    std::optional<quint64> slotId;
    QByteArray slotDescription;
    QByteArray slotManufacturer;

    // Which object: CKA_LABEL and CKA_ID, and its class ("private",
    // "public", "cert", "secret-key" or "data"; empty: any).
    QByteArray object;
    std::optional<QByteArray> id;
    QString type;

    // The module (library path, or a name the system's loader finds) and
    // where the PIN comes from (a file, "file:" URI or path).
    QString modulePath;
    QString moduleName;
    QString pinSource;
};

// Whether text is meant as a PKCS#11 URI rather than a file name.
bool IsPkcs11Uri(const QString &text);

// Parses text into uri. Returns an empty text, or a sentence that says what
// is wrong: an unknown or repeated attribute, a bad percent escape, a
// character that must be escaped, and always pin-value, which would put the
// PIN on the command line where every user sees it.
QString ParsePkcs11Uri(const QString &text, Pkcs11Uri *uri);

// The object part for messages, e.g. object "release", id 01.
QString ObjectDescription(const Pkcs11Uri &uri);

#endif
