// Release keys where teams keep them, as a user runs vandrel-cli: a key on
// a SoftHSM token (made by keygen, signing through its URI, checked by
// signify-openbsd and verify), every token refusal leaving every file as it
// was, the outside signer's round trip with signify-openbsd -S, and key
// rotation with a trust set and a revocation list.

#include "programrun.h"
#include "referencetools.h"
#include "softtoken.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Fixed stamp time passed to --time in every release, so two runs over the same inputs can produce
// the same manifest; outsideSignerRoundTrip compares the manifests byte for byte.
const char TimeText[] = "2026-12-09 14:30:00";
// Firmware names copied from the example project in init, each as firmware/<name>.bin.
const QStringList Firmware{QStringLiteral("main_board"), QStringLiteral("motor_driver"),
                           QStringLiteral("display_panel")};
// Manifest and signature paths are relative to the temporary folder, because every program runs
// with that folder as its working directory.
const QString Manifest = QStringLiteral("out/release.json");
const QString Signature = QStringLiteral("out/release.json.sig");
// PKCS#11 URI of the Ed25519 pair that tokenWithKey creates on the SoftHSM token labelled
// vandrel-test.
const QString TokenUri = QStringLiteral("pkcs11:token=vandrel-test;object=release");

// Returns an empty string when signify-openbsd is not on PATH; callers either skip the test or
// leave out only the signify check.
QString Signify()
{
    return QStandardPaths::findExecutable(QStringLiteral("signify-openbsd"));
}

// The SHA-256 of a signify public key file's 32 key bytes, as sha256sum
// prints it for the raw key.
QString FingerprintOf(const QByteArray &publicKeyFile)
{
    // In signify's key and signature files, the first line is a comment and the second is base64,
    // so element 1 of the split is the base64 payload.
    const QByteArray decoded = QByteArray::fromBase64(publicKeyFile.split('\n').value(1));
    // The decoded payload holds a 2-byte algorithm tag and an 8-byte key number first, so mid(10)
    // keeps only the 32 public key bytes.
    return QString::fromLatin1(QCryptographicHash::hash(decoded.mid(10), QCryptographicHash::Sha256).toHex());
}

// signify's key number of a public key or signature file, in hex.
QString KeyNumberOf(const QByteArray &file)
{
    // Bytes 2 to 9 of the decoded payload are the 8-byte key number, the same in a public key and
    // in a signature it made; toHex gives 16 lowercase hex digits.
    return QString::fromLatin1(QByteArray::fromBase64(file.split('\n').value(1)).mid(2, 8).toHex());
}
} // namespace

// Runs vandrel-cli as a separate process against a fresh copy of the example project for each
// test. Each token test creates its own SoftHSM token and skips when SoftHSM is unavailable.
class TestSigningCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tokenReleaseVerifies_data();
    void tokenReleaseVerifies();
    void tokenRefusalsChangeNothing_data();
    void tokenRefusalsChangeNothing();
    void keygenOnTokenNeverReplaces();
    void outsideSignerRoundTrip();
    void attachRefusalsChangeNothing_data();
    void attachRefusalsChangeNothing();
    void rotation_data();
    void rotation();

private:
    // Starts vandrel-cli in the temporary folder, adding the given NAME=value entries to its
    // environment.
    ProgramRun run(const QStringList &arguments, const QStringList &environment = {}) const;
    // Resolves a name relative to the current test's temporary folder, for files the test reads or
    // writes itself.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList releaseArguments(const QString &manifest = Manifest) const;
    bool signify(const QStringList &arguments) const;
    // A token with an Ed25519 pair "release" made by keygen, whose public key is token.pub.
    bool tokenWithKey(SoftToken &token) const;

    // Replaced in init before every test function and every data row, so no state carries from one
    // case to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

ProgramRun TestSigningCli::run(const QStringList &arguments, const QStringList &environment) const
{
    // VANDREL_CLI_PATH is a compile-time definition that names the built program.
    return RunProgram(QStringLiteral(VANDREL_CLI_PATH), arguments, m_dir->path(), environment);
}

