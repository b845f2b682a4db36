// Keys on a PKCS#11 token: a SoftHSM token in the test's own folder, keys
// made by our generation and by OpenSC's pkcs11-tool, signatures that
// signify-openbsd checks against the exported public key and that equal
// pkcs11-tool's and a file key's, and each refusal with its reason. The
// module refusals run everywhere, under Wine too.

#include "edwardskey.h"
#include "keyidentity.h"
#include "pkcs11module.h"
#include "referencetools.h"
#include "softtoken.h"
#include "testfiles.h"
#include "tokenkeys.h"
#include "tokensession.h"
#include "tokensigning.h"

#include <QDir>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {
// The same message as the file-key tests, so token signatures can be compared byte for byte with
// file and pkcs11-tool signatures.
const QByteArray Message = QByteArrayLiteral("{\n  \"format\": \"vandrel-release/1\"\n}\n");
// The PIN for rows where the token must refuse the login.
const QString WrongPin = QStringLiteral("9999");

QString Signify()
{
    return QStandardPaths::findExecutable(QStringLiteral("signify-openbsd"));
}

// A parse failure is only warned about. The uri is returned as the parser left it, and the test's
// later assertions show the effect.
Pkcs11Uri Uri(const QString &text)
{
    Pkcs11Uri uri;
    const QString problem = ParsePkcs11Uri(text, &uri);
    if (!problem.isEmpty())
        qWarning("%s: %s", qPrintable(text), qPrintable(problem));
    return uri;
}

// A request for the token's module (given as an option), its PIN read
// from a file.
TokenRequest Request(const QString &uri, const QString &pinFile)
{
    // The module always comes from SoftToken here. Callers that want it from the URI or from
    // p11-kit clear modulePath afterwards, since naming two modules is refused.
    TokenRequest request;
    request.uri = Uri(uri);
    request.modulePath = SoftToken::modulePath();
    request.pin = PinSource{PinSource::File, pinFile};
    return request;
}

// The 64 signature bytes of a signature file.
QByteArray SignatureBytes(const QByteArray &signatureFile)
{
    // An unparsable file gives an empty result, so the hex comparisons fail visibly instead of
    // comparing partial bytes.
    DetachedSignature signature;
    return ParseSignatureFile(signatureFile, &signature).isEmpty() ? signature.signature : QByteArray();
}

// pValue points into value's own storage and nothing is copied, so the QByteArray must outlive
// every use of the attribute. The const_cast is needed only because CK_ATTRIBUTE's pointer is not
// const.
CK_ATTRIBUTE Attribute(CK_ATTRIBUTE_TYPE type, const QByteArray &value)
{
    return CK_ATTRIBUTE{type, const_cast<char *>(value.constData()), CK_ULONG(value.size())};
}

template<typename T>
CK_ATTRIBUTE Attribute(CK_ATTRIBUTE_TYPE type, const T &value)
{
    // For scalars such as CK_BBOOL or CK_OBJECT_CLASS the length is sizeof(T). Again, value must
    // still exist when the template is passed to the module.
    return CK_ATTRIBUTE{type, const_cast<T *>(&value), sizeof(value)};
}

// A logged-in session on the SoftHSM token, for fixtures that pkcs11-tool
// cannot make.
class FixtureSession
{
public:
    // Each step runs only if the one before it succeeded. Any failure leaves m_session empty,
    // which isValid reports, and the problem text is dropped.
    FixtureSession()
    {
        QString problem;
        m_module = Pkcs11Module::load(ModuleChoice{SoftToken::modulePath(), false}, &problem);
        if (m_module)
            m_session = TokenSession::open(*m_module, Uri(QStringLiteral("pkcs11:")), TokenSession::ReadWrite, &problem);
        QByteArray pin(SoftToken::Pin);
        // A refused login also resets the session, so a valid fixture is always logged in as the
        // user.
        if (m_session
            && m_session->api()->C_Login(m_session->handle(), CKU_USER, reinterpret_cast<CK_UTF8CHAR *>(pin.data()),
                                         CK_ULONG(pin.size()))
                   != CKR_OK)
            m_session.reset();
    }

