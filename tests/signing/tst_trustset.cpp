// Key identity and trust: fingerprints as sha256sum computes them; a trust
// set of several keys that names the key that verified a signature, or why
// none did; revocation that wins over trust; and the files they come from.

#include "keyidentity.h"
#include "referencetools.h"
#include "testfiles.h"
#include "trustset.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The bytes every signature in verdicts is made over and checked against; rows with otherBytes
// sign this text plus one space, so the signature is well formed but covers different bytes.
const QByteArray Message = QByteArrayLiteral("{\n  \"format\": \"vandrel-release/1\"\n}\n");

// One freshly made key pair, kept three ways: the parsed secret key that signs, the parsed public
// key, and the public key file text as it is written into the key folder.
struct KeyPair
{
    SecretKey secret;
    PublicKey key;
    QByteArray publicFile;
};

// Makes a pair of key files and parses them. If MakeKeyFiles fails, the secret is left unparsed,
// and init refuses the pair through its check that both secrets are non-empty.
KeyPair NewPair()
{
    KeyPair pair;
    QByteArray secretFile;
    if (MakeKeyFiles(&secretFile, &pair.publicFile))
        ParseSecretKey(secretFile, &pair.secret);
    ParsePublicKey(pair.publicFile, &pair.key);
    return pair;
}
} // namespace

// Data-driven tests of key fingerprints, of trust sets built from key files and folders, of
// signature verdicts and of revocation lists, each run in a fresh temporary folder made by init.
class TestTrustSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fingerprintIsSha256OfKey();
    void verdicts_data();
    void verdicts();
    void keysFromFoldersAndFiles();
    void unreadableKeysRefused_data();
    void unreadableKeysRefused();
    void revocations_data();
    void revocations();

private:
    // The absolute path of name inside the current temporary folder; expected reasons name files
    // by these full paths.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Replaced by init before each test function and each data row, which removes the previous
    // folder and its files, so every row starts with only keys/a.pub and keys/b.pub.
    std::unique_ptr<QTemporaryDir> m_dir;
    // New keys are made on every init, so fingerprints and key numbers differ between runs; the
    // data rows refer to them only through placeholders that verdicts fills in.
    KeyPair m_a;
    KeyPair m_b;
};

void TestTrustSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_a = NewPair();
    m_b = NewPair();
    // An empty secret means MakeKeyFiles or ParseSecretKey failed; signing with it would make
    // every verdict row fail for an unrelated reason.
    QVERIFY(!m_a.secret.secret.isEmpty() && !m_b.secret.secret.isEmpty());
    // verdicts adds c.pub to this folder, unreadableKeysRefused writes a damaged c.pub into it,
    // and keysFromFoldersAndFiles reads it as a whole.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("keys")));
    QVERIFY(WriteFile(path(QStringLiteral("keys/a.pub")), m_a.publicFile));
    QVERIFY(WriteFile(path(QStringLiteral("keys/b.pub")), m_b.publicFile));
}

// The fingerprint is what sha256sum prints for the 32 key bytes; a token
// key's number is the first 8 bytes of that digest.
void TestTrustSet::fingerprintIsSha256OfKey()
{
    const QString fingerprint = KeyFingerprint(m_a.key.key);
    QVERIFY(IsKeyFingerprint(fingerprint));
    QCOMPARE(fingerprint, fingerprint.toLower());
    // 16 hex digits are 8 bytes; toHex writes lower case, which matches the lower-case fingerprint
    // checked just above.
    QCOMPARE(DerivedKeyNumber(m_a.key.key).toHex(), fingerprint.left(16).toLatin1());
    QVERIFY(KeyFingerprint(m_b.key.key) != fingerprint);
    // The checks above need no outside tool; only the comparison with sha256sum is skipped.
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    QVERIFY(WriteFile(path(QStringLiteral("a.raw")), m_a.key.key));
    QByteArray output;
    QString error;
    QVERIFY2(RunTool(QStringLiteral("sha256sum"), {path(QStringLiteral("a.raw"))}, &output, &error), qPrintable(error));
    // sha256sum prints the 64-digit digest and then the file name; left(64) keeps only the digest.
    QCOMPARE(QString::fromLatin1(output.left(64)), fingerprint);
}

