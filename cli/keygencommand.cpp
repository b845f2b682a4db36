/*
 * Runs the keygen command: run parses the options, rejects contradictory or missing ones, then has
 * refusePaths turn away stream names, two names for one file and files already present, all before
 * any key is made. It then either writes a fresh pair as two new signify-format files, or asks a
 * PKCS#11 token to make or export a pair and writes only its public key file. Failures go through
 * ReportFailure or UsageError, which give the exit status.
 */
#include "keygencommand.h"

#include "clioutput.h"
#include "exitstatus.h"
#include "messagetext.h"
#include "newfile.h"
#include "outputfile.h"
#include "signature.h"
#include "streampaths.h"
#include "tokenkeys.h"
#include "tokenoptions.h"

#include <QFile>
#include <QFileInfo>

namespace {
// QFileInfo::exists follows links, so a dangling link reads as absent; isSymLink catches it so a
// key is never written through a link.
bool taken(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}
} // namespace

KeygenCommand::KeygenCommand()
    : m_secret(QStringLiteral("secret"),
               QStringLiteral("Secret key file to make, readable by its owner only, e.g. release.key."),
               QStringLiteral("FILE"))
    , m_public(QStringLiteral("public"), QStringLiteral("Public key file to make, e.g. release.pub."),
               QStringLiteral("FILE"))
    , m_token(QStringLiteral("token"),
              QStringLiteral("Make the pair on the PKCS#11 token that this pkcs11: URI names, labelled with its "
                             "object= (and id=, when given), instead of a secret key file; its public key goes to "
                             "--public."),
              QStringLiteral("PKCS11_URI"))
    , m_existing(QStringLiteral("existing"),
                 QStringLiteral("With --token: export the public key of the Ed25519 pair the URI names, already on "
                                "the token, instead of making one."))
    , m_pkcs11Module(Pkcs11ModuleOption())
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_secret, m_public, m_token, m_existing, m_pkcs11Module});
    m_help.command = QStringLiteral("keygen");
    m_help.usage = QStringLiteral("--secret FILE --public FILE\n"
                                  "       --token PKCS11_URI [--existing] [--pkcs11-module MODULE] --public FILE");
    m_help.description = QStringLiteral(
        "Makes an Ed25519 key pair for release --sign, in the format of signify (signify-openbsd), without\n"
        "a passphrase. Keys that signify-openbsd -G -n makes work as well; keys with a passphrase are not\n"
        "read. With --token the pair is made on a PKCS#11 token (its private key never leaves it; the PIN\n"
        "comes from the URI's pin-source, VANDREL_PKCS11_PIN or the terminal) and its public key is\n"
        "written in signify's format, its key number derived from the key; the key number and SHA-256\n"
        "fingerprint are printed. Existing files and token objects are never replaced.\n"
        "Exit status: 0 made, 1 a file or token object exists, or the token or a file refused, 2 usage error.");
    m_help.examples = QStringLiteral(
        "  vandrel-cli keygen --secret release.key --public release.pub\n"
        "  vandrel-cli keygen --token 'pkcs11:token=release;object=firmware-2026' \\\n"
        "      --pkcs11-module /usr/lib/softhsm/libsofthsm2.so --public firmware-2026.pub\n");
}