QStringList TestSigningCli::releaseArguments(const QString &manifest) const
{
    // The time value is element 4 of this list (release, --manifest, path, --time, time); the
    // refusal and attach tests overwrite that element to get a different stamp.
    return {QStringLiteral("release"), QStringLiteral("--manifest"), manifest, QStringLiteral("--time"),
            QString::fromLatin1(TimeText)};
}

bool TestSigningCli::signify(const QStringList &arguments) const
{
    QString error;
    const bool ran = RunTool(Signify(), arguments, nullptr, &error);
    // A failing signify call is reported as a warning, so a failed QVERIFY shows why the tool
    // failed.
    if (!ran)
        qWarning("%s", qPrintable(error));
    return ran;
}

bool TestSigningCli::tokenWithKey(SoftToken &token) const
{
    QString error;
    // The token must be initialized before keygen can create the pair on it.
    if (!token.initialize(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // Keygen creates the pair on the token and writes only the public half to token.pub, taking
    // the PIN from VANDREL_PKCS11_PIN.
    const ProgramRun made = run({QStringLiteral("keygen"), QStringLiteral("--token"), TokenUri,
                                 QStringLiteral("--pkcs11-module"), SoftToken::modulePath(), QStringLiteral("--public"),
                                 QStringLiteral("token.pub")},
                                {QStringLiteral("VANDREL_PKCS11_PIN=") + QLatin1String(SoftToken::Pin)});
    if (made.exitCode != 0)
        qWarning("keygen --token: %s", made.err.constData());
    return made.exitCode == 0;
}

// A copy of the example project and a file key pair.
void TestSigningCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The example project is read from the source tree named by VANDREL_SOURCE_DIR.
    const QString examples = qEnvironmentVariable("VANDREL_SOURCE_DIR") + QStringLiteral("/examples/");
    // The out folder must exist before any release writes out/release.json.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("firmware")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    QVERIFY(QFile::copy(examples + QStringLiteral("VandrelSet.ini"), path(QStringLiteral("VandrelSet.ini"))));
    for (const QString &name : Firmware) {
        const QString file = QStringLiteral("firmware/") + name + QStringLiteral(".bin");
        QVERIFY2(QFile::copy(examples + file, path(file)), qPrintable(examples + file));
    }
    // File key pair key.sec/key.pub, used by the refusal, outside-signer and attach tests as the
    // baseline signer.
    const ProgramRun keys = run({QStringLiteral("keygen"), QStringLiteral("--secret"), QStringLiteral("key.sec"),
                                 QStringLiteral("--public"), QStringLiteral("key.pub")});
    QVERIFY2(keys.exitCode == 0, keys.err.constData());
}

void TestSigningCli::tokenReleaseVerifies_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("moduleOption");
    QTest::addColumn<QString>("pinVariable"); // empty: the URI's pin-source names pin.txt

    // First row: the module is given by option and the PIN comes from the environment.
    QTest::newRow("module option, PIN in VANDREL_PKCS11_PIN") << TokenUri << true << QString::fromLatin1(SoftToken::Pin);
    // Second row: the module path and the PIN file are given in the URI's query part, and no PIN
    // variable is set.
    QTest::newRow("module-path and pin-source in the URI")
        << TokenUri + QStringLiteral(";type=private?module-path=%1&pin-source=pin.txt").arg(SoftToken::modulePath())
        << false << QString();
}