    bool isValid() const { return m_session != nullptr; }

    // attributes is taken by value, but its entries still point at the caller's values, which must
    // live until this call returns. The new object's handle is not kept.
    CK_RV create(std::vector<CK_ATTRIBUTE> attributes) const
    {
        CK_OBJECT_HANDLE object = 0;
        return m_session->api()->C_CreateObject(m_session->handle(), attributes.data(), CK_ULONG(attributes.size()),
                                                &object);
    }

    // A pair of the Edwards curve named by curve (DER), labelled label.
    CK_RV generate(const QByteArray &curve, const QByteArray &label, const QByteArray &id) const
    {
        // yes lives until the call returns, which the pointers in both templates need.
        const CK_BBOOL yes = CK_TRUE;
        // CKA_TOKEN makes both halves persist on the token after this session closes, so the code
        // under test can find them in a session of its own.
        std::vector<CK_ATTRIBUTE> publicTemplate = {Attribute(CKA_TOKEN, yes), Attribute(CKA_EC_PARAMS, curve),
                                                Attribute(CKA_LABEL, label), Attribute(CKA_ID, id)};
        std::vector<CK_ATTRIBUTE> privateTemplate = {Attribute(CKA_TOKEN, yes), Attribute(CKA_SIGN, yes),
                                                 Attribute(CKA_LABEL, label), Attribute(CKA_ID, id)};
        // The pair-generation mechanism is passed with no parameter. The curve comes from
        // CKA_EC_PARAMS in the public template.
        CK_MECHANISM mechanism{CKM_EC_EDWARDS_KEY_PAIR_GEN, nullptr, 0};
        CK_OBJECT_HANDLE publicKey = 0;
        CK_OBJECT_HANDLE privateKey = 0;
        return m_session->api()->C_GenerateKeyPair(m_session->handle(), &mechanism, publicTemplate.data(),
                                                   CK_ULONG(publicTemplate.size()), privateTemplate.data(),
                                                   CK_ULONG(privateTemplate.size()), &publicKey, &privateKey);
    }

private:
    // Declared before m_session, so it is destroyed after it: the session closes while the module
    // is still loaded.
    std::unique_ptr<Pkcs11Module> m_module;
    std::unique_ptr<TokenSession> m_session;
};
} // namespace

class TestTokenSigning : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signsThroughUri_data();
    void signsThroughUri();
    void signsAsFileKeySigns();
    void tokenRefusals_data();
    void tokenRefusals();
    void generationRefusals_data();
    void generationRefusals();
    void moduleRefusals_data();
    void moduleRefusals();

private:
    bool startToken();
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString pinFile(const QString &pin);
    void checkWithReferences(const TokenKey &exported, const TokenSignature &signature, const QString &id);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SoftToken> m_token;
};

void TestTokenSigning::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTokenSigning::cleanup()
{
    // Dropping the SoftToken and unsetting the PIN variable keep one row's token and PIN from
    // reaching the next.
    m_token.reset();
    qunsetenv(PinVariable);
}