void TestTrustSet::verdicts_data()
{
    // revoked is "a" or empty; signer is "a", "b" or "truncated", the last being A's signature cut
    // short; verifiedBy is the letter whose file and fingerprint the verdict must name, or empty;
    // reason is a part of the expected text, with FINGERPRINT_A, NUMBER_A and KEYS filled in by
    // verdicts.
    QTest::addColumn<QString>("trusted"); // key files, in order: a, b, or c (b's key under a's key number)
    QTest::addColumn<QString>("revoked");
    QTest::addColumn<QString>("signer");
    QTest::addColumn<bool>("otherBytes");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("verifiedBy");
    QTest::addColumn<QString>("reason");

    QTest::newRow("A and B trusted: A's verifies, by A")
        << "ab" << "" << "a" << false << int(TrustVerdict::Verified) << "a" << "";
    QTest::newRow("A and B trusted: B's verifies, by B")
        << "ab" << "" << "b" << false << int(TrustVerdict::Verified) << "b" << "";
    // A revoked key still matches the signature, so the verdict names it as the key, yet the
    // outcome is Revoked rather than Verified.
    QTest::newRow("A revoked: A's fails with that reason")
        << "ab" << "a" << "a" << false << int(TrustVerdict::Revoked) << "a"
        << "was made with a revoked key: key FINGERPRINT_A from \"KEYS/a.pub\"";
    QTest::newRow("A revoked: B's still verifies")
        << "ab" << "a" << "b" << false << int(TrustVerdict::Verified) << "b" << "";
    // Revoking a key does not add it to the set: a revoked key that is not trusted gives
    // UnknownKey, not Revoked.
    QTest::newRow("A revoked, not trusted: A's key is unknown")
        << "b" << "a" << "a" << false << int(TrustVerdict::UnknownKey) << "" << "which none of the 1 trusted keys has";
    QTest::newRow("a trust set without the signing key")
        << "b" << "" << "a" << false << int(TrustVerdict::UnknownKey) << ""
        << "was made with key number NUMBER_A, which none of the 1 trusted keys has";
    // AddTrustedKeys accepts an empty list of files without a problem, and the reason then counts
    // 0 trusted keys.
    QTest::newRow("an empty trust set")
        << "" << "" << "a" << false << int(TrustVerdict::UnknownKey) << "" << "none of the 0 trusted keys has";
    // The key number matches, so A's key is tried and named in the reason, but the verdict carries
    // no key because nothing verified.
    QTest::newRow("A's signature of other bytes")
        << "ab" << "" << "a" << true << int(TrustVerdict::BadSignature) << ""
        << "does not match the signed file (key FINGERPRINT_A from \"KEYS/a.pub\")";
    // c is found first by A's key number but holds B's key bytes and fails; the row expects the
    // set to go on to a and verify, so one failing key of a number does not end the search.
    QTest::newRow("another key of A's number first, then A")
        << "ca" << "" << "a" << false << int(TrustVerdict::Verified) << "a" << "";
    // When every key of the signer's number fails, the outcome is BadSignature, not UnknownKey.
    QTest::newRow("only another key of A's number")
        << "c" << "" << "a" << false << int(TrustVerdict::BadSignature) << "" << "does not match the signed file";
    QTest::newRow("a truncated signature file")
        << "ab" << "" << "truncated" << false << int(TrustVerdict::Malformed) << ""
        << "is not in signify's format (a comment line and a base64 line)";
}