// signify-openbsd checks the token's signature against the exported public
// key; verify names the key that made it.
void TestSigningCli::tokenReleaseVerifies()
{
    QFETCH(QString, uri);
    QFETCH(bool, moduleOption);
    QFETCH(QString, pinVariable);
    // SoftHSM may be missing on the build host; the reason string is empty only when a token can
    // be made.
    if (!SoftToken::unavailableReason().isEmpty())
        QSKIP(qPrintable(SoftToken::unavailableReason()));
    SoftToken token;
    QVERIFY(tokenWithKey(token));
    // pin.txt is written in both rows but is only named by the second row's URI; it ends in a
    // newline.
    QVERIFY(WriteFile(path(QStringLiteral("pin.txt")), QByteArray(SoftToken::Pin) + '\n'));

    QStringList arguments = releaseArguments() << QStringLiteral("--sign") << uri;
    if (moduleOption)
        arguments << QStringLiteral("--pkcs11-module") << SoftToken::modulePath();
    const QStringList environment =
        pinVariable.isEmpty() ? QStringList() : QStringList{QStringLiteral("VANDREL_PKCS11_PIN=") + pinVariable};
    const ProgramRun released = run(arguments, environment);
    QVERIFY2(released.exitCode == 0, released.err.constData());

    const QByteArray publicKey = ReadFile(path(QStringLiteral("token.pub")));
    // The signature's key number must equal the one in token.pub, which shows the token key made
    // the signature.
    QCOMPARE(KeyNumberOf(ReadFile(path(Signature))), KeyNumberOf(publicKey));
    // Unlike the attach and outside-signer tests, this test runs without signify-openbsd and drops
    // only that check.
    if (Signify().isEmpty())
        qInfo("signify-openbsd is not installed: its check is left out");
    else
        QVERIFY(signify({QStringLiteral("-V"), QStringLiteral("-q"), QStringLiteral("-p"), path(QStringLiteral("token.pub")),
                         QStringLiteral("-m"), path(Manifest)}));
    const ProgramRun verified =
        run({QStringLiteral("verify"), Manifest, QStringLiteral("--public-key"), QStringLiteral("token.pub")});
    QVERIFY2(verified.exitCode == 0, verified.out + verified.err);
    // Expected line, e.g. "out/release.json.sig: OK: signed by key number <16 hex>, SHA-256
    // fingerprint <64 hex>, from \"token.pub\"".
    QVERIFY2(verified.out.contains(QStringLiteral("%1: OK: signed by key number %2, SHA-256 fingerprint %3, from "
                                                  "\"token.pub\"\n")
                                       .arg(Signature, KeyNumberOf(publicKey), FingerprintOf(publicKey))
                                       .toUtf8()),
             verified.out.constData());
}

void TestSigningCli::tokenRefusalsChangeNothing_data()
{
    QTest::addColumn<QStringList>("signing"); // what follows --sign's place in the arguments
    QTest::addColumn<QString>("pin");         // VANDREL_PKCS11_PIN
    // False for rows refused before the token is reached, so those rows run even where SoftHSM is
    // missing.
    QTest::addColumn<bool>("needsToken");
    // Expected exit status: 1 when the token or module refuses, 2 when the arguments themselves
    // are refused.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString pin = QString::fromLatin1(SoftToken::Pin);
    const QString module = QStringLiteral("--pkcs11-module");
    const QString sign = QStringLiteral("--sign");
#ifdef Q_OS_WIN
    // A library that exists on the platform but exports no C_GetFunctionList.
    const QString notModule = QStringLiteral("kernel32.dll");
#else
    const QString notModule = QStringLiteral("libz.so.1");
#endif
    QTest::newRow("wrong PIN") << QStringList{sign, TokenUri, module, SoftToken::modulePath()} << "9999" << true << 1
                               << "the PIN is wrong (CKR_PIN_INCORRECT)";
    QTest::newRow("no such object")
        << QStringList{sign, QStringLiteral("pkcs11:token=vandrel-test;object=absent"), module, SoftToken::modulePath()}
        << pin << true << 1 << "holds no private key with object \"absent\"";
    QTest::newRow("a key of another type (ECDSA P-256)")
        << QStringList{sign, QStringLiteral("pkcs11:token=vandrel-test;object=p256"), module, SoftToken::modulePath()}
        << pin << true << 1 << "is an EC (ECDSA) key";
    // TEMP/ is replaced with the temporary folder's path in the test, so the module path is
    // absolute and certainly absent.
    QTest::newRow("module missing") << QStringList{sign, TokenUri, module, QStringLiteral("TEMP/absent-module.so")}
                                    << pin << false << 1 << "absent-module.so\" does not exist";
    QTest::newRow("a library that is not a PKCS#11 module")
        << QStringList{sign, TokenUri, module, notModule} << pin << false << 1
        << "is not a PKCS#11 module: it has no C_GetFunctionList";
    // The module x.so does not exist either; status 2 shows the pin-value refusal comes before any
    // loading of the module.
    QTest::newRow("the PIN in the URI (pin-value)")
        << QStringList{sign, TokenUri + QStringLiteral("?pin-value=1234"), module, QStringLiteral("x.so")} << pin
        << false << 2 << "pin-value";
    // The empty PIN here means no VANDREL_PKCS11_PIN is set.
    QTest::newRow("a PIN option does not exist")
        << QStringList{sign, TokenUri, QStringLiteral("--pin"), pin} << QString() << false << 2 << "unknown option \"--pin\"";
    // key.sec is a file key, so a module option next to it is refused as an argument error.
    QTest::newRow("a module option beside a key file")
        << QStringList{sign, QStringLiteral("key.sec"), module, QStringLiteral("x.so")} << pin << false << 2
        << "--pkcs11-module is for a key on a token";
}