// A token with the keys of the tables: Ed25519 "ed" (id 01), ECDSA P-256
// "p256" (02), RSA "rsa" (03) and two Ed25519 keys both labelled "twin"
// (04, 05), all made by pkcs11-tool.
bool TestTokenSigning::startToken()
{
    // A non-empty reason means the token cannot be run here. QTest::qSkip is used because this
    // function returns bool, and callers return at once when it is false, since the skip does not
    // leave them by itself.
    const QString absent = SoftToken::unavailableReason();
    if (!absent.isEmpty()) {
        QTest::qSkip(qPrintable(absent), __FILE__, __LINE__);
        return false;
    }
    m_token = std::make_unique<SoftToken>();
    QString error;
    // The && chain stops at the first failure and leaves that step's reason in error. The order of
    // the calls fixes ids 01 to 05 as listed above.
    const bool made = m_token->initialize(&error)
                      && m_token->makeKeyPair(QStringLiteral("EC:edwards25519"), QStringLiteral("ed"),
                                              QStringLiteral("01"), &error)
                      && m_token->makeKeyPair(QStringLiteral("EC:prime256v1"), QStringLiteral("p256"),
                                              QStringLiteral("02"), &error)
                      && m_token->makeKeyPair(QStringLiteral("rsa:1024"), QStringLiteral("rsa"), QStringLiteral("03"),
                                              &error)
                      && m_token->makeKeyPair(QStringLiteral("EC:edwards25519"), QStringLiteral("twin"),
                                              QStringLiteral("04"), &error)
                      && m_token->makeKeyPair(QStringLiteral("EC:edwards25519"), QStringLiteral("twin"),
                                              QStringLiteral("05"), &error);
    if (!made)
        qWarning("%s", qPrintable(error));
    return made;
}

QString TestTokenSigning::pinFile(const QString &pin)
{
    // Always the same file, overwritten on each call, so the last call decides the PIN. The
    // trailing newline is what an editor would leave, and the logins that succeed with this file
    // show the reader accepts it.
    const QString file = path(QStringLiteral("pin.txt"));
    WriteFile(file, pin.toUtf8() + '\n');
    return file;
}

// The exported key is the token's: signify-openbsd verifies the signature
// with its public key file, and pkcs11-tool's own EdDSA signature of the
// message (Ed25519 is deterministic) is the same 64 bytes.
void TestTokenSigning::checkWithReferences(const TokenKey &exported, const TokenSignature &signature,
                                           const QString &id)
{
    QVERIFY2(exported.error.isEmpty(), qPrintable(exported.error));
    QVERIFY2(signature.error.isEmpty(), qPrintable(signature.error));
    // The library's own check comes first, then the signer's fingerprint must equal the exported
    // one.
    QCOMPARE(CheckSignatureFile(Message, signature.signatureFile, exported.key), QString());
    QCOMPARE(signature.signer.fingerprint, exported.fingerprint);
    // On a token the key number is derived from the key, not random, so the exported key must
    // carry DerivedKeyNumber of its own bytes.
    QCOMPARE(exported.key.keyNumber, DerivedKeyNumber(exported.key.key));

    QVERIFY(WriteFile(path(QStringLiteral("release.json")), Message));
    QVERIFY(WriteFile(path(QStringLiteral("release.json.sig")), signature.signatureFile));
    // PublicKeyFile writes the exported key in signify's public key format, as -p expects.
    QVERIFY(WriteFile(path(QStringLiteral("token.pub")), PublicKeyFile(exported.key)));
    QString error;
    // The skip is placed after the library checks, so those still run where signify is missing.
    // The pkcs11-tool comparison below is skipped with it.
    if (Signify().isEmpty())
        QSKIP("signify-openbsd is not installed (Debian package signify-openbsd)");
    QVERIFY2(RunTool(Signify(), {QStringLiteral("-V"), QStringLiteral("-q"), QStringLiteral("-p"),
                                 path(QStringLiteral("token.pub")), QStringLiteral("-m"),
                                 path(QStringLiteral("release.json"))},
                     nullptr, &error),
             qPrintable(error));
    // pkcs11-tool signs the same file through the EDDSA mechanism with the key of the same id, and
    // writes the raw signature bytes to tool.sig.
    QVERIFY2(m_token->runTool({QStringLiteral("--sign"), QStringLiteral("--mechanism"), QStringLiteral("EDDSA"),
                               QStringLiteral("--id"), id, QStringLiteral("--input-file"),
                               path(QStringLiteral("release.json")), QStringLiteral("--output-file"),
                               path(QStringLiteral("tool.sig"))},
                              &error),
             qPrintable(error));
    // Ed25519 is deterministic, so equal bytes show that both signatures come from the same key.
    // Hex makes a mismatch readable.
    QCOMPARE(SignatureBytes(signature.signatureFile).toHex(), ReadFile(path(QStringLiteral("tool.sig"))).toHex());
}

