#ifndef VANDREL_DIGEST_SHA256_H
#define VANDREL_DIGEST_SHA256_H

#include <QByteArray>
#include <QtGlobal>

#include <memory>

// OpenSSL's SHA-256, which uses the processor's SHA instructions where it
// has them: a release hashes every byte it writes, several times over.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256 &&) noexcept;
    Sha256 &operator=(Sha256 &&) noexcept;

    void add(const char *data, qint64 size);
    void add(const quint8 *data, qint64 size) { add(reinterpret_cast<const char *>(data), size); }
    // Lower-case hex, as sha256sum prints it; empty when the library
    // failed, which the caller reports. Ends the hashing.
    QByteArray hex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    bool m_good = false;
};

#endif
