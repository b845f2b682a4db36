/*
 * Reads and builds the DER values a PKCS#11 token uses for an Edwards-curve key, with OpenSSL's
 * ASN.1 codec. CurveName first tries the bytes as a PrintableString, then as an object identifier,
 * and maps either to a display name; IsEd25519 just compares that name. Ed25519Identifier and
 * Ed25519CurveName encode the two forms through derOf's measure-then-write pattern.
 * Ed25519PointKey unwraps an OCTET STRING or takes bare bytes. Every decoded object is held in a
 * unique_ptr with its OpenSSL free function.
 */
#include "edwardskey.h"

#include "signature.h"

#include <openssl/asn1.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include <array>
#include <functional>
#include <memory>

namespace {
const char Ed25519Text[] = "edwards25519";
const char Ed448Text[] = "edwards448";
// GnuPG's Ed25519 identifier, matched against the dotted text of a decoded object rather than by
// NID.
const char GnuPgEd25519[] = "1.3.6.1.4.1.11591.15.1";

using Object = std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)>;
using Text = std::unique_ptr<ASN1_STRING, decltype(&ASN1_STRING_free)>;
using Octets = std::unique_ptr<ASN1_OCTET_STRING, decltype(&ASN1_OCTET_STRING_free)>;

// Each reader takes the whole value or nothing: bytes after it are refused.
Object identifierOf(const QByteArray &der)
{
    const auto *start = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *next = start;
    // d2i advances next past what it consumed; unless that reaches the end of der, the decoded
    // object is dropped, so trailing bytes make the whole value unreadable.
    Object object(d2i_ASN1_OBJECT(nullptr, &next, long(der.size())), &ASN1_OBJECT_free);
    return next == start + der.size() ? std::move(object) : Object(nullptr, &ASN1_OBJECT_free);
}

QByteArray printableOf(const QByteArray &der)
{
    const auto *start = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *next = start;
    const Text text(d2i_ASN1_PRINTABLESTRING(nullptr, &next, long(der.size())), &ASN1_STRING_free);
    if (!text || next != start + der.size())
        return QByteArray();
    // The string's bytes are copied out; an empty PrintableString gives an empty array, which
    // CurveName treats like no string at all.
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(text.get())), ASN1_STRING_length(text.get()));
}

QByteArray dotted(const ASN1_OBJECT *object)
{
    std::array<char, 128> text{};
    // The last argument 1 asks for numeric dotted form only. OBJ_obj2txt reports the full length
    // even when it truncates, so 128 or more means the text did not fit and is refused.
    const int size = OBJ_obj2txt(text.data(), int(text.size()), object, 1);
    return size > 0 && size < int(text.size()) ? QByteArray(text.data(), size) : QByteArray();
}

QByteArray derOf(int size, const std::function<void(unsigned char *)> &write)
{
    // The i2d functions return a negative size on failure; then an empty array comes back and
    // write is never called. write must fill exactly size bytes.
    QByteArray der(size > 0 ? size : 0, '\0');
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    if (size > 0)
        write(out);
    return der;
}
} // namespace

QString CurveName(const QByteArray &ecParameters)
{
    const QByteArray name = printableOf(ecParameters);
    if (name == Ed25519Text)
        return QStringLiteral("Ed25519");
    if (name == Ed448Text)
        return QStringLiteral("Ed448");
    // Any other PrintableString is shown as it stands instead of being parsed as an identifier.
    if (!name.isEmpty())
        return QString::fromLatin1(name);
    const Object object = identifierOf(ecParameters);
    if (!object)
        return QString();
    // Checked before the NID lookup, so this identifier always reads as Ed25519.
    if (dotted(object.get()) == GnuPgEd25519)
        return QStringLiteral("Ed25519");
    switch (OBJ_obj2nid(object.get())) {
    case NID_ED25519:
        return QStringLiteral("Ed25519");
    case NID_ED448:
        return QStringLiteral("Ed448");
    case NID_X9_62_prime256v1:
        return QStringLiteral("P-256");
    case NID_secp384r1:
        return QStringLiteral("P-384");
    case NID_secp521r1:
        return QStringLiteral("P-521");
    case NID_undef:
        return QString::fromLatin1(dotted(object.get()));
    default:
        break;
    }
    // Other curves OpenSSL knows get its short name, e.g. "secp256k1".
    return QString::fromLatin1(OBJ_nid2sn(OBJ_obj2nid(object.get())));
}

bool IsEd25519(const QByteArray &ecParameters)
{
    return CurveName(ecParameters) == QLatin1String("Ed25519");
}

QByteArray Ed25519Identifier()
{
    const ASN1_OBJECT *object = OBJ_nid2obj(NID_ED25519);
    // A first call with null output only measures; derOf allocates that many bytes and the
    // lambda's second call writes them, advancing its own copy of out.
    const int size = i2d_ASN1_OBJECT(object, nullptr);
    return derOf(size, [object](unsigned char *out) { i2d_ASN1_OBJECT(object, &out); });
}

QByteArray Ed25519CurveName()
{
    const Text text(ASN1_PRINTABLESTRING_new(), &ASN1_STRING_free);
    // sizeof counts the terminating zero, so one is taken off: the 12 bytes of "edwards25519".
    if (!text || ASN1_STRING_set(text.get(), Ed25519Text, int(sizeof(Ed25519Text) - 1)) != 1)
        return QByteArray();
    const int size = i2d_ASN1_PRINTABLESTRING(text.get(), nullptr);
    return derOf(size, [&text](unsigned char *out) { i2d_ASN1_PRINTABLESTRING(text.get(), &out); });
}

QByteArray Ed25519PointKey(const QByteArray &ecPoint)
{
    const auto *start = reinterpret_cast<const unsigned char *>(ecPoint.constData());
    const unsigned char *next = start;
    const Octets octets(d2i_ASN1_OCTET_STRING(nullptr, &next, long(ecPoint.size())), &ASN1_OCTET_STRING_free);
    // The wrapped form is tried first. For a 32-byte key it is 34 bytes (tag, length, key), so it
    // can never be mistaken for the bare form accepted below.
    if (octets && next == start + ecPoint.size() && ASN1_STRING_length(octets.get()) == Ed25519PublicKeySize)
        return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(octets.get())), Ed25519PublicKeySize);
    return ecPoint.size() == Ed25519PublicKeySize ? ecPoint : QByteArray();
}
