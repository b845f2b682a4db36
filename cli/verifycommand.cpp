/*
 * Implements the verify command. run parses and checks the arguments, turns them into a
 * VerificationRequest, calls VerifyRelease once and passes the resulting ReleaseVerification to
 * printText or printJson. Whatever the printer returns becomes the exit status. The helpers in the
 * anonymous namespace map a file's verdict to its text and JSON spellings, and count failures for
 * the text summary. Both printers first write every verdict and finish the output. Only then do
 * they judge the outcome, so a failed write to standard output returns its own status instead of
 * the verification result.
 */
#include "verifycommand.h"

#include "clioutput.h"
#include "exitstatus.h"
#include "messagetext.h"
#include "orderedjson.h"
#include "releaseverification.h"

namespace {
// Gives the word shown on a text line. Failed, and any value the switch does not list, falls
// through to FAILED, so an unlisted verdict never prints as a pass.
QString verdictText(VerifiedFile::Verdict verdict)
{
    switch (verdict) {
    case VerifiedFile::Ok:
        return QStringLiteral("OK");
    case VerifiedFile::NotChecked:
        return QStringLiteral("NOT CHECKED");
    case VerifiedFile::Failed:
        break;
    }
    return QStringLiteral("FAILED");
}

// The same mapping in the camel-case spelling of the JSON "status" field, with the same fallback
// to "failed".
QString statusName(VerifiedFile::Verdict verdict)
{
    switch (verdict) {
    case VerifiedFile::Ok:
        return QStringLiteral("ok");
    case VerifiedFile::NotChecked:
        return QStringLiteral("notChecked");
    case VerifiedFile::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// Describes the key that verified the signature. The key number is written as hex text from toHex,
// followed by the fingerprint and the key's source, always in that order.
OrderedJson signerJson(const TrustedKey &key)
{
    return OrderedJson::object()
        .add(QStringLiteral("keyNumber"), OrderedJson::string(QString::fromLatin1(key.key.keyNumber.toHex())))
        .add(QStringLiteral("fingerprint"), OrderedJson::string(key.fingerprint))
        .add(QStringLiteral("publicKey"), OrderedJson::string(key.source));
}

// Counts what printText summarises. An unreadable manifest counts once, and each Failed file adds
// one; NotChecked files add nothing. For example, a manifest error plus two failed files gives 3,
// printed as "3 of the release's checks FAILED".
int failedCount(const ReleaseVerification &verification)
{
    int failed = verification.manifestError.isEmpty() ? 0 : 1;
    for (const VerifiedFile &file : verification.files)
        failed += file.verdict == VerifiedFile::Failed ? 1 : 0;
    return failed;
}
} // namespace

VerifyCommand::VerifyCommand()
    : m_publicKey(QStringLiteral("public-key"),
                  QStringLiteral("Also check the manifest's signature (MANIFEST.sig): it must be made by this "
                                 "public key, or by any *.pub key in this folder; repeat it to trust several keys. "
                                 "An unsigned manifest then fails."),
                  QStringLiteral("FILE|FOLDER"))
    , m_revoked(QStringLiteral("revoked"),
                QStringLiteral("Revocation list: SHA-256 fingerprints of public keys, one a line (# starts a "
                               "comment); a signature by one of them fails even when the key is trusted."),
                QStringLiteral("FILE"))
    , m_requireSources(QStringLiteral("require-sources"),
                       QStringLiteral("A source or settings file that is not there fails instead of being "
                                      "reported as not checked."))
    , m_json(QStringLiteral("json"), QStringLiteral("Print the verdicts as one JSON object."))
{
    // run queries the parser with these same members, so any option added to the class must also
    // be added to this list, or it is never recognised.
    AddHelpOption(m_parser);
    m_parser.addOptions({m_publicKey, m_revoked, m_requireSources, m_json});
    m_parser.addPositionalArgument(QStringLiteral("MANIFEST"), QStringLiteral("The manifest of a release."));

    // This name is passed to every usage error and failure report that run produces.
    m_help.command = QStringLiteral("verify");
    m_help.usage = QStringLiteral("MANIFEST [--public-key FILE|FOLDER]... [--revoked FILE] [--require-sources] [--json]");
    m_help.description = QStringLiteral(
        "Checks a release against its manifest: every file it names has the size and SHA-256 recorded;\n"
        "each image's header and CRC are sound and as recorded; each S-record and Intel HEX file holds\n"
        "its image at the start address. Sources and the settings file are checked when they are there\n"
        "(reported NOT CHECKED otherwise); a missing output always fails. With --public-key the\n"
        "signature MANIFEST.sig is checked first against the trusted keys: the one whose key number it\n"
        "carries must verify it, and must not be in the --revoked list; its line names that key (key\n"
        "number, SHA-256 fingerprint of the public key, file). Paths are relative to the manifest's folder.\n"
        "Prints one line per file: PATH: OK, PATH: FAILED: reason, or PATH: NOT CHECKED: reason.\n"
        "Only reads; writes nothing.\n"
        "Exit status: 0 everything holds, 1 a file or the signature failed or the manifest cannot be\n"
        "read, 2 usage error.");
    m_help.examples = QStringLiteral("  vandrel-cli verify out/release.json\n"
                                     "  vandrel-cli verify out/release.json --public-key release.pub --require-sources\n"
                                     "  vandrel-cli verify out/release.json --public-key keys/ --revoked keys/revoked.txt\n");
}

QString VerifyCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int VerifyCommand::run(const QStringList &arguments)
{
    // The checks run in a fixed order: parse errors, then help, then the single MANIFEST argument,
    // then empty option paths, then the --revoked pairing. Each refusal returns before anything is
    // read.
    if (const Failure failure = ParseCommand(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());
    const QStringList positional = m_parser.positionalArguments();
    // Exactly one positional argument is accepted. None is refused as missing; with "verify a.json
    // b.json" the second one, b.json, is named; and "verify ''" is refused for its empty name.
    if (positional.isEmpty())
        return UsageError(QStringLiteral("no manifest given"), m_help.command);
    if (positional.size() > 1)
        return UsageError(QStringLiteral("unexpected argument %1").arg(Quoted(positional.at(1))), m_help.command);
    if (positional.constFirst().isEmpty())
        return UsageError(QStringLiteral("the manifest needs a file name (it is empty)"), m_help.command);
    if (const Failure failure = RefuseEmptyPaths(m_parser, {&m_publicKey, &m_revoked}))
        return ReportFailure(failure, m_help.command);
    // The revocation list is only consulted against a signer of trusted keys, so --revoked on its
    // own is refused as a usage error.
    if (m_parser.isSet(m_revoked) && !m_parser.isSet(m_publicKey))
        return UsageError(QStringLiteral("--revoked needs the trusted keys (--public-key)"), m_help.command);

    VerificationRequest request;
    request.manifestPath = positional.constFirst();
    // values() returns every repeat of --public-key, so several key files or folders can be
    // trusted in one run.
    request.publicKeyPaths = m_parser.values(m_publicKey);
    request.revocationPath = m_parser.value(m_revoked);
    request.requireSources = m_parser.isSet(m_requireSources);
    const ReleaseVerification verification = VerifyRelease(request);
    // With --json every verdict is a document, this one too.
    if (m_parser.isSet(m_json))
        return printJson(request.manifestPath, verification);
    // In text mode, an error that stopped the check itself is printed alone, with no verdict
    // lines. JSON mode embeds the same error in its document instead.
    if (!verification.error.isEmpty()) {
        PrintError(verification.error);
        return ExitFailure;
    }
    return printText(request.manifestPath, verification);
}

// One line per file; a path or reason, which the manifest gives, is shown
// escaped so that it can neither forge a line nor reach the terminal.
int VerifyCommand::printText(const QString &manifestPath, const ReleaseVerification &verification) const
{
    QTextStream &out = StandardOutput();
    for (const VerifiedFile &file : verification.files) {
        out << Escaped(file.path) << ": " << verdictText(file.verdict);
        if (!file.reason.isEmpty())
            out << ": " << Escaped(file.reason);
        out << '\n';
    }
    // A manifest error gets its own line, after the file lines, under the manifest's path, and is
    // escaped like the rest.
    if (!verification.manifestError.isEmpty())
        out << Escaped(manifestPath) << ": FAILED: the manifest " << Escaped(verification.manifestError) << '\n';
    // The verdicts are the product: lost ones fail the run, as every report's do.
    const int written = FinishStandardOutput();
    // A failed write to standard output returns its own status before the verdicts are counted.
    if (written != ExitSuccess)
        return written;
    const int failed = failedCount(verification);
    if (failed == 0)
        return ExitSuccess;
    PrintError(QStringLiteral("%1 of the release's checks FAILED").arg(failed));
    return ExitFailure;
}

// Builds one object with keys in a fixed order: format, manifest and passed, then the optional
// manifestError, error and signer, and finally files. An optional key is left out entirely rather
// than written empty.
int VerifyCommand::printJson(const QString &manifestPath, const ReleaseVerification &verification) const
{
    OrderedJson files = OrderedJson::array();
    for (const VerifiedFile &file : verification.files) {
        OrderedJson entry = OrderedJson::object()
                                .add(QStringLiteral("path"), OrderedJson::string(file.path))
                                .add(QStringLiteral("what"), OrderedJson::string(file.what))
                                .add(QStringLiteral("status"), OrderedJson::string(statusName(file.verdict)));
        // A reason is written only for a file that did not pass, so an OK entry never carries one,
        // even when the verification gave it a reason.
        if (!file.reason.isEmpty() && file.verdict != VerifiedFile::Ok)
            entry.add(QStringLiteral("reason"), OrderedJson::string(file.reason));
        files.append(entry);
    }
    OrderedJson document = OrderedJson::object()
                               .add(QStringLiteral("format"), OrderedJson::string(QStringLiteral("vandrel-verify/1")))
                               .add(QStringLiteral("manifest"), OrderedJson::string(manifestPath))
                               .add(QStringLiteral("passed"), OrderedJson::boolean(verification.passed()));
    if (!verification.manifestError.isEmpty())
        document.add(QStringLiteral("manifestError"),
                     OrderedJson::string(QStringLiteral("the manifest ") + verification.manifestError));
    // The check could not be made at all (a public key that cannot be read).
    if (!verification.error.isEmpty())
        document.add(QStringLiteral("error"), OrderedJson::string(verification.error));
    // The signer is added only when its fingerprint is set.
    if (!verification.signer.fingerprint.isEmpty())
        document.add(QStringLiteral("signer"), signerJson(verification.signer));
    document.add(QStringLiteral("files"), files);
    const int written = PrintJsonDocument(document.toJson());
    if (written != ExitSuccess)
        return written;
    // The error also goes to the error stream, after the document, so standard output holds
    // nothing but the JSON.
    if (!verification.error.isEmpty())
        PrintError(verification.error);
    // The exit status follows passed(), the same value written as "passed" in the document.
    return verification.passed() ? ExitSuccess : ExitFailure;
}
