/*
 * Reads and writes Ed25519 keys and detached signatures in signify's layout, using OpenSSL for
 * randomness, SHA-512 and Ed25519. Files are built by fileOf and read back through payloadOf,
 * which checks the two lines, the base64, the exact size and the "Ed" prefix. The parsers then
 * slice fields out at fixed offsets. A secret key holds 64 bytes (seed, then public key), which
 * are checked against a stored SHA-512 prefix; keys with a passphrase are refused. Signing and
 * checking build an OpenSSL key on each call and run Ed25519 over the whole message.
 */
#include "signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QList>
#include <QtEndian>

#include <array>
#include <memory>

namespace {
// signify's layouts, all byte arrays but the rounds (big-endian).
const QByteArray Algorithm = QByteArrayLiteral("Ed");
// The key-derivation tag, bytes 2 and 3 of a secret key's payload, checked by ParseSecretKey.
const QByteArray KeyDerivation = QByteArrayLiteral("BK");
constexpr int SaltSize = 16;
constexpr int ChecksumSize = 8;
constexpr int RoundsOffset = 4;
// Worked offsets in a secret key payload: rounds at 4, salt at 8, checksum at 24, key number at 32
// and secret at 40.
constexpr int SaltOffset = RoundsOffset + 4;
constexpr int ChecksumOffset = SaltOffset + SaltSize;
constexpr int SecretKeyNumberOffset = ChecksumOffset + ChecksumSize;
constexpr int SecretOffset = SecretKeyNumberOffset + KeyNumberSize;
// Ed25519: a 32-byte seed makes the pair; signify keeps seed and public key
// together as the 64-byte secret.
constexpr int SeedSize = 32;
constexpr int PublicKeySize = Ed25519PublicKeySize;
constexpr int SecretSize = SeedSize + PublicKeySize;
constexpr int SignatureBytes = Ed25519SignatureSize;
// 40 + 64 = 104 bytes for a secret key, 2 + 8 + 32 = 42 for a public key and 2 + 8 + 64 = 74 for a
// signature; payloadOf takes only exactly these sizes.
constexpr int SecretFileSize = SecretOffset + SecretSize;
constexpr int PublicFileSize = 2 + KeyNumberSize + PublicKeySize;
constexpr int SignatureSize = 2 + KeyNumberSize + SignatureBytes;

// Each file's first line must begin with this; the rest of that line is never read back.
const QByteArray CommentHead = QByteArrayLiteral("untrusted comment: ");
const QByteArray SecretComment = QByteArrayLiteral("vandrel-cli secret key");
const QByteArray PublicComment = QByteArrayLiteral("vandrel-cli public key");
// Fixed, so that a signature depends on nothing but the message and the key.
const QByteArray SignatureComment = QByteArrayLiteral("verify with the release's public key");

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Pointer at offset bytes into the data, typed as OpenSSL expects.
const unsigned char *bytes(const QByteArray &data, int offset = 0)
{
    return reinterpret_cast<const unsigned char *>(data.constData()) + offset;
}

// The non-const data() detaches a shared QByteArray, so writes through this pointer change only
// this object.
unsigned char *bytes(QByteArray &data, int offset = 0)
{
    return reinterpret_cast<unsigned char *>(data.data()) + offset;
}

// A 42-byte public key payload becomes 56 base64 characters on the second line.
QByteArray fileOf(const QByteArray &comment, const QByteArray &payload)
{
    return CommentHead + comment + '\n' + payload.toBase64() + '\n';
}

// The payload of a comment line and a base64 line, of the size expected.
QString payloadOf(const QByteArray &file, int size, QByteArray *payload)
{
    // A file without a final LF, or with a third line, gives a count other than 3 and is refused.
    const QList<QByteArray> lines = file.split('\n');
    // Two lines, each ended by LF: the split leaves an empty piece behind.
    if (lines.size() != 3 || !lines.at(2).isEmpty() || !lines.at(0).startsWith(CommentHead))
        return QStringLiteral("is not in signify's format (a comment line and a base64 line)");
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(lines.at(1), QByteArray::AbortOnBase64DecodingErrors);
    // The size test also catches a key file given where a signature is expected, since 104, 42 and
    // 74 bytes differ.
    if (!decoded || decoded.decoded.size() != size)
        return QStringLiteral("does not hold %1 bytes of base64").arg(size);
    if (!decoded.decoded.startsWith(Algorithm))
        return QStringLiteral("is not an Ed25519 key or signature");
    *payload = decoded.decoded;
    return QString();
}

// The first bytes of the secret's SHA-512, which signify stores to tell a
// damaged key (or a wrong passphrase) from a good one.
QByteArray secretChecksum(const QByteArray &secret)
{
    // Sized for the largest digest OpenSSL makes; SHA-512 fills 64 bytes, of which only the first
    // 8 are kept.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // An empty result means OpenSSL failed, and both callers treat it so.
    if (EVP_Digest(secret.constData(), std::size_t(secret.size()), digest.data(), &size, EVP_sha512(), nullptr) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest.data()), ChecksumSize);
}