void TestTrustSet::verdicts()
{
    QFETCH(QString, trusted);
    QFETCH(QString, revoked);
    QFETCH(QString, signer);
    QFETCH(bool, otherBytes);
    QFETCH(int, outcome);
    QFETCH(QString, verifiedBy);
    QFETCH(QString, reason);

    // c: B's key under A's key number, as two keys of one number would be.
    QVERIFY(WriteFile(path(QStringLiteral("keys/c.pub")), PublicKeyFile(PublicKey{m_a.key.keyNumber, m_b.key.key})));
    QStringList files;
    for (const QChar name : trusted)
        files << path(QStringLiteral("keys/%1.pub").arg(name));
    TrustSet trust;
    QCOMPARE(AddTrustedKeys(files, &trust), QString());
    const QString fingerprintA = KeyFingerprint(m_a.key.key);
    // The revocation is applied after the keys are added, as a one-line list holding A's
    // fingerprint.
    if (revoked == QLatin1String("a"))
        QCOMPARE(ParseRevocations(fingerprintA.toUtf8() + '\n', &trust.revoked), QString());

    // Any signer other than "b", "truncated" included, signs with A's secret.
    const SecretKey &secret = signer == QLatin1String("b") ? m_b.secret : m_a.secret;
    QByteArray signature = SignatureFile(otherBytes ? Message + ' ' : Message, secret);
    if (signer == QLatin1String("truncated"))
        signature.chop(10);
    const TrustVerdict verdict = CheckTrustedSignature(Message, signature, trust);

    // KEYS becomes the absolute folder path, so "KEYS/a.pub" matches the source as the expected
    // path built below.
    reason.replace(QStringLiteral("FINGERPRINT_A"), fingerprintA)
        .replace(QStringLiteral("NUMBER_A"), QString::fromLatin1(m_a.key.keyNumber.toHex()))
        .replace(QStringLiteral("KEYS"), path(QStringLiteral("keys")));
    // A containment check: rows give only the part of the reason that matters, and an empty
    // expected reason matches any text.
    QVERIFY2(verdict.reason.contains(reason), qPrintable(verdict.reason));
    QCOMPARE(int(verdict.outcome), outcome);
    QCOMPARE(verdict.verified(), outcome == TrustVerdict::Verified);
    if (outcome == TrustVerdict::Verified)
        QVERIFY(verdict.reason.isEmpty());
    // With no verifying key, the verdict's source must be empty, for BadSignature and UnknownKey
    // alike.
    const QString expectedSource = verifiedBy.isEmpty() ? QString() : path(QStringLiteral("keys/%1.pub").arg(verifiedBy));
    QCOMPARE(verdict.key.source, expectedSource);
    if (!verifiedBy.isEmpty())
        QCOMPARE(verdict.key.fingerprint, KeyFingerprint(verifiedBy == QLatin1String("a") ? m_a.key.key : m_b.key.key));
}

// A folder gives its .pub files in name order, nothing else; a key given
// again (as a file beside its folder) is kept once.
void TestTrustSet::keysFromFoldersAndFiles()
{
    QVERIFY(WriteFile(path(QStringLiteral("keys/notes.txt")), "not a key\n"));
    // Not a valid key, so reading it would make AddTrustedKeys return a problem; the empty result
    // shows that a name starting with a dot is skipped.
    QVERIFY(WriteFile(path(QStringLiteral("keys/.hidden.pub")), "not read\n"));
    TrustSet trust;
    // The folder first, then b.pub again: the count of 2 shows that the same file, given twice, is
    // added once.
    QCOMPARE(AddTrustedKeys({path(QStringLiteral("keys")), path(QStringLiteral("keys/b.pub"))}, &trust), QString());
    QCOMPARE(trust.keys.size(), 2);
    QCOMPARE(trust.keys.at(0).source, path(QStringLiteral("keys/a.pub")));
    QCOMPARE(trust.keys.at(0).key.key, m_a.key.key);
    QCOMPARE(trust.keys.at(0).fingerprint, KeyFingerprint(m_a.key.key));
    QCOMPARE(trust.keys.at(1).source, path(QStringLiteral("keys/b.pub")));
    QCOMPARE(trust.keys.at(1).key.key, m_b.key.key);
}

void TestTrustSet::unreadableKeysRefused_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a folder without .pub files") << "empty" << "the key folder \"DIR/empty\" holds no *.pub file";
    QTest::newRow("a missing file") << "absent.pub" << "public key \"DIR/absent.pub\" does not exist";
    // The folder read meets the damaged c.pub written by the test and refuses the whole folder,
    // though a.pub and b.pub are fine.
    QTest::newRow("a damaged key in a folder")
        << "keys" << "public key \"DIR/keys/c.pub\" does not hold 42 bytes of base64";
    QTest::newRow("a secret key given as public") << "a.key" << "public key \"DIR/a.key\" does not hold 42 bytes";
}