// Each refusal is said, with the release already there (signed with a file
// key) left byte for byte as it was.
void TestSigningCli::tokenRefusalsChangeNothing()
{
    QFETCH(QStringList, signing);
    QFETCH(QString, pin);
    QFETCH(bool, needsToken);
    QFETCH(int, status);
    QFETCH(QString, message);
    std::unique_ptr<SoftToken> token;
    if (needsToken) {
        if (!SoftToken::unavailableReason().isEmpty())
            QSKIP(qPrintable(SoftToken::unavailableReason()));
        // A unique_ptr holds the token, so a token exists only for rows that need it and lasts
        // until the end of the test.
        token = std::make_unique<SoftToken>();
        QVERIFY(tokenWithKey(*token));
        QString error;
        // Adds an ECDSA P-256 pair labelled p256 beside the Ed25519 pair, for the row that names a
        // key of the wrong type.
        QVERIFY2(token->makeKeyPair(QStringLiteral("EC:prime256v1"), QStringLiteral("p256"), QStringLiteral("05"), &error),
                 qPrintable(error));
    }
    // A first release signed with the file key gives the folder a manifest and a signature that a
    // refused run must leave alone.
    const ProgramRun first = run(releaseArguments() << QStringLiteral("--sign") << QStringLiteral("key.sec"));
    QVERIFY2(first.exitCode == 0, first.err.constData());
    // Another stamp time: a release that went through would change every file.
    QStringList arguments = releaseArguments() + signing;
    // Only the module-missing row contains TEMP/.
    arguments.replaceInStrings(QStringLiteral("TEMP/"), m_dir->path() + QLatin1Char('/'));
    // Element 4 is the --time value; with a new time, a run that got through would rewrite the
    // manifest and the signature.
    arguments[4] = QStringLiteral("2026-12-10 08:00:00");
    // Snapshot of the whole folder, compared after the refused run to prove that no file was
    // created, removed or changed.
    const auto before = FolderState(m_dir->path(), true);
    const ProgramRun refused =
        run(arguments, pin.isEmpty() ? QStringList() : QStringList{QStringLiteral("VANDREL_PKCS11_PIN=") + pin});
    QVERIFY2(refused.exitCode == status, refused.err.constData());
    QVERIFY2(refused.err.contains(message.toUtf8()), refused.err.constData());
    QCOMPARE(FolderState(m_dir->path(), true), before);
}