void TestTokenSigning::signsThroughUri_data()
{
    // pin and module say where the request gets each of them. The ourKey rows generate a key with
    // id A1 and label release, and the others use pkcs11-tool's key ed with id 01.
    QTest::addColumn<bool>("ourKey"); // made by GenerateTokenKey, else by pkcs11-tool
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("pin");    // "file", "variable" or "uri"
    QTest::addColumn<QString>("module"); // "option", "uri" or "p11-kit"

    QTest::newRow("our key by label and id, module option, PIN file")
        << true << "pkcs11:token=vandrel-test;object=release;id=%A1" << "file" << "option";
    QTest::newRow("our key by label, module in the URI, PIN variable")
        << true << "pkcs11:object=release;type=private" << "variable" << "uri";
    QTest::newRow("pkcs11-tool's key by id, pin-source in the URI")
        << false << "pkcs11:id=%01" << "uri" << "option";
    QTest::newRow("pkcs11-tool's key through p11-kit's proxy")
        << false << "pkcs11:token=vandrel-test;object=ed" << "file" << "p11-kit";
}

// A key made on the token (by us or by pkcs11-tool), its public key
// exported, a message signed through the URI: the signature holds for the
// library, for signify-openbsd and against pkcs11-tool's own.
void TestTokenSigning::signsThroughUri()
{
    QFETCH(bool, ourKey);
    QFETCH(QString, uri);
    QFETCH(QString, pin);
    QFETCH(QString, module);
    if (!startToken())
        return;
    // The p11-kit row needs both the proxy library and a p11-kit module file for SoftHSM; without
    // them the proxy would not reach the test token.
    if (module == QLatin1String("p11-kit") && !QLibrary(QString::fromLatin1(P11KitProxyName)).load())
        QSKIP("p11-kit's proxy module is not installed (Debian package p11-kit-modules)");
    if (module == QLatin1String("p11-kit") && !QFileInfo::exists(QStringLiteral("/usr/share/p11-kit/modules/softhsm2.module")))
        QSKIP("p11-kit is not configured with SoftHSM here (/usr/share/p11-kit/modules/softhsm2.module)");

    // The PIN file holds the right PIN in every row. Rows that take the PIN from elsewhere clear
    // request.pin below.
    const QString pinPath = pinFile(QString::fromLatin1(SoftToken::Pin));
    TokenKey made;
    if (ourKey) {
        // Generation always goes through the module option and the PIN file, so only the signing
        // path varies between rows.
        made = GenerateTokenKey(Request(QStringLiteral("pkcs11:object=release;id=%A1"), pinPath));
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QCOMPARE(made.tokenLabel, QString::fromLatin1(SoftToken::Label));
    }
    // fromNativeSeparators turns Windows backslashes into slashes, so the path holds only
    // characters that the query accepts as written.
    if (pin == QLatin1String("uri"))
        uri += QStringLiteral("?pin-source=file:") + QDir::fromNativeSeparators(pinPath);
    // module-path joins an existing pin-source with &, or starts the query with ? when there is
    // none.
    if (module == QLatin1String("uri"))
        uri += (uri.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + QStringLiteral("module-path=")
               + SoftToken::modulePath();
    TokenRequest request = Request(uri, pinPath);
    // Clearing the option leaves the module to the URI, or to p11-kit's proxy when the URI names
    // none. Keeping both would be refused as two modules named.
    if (module != QLatin1String("option"))
        request.modulePath.clear();
    // An empty PinSource makes the request look elsewhere: to the URI's pin-source or to the
    // environment variable set next.
    if (pin != QLatin1String("file"))
        request.pin = PinSource{};
    if (pin == QLatin1String("variable"))
        qputenv(PinVariable, SoftToken::Pin);

    // The key is exported in a separate call, so the signer's fingerprint below is checked against
    // an independent lookup of the same key.
    const TokenKey exported = ExportTokenPublicKey(request);
    // The signer knows its key before it signs (a manifest names it), and
    // signs more than once in one login.
    const TokenSigner signer(request);
    QVERIFY2(signer.error().isEmpty(), qPrintable(signer.error()));
    QCOMPARE(signer.key().fingerprint, exported.fingerprint);
    // A second message is signed first, so the signature of Message checked later is not the first
    // one made in this login.
    const QByteArray second = Message + "second\n";
    const TokenSignature other = signer.sign(second);
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    QCOMPARE(CheckSignatureFile(second, other.signatureFile, exported.key), QString());
    const TokenSignature signature = signer.sign(Message);
    if (ourKey) {
        // A key our generation made must export exactly as it was returned when it was created.
        QCOMPARE(exported.key.key.toHex(), made.key.key.toHex());
        QCOMPARE(exported.fingerprint, made.fingerprint);
    }
    // Ids are given in lower-case hex, as pkcs11-tool's --id takes them. a1 is the id written %A1
    // when the key was generated.
    checkWithReferences(exported, signature, ourKey ? QStringLiteral("a1") : QStringLiteral("01"));
}

// A file key imported onto the token signs there exactly as the file signs:
// the same 64 bytes and the same comment, only the key number (derived on
// the token, random in the file) differs.
void TestTokenSigning::signsAsFileKeySigns()
{
    if (!startToken())
        return;
    QByteArray secretFile;
    QByteArray publicFile;
    SecretKey secret;
    QVERIFY(MakeKeyFiles(&secretFile, &publicFile));
    QCOMPARE(ParseSecretKey(secretFile, &secret), QString());
    // signify's 64-byte secret holds the 32-byte seed followed by the 32-byte public key, and the
    // token takes the seed as CKA_VALUE.
    const QByteArray seed = secret.secret.left(32);
    // The public key is wrapped as a DER OCTET STRING with tag 04 and length 20 (32), the form
    // Ed25519PointKey reads.
    const QByteArray point = QByteArray::fromHex("0420") + secret.secret.mid(32);
    {
        // The fixture lives only in this block, so its session is closed and its module released
        // before SignWithToken opens its own.
        const FixtureSession fixture;
        QVERIFY(fixture.isValid());
        const CK_OBJECT_CLASS privateClass = CKO_PRIVATE_KEY;
        const CK_OBJECT_CLASS publicClass = CKO_PUBLIC_KEY;
        const CK_KEY_TYPE edwards = CKK_EC_EDWARDS;
        const CK_BBOOL yes = CK_TRUE;
        const QByteArray label("imported");
        const QByteArray id = QByteArray::fromHex("0e");
        // The curve is given as the PrintableString name, the same bytes pkcs11-tool writes for
        // its keys.
        const QByteArray curve = Ed25519CurveName();
        QCOMPARE(fixture.create({Attribute(CKA_CLASS, privateClass), Attribute(CKA_KEY_TYPE, edwards),
                                 Attribute(CKA_TOKEN, yes), Attribute(CKA_SIGN, yes), Attribute(CKA_LABEL, label),
                                 Attribute(CKA_ID, id), Attribute(CKA_EC_PARAMS, curve), Attribute(CKA_VALUE, seed)}),
                 CK_RV(CKR_OK));
        QCOMPARE(fixture.create({Attribute(CKA_CLASS, publicClass), Attribute(CKA_KEY_TYPE, edwards),
                                 Attribute(CKA_TOKEN, yes), Attribute(CKA_VERIFY, yes), Attribute(CKA_LABEL, label),
                                 Attribute(CKA_ID, id), Attribute(CKA_EC_PARAMS, curve), Attribute(CKA_EC_POINT, point)}),
                 CK_RV(CKR_OK));
    }
    const TokenSignature onToken = SignWithToken(
        Request(QStringLiteral("pkcs11:object=imported"), pinFile(QString::fromLatin1(SoftToken::Pin))), Message);
    QVERIFY2(onToken.error.isEmpty(), qPrintable(onToken.error));
    const QByteArray fromFile = SignatureFile(Message, secret);
    // The raw 64 bytes and the first line, the comment, must match the file key's signature. Only
    // the key number in the payload may differ.
    QCOMPARE(SignatureBytes(onToken.signatureFile).toHex(), SignatureBytes(fromFile).toHex());
    QCOMPARE(onToken.signatureFile.left(onToken.signatureFile.indexOf('\n')), fromFile.left(fromFile.indexOf('\n')));
    // The token reports the public key and fingerprint that belong to the secret itself, so the
    // import kept the pair together.
    QCOMPARE(onToken.signer.key.key, PublicKeyOf(secret).key);
    QCOMPARE(onToken.signer.fingerprint, KeyFingerprint(PublicKeyOf(secret).key));
}

void TestTokenSigning::tokenRefusals_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("pin"); // "file:TEXT", "variable:TEXT", "missing file", "folder"
    QTest::addColumn<QString>("reason");

    // pin holds the file: prefix and the right PIN. The forms of the pin column are decoded in
    // tokenRefusals.
    const QString pin = QStringLiteral("file:") + QLatin1String(SoftToken::Pin);
    QTest::newRow("wrong PIN") << "pkcs11:object=ed" << "file:" + WrongPin
                               << "token \"vandrel-test\" refuses the login: the PIN is wrong (CKR_PIN_INCORRECT)";
    QTest::newRow("no such object")
        << "pkcs11:object=nope" << pin << "token \"vandrel-test\" holds no private key with object \"nope\"";
    QTest::newRow("no such id") << "pkcs11:object=ed;id=%09" << pin
                                << "token \"vandrel-test\" holds no private key with object \"ed\", id 09";
    // An absent token is reported together with the tokens that are present.
    QTest::newRow("no such token") << "pkcs11:token=absent;object=ed" << pin
                                   << "matches the URI (tokens present: \"vandrel-test\")";
    QTest::newRow("an ECDSA P-256 key")
        << "pkcs11:object=p256" << pin
        << "the private key with object \"p256\" on token \"vandrel-test\" is an EC (ECDSA) key on curve P-256, "
           "not an Ed25519 key";
    QTest::newRow("an RSA key") << "pkcs11:id=%03" << pin << "is an RSA key, not an Ed25519 key";
    QTest::newRow("an Ed448 key") << "pkcs11:object=ed448" << pin
                                  << "is an Edwards-curve key on curve Ed448, not an Ed25519 key";
    // Two private keys labelled twin, with ids 04 and 05, make the selection ambiguous, and it is
    // refused rather than guessed.
    QTest::newRow("two keys match") << "pkcs11:object=twin" << pin
                                    << "holds 2 keys that match (private key with object \"twin\")";
    QTest::newRow("a public key asked to sign")
        << "pkcs11:object=ed;type=public" << pin << "type=public; a key of type=private is needed";
    QTest::newRow("PIN file missing") << "pkcs11:object=ed" << "missing file"
                                      << "the PIN for token \"vandrel-test\" cannot be read: the PIN file";
    QTest::newRow("PIN file a folder") << "pkcs11:object=ed" << "folder" << "is not a regular file";
    QTest::newRow("PIN file empty") << "pkcs11:object=ed" << "file:" << "is empty";
    QTest::newRow("PIN variable empty")
        << "pkcs11:object=ed" << "variable:" << "the environment variable VANDREL_PKCS11_PIN is empty";
    // pin-source=|/bin/cat is refused even though the variable holds a PIN, so the unsupported
    // source is not silently replaced.
    QTest::newRow("pin-source a program") << "pkcs11:object=ed?pin-source=|/bin/cat" << "variable:1234"
                                          << "a program that prints the PIN is not supported";
    QTest::newRow("two modules named") << "pkcs11:object=ed?module-path=/elsewhere/module.so" << pin
                                       << "name two modules";
}