Key secretKeyOf(const QByteArray &secret)
{
    // Only the first 32 bytes, the seed, make the key; the stored public half is not read here.
    return Key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(secret), SeedSize), &EVP_PKEY_free);
}

// A new key's secret: the seed, then the public key.
QByteArray newSecret()
{
    // Zero-filled to 64 bytes. RAND_bytes fills the seed, and OpenSSL writes the public key at
    // offset 32.
    QByteArray secret(SecretSize, '\0');
    if (RAND_bytes(bytes(secret), SeedSize) != 1)
        return QByteArray();
    const Key key = secretKeyOf(secret);
    std::size_t publicSize = PublicKeySize;
    // publicSize goes in as the room available and comes back as the length written; anything
    // other than 32 counts as failure.
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), bytes(secret, SeedSize), &publicSize) != 1
        || publicSize != std::size_t(PublicKeySize)) {
        // The seed is wiped before the empty result is returned.
        OPENSSL_cleanse(secret.data(), std::size_t(secret.size()));
        return QByteArray();
    }
    return secret;
}

// Ed25519 signs the message itself: no digest is named.
bool signMessage(const QByteArray &message, const QByteArray &secret, QByteArray *signature)
{
    // No digest is named in init, because Ed25519 hashes the message itself. On failure *signature
    // may hold partial bytes; SignatureFile then returns empty.
    const Key key = secretKeyOf(secret);
    const DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t size = SignatureBytes;
    signature->resize(SignatureBytes);
    return key && context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
           && EVP_DigestSign(context.get(), bytes(*signature), &size, bytes(message), std::size_t(message.size())) == 1
           && size == std::size_t(SignatureBytes);
}

// 1 when the signature holds, 0 when it does not, -1 when it could not be checked.
int verifyMessage(const QByteArray &message, const unsigned char *signature, const QByteArray &publicKey)
{
    // A public key of the wrong length, or one OpenSSL rejects, gives no key and therefore a
    // verdict of 0.
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), std::size_t(publicKey.size())),
                  &EVP_PKEY_free);
    const DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key)
        return 0; // not a point of the curve: no signature can hold
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return -1;
    // Any result other than 1, including an error from OpenSSL, counts as a signature that does
    // not hold.
    return EVP_DigestVerify(context.get(), signature, SignatureBytes, bytes(message), std::size_t(message.size())) == 1
               ? 1
               : 0;
}
} // namespace

QString ParseSecretKey(const QByteArray &file, SecretKey *key)
{
    QByteArray payload;
    const QString problem = payloadOf(file, SecretFileSize, &payload);
    if (!problem.isEmpty())
        return problem;
    // Bytes 2 and 3 must be "BK"; the "Ed" prefix was already checked by payloadOf.
    if (payload.mid(2, 2) != KeyDerivation)
        return QStringLiteral("is not a signify secret key");
    // Big-endian rounds at offset 4. Anything but zero means the secret is encrypted under a
    // passphrase.
    if (qFromBigEndian<quint32>(bytes(payload, RoundsOffset)) != 0)
        return QStringLiteral("is protected by a passphrase, which vandrel-cli does not read "
                              "(make a key without one: vandrel-cli keygen, or signify-openbsd -G -n)");
    const QByteArray secret = payload.mid(SecretOffset, SecretSize);
    const QByteArray checksum = secretChecksum(secret);
    if (checksum.isEmpty())
        return QStringLiteral("cannot be used: the cryptography library failed");
    // Detects a damaged file; with zero rounds no passphrase can be wrong.
    if (checksum != payload.mid(ChecksumOffset, ChecksumSize))
        return QStringLiteral("is damaged: its checksum does not match");
    *key = SecretKey{payload.mid(SecretKeyNumberOffset, KeyNumberSize), secret};
    return QString();
}