// A token object or a public key file that is there stays as it was.
void TestSigningCli::keygenOnTokenNeverReplaces()
{
    if (!SoftToken::unavailableReason().isEmpty())
        QSKIP(qPrintable(SoftToken::unavailableReason()));
    SoftToken token;
    QVERIFY(tokenWithKey(token));
    // The first export, kept so a later --existing export can be compared with it byte for byte.
    const QByteArray exported = ReadFile(path(QStringLiteral("token.pub")));
    const QStringList environment{QStringLiteral("VANDREL_PKCS11_PIN=") + QLatin1String(SoftToken::Pin)};
    const QStringList keygen{QStringLiteral("keygen"), QStringLiteral("--token"), TokenUri,
                             QStringLiteral("--pkcs11-module"), SoftToken::modulePath(), QStringLiteral("--public")};

    // Without --existing, keygen must refuse a label the token already holds and write no public
    // key file.
    const ProgramRun again = run(QStringList(keygen) << QStringLiteral("second.pub"), environment);
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("already holds an object with label \"release\""), again.err.constData());
    QVERIFY(!QFile::exists(path(QStringLiteral("second.pub"))));
    // With --existing, keygen reads the pair already on the token, but still refuses to overwrite
    // token.pub.
    const ProgramRun overFile = run(QStringList(keygen) << QStringLiteral("token.pub") << QStringLiteral("--existing"),
                                    environment);
    QCOMPARE(overFile.exitCode, 1);
    QVERIFY2(overFile.err.contains("\"token.pub\" exists; it is not replaced"), overFile.err.constData());
    // The pair on the token exports again as the same file, without the PIN.
    const ProgramRun exportAgain = run(QStringList(keygen) << QStringLiteral("again.pub") << QStringLiteral("--existing"));
    QVERIFY2(exportAgain.exitCode == 0, exportAgain.err.constData());
    QCOMPARE(ReadFile(path(QStringLiteral("again.pub"))), exported);
    // The export reports the key's fingerprint, the same value FingerprintOf computes from the
    // file.
    QVERIFY2(exportAgain.out.contains(FingerprintOf(exported).toUtf8()), exportAgain.out.constData());
}

// release --emit-unsigned, signify-openbsd -S where the key is, attach: the
// same release as one signed here, which signify-openbsd and verify check.
void TestSigningCli::outsideSignerRoundTrip()
{
    if (Signify().isEmpty())
        QSKIP("signify-openbsd is not installed (Debian package signify-openbsd)");
    // A stale signature is placed first; emitting an unsigned manifest must remove it so it never
    // sits next to a manifest it does not sign.
    QVERIFY(WriteFile(path(Signature), "stale"));
    const ProgramRun emitted = run(releaseArguments() << QStringLiteral("--emit-unsigned"));
    QVERIFY2(emitted.exitCode == 0, emitted.err.constData());
    // The exact stdout, one line naming the file to sign, relative to the working directory.
    QCOMPARE(emitted.out, QByteArray("to be signed: out/release.json\n"));
    QVERIFY(!QFile::exists(path(Signature)));
    const QByteArray manifest = ReadFile(path(Manifest));

    // signify-openbsd signs directly with the key.sec written by vandrel-cli keygen, with no
    // passphrase prompt, writing a signature outside out/.
    QVERIFY(signify({QStringLiteral("-S"), QStringLiteral("-s"), path(QStringLiteral("key.sec")), QStringLiteral("-m"),
                     path(Manifest), QStringLiteral("-x"), path(QStringLiteral("made-elsewhere.sig"))}));
    const ProgramRun attached = run({QStringLiteral("attach"), Manifest, QStringLiteral("--signature"),
                                     QStringLiteral("made-elsewhere.sig"), QStringLiteral("--public-key"),
                                     QStringLiteral("key.pub")});
    QVERIFY2(attached.exitCode == 0, attached.err.constData());
    const QByteArray publicKey = ReadFile(path(QStringLiteral("key.pub")));
    QVERIFY2(attached.out.contains(FingerprintOf(publicKey).toUtf8()), attached.out.constData());
    // Attach copies the outside signature into place byte for byte and leaves the manifest
    // untouched.
    QCOMPARE(ReadFile(path(Signature)), ReadFile(path(QStringLiteral("made-elsewhere.sig"))));
    QCOMPARE(ReadFile(path(Manifest)), manifest);
    QVERIFY(signify({QStringLiteral("-V"), QStringLiteral("-q"), QStringLiteral("-p"), path(QStringLiteral("key.pub")),
                     QStringLiteral("-m"), path(Manifest)}));

    // Ed25519 is deterministic: signed here, the same manifest and signature
    // (the comment line aside).
    const QByteArray outside = ReadFile(path(Signature)).split('\n').value(1);
    // Same time and same inputs, so the manifest comes out identical and Ed25519 gives the same
    // signature bytes.
    const ProgramRun signedHere = run(releaseArguments() << QStringLiteral("--sign") << QStringLiteral("key.sec"));
    QVERIFY2(signedHere.exitCode == 0, signedHere.err.constData());
    QCOMPARE(ReadFile(path(Manifest)), manifest);
    QCOMPARE(ReadFile(path(Signature)).split('\n').value(1), outside);
}

