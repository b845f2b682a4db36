// A signature made elsewhere: signify-openbsd makes the keys and signs the
// exact bytes handed out; only a signature that verifies with a trusted,
// unrevoked key is accepted, whatever else is wrong with the others.

#include "keyidentity.h"
#include "outsidesignature.h"
#include "referencetools.h"
#include "testfiles.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Every check verifies against these bytes. The "other bytes" row gets a signature of these bytes
// plus one newline, so it differs only in content.
const QByteArray Message = QByteArrayLiteral("{\n  \"format\": \"vandrel-release/2\"\n}\n");

QString Signify()
{
    return QStandardPaths::findExecutable(QStringLiteral("signify-openbsd"));
}
} // namespace

class TestOutsideSignature : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void signifySignatures_data();
    void signifySignatures();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    bool signify(const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOutsideSignature::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Logs the tool's error text when the run fails, so the QVERIFY around each call shows the reason
// in the test log.
bool TestOutsideSignature::signify(const QStringList &arguments)
{
    QString error;
    const bool ran = RunTool(Signify(), arguments, nullptr, &error);
    if (!ran)
        qWarning("%s", qPrintable(error));
    return ran;
}

void TestOutsideSignature::signifySignatures_data()
{
    // Each row changes one thing against otherwise good input, so each verdict is caused by a
    // single difference.
    QTest::addColumn<QString>("signer");  // the signify key that signs: "release" or "other"
    QTest::addColumn<QString>("damage");  // "", "truncated", "missing", "other bytes"
    QTest::addColumn<bool>("revokeRelease");
    QTest::addColumn<bool>("oneKey");     // the key given alone rather than in a trust set
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");

    QTest::newRow("signify -S with the release key: accepted")
        << "release" << "" << false << false << int(TrustVerdict::Verified) << "";
    QTest::newRow("the same, the key given alone")
        << "release" << "" << false << true << int(TrustVerdict::Verified) << "";
    QTest::newRow("another key's signature")
        << "other" << "" << false << false << int(TrustVerdict::UnknownKey) << "which none of the 1 trusted keys has";
    QTest::newRow("another key's signature, the key given alone")
        << "other" << "" << false << true << int(TrustVerdict::UnknownKey) << "which none of the 1 trusted keys has";
    QTest::newRow("a truncated signature")
        << "release" << "truncated" << false << false << int(TrustVerdict::Malformed) << "is not in signify's format";
    QTest::newRow("no signature file")
        << "release" << "missing" << false << false << int(TrustVerdict::Malformed) << "does not exist";
    QTest::newRow("a signature of other bytes (an earlier manifest)")
        << "release" << "other bytes" << false << false << int(TrustVerdict::BadSignature)
        << "does not match the signed file";
    QTest::newRow("a signature by a revoked key")
        << "release" << "" << true << false << int(TrustVerdict::Revoked) << "was made with a revoked key";
}

void TestOutsideSignature::signifySignatures()
{
    QFETCH(QString, signer);
    QFETCH(QString, damage);
    QFETCH(bool, revokeRelease);
    QFETCH(bool, oneKey);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    if (!ReferenceToolsAvailable)
        QSKIP(ReferenceToolsAbsent);
    if (Signify().isEmpty())
        QSKIP("signify-openbsd is not installed (Debian package signify-openbsd)");
    // Two fresh pairs are made per row, with -n so signify asks for no passphrase. Only
    // release.pub is trusted below, which makes "other" the foreign signer.
    for (const char *name : {"release", "other"})
        QVERIFY(signify({QStringLiteral("-G"), QStringLiteral("-n"), QStringLiteral("-p"),
                         path(QStringLiteral("%1.pub").arg(QLatin1String(name))), QStringLiteral("-s"),
                         path(QStringLiteral("%1.sec").arg(QLatin1String(name)))}));
    // The bytes handed out to be signed, or others for the damaged row.
    const QByteArray handedOut = damage == QLatin1String("other bytes") ? Message + "\n" : Message;
    // signify -S writes its signature to manifest.json.sig beside the message, which is the path
    // read below.
    QVERIFY(WriteFile(path(QStringLiteral("manifest.json")), handedOut));
    QVERIFY(signify({QStringLiteral("-S"), QStringLiteral("-s"), path(signer + QStringLiteral(".sec")),
                     QStringLiteral("-m"), path(QStringLiteral("manifest.json"))}));
    const QString signaturePath = path(QStringLiteral("manifest.json.sig"));
    // Dropping the last 20 bytes cuts into the base64 payload, so the file no longer parses. The
    // missing row removes the file altogether.
    if (damage == QLatin1String("truncated"))
        QVERIFY(WriteFile(signaturePath, ReadFile(signaturePath).chopped(20)));
    if (damage == QLatin1String("missing"))
        QVERIFY(QFile::remove(signaturePath));

    TrustSet trust;
    // Exactly one trusted key, which is where the "1 trusted keys" in the expected reasons comes
    // from. An empty string means the key file was accepted.
    QCOMPARE(AddTrustedKeys({path(QStringLiteral("release.pub"))}, &trust), QString());
    // Revocation is by fingerprint and leaves the key in trust.keys, so the verdict must tell a
    // revoked key apart from an unknown one.
    if (revokeRelease)
        trust.revoked << trust.keys.constFirst().fingerprint;
    QByteArray contents;
    // Both entry points check against Message, not handedOut. The single-key form is given the
    // file's bytes, while the trust-set form reads the path and hands the bytes back through
    // contents.
    const TrustVerdict verdict = oneKey ? CheckOutsideSignature(Message, ReadFile(signaturePath), trust.keys.first().key)
                                        : CheckOutsideSignatureFile(Message, signaturePath, trust, &contents);
    // The reason is matched as a substring and printed on failure. An empty expected reason
    // matches any text.
    QVERIFY2(verdict.reason.contains(reason), qPrintable(verdict.reason));
    QCOMPARE(int(verdict.outcome), outcome);
    // A verified verdict names the signing key by the fingerprint of the trusted key. The set form
    // hands back exactly the bytes it read.
    if (verdict.verified()) {
        QCOMPARE(verdict.key.fingerprint, KeyFingerprint(trust.keys.constFirst().key.key));
        if (!oneKey)
            QCOMPARE(contents, ReadFile(signaturePath));
    }
}

QTEST_GUILESS_MAIN(TestOutsideSignature)
#include "tst_outsidesignature.moc"
