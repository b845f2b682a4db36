#include "attachcommand.h"

#include "clioutput.h"
#include "exitstatus.h"
#include "manifestreader.h"
#include "messagetext.h"
#include "outputfile.h"
#include "outsidesignature.h"
#include "placement.h"
#include "releasemanifest.h"
#include "smallfile.h"

#include <QFileInfo>

namespace {
bool sameFile(const QString &a, const QString &b)
{
    return OutputFile::namesSameFile(a, b) || QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The manifest's bytes, which must read as a manifest: a signature is
// attached to a release, never to any file.
Failure readManifest(const QString &path, QByteArray *bytes)
{
    const Failure read = ReadSmallFile(path, MaxManifestSize, bytes);
    if (read)
        return Failure(FailureKind::ManifestInvalid, QStringLiteral("manifest %1 %2").arg(Quoted(path), read.text()))
            .atPath(path);
    const ManifestReading reading = ParseManifest(*bytes);
    if (!reading.succeeded())
        return Failure(FailureKind::ManifestInvalid, QStringLiteral("manifest %1 %2").arg(Quoted(path), reading.error))
            .atPath(path);
    return Failure();
}
} // namespace

AttachCommand::AttachCommand()
    : m_signature(QStringLiteral("signature"),
                  QStringLiteral("The signature made elsewhere over the manifest's exact bytes, in signify's format "
                                 "(signify-openbsd -S -x FILE)."),
                  QStringLiteral("FILE"))
    , m_publicKey(QStringLiteral("public-key"),
                  QStringLiteral("A public key the signature may be made by, or a folder of them (*.pub); repeat it "
                                 "for several."),
                  QStringLiteral("FILE|FOLDER"))
    , m_revoked(QStringLiteral("revoked"),
                QStringLiteral("Revocation list: SHA-256 fingerprints of public keys, one a line; a signature by one "
                               "of them is refused."),
                QStringLiteral("FILE"))
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_signature, m_publicKey, m_revoked});
    m_parser.addPositionalArgument(QStringLiteral("MANIFEST"), QStringLiteral("The manifest of a release."));
    m_help.command = QStringLiteral("attach");
    m_help.usage = QStringLiteral("MANIFEST --signature FILE --public-key FILE|FOLDER... [--revoked FILE]");
    m_help.description = QStringLiteral(
        "Puts a signature made elsewhere in place beside a release's manifest (MANIFEST.sig), for a release\n"
        "made with release --emit-unsigned whose manifest was signed where the key is kept, e.g. with\n"
        "signify-openbsd -S -s KEY.sec -m MANIFEST -x FILE. The signature must verify the manifest's exact\n"
        "bytes with one of the public keys and that key must not be revoked; otherwise it is refused and\n"
        "nothing changes. It is written under a temporary name and put in place whole, or the previous\n"
        "MANIFEST.sig stays; it never replaces the manifest, a key or the signature file given. Prints\n"
        "the key that made it.\n"
        "Exit status: 0 attached, 1 refused (a signature that does not verify, a revoked or unknown key,\n"
        "a file that cannot be read or written), 2 usage error.");
    m_help.examples = QStringLiteral(
        "  vandrel-cli release --manifest out/release.json --emit-unsigned\n"
        "  signify-openbsd -S -s release.sec -m out/release.json -x release.json.sig   # where the key is\n"
        "  vandrel-cli attach out/release.json --signature release.json.sig --public-key release.pub\n");
}

QString AttachCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int AttachCommand::run(const QStringList &arguments)
{
    if (const Failure failure = ParseCommand(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() != 1)
        return UsageError(positional.isEmpty() ? QStringLiteral("no manifest given")
                                               : QStringLiteral("unexpected argument %1").arg(Quoted(positional.at(1))),
                          m_help.command);
    const QString manifest = positional.constFirst();
    if (manifest.isEmpty())
        return UsageError(QStringLiteral("the manifest needs a file name (it is empty)"), m_help.command);
    if (!m_parser.isSet(m_signature) || !m_parser.isSet(m_publicKey))
        return UsageError(QStringLiteral("--signature and --public-key are both needed"), m_help.command);
    if (const Failure failure = RefuseEmptyPaths(m_parser, {&m_signature, &m_publicKey, &m_revoked}))
        return ReportFailure(failure, m_help.command);
    const QString target = SignatureFileName(manifest);
    if (const Failure failure = refuseInputsAsTarget(manifest, target))
        return ReportFailure(failure, m_help.command);
    TrustedKey signer;
    if (const Failure failure = attach(manifest, &signer))
        return ReportFailure(failure, m_help.command);
    return PrintStandardOutput(QStringLiteral("%1: attached, signed by key number %2, SHA-256 fingerprint %3, from %4\n")
                                   .arg(target, QString::fromLatin1(signer.key.keyNumber.toHex()), signer.fingerprint,
                                        Quoted(signer.source)));
}

// What is read is never what is written.
Failure AttachCommand::refuseInputsAsTarget(const QString &manifest, const QString &target) const
{
    const QString signature = m_parser.value(m_signature);
    if (sameFile(signature, target))
        return Failure(FailureKind::Usage,
                       QStringLiteral("--signature %1 is the manifest's own signature file: name the file the "
                                      "signer made under another name (verify checks one in place)")
                           .arg(Quoted(signature)));
    QStringList inputs = m_parser.values(m_publicKey);
    inputs << m_parser.value(m_revoked) << manifest;
    for (const QString &input : std::as_const(inputs)) {
        if (!input.isEmpty() && sameFile(input, target))
            return Failure(FailureKind::OutputPathInvalid,
                           QStringLiteral("signature %1 is also the input %2; it is not replaced")
                               .arg(Quoted(target), Quoted(input)))
                .atPath(target);
    }
    return Failure();
}

// The signature's place is claimed (checked and locked: a release of the
// same manifest waits) before the manifest is read, so the bytes checked
// are the bytes beside which it lands.
Failure AttachCommand::attach(const QString &manifest, TrustedKey *signer) const
{
    Placement placement;
    if (const Failure failure = placement.add({SignatureFileName(manifest), QStringLiteral("signature")}))
        return failure;
    QByteArray bytes;
    if (const Failure failure = readManifest(manifest, &bytes))
        return failure;
    TrustSet trust;
    QString problem = AddTrustedKeys(m_parser.values(m_publicKey), &trust);
    if (problem.isEmpty() && m_parser.isSet(m_revoked))
        problem = ReadRevocations(m_parser.value(m_revoked), &trust);
    if (!problem.isEmpty())
        return Failure(FailureKind::KeyInvalid, problem);
    const QString path = m_parser.value(m_signature);
    QByteArray contents;
    const TrustVerdict verdict = CheckOutsideSignatureFile(bytes, path, trust, &contents);
    if (!verdict.verified())
        return Failure(FailureKind::CheckFailed,
                       QStringLiteral("signature %1 %2; it is not attached to manifest %3")
                           .arg(Quoted(path), verdict.reason, Quoted(manifest)))
            .atPath(path);
    *signer = verdict.key;
    if (const Failure failure = placement.writeAdded({contents}))
        return failure;
    return placement.place({});
}
