#ifndef VANDREL_TESTS_SOFTTOKEN_H
#define VANDREL_TESTS_SOFTTOKEN_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PKCS#11 token without hardware: Debian's SoftHSM 2, with its token
// files in a temporary folder of the test's own (a configuration file named
// by SOFTHSM2_CONF, set for this process and the programs it starts while
// the object lives), and OpenSC's pkcs11-tool to make keys on it as another
// program would.
class SoftToken
{
public:
    static constexpr char Label[] = "vandrel-test";
    static constexpr char Pin[] = "1234";
    static constexpr char SecurityOfficerPin[] = "5678";

    // Why a token cannot be tested here (SoftHSM is a Linux module, or is
    // not installed); empty when it can.
    static QString unavailableReason();
    static QString modulePath();

    SoftToken();
    ~SoftToken();
    SoftToken(const SoftToken &) = delete;
    SoftToken &operator=(const SoftToken &) = delete;

    // A new token with Label and Pin in the folder (softhsm2-util --init-token).
    bool initialize(QString *error, const QString &label = QString::fromLatin1(Label));

    // pkcs11-tool on the module, logged in to the token with Pin.
    bool runTool(const QStringList &arguments, QString *error) const;
    // A key pair made by pkcs11-tool: keyType as its --key-type takes it,
    // e.g. "EC:edwards25519", "EC:prime256v1", "rsa:1024"; id in hex.
    bool makeKeyPair(const QString &keyType, const QString &label, const QString &id, QString *error) const;

    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // The NAME=VALUE that points a program at this token's configuration.
    QString environment() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousConf;
    bool m_hadConf = false;
};

#endif