void TestTokenSigning::tokenRefusals()
{
    QFETCH(QString, uri);
    QFETCH(QString, pin);
    QFETCH(QString, reason);
    if (!startToken())
        return;
    // Only this row needs an Ed448 key, which is made with id 06 on the token started above. A
    // SoftHSM that cannot make one skips the row and shows the module's result.
    if (QByteArray(QTest::currentDataTag()) == "an Ed448 key") {
        const FixtureSession fixture;
        QVERIFY(fixture.isValid());
        // RFC 8410's identifier of Ed448, 1.3.101.113.
        const CK_RV made = fixture.generate(QByteArray::fromHex("06032b6571"), "ed448", QByteArray::fromHex("06"));
        if (made != CKR_OK)
            QSKIP(qPrintable(QStringLiteral("SoftHSM makes no Ed448 key here: %1").arg(Pkcs11ResultText(made))));
    }
    // pin.txt is in the test folder. It is written only for file: rows, so the missing file row
    // finds nothing, and the folder row points at the test folder itself.
    TokenRequest request = Request(uri, path(QStringLiteral("pin.txt")));
    // pin.mid(5) drops the file: prefix, so file: alone writes an empty file. variable: rows drop
    // their 9-character prefix the same way.
    if (pin.startsWith(QLatin1String("file:")))
        WriteFile(request.pin.name, pin.mid(5).toUtf8());
    else if (pin == QLatin1String("folder"))
        request.pin.name = m_dir->path();
    else if (pin.startsWith(QLatin1String("variable:"))) {
        // Without a file source, the PIN comes from the environment variable set next.
        request.pin = PinSource{};
        qputenv(PinVariable, pin.mid(9).toUtf8());
    }
    const TokenSignature signature = SignWithToken(request, Message);
    QVERIFY2(signature.error.contains(reason), qPrintable(signature.error));
    // A refusal produces no signature file at all, not a partial one.
    QVERIFY(signature.signatureFile.isEmpty());
}

