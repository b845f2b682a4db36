/*
 * Turns a PIN source setting into a PIN. ResolvePinSource first turns Automatic into a concrete
 * kind: the URI's pin-source, the PinVariable environment variable, or the terminal. ReadPin then
 * dispatches to the file reader, the environment reader or the terminal prompt. Each reader drops
 * one trailing line end and refuses an empty result. ErasePin overwrites buffers that held a PIN.
 */
#include "pinsource.h"

#include "messagetext.h"
#include "pkcs11uri.h"
#include "smallfile.h"

#include <openssl/crypto.h>

#include <QUrl>

namespace {
// The PIN without the one line end that editors and "echo" leave after it.
QByteArray withoutLineEnd(QByteArray text)
{
    // Only one line end goes: "1234\n\n" keeps "1234\n", which readPinFile then refuses as more
    // than one line.
    if (text.endsWith('\n'))
        text.chop(text.endsWith("\r\n") ? 2 : 1);
    return text;
}

QString readPinFile(const QString &path, QByteArray *pin)
{
    QByteArray contents;
    QString problem = ReadSmallFile(path, MaxPinFileSize, &contents).text();
    if (problem.isEmpty()) {
        *pin = withoutLineEnd(contents);
        // The raw contents are wiped as soon as the PIN has been copied out of them.
        ErasePin(&contents);
        if (pin->isEmpty())
            problem = QStringLiteral("is empty");
        else if (pin->contains('\n'))
            problem = QStringLiteral("holds more than one line");
    }
    if (!problem.isEmpty()) {
        // Also wipes a PIN that was read but refused, e.g. one of several lines.
        ErasePin(pin);
        return QStringLiteral("the PIN file %1 %2").arg(Quoted(path), problem);
    }
    return QString();
}

QString readPinVariable(const QString &name, QByteArray *pin)
{
    // Unset and set-but-empty give different messages: "is not set" here, "is empty" below.
    if (!qEnvironmentVariableIsSet(qPrintable(name)))
        return QStringLiteral("the environment variable %1 is not set").arg(name);
    *pin = withoutLineEnd(qgetenv(qPrintable(name)));
    if (pin->isEmpty())
        return QStringLiteral("the environment variable %1 is empty").arg(name);
    return QString();
}
} // namespace

QString ResolvePinSource(const PinSource &source, const Pkcs11Uri &uri, PinSource *resolved)
{
    // Explicit sources pass through unchanged; the URI is consulted only for Automatic.
    if (source.kind != PinSource::Automatic) {
        *resolved = source;
        return QString();
    }
    if (uri.pinSource.isEmpty()) {
        // Only presence is tested: an empty value still selects Environment, and readPinVariable
        // then reports it empty.
        const bool variableSet = qEnvironmentVariableIsSet(PinVariable);
        *resolved = PinSource{variableSet ? PinSource::Environment : PinSource::Terminal,
                              variableSet ? QString::fromLatin1(PinVariable) : QString()};
        return QString();
    }
    // A leading "|" would have the PIN printed by a command; that form is refused rather than run.
    if (uri.pinSource.startsWith(QLatin1Char('|')))
        return QStringLiteral("pin-source \"%1\": a program that prints the PIN is not supported; name a file")
            .arg(uri.pinSource);
    const bool fileUrl = uri.pinSource.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
    const QString path = fileUrl ? QUrl(uri.pinSource).toLocalFile() : uri.pinSource;
    if (path.isEmpty())
        return QStringLiteral("pin-source \"%1\" names no file").arg(uri.pinSource);
    *resolved = PinSource{PinSource::File, path};
    return QString();
}

QString ReadPin(const PinSource &source, const QString &tokenLabel, QByteArray *pin)
{
    switch (source.kind) {
    case PinSource::File:
        return readPinFile(source.name, pin);
    case PinSource::Environment:
        return readPinVariable(source.name, pin);
    case PinSource::Terminal:
    // An Automatic source that was never resolved falls back to the terminal.
    case PinSource::Automatic:
        break;
    }
    return ReadPinFromTerminal(QStringLiteral("PIN for token \"%1\": ").arg(tokenLabel), pin);
}

void ErasePin(QByteArray *pin)
{
    // OPENSSL_cleanse overwrites the bytes in a way the optimizer may not remove, before clear
    // releases them.
    if (!pin->isEmpty())
        OPENSSL_cleanse(pin->data(), std::size_t(pin->size()));
    pin->clear();
}