// One unreadable key refuses the whole set, naming its file.
void TestTrustSet::unreadableKeysRefused()
{
    QFETCH(QString, given);
    QFETCH(QString, reason);
    // Made for every row, but only the first row reads it; it holds nothing.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("empty")));
    // Only the first 60 bytes of a valid public key file, so its base64 no longer decodes to the
    // expected length.
    QVERIFY(WriteFile(path(QStringLiteral("keys/c.pub")), m_a.publicFile.left(60) + '\n'));
    QByteArray secretFile;
    QByteArray publicFile;
    // A separate pair, whose secret file is written as a.key for the last row.
    QVERIFY(MakeKeyFiles(&secretFile, &publicFile));
    QVERIFY(WriteFile(path(QStringLiteral("a.key")), secretFile));
    TrustSet trust;
    const QString problem = AddTrustedKeys({path(given)}, &trust);
    QVERIFY2(problem.contains(reason.replace(QStringLiteral("DIR"), m_dir->path())), qPrintable(problem));
}

void TestTrustSet::revocations_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("fingerprints");
    QTest::addColumn<QString>("reason");

    const QByteArray one = "4d1a0b8c1f3e2d5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c";
    const QByteArray two = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
    // A leading comment, a blank line, leading spaces and a trailing comment after a fingerprint
    // are all allowed.
    QTest::newRow("fingerprints, comments and blank lines")
        << "# keys lost in 2026\n" + one + "\n\n  " + two + "  # the old laptop\n" << QStringList{one, two} << "";
    // Stored in lower case, as KeyFingerprint writes them, so a revocation matches whatever case
    // it was written in.
    QTest::newRow("upper case, kept in lower case") << one.toUpper() + "\n" << QStringList{one} << "";
    QTest::newRow("CR LF lines") << one + "\r\n" + two + "\r\n" << QStringList{one, two} << "";
    QTest::newRow("no final line end") << one << QStringList{one} << "";
    // A list with no fingerprints is valid and revokes nothing.
    QTest::newRow("only comments") << QByteArray("# none yet\n") << QStringList{} << "";
    QTest::newRow("a short fingerprint")
        << "# lost\n" + one.left(63) + "\n" << QStringList{}
        << QString::fromLatin1("line 2: \"" + one.left(63)
                               + "\" is not a key fingerprint (64 hexadecimal digits, the SHA-256 of a public key)");
    // A 16-digit key number is refused; only full fingerprints revoke.
    QTest::newRow("a key number instead") << one.left(16) + "\n" << QStringList{} << "line 1: ";
    QTest::newRow("two on one line") << one + " " + two + "\n" << QStringList{} << "line 1: ";
    QTest::newRow("not hexadecimal") << one.left(63) + "g\n" << QStringList{} << "is not a key fingerprint";
    QTest::newRow("a prefixed fingerprint") << "SHA256:" + one + "\n" << QStringList{} << "is not a key fingerprint";
}

// A malformed line refuses the whole list: a revocation must never be
// dropped unnoticed.
void TestTrustSet::revocations()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, fingerprints);
    QFETCH(QString, reason);
    QVERIFY(WriteFile(path(QStringLiteral("revoked.txt")), contents));
    TrustSet trust;
    const QString problem = ReadRevocations(path(QStringLiteral("revoked.txt")), &trust);
    if (reason.isEmpty()) {
        QCOMPARE(problem, QString());
        // Compared as sets, so order does not matter.
        QCOMPARE(trust.revoked, QSet<QString>(fingerprints.begin(), fingerprints.end()));
    } else {
        QVERIFY2(problem.startsWith(QStringLiteral("revocation list \"%1\", ").arg(path(QStringLiteral("revoked.txt")))),
                 qPrintable(problem));
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        // On refusal, nothing from the list is kept, not even the good lines before the bad one.
        QVERIFY(trust.revoked.isEmpty());
    }
}

// Runs the tests under a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestTrustSet)
#include "tst_trustset.moc"