void TestTokenSigning::generationRefusals_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("reason");

    const QString pin = QString::fromLatin1(SoftToken::Pin);
    QTest::newRow("label taken") << "pkcs11:object=ed" << pin
                                 << "token \"vandrel-test\" already holds an object with label \"ed\"; it is not "
                                    "replaced";
    QTest::newRow("id taken") << "pkcs11:object=new;id=%01" << pin << "already holds an object with id 01";
    QTest::newRow("no label") << "pkcs11:id=%07" << pin << "the URI names no object=";
    QTest::newRow("wrong PIN") << "pkcs11:object=new" << WrongPin << "the PIN is wrong (CKR_PIN_INCORRECT)";
    QTest::newRow("a certificate") << "pkcs11:object=new;type=cert" << pin
                                   << "type=cert; a key of type=private or type=public is needed";
}

// Generation that is refused leaves the token as it was: the key "ed" is
// still the same key.
void TestTokenSigning::generationRefusals()
{
    QFETCH(QString, uri);
    QFETCH(QString, pin);
    QFETCH(QString, reason);
    if (!startToken())
        return;
    // The key is exported before and after generation with the row's PIN file. This succeeds in
    // the wrong PIN row too, so export does not depend on the PIN being right.
    const TokenRequest existing = Request(QStringLiteral("pkcs11:object=ed"), pinFile(pin));
    const TokenKey before = ExportTokenPublicKey(existing);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));

    const TokenKey made = GenerateTokenKey(Request(uri, pinFile(pin)));
    QVERIFY2(made.error.contains(reason), qPrintable(made.error));
    QVERIFY(made.key.key.isEmpty());
    const TokenKey after = ExportTokenPublicKey(existing);
    // Key ed must still have the same public key, so a refused generation replaced nothing.
    QCOMPARE(after.key.key.toHex(), before.key.key.toHex());
    // No object labelled new may be left behind, whichever row refused.
    QVERIFY(!ExportTokenPublicKey(Request(QStringLiteral("pkcs11:object=new"), pinFile(pin))).error.isEmpty());
}

