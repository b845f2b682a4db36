// How tokens describe an Edwards-curve key: the curve of CKA_EC_PARAMS in
// each form tokens write, and the 32 key bytes of CKA_EC_POINT. The expected
// bytes come from outside: RFC 8410's identifiers and what OpenSC's
// pkcs11-tool printed for SoftHSM's keys.

#include "edwardskey.h"

#include <QTest>

namespace {
// pkcs11-tool --keypairgen --key-type EC:edwards25519 on SoftHSM 2.6.1.
const char ToolEd25519Parameters[] = "130c656477617264733235353139";
// ToolEd25519Key is ToolEd25519Point without its first two bytes, 04 and 20, which are the DER tag
// and length in front of the 32 key bytes. The two strings must stay in step.
const char ToolEd25519Point[] = "04204a445fd652725964888b884754b6505badf282ab1b15350c9dead259bc323675";
const char ToolEd25519Key[] = "4a445fd652725964888b884754b6505badf282ab1b15350c9dead259bc323675";
} // namespace

class TestEdwardsKey : public QObject
{
    Q_OBJECT

private slots:
    void curves_data();
    void curves();
    void points_data();
    void points();
    void newKeyParameters();
};

void TestEdwardsKey::curves_data()
{
    // Parameters are written as hex so that each row can be copied from a tool's output. curves()
    // decodes them before parsing.
    QTest::addColumn<QByteArray>("parameters"); // hex
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ed25519");

    // CurveName and IsEd25519 are checked on the same bytes. Three encodings name Ed25519, Ed448
    // and P-256 are named but are not Ed25519, and the last three rows must give the empty name.
    QTest::newRow("PrintableString edwards25519 (pkcs11-tool)") << QByteArray(ToolEd25519Parameters) << "Ed25519" << true;
    QTest::newRow("RFC 8410 id-Ed25519") << QByteArray("06032b6570") << "Ed25519" << true;
    QTest::newRow("GnuPG's Ed25519 identifier") << QByteArray("06092b06010401da470f01") << "Ed25519" << true;
    QTest::newRow("RFC 8410 id-Ed448") << QByteArray("06032b6571") << "Ed448" << false;
    QTest::newRow("PrintableString edwards448") << QByteArray("130a65647761726473343438") << "Ed448" << false;
    QTest::newRow("P-256 (pkcs11-tool)") << QByteArray("06082a8648ce3d030107") << "P-256" << false;
    // A valid identifier followed by one stray byte is refused, so the parser must consume the
    // whole value rather than stop after the first element.
    QTest::newRow("an identifier with a byte after it") << QByteArray("06032b657000") << "" << false;
    QTest::newRow("a truncated identifier") << QByteArray("06032b65") << "" << false;
    QTest::newRow("nothing") << QByteArray("") << "" << false;
}

void TestEdwardsKey::curves()
{
    QFETCH(QByteArray, parameters);
    QFETCH(QString, name);
    QFETCH(bool, ed25519);
    QCOMPARE(CurveName(QByteArray::fromHex(parameters)), name);
    QCOMPARE(IsEd25519(QByteArray::fromHex(parameters)), ed25519);
}

void TestEdwardsKey::points_data()
{
    QTest::addColumn<QByteArray>("point"); // hex
    QTest::addColumn<QByteArray>("key");   // hex; empty: refused

    QTest::newRow("DER OCTET STRING (pkcs11-tool)") << QByteArray(ToolEd25519Point) << QByteArray(ToolEd25519Key);
    QTest::newRow("the bare 32 bytes") << QByteArray(ToolEd25519Key) << QByteArray(ToolEd25519Key);
    // Keeps the first 33 bytes (66 hex digits) and rewrites the second byte, the length, to 1f.
    // Tag, length and contents then agree on 31 bytes, and only the size is wrong.
    QTest::newRow("an OCTET STRING of 31 bytes") << QByteArray(ToolEd25519Point).left(2 * 33).replace(2, 2, "1f")
                                                 << QByteArray();
    QTest::newRow("a byte after the OCTET STRING") << QByteArray(ToolEd25519Point) + "00" << QByteArray();
    QTest::newRow("an uncompressed P-256 point")
        << QByteArray("044104f34eb8c35a71433448ed0bf0046121feb7db57ef282905f5784fc0742aa7247a4733c1b1cd9da79957e8c405"
                      "e67c0182d900718bf50377b919ad5c102617edb6")
        << QByteArray();
    QTest::newRow("nothing") << QByteArray() << QByteArray();
}

void TestEdwardsKey::points()
{
    QFETCH(QByteArray, point);
    QFETCH(QByteArray, key);
    // Compared as hex so that a failure prints readable bytes. An empty expected key means
    // Ed25519PointKey refused the point by returning nothing.
    QCOMPARE(Ed25519PointKey(QByteArray::fromHex(point)).toHex(), key);
}

// A new key's curve, in the forms that tokens read.
void TestEdwardsKey::newKeyParameters()
{
    QCOMPARE(Ed25519Identifier().toHex(), QByteArray("06032b6570"));
    QCOMPARE(Ed25519CurveName().toHex(), QByteArray(ToolEd25519Parameters));
}

QTEST_GUILESS_MAIN(TestEdwardsKey)
#include "tst_edwardskey.moc"