void TestSigningCli::attachRefusalsChangeNothing_data()
{
    // "other", "truncated", "earlier" and "good" name <offered>.sig files made in the test; "in
    // place" offers out/release.json.sig itself.
    QTest::addColumn<QString>("offered"); // what the signature file holds
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("another key's signature") << "other" << QStringList() << 1
                                             << "which none of the 1 trusted keys has; it is not attached";
    QTest::newRow("a truncated signature") << "truncated" << QStringList() << 1 << "is not in signify's format";
    QTest::newRow("the signature of an earlier manifest")
        << "earlier" << QStringList() << 1 << "does not match the signed file";
    // The good signature made with key.pub's key, refused because revoked.txt lists that key's
    // fingerprint.
    QTest::newRow("a revoked key")
        << "good" << QStringList{QStringLiteral("--revoked"), QStringLiteral("revoked.txt")} << 1
        << "was made with a revoked key";
    QTest::newRow("the manifest's own signature file offered")
        << "in place" << QStringList() << 2 << "is the manifest's own signature file";
    // The signature file is also given as a second --public-key, so attaching would overwrite one
    // of its own inputs.
    QTest::newRow("the signature would replace the public key")
        << "good" << QStringList{QStringLiteral("--public-key"), Signature} << 1
        << "signature \"out/release.json.sig\" is also the input";
}

