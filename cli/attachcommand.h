#ifndef VANDREL_CLI_ATTACHCOMMAND_H
#define VANDREL_CLI_ATTACHCOMMAND_H

#include "command.h"
#include "commandparser.h"
#include "failure.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

struct TrustedKey;

// "attach": a signature made elsewhere over a release's manifest, checked
// against the trusted keys and only then put in place beside it.
class AttachCommand : public Command
{
public:
    AttachCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    Failure refuseInputsAsTarget(const QString &manifest, const QString &signatureTarget) const;
    Failure attach(const QString &manifest, TrustedKey *signer) const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_signature;
    QCommandLineOption m_publicKey;
    QCommandLineOption m_revoked;
};

#endif