QString ParsePublicKey(const QByteArray &file, PublicKey *key)
{
    QByteArray payload;
    const QString problem = payloadOf(file, PublicFileSize, &payload);
    if (!problem.isEmpty())
        return problem;
    *key = PublicKey{payload.mid(2, KeyNumberSize), payload.mid(2 + KeyNumberSize)};
    return QString();
}

QString ParseSignatureFile(const QByteArray &file, DetachedSignature *signature)
{
    QByteArray payload;
    const QString problem = payloadOf(file, SignatureSize, &payload);
    if (!problem.isEmpty())
        return problem;
    *signature = DetachedSignature{payload.mid(2, KeyNumberSize), payload.mid(2 + KeyNumberSize)};
    return QString();
}

// The checksum is made before any random key number or salt is drawn, and the short-circuit stops
// at the first failure. With zero rounds nothing is derived from the salt, though it is still
// filled with random bytes.
bool MakeKeyFiles(QByteArray *secretFile, QByteArray *publicFile)
{
    QByteArray secret = newSecret();
    QByteArray keyNumber(KeyNumberSize, '\0');
    QByteArray salt(SaltSize, '\0');
    const QByteArray checksum = secret.isEmpty() ? QByteArray() : secretChecksum(secret);
    const bool made = !checksum.isEmpty() && RAND_bytes(bytes(keyNumber), KeyNumberSize) == 1
                      && RAND_bytes(bytes(salt), SaltSize) == 1;
    if (made) {
        // No passphrase: zero rounds, and the secret stored as it is.
        const QByteArray rounds(4, '\0');
        *secretFile = fileOf(SecretComment, Algorithm + KeyDerivation + rounds + salt + checksum + keyNumber + secret);
        *publicFile = PublicKeyFile(PublicKey{keyNumber, secret.mid(SeedSize)});
    }
    // Wipes this function's copy whether or not the files were made; the secret inside *secretFile
    // is the caller's to handle.
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), std::size_t(secret.size()));
    return made;
}

QByteArray PublicKeyFile(const PublicKey &key)
{
    // Sizes are not checked here, so fields of the wrong size yield a file payloadOf will refuse.
    return fileOf(PublicComment, Algorithm + key.keyNumber + key.key);
}

PublicKey PublicKeyOf(const SecretKey &key)
{
    // Bytes 32 to 63 of the secret, as newSecret wrote them.
    return PublicKey{key.keyNumber, key.secret.mid(SeedSize)};
}

QByteArray SignatureFile(const QByteArray &message, const SecretKey &key)
{
    QByteArray signature;
    // A secret of any size but 64 bytes gives an empty result. Ed25519 is deterministic and the
    // comment is fixed, so equal message and key give equal files.
    if (key.secret.size() != SecretSize || !signMessage(message, key.secret, &signature))
        return QByteArray();
    return SignatureFileOf(DetachedSignature{key.keyNumber, signature});
}

QByteArray SignatureFileOf(const DetachedSignature &signature)
{
    return fileOf(SignatureComment, Algorithm + signature.keyNumber + signature.signature);
}

QString CheckSignature(const QByteArray &message, const DetachedSignature &signature, const PublicKey &key)
{
    // The key number is compared before any cryptography, so a signature by another key is named
    // as such.
    if (signature.keyNumber != key.keyNumber)
        return QStringLiteral("was made with another key");
    // Guards verifyMessage, which reads exactly 64 bytes from the pointer it is given.
    if (signature.signature.size() != SignatureBytes)
        return QStringLiteral("does not hold %1 bytes of signature").arg(SignatureBytes);
    const int verdict = verifyMessage(message, bytes(signature.signature), key.key);
    if (verdict < 0)
        return QStringLiteral("cannot be checked: the cryptography library failed");
    if (verdict == 0)
        return QStringLiteral("does not match the signed file");
    return QString();
}

QString CheckSignatureFile(const QByteArray &message, const QByteArray &signatureFile, const PublicKey &key)
{
    DetachedSignature signature;
    const QString problem = ParseSignatureFile(signatureFile, &signature);
    return problem.isEmpty() ? CheckSignature(message, signature, key) : problem;
}