void TestTokenSigning::moduleRefusals_data()
{
    QTest::addColumn<QString>("module"); // "p11-kit": none named
    QTest::addColumn<QString>("reason");

#ifdef Q_OS_WIN
    // suffix builds the module file names for this platform. library and libraryPath are ordinary
    // system libraries without C_GetFunctionList, one loaded by name and one by full path.
    const QString suffix = QStringLiteral(".dll");
    const QString library = QStringLiteral("kernel32.dll");
    const QString libraryPath = QStringLiteral("C:/windows/system32/kernel32.dll");
#else
    const QString suffix = QStringLiteral(".so");
    const QString library = QStringLiteral("libz.so.1");
    const QString libraryPath = QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6");
#endif
    // TEMP stands for the test folder and is replaced in moduleRefusals.
    QTest::newRow("module missing") << "TEMP/absent-module" + suffix << "absent-module" + suffix + "\" does not exist";
    QTest::newRow("a text file, not a library") << "TEMP/text-module" + suffix << "\" cannot be loaded: ";
    QTest::newRow("a library that is not a PKCS#11 module, by name")
        << library << "library \"" + library + "\" is not a PKCS#11 module: it has no C_GetFunctionList";
    QTest::newRow("a library that is not a PKCS#11 module, by path")
        << libraryPath << "is not a PKCS#11 module: it has no C_GetFunctionList";
    QTest::newRow("no module named, no p11-kit")
        << "p11-kit"
        << "no PKCS#11 module was named (module-path= in the URI, or the module option), and p11-kit's proxy "
           "module (p11-kit-proxy), which offers the modules p11-kit is set up with, is not installed (on Debian: "
           "package p11-kit-modules): ";
}