QString KeygenCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int KeygenCommand::run(const QStringList &arguments)
{
    if (const Failure failure = ParseOptionsOnly(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());
    const QString secretPath = m_parser.value(m_secret);
    const QString publicPath = m_parser.value(m_public);
    const bool onToken = m_parser.isSet(m_token);
    if (onToken && m_parser.isSet(m_secret))
        return UsageError(QStringLiteral("--secret and --token exclude each other: a token keeps its secret key"),
                          m_help.command);
    if (!onToken && (m_parser.isSet(m_existing) || m_parser.isSet(m_pkcs11Module)))
        return UsageError(QStringLiteral("--existing and --pkcs11-module are for a key on a token (--token)"),
                          m_help.command);
    // The || binds tighter than ?:, so on a token only --public is required, and otherwise both
    // --secret and --public are.
    if (onToken ? publicPath.isEmpty() : secretPath.isEmpty() || publicPath.isEmpty())
        return UsageError(onToken ? QStringLiteral("--public is needed") : QStringLiteral("--secret and --public are both needed"),
                          m_help.command);
    if (const Failure failure = RefuseEmptyPaths(m_parser, {&m_token, &m_pkcs11Module}))
        return ReportFailure(failure, m_help.command);
    // On a token no secret file is written, so only --public is checked; options and paths are
    // passed as parallel lists.
    const Failure refused = onToken ? refusePaths({QStringLiteral("--public")}, {publicPath})
                                    : refusePaths({QStringLiteral("--secret"), QStringLiteral("--public")},
                                                  {secretPath, publicPath});
    if (refused)
        return ReportFailure(refused, m_help.command);
    // By now every path is known to be new, distinct and not a stream.
    return onToken ? makeTokenKey(publicPath) : makeKeyFiles(secretPath, publicPath);
}

// Each key is a new file: never a stream, never one that is there.
Failure KeygenCommand::refusePaths(const QStringList &options, const QStringList &paths) const
{
    // options and paths are read at the same index, so options.at(i) names the option that gave
    // paths.at(i).
    for (int i = 0; i < paths.size(); ++i) {
        const QString stream = OutputStreamNamed(paths.at(i));
        if (!stream.isEmpty())
            return RefuseStreamPath(options.at(i), paths.at(i), stream,
                                    QStringLiteral("a key is made as a new file, never written to a stream"));
    }
    // Any spelling: links, "./", another name of the folder.
    if (paths.size() == 2
        && (OutputFile::namesSameFile(paths.at(0), paths.at(1))
            || QFileInfo(paths.at(0)).absoluteFilePath() == QFileInfo(paths.at(1)).absoluteFilePath()))
        return Failure(FailureKind::Usage, QStringLiteral("--secret and --public name the same file"));
    // This runs after the same-file test, so naming one file twice is reported as a usage error
    // even when that file already exists.
    for (const QString &path : paths) {
        if (taken(path))
            return Failure(FailureKind::FileExists, QStringLiteral("%1 exists; it is not replaced").arg(Quoted(path)))
                .atPath(path);
    }
    return Failure();
}

int KeygenCommand::makeKeyFiles(const QString &secretPath, const QString &publicPath) const
{
    QByteArray secretFile;
    QByteArray publicFile;
    // Both keys are made in memory first, so when the library fails nothing has been written to
    // disk.
    if (!MakeKeyFiles(&secretFile, &publicFile)) {
        PrintError(QStringLiteral("the cryptography library did not start"));
        return ExitFailure;
    }
    // The last argument is true only for the secret key, the file the --secret help calls readable
    // by its owner only. It is created first, so a failure there leaves no file behind.
    if (const Failure made = CreateNewFile(QStringLiteral("secret key"), secretPath, secretFile, true))
        return ReportFailure(made);
    if (const Failure made = CreateNewFile(QStringLiteral("public key"), publicPath, publicFile, false)) {
        // Half a pair is of no use, and the secret half must not lie about.
        QFile::remove(secretPath);
        return ReportFailure(made);
    }
    return ExitSuccess;
}

// The pair stays on the token even when its public key file cannot be
// written: --existing exports it again.
int KeygenCommand::makeTokenKey(const QString &publicPath) const
{
    const QString uri = m_parser.value(m_token);
    TokenRequest request;
    // The URI and module are checked before the token is touched, so a malformed URI never opens a
    // session.
    if (const Failure failure = ReadTokenRequest(QStringLiteral("--token"), uri, m_parser.value(m_pkcs11Module), &request))
        return ReportFailure(failure, m_help.command);
    // Both paths yield a TokenKey whose error is empty on success; with --existing no new object
    // is made on the token.
    const TokenKey key = m_parser.isSet(m_existing) ? ExportTokenPublicKey(request) : GenerateTokenKey(request);
    if (!key.error.isEmpty())
        return ReportFailure(TokenFailure(QStringLiteral("--token"), uri, key.error), m_help.command);
    // This failure skips ReportFailure and adds a hint, because the pair already sits on the token
    // and --existing can export its public key again.
    if (const Failure made = CreateNewFile(QStringLiteral("public key"), publicPath, PublicKeyFile(key.key), false)) {
        PrintError(made.text());
        PrintError(QStringLiteral("the pair is on token %1: keygen --token ... --existing exports its public key")
                       .arg(Quoted(key.tokenLabel)));
        return ExitFailure;
    }
    // The key number is printed as hex of its bytes, and the line goes to standard output, whose
    // status is the command's exit status.
    return PrintStandardOutput(QStringLiteral("%1: key number %2, SHA-256 fingerprint %3, on token %4\n")
                                   .arg(publicPath, QString::fromLatin1(key.key.keyNumber.toHex()), key.fingerprint,
                                        Quoted(key.tokenLabel)));
}
