// RFC 7512 PKCS#11 URIs: the attributes read, percent-decoded; every
// malformed, unknown or repeated attribute refused with its reason, and
// pin-value always refused.

#include "pkcs11uri.h"

#include <QStringList>
#include <QTest>

namespace {
// The attributes that were set, in a fixed order, decoded: text as UTF-8,
// the id in hex.
QString Shown(const Pkcs11Uri &uri)
{
    // Path attributes go to path and query attributes to query, each as NAME=VALUE in the order
    // written here, not in the order of the URI text.
    QStringList path;
    // Empty values are left out, so an attribute given as empty text looks the same as one not
    // given. The id avoids this by being optional and bracketed.
    const auto add = [](QStringList &list, const char *name, const QString &value) {
        if (!value.isEmpty())
            list << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    };
    add(path, "token", QString::fromUtf8(uri.token));
    add(path, "manufacturer", QString::fromUtf8(uri.manufacturer));
    add(path, "serial", QString::fromUtf8(uri.serial));
    add(path, "model", QString::fromUtf8(uri.model));
    // slotId is optional, so slot 0 is still shown when it is given, while an unset slot prints
    // nothing.
    if (uri.slotId)
        add(path, "slot-id", QString::number(*uri.slotId));
    add(path, "slot-description", QString::fromUtf8(uri.slotDescription));
    add(path, "slot-manufacturer", QString::fromUtf8(uri.slotManufacturer));
    add(path, "object", QString::fromUtf8(uri.object));
    // The brackets make an empty id visible: pkcs11:id= gives id=[], while a missing id gives
    // nothing.
    if (uri.id)
        path << QStringLiteral("id=[%1]").arg(QString::fromLatin1(uri.id->toHex()));
    add(path, "type", uri.type);
    QStringList query;
    add(query, "module-path", uri.modulePath);
    add(query, "module-name", uri.moduleName);
    add(query, "pin-source", uri.pinSource);
    // The ? is added only when some query attribute was set. Path attributes are joined by ; and
    // query attributes by &, as in the URI.
    return path.join(QLatin1Char(';')) + (query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
}
} // namespace

class TestPkcs11Uri : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
};

void TestPkcs11Uri::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attributes");

    QTest::newRow("empty: any token, any object") << "pkcs11:" << "";
    QTest::newRow("scheme in capitals") << "PKCS11:object=ed" << "object=ed";
    QTest::newRow("token and object, escaped space")
        << "pkcs11:token=Release%20Keys;object=firmware-2026" << "token=Release Keys;object=firmware-2026";
    // Percent escapes are decoded to raw bytes, with hex digits in either case: %01%a0%FF becomes
    // the three bytes 01 a0 ff.
    QTest::newRow("id as bytes") << "pkcs11:object=ed;id=%01%a0%FF" << "object=ed;id=[01a0ff]";
    QTest::newRow("id given empty") << "pkcs11:id=" << "id=[]";
    // Unescaped characters in id stand for their own bytes: ab becomes 61 62, not the single byte
    // ab.
    QTest::newRow("id in plain characters") << "pkcs11:id=ab" << "id=[6162]";
    QTest::newRow("every token and slot attribute")
        << "pkcs11:token=t;manufacturer=SoftHSM%20project;serial=a2806e95c3832241;model=SoftHSM%20v2;slot-id=17;"
           "slot-description=SoftHSM%20slot%20ID%200x11;slot-manufacturer=SoftHSM%20project"
        << "token=t;manufacturer=SoftHSM project;serial=a2806e95c3832241;model=SoftHSM v2;slot-id=17;"
           "slot-description=SoftHSM slot ID 0x11;slot-manufacturer=SoftHSM project";
    QTest::newRow("each object type") << "pkcs11:type=private" << "type=private";
    QTest::newRow("query: module path with slashes, PIN file")
        << "pkcs11:object=ed;type=private?module-path=/usr/lib/softhsm/libsofthsm2.so&pin-source=file:/home/me/pin"
        << "object=ed;type=private?module-path=/usr/lib/softhsm/libsofthsm2.so&pin-source=file:/home/me/pin";
    QTest::newRow("query: module by name") << "pkcs11:object=ed?module-name=opensc-pkcs11"
                                           << "object=ed?module-name=opensc-pkcs11";
    // Splitting on ; and ? happens before decoding, so %3B and %3F stay inside the value and %25
    // yields a single percent sign.
    QTest::newRow("escaped separators in a value") << "pkcs11:object=a%3Bb%3Fc%25" << "object=a;b?c%";
    // Characters such as : @ = & that act as separators elsewhere are kept as they stand inside a
    // path value.
    QTest::newRow("reserved characters stand for themselves")
        << "pkcs11:object=a:b@c!$'()*+,=d&e" << "object=a:b@c!$'()*+,=d&e";
    QTest::newRow("UTF-8 label, escaped") << "pkcs11:token=%E4%B8%BB%E6%8E%A7" << "token=主控";
    QTest::newRow("Windows module path") << "pkcs11:object=ed?module-path=C:%5CProgram%20Files%5Cvendor%5Cp11.dll"
                                         << "object=ed?module-path=C:\\Program Files\\vendor\\p11.dll";
}