// Refused before any token is reached, with the module named and the
// reason, on every system.
void TestTokenSigning::moduleRefusals()
{
    QFETCH(QString, module);
    QFETCH(QString, reason);
    // The no-module row can only be checked where the proxy is missing, since otherwise it would
    // be used.
    if (module == QLatin1String("p11-kit") && QLibrary(QString::fromLatin1(P11KitProxyName)).load())
        QSKIP("p11-kit's proxy module is installed here: signsThroughUri signs through it");
    // The by-path row names a fixed system location and is skipped where that file is absent.
    if (module.startsWith(QLatin1Char('/')) && !QFileInfo::exists(module))
        QSKIP(qPrintable(QStringLiteral("%1 is not here").arg(module)));
    module.replace(QStringLiteral("TEMP"), m_dir->path());
    // Both suffixes are written, so the text-file row works on every platform without asking which
    // one this is.
    WriteFile(path(QStringLiteral("text-module.so")), "not a library\n");
    WriteFile(path(QStringLiteral("text-module.dll")), "not a library\n");

    // pin.txt is never written here, so each refusal must come before the PIN is read.
    TokenRequest request = Request(QStringLiteral("pkcs11:object=ed"), path(QStringLiteral("pin.txt")));
    // An empty path leaves the choice to p11-kit's proxy.
    request.modulePath = module == QLatin1String("p11-kit") ? QString() : module;
    const TokenSignature signature = SignWithToken(request, Message);
    QVERIFY2(signature.error.contains(reason), qPrintable(signature.error));
    // Exporting must be refused with the same module reason as signing.
    const TokenKey exported = ExportTokenPublicKey(request);
    QVERIFY2(exported.error.contains(reason), qPrintable(exported.error));
}

QTEST_GUILESS_MAIN(TestTokenSigning)
#include "tst_tokensigning.moc"
