#include "sha256.h"

#include <openssl/evp.h>

#include <array>

struct Sha256::Context
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> evp{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    m_good = m_context->evp && EVP_DigestInit_ex(m_context->evp.get(), EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256 &&) noexcept = default;
Sha256 &Sha256::operator=(Sha256 &&) noexcept = default;

void Sha256::add(const char *data, qint64 size)
{
    m_good = m_good && EVP_DigestUpdate(m_context->evp.get(), data, std::size_t(size)) == 1;
}

QByteArray Sha256::hex()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    const bool done = m_good && EVP_DigestFinal_ex(m_context->evp.get(), digest.data(), &size) == 1;
    m_good = false;
    if (!done)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(size)).toHex();
}