void TestPkcs11Uri::parses()
{
    QFETCH(QString, text);
    QFETCH(QString, attributes);
    // Any text that parses must also be recognised by IsPkcs11Uri, including the scheme written in
    // capitals.
    QVERIFY(IsPkcs11Uri(text));
    Pkcs11Uri uri;
    // An empty problem string is the parser's sign of success.
    QCOMPARE(ParsePkcs11Uri(text, &uri), QString());
    QCOMPARE(Shown(uri), attributes);
}

void TestPkcs11Uri::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a file name") << "release.key" << "does not begin with pkcs11:";
    // pin-value is refused even when it is well formed, and the reason names the three other ways
    // to give a PIN.
    QTest::newRow("pin-value") << "pkcs11:object=ed?pin-value=1234"
                               << "pin-value is refused: it would put the PIN on the command line, where every "
                                  "user of this machine can read it in the process list; give pin-source=file:PATH, "
                                  "set VANDREL_PKCS11_PIN, or type the PIN when asked on the terminal";
    QTest::newRow("pin-value beside pin-source") << "pkcs11:object=ed?pin-source=file:/p&pin-value=1"
                                                 << "pin-value is refused";
    // Each refused character is named together with the escape that must replace it, for spaces,
    // slashes and each byte of non-ASCII UTF-8.
    QTest::newRow("an unescaped space") << "pkcs11:token=My Token" << "token: a space must be written as %20";
    QTest::newRow("an unescaped slash in the path") << "pkcs11:object=a/b" << "object: \"/\" must be written as %2F";
    QTest::newRow("unescaped UTF-8") << "pkcs11:token=主控" << "token: byte e4 must be written as %E4";
    QTest::newRow("percent without two digits") << "pkcs11:id=%1" << "id: a \"%\" must be followed by two";
    QTest::newRow("percent with a letter") << "pkcs11:id=%zz" << "id: a \"%\" must be followed by two";
    // The reason lists the accepted path attributes, so a misspelling can be spotted.
    QTest::newRow("an unknown attribute")
        << "pkcs11:objekt=ed" << "\"objekt\" is not a path attribute that is read here (id, manufacturer, model, "
                                "object, serial, slot-description, slot-id, slot-manufacturer, token, type)";
    QTest::newRow("a vendor attribute") << "pkcs11:x-vendor=1" << "\"x-vendor\" is not a path attribute";
    QTest::newRow("a library attribute") << "pkcs11:library-description=x" << "is not a path attribute";
    // Path and query attributes are separate sets: token is known, but not after the ?.
    QTest::newRow("a path attribute in the query") << "pkcs11:?token=t" << "\"token\" is not a query attribute";
    QTest::newRow("an attribute twice") << "pkcs11:object=a;object=b" << "object is given twice";
    QTest::newRow("a query attribute twice") << "pkcs11:?module-path=/a&module-path=/b" << "module-path is given twice";
    QTest::newRow("an unknown type") << "pkcs11:type=key" << "type: \"key\" is not one of public, private, cert";
    QTest::newRow("a slot number with a sign") << "pkcs11:slot-id=-1" << "slot-id: \"-1\" is not a slot number";
    // Slot numbers are plain decimal, so a sign or a 0x prefix is refused.
    QTest::newRow("a slot number in hex") << "pkcs11:slot-id=0x11" << "is not a slot number";
    QTest::newRow("a name without a value") << "pkcs11:token" << "\"token\" is not an attribute NAME=VALUE";
    QTest::newRow("an empty attribute") << "pkcs11:object=ed;;id=%01" << "\"\" is not an attribute NAME=VALUE";
}

void TestPkcs11Uri::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    Pkcs11Uri uri;
    // A sentinel value: every refusal must leave the output untouched, so a failed parse never
    // returns half-filled attributes.
    uri.object = "untouched";
    const QString problem = ParsePkcs11Uri(text, &uri);
    QVERIFY2(problem.contains(reason), qPrintable(problem));
    QCOMPARE(uri.object, QByteArray("untouched"));
}

QTEST_GUILESS_MAIN(TestPkcs11Uri)
#include "tst_pkcs11uri.moc"