// With a signature already attached, a refused one leaves it, the manifest
// and everything else as they were.
void TestSigningCli::attachRefusalsChangeNothing()
{
    QFETCH(QString, offered);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (Signify().isEmpty())
        QSKIP("signify-openbsd is not installed (Debian package signify-openbsd)");
    // -n makes a key pair without a passphrase; this key is never trusted, so its signature must
    // be refused.
    QVERIFY(signify({QStringLiteral("-G"), QStringLiteral("-n"), QStringLiteral("-p"), path(QStringLiteral("other.pub")),
                     QStringLiteral("-s"), path(QStringLiteral("other.sec"))}));
    const auto signWith = [this](const QString &key, const QString &signature) {
        return signify({QStringLiteral("-S"), QStringLiteral("-s"), path(key), QStringLiteral("-m"), path(Manifest),
                        QStringLiteral("-x"), path(signature)});
    };
    // An earlier release's manifest, signed; then today's.
    QStringList earlier = releaseArguments() << QStringLiteral("--emit-unsigned");
    // Element 4 is the --time value; an earlier time gives different manifest contents at the same
    // path.
    earlier[4] = QStringLiteral("2026-12-01 09:00:00");
    QCOMPARE(run(earlier).exitCode, 0);
    QVERIFY(signWith(QStringLiteral("key.sec"), QStringLiteral("earlier.sig")));
    // The release with today's time overwrites out/release.json, so earlier.sig no longer matches
    // it while good.sig does.
    QCOMPARE(run(releaseArguments() << QStringLiteral("--emit-unsigned")).exitCode, 0);
    QVERIFY(signWith(QStringLiteral("key.sec"), QStringLiteral("good.sig")));
    QVERIFY(signWith(QStringLiteral("other.sec"), QStringLiteral("other.sig")));
    // The first 80 bytes of a valid signature, which cuts the signify file short.
    QVERIFY(WriteFile(path(QStringLiteral("truncated.sig")), ReadFile(path(QStringLiteral("good.sig"))).left(80)));
    // The revocation list holds a comment line and key.pub's fingerprint; only the revoked-key row
    // passes it with --revoked.
    QVERIFY(WriteFile(path(QStringLiteral("revoked.txt")),
                      "# lost on 2026-12-12\n" + FingerprintOf(ReadFile(path(QStringLiteral("key.pub")))).toLatin1()
                          + '\n'));
    const QStringList attach{QStringLiteral("attach"), Manifest, QStringLiteral("--public-key"), QStringLiteral("key.pub"),
                             QStringLiteral("--signature")};
    // A signature is attached first, so each refusal is checked against an existing attached
    // signature.
    const ProgramRun first = run(QStringList(attach) << QStringLiteral("good.sig"));
    QVERIFY2(first.exitCode == 0, first.err.constData());
    // For "in place", the signature file is overwritten with the other key's signature and then
    // offered as the signature to attach.
    if (offered == QLatin1String("in place"))
        QVERIFY(signWith(QStringLiteral("other.sec"), Signature));

    const auto before = FolderState(m_dir->path(), true);
    // For example, "other" becomes other.sig and "in place" becomes out/release.json.sig.
    const QString signature = offered == QLatin1String("in place") ? Signature : offered + QStringLiteral(".sig");
    // extra comes after the signature name, so the last row passes a second --public-key.
    const ProgramRun refused = run(QStringList(attach) << signature << extra);
    QVERIFY2(refused.exitCode == status, refused.err.constData());
    QVERIFY2(refused.err.contains(message.toUtf8()), refused.err.constData());
    QCOMPARE(FolderState(m_dir->path(), true), before);
}

void TestSigningCli::rotation_data()
{
    QTest::addColumn<QStringList>("trust"); // the verify options
    QTest::addColumn<QString>("verdictA");  // the signature line's verdict for A's release, B's
    QTest::addColumn<QString>("verdictB");

    const QString publicKey = QStringLiteral("--public-key");
    // Placeholders in braces are replaced in rotation with the actual key numbers ({A}, {B}) and
    // fingerprints ({FA}, {FB}).
    const QString okA = QStringLiteral("OK: signed by key number {A}, SHA-256 fingerprint {FA}, from \"keys/a.pub\"");
    const QString okB = QStringLiteral("OK: signed by key number {B}, SHA-256 fingerprint {FB}, from \"keys/b.pub\"");
    QTest::newRow("A and B trusted, two options")
        << QStringList{publicKey, QStringLiteral("keys/a.pub"), publicKey, QStringLiteral("keys/b.pub")} << okA << okB;
    // Naming the keys folder trusts both a.pub and b.pub.
    QTest::newRow("A and B trusted, a folder") << QStringList{publicKey, QStringLiteral("keys")} << okA << okB;
    // A is trusted through the folder, yet its release must fail once its fingerprint is in
    // revoked.txt.
    QTest::newRow("A revoked, though trusted")
        << QStringList{publicKey, QStringLiteral("keys"), QStringLiteral("--revoked"), QStringLiteral("revoked.txt")}
        << "FAILED: was made with a revoked key: key {FA} from \"keys/a.pub\"" << okB;
    // With only B trusted, A's release fails with the count of trusted keys, 1.
    QTest::newRow("only B trusted")
        << QStringList{publicKey, QStringLiteral("keys/b.pub")}
        << "FAILED: was made with key number {A}, which none of the 1 trusted keys has" << okB;
}

