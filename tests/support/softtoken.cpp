#include "softtoken.h"

#include "referencetools.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char ConfVariable[] = "SOFTHSM2_CONF";
// Where Debian and others install the module.
const QStringList ModuleCandidates = {QStringLiteral("/usr/lib/softhsm/libsofthsm2.so"),
                                      QStringLiteral("/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"),
                                      QStringLiteral("/usr/lib64/pkcs11/libsofthsm2.so"),
                                      QStringLiteral("/usr/local/lib/softhsm/libsofthsm2.so")};

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}
} // namespace

QString SoftToken::modulePath()
{
    for (const QString &candidate : ModuleCandidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QString SoftToken::unavailableReason()
{
#ifdef Q_OS_WIN
    return QStringLiteral("SoftHSM is a Linux module: no PKCS#11 token runs under Wine here");
#else
    if (modulePath().isEmpty() || tool("softhsm2-util").isEmpty())
        return QStringLiteral("SoftHSM 2 is not installed (Debian package softhsm2)");
    if (tool("pkcs11-tool").isEmpty())
        return QStringLiteral("pkcs11-tool is not installed (Debian package opensc)");
    return QString();
#endif
}

SoftToken::SoftToken()
    : m_previousConf(qgetenv(ConfVariable)), m_hadConf(qEnvironmentVariableIsSet(ConfVariable))
{
    QDir(m_dir.path()).mkdir(QStringLiteral("tokens"));
    WriteFile(filePath(QStringLiteral("softhsm2.conf")),
              QStringLiteral("directories.tokendir = %1\nobjectstore.backend = file\nlog.level = ERROR\n")
                  .arg(filePath(QStringLiteral("tokens")))
                  .toUtf8());
    qputenv(ConfVariable, filePath(QStringLiteral("softhsm2.conf")).toLocal8Bit());
}

SoftToken::~SoftToken()
{
    if (m_hadConf)
        qputenv(ConfVariable, m_previousConf);
    else
        qunsetenv(ConfVariable);
}

QString SoftToken::environment() const
{
    return QStringLiteral("%1=%2").arg(QLatin1String(ConfVariable), filePath(QStringLiteral("softhsm2.conf")));
}

bool SoftToken::initialize(QString *error, const QString &label)
{
    return RunTool(tool("softhsm2-util"),
                   {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"), label,
                    QStringLiteral("--pin"), QLatin1String(Pin), QStringLiteral("--so-pin"),
                    QLatin1String(SecurityOfficerPin)},
                   nullptr, error);
}

bool SoftToken::runTool(const QStringList &arguments, QString *error) const
{
    return RunTool(tool("pkcs11-tool"),
                   QStringList{QStringLiteral("--module"), modulePath(), QStringLiteral("--login"),
                               QStringLiteral("--pin"), QLatin1String(Pin)}
                       + arguments,
                   nullptr, error);
}

bool SoftToken::makeKeyPair(const QString &keyType, const QString &label, const QString &id, QString *error) const
{
    return runTool({QStringLiteral("--keypairgen"), QStringLiteral("--key-type"), keyType, QStringLiteral("--label"),
                    label, QStringLiteral("--id"), id},
                   error);
}
