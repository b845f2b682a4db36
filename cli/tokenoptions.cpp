#include "tokenoptions.h"

#include "messagetext.h"
#include "pinsource.h"

QCommandLineOption Pkcs11ModuleOption()
{
    return QCommandLineOption(
        QStringLiteral("pkcs11-module"),
        QStringLiteral("PKCS#11 module (library) of the token, e.g. /usr/lib/softhsm/libsofthsm2.so. Default: the "
                       "URI's module-path or module-name, else p11-kit's proxy. The PIN comes from the URI's "
                       "pin-source, %1, or the terminal.")
            .arg(QLatin1String(PinVariable)),
        QStringLiteral("MODULE"));
}

Failure ReadTokenRequest(const QString &option, const QString &uriText, const QString &modulePath,
                         TokenRequest *request)
{
    const QString problem = ParsePkcs11Uri(uriText, &request->uri);
    if (!problem.isEmpty())
        return Failure(FailureKind::Usage, QStringLiteral("%1 %2: %3").arg(option, Quoted(uriText), problem))
            .ofOption(option);
    request->modulePath = modulePath;
    request->pin = PinSource();
    return Failure();
}

Failure TokenFailure(const QString &option, const QString &uriText, const QString &problem)
{
    return Failure(FailureKind::KeyInvalid, QStringLiteral("%1 %2").arg(option, Quoted(uriText)), problem);
}