// Releases by key A and by key B, verified with trust sets: verify names
// the key that verified each, and a revoked key fails whatever trusts it.
void TestSigningCli::rotation()
{
    QFETCH(QStringList, trust);
    QFETCH(QString, verdictA);
    QFETCH(QString, verdictB);
    for (const QString &folder : {QStringLiteral("keys"), QStringLiteral("out-a"), QStringLiteral("out-b")})
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
    QMap<QString, QString> names;
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QString publicKey = QStringLiteral("keys/%1.pub").arg(key);
        const ProgramRun made = run({QStringLiteral("keygen"), QStringLiteral("--secret"), key + QStringLiteral(".sec"),
                                     QStringLiteral("--public"), publicKey});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        // Each key signs its own release, in out-a or out-b, so both manifests stay side by side.
        const ProgramRun released = run(releaseArguments(QStringLiteral("out-%1/release.json").arg(key))
                                        << QStringLiteral("--sign") << key + QStringLiteral(".sec"));
        QVERIFY2(released.exitCode == 0, released.err.constData());
        const QByteArray file = ReadFile(path(publicKey));
        // Fills the placeholders for this key, e.g. key "a" sets {FA} to its fingerprint and {A}
        // to its key number.
        names[QStringLiteral("{F%1}").arg(key.toUpper())] = FingerprintOf(file);
        names[QStringLiteral("{%1}").arg(key.toUpper())] = KeyNumberOf(file);
    }
    // The fingerprint is written in uppercase while FingerprintOf gives lowercase, so the
    // revocation has to match A's key whatever the case of the hex digits.
    QVERIFY(WriteFile(path(QStringLiteral("revoked.txt")), names.value(QStringLiteral("{FA}")).toUpper().toLatin1() + '\n'));
    // Replaces each placeholder in turn; "{A}" is not a substring of "{FA}", so the order of
    // replacement does not matter.
    const auto expanded = [&names](QString text) {
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            text.replace(it.key(), it.value());
        return text;
    };
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b")}) {
        const QString manifest = QStringLiteral("out-%1/release.json").arg(key);
        const ProgramRun verified = run(QStringList{QStringLiteral("verify"), manifest} + trust);
        const QString verdict = expanded(key == QLatin1String("a") ? verdictA : verdictB);
        // The expected verdict line, e.g. "out-a/release.json.sig: OK: ..." once placeholders are
        // filled.
        const QByteArray line = QStringLiteral("%1.sig: %2").arg(manifest, verdict).toUtf8();
        QVERIFY2(verified.out.contains(line), verified.out.constData());
        // The exit status follows the verdict: 0 for OK, 1 for FAILED.
        QCOMPARE(verified.exitCode, verdict.startsWith(QLatin1String("OK")) ? 0 : 1);
        // The same verdict in JSON, with the key that verified.
        const ProgramRun json = run(QStringList{QStringLiteral("verify"), manifest, QStringLiteral("--json")} + trust);
        const QJsonObject document = QJsonDocument::fromJson(json.out).object();
        // The JSON's passed flag must agree with the text run's exit status.
        QCOMPARE(document.value(QStringLiteral("passed")).toBool(), verified.exitCode == 0);
        // A failed verify must give no signer fingerprint; a missing value reads as an empty
        // string.
        QCOMPARE(document.value(QStringLiteral("signer")).toObject().value(QStringLiteral("fingerprint")).toString(),
                 verified.exitCode == 0 ? names.value(QStringLiteral("{F%1}").arg(key.toUpper())) : QString());
    }
}

// Runs the tests without a GUI application object, since only processes and files are involved.
QTEST_GUILESS_MAIN(TestSigningCli)
#include "tst_signingcli.moc"
