/*
 * Derives a key's names from the SHA-256 of its public key bytes: the hex fingerprint and the
 * truncated key number, both through one shared digest helper.
 */
#include "keyidentity.h"

#include <openssl/evp.h>

#include <QRegularExpression>

#include <array>

namespace {
QByteArray sha256(const QByteArray &data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // On failure the digest is empty, so KeyFingerprint returns an empty text and DerivedKeyNumber
    // an empty number.
    if (EVP_Digest(data.constData(), std::size_t(data.size()), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(size));
}
} // namespace

QString KeyFingerprint(const QByteArray &publicKey)
{
    return QString::fromLatin1(sha256(publicKey).toHex());
}

bool IsKeyFingerprint(const QString &text)
{
    // \A and \z anchor the whole text, so even a trailing newline is refused; hex digits of either
    // case pass.
    static const QRegularExpression fingerprint(QStringLiteral("\\A[0-9A-Fa-f]{64}\\z"));
    return fingerprint.match(text).hasMatch();
}

QByteArray DerivedKeyNumber(const QByteArray &publicKey)
{
    // left() of an empty digest stays empty, so a failed hash yields no key number rather than a
    // wrong one.
    return sha256(publicKey).left(KeyNumberSize);
}

PublicKey KeyWithDerivedNumber(const QByteArray &publicKey)
{
    return PublicKey{DerivedKeyNumber(publicKey), publicKey};
}
