/*
 * Parses a "pkcs11:" URI into a Pkcs11Uri. ParsePkcs11Uri splits what follows the scheme at the
 * first '?' into a path of ';'-separated attributes and a query of '&'-separated ones.
 * parseComponent looks each attribute's name up in that component's table, percent-decodes the
 * value with decode and passes the bytes to the table's setter, which may refuse them. One list of
 * seen names spans both components. The caller's Pkcs11Uri is written only after every attribute
 * is accepted. ObjectDescription renders the object part back for messages.
 */
#include "pkcs11uri.h"

#include "pinsource.h"

#include <QStringList>

#include <functional>
#include <map>

namespace {
// Matched without regard to case by IsPkcs11Uri, so "PKCS11:" is accepted too.
const QString Scheme = QStringLiteral("pkcs11:");
// RFC 7512's characters that stand for themselves in a value; everything
// else is percent-encoded.
const QByteArray Unreserved = QByteArrayLiteral("-._~");
// Characters allowed unescaped in values of both components.
const QByteArray Reserved = QByteArrayLiteral(":[]@!$'()*+,=");
// In the path, '&' may stand for itself, since there ';' separates attributes.
const QByteArray PathExtra = QByteArrayLiteral("&");
// In the query, '/', '?' and '|' may stand for themselves, so module-path=/usr/lib/x.so needs no
// escapes; ';' is plain in neither component.
const QByteArray QueryExtra = QByteArrayLiteral("/?|");
// The only values type= accepts, compared case-sensitively by setType.
const QStringList ObjectTypes = {QStringLiteral("public"), QStringLiteral("private"), QStringLiteral("cert"),
                                 QStringLiteral("secret-key"), QStringLiteral("data")};

// The letter and digit test is ASCII only, and the uchar cast keeps bytes above 0x7F out of it.
// UTF-8 text must therefore be percent-encoded, e.g. a "é" as %C3%A9.
bool plain(char c, const QByteArray &extra)
{
    const auto u = uchar(c);
    const bool alphanumeric = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    return alphanumeric || Unreserved.contains(c) || Reserved.contains(c) || extra.contains(c);
}

// Names a rejected byte for an error message: a space, a printable ASCII character in quotes, or
// anything else as "byte c3".
QString shown(char c)
{
    if (c == ' ')
        return QStringLiteral("a space");
    if (uchar(c) > 0x20 && uchar(c) < 0x7F)
        return QStringLiteral("\"%1\"").arg(QLatin1Char(c));
    return QStringLiteral("byte %1").arg(uchar(c), 2, 16, QLatin1Char('0'));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// arg() fills the "%1" after the literal '%', and toUpper capitalises the hex digits: '#' becomes
// "%23", a space "%20".
QString escapeOf(char c)
{
    return QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
}

// The value's bytes, its percent escapes decoded.
QString decode(const QByteArray &name, const QByteArray &value, const QByteArray &extra, QByteArray *decoded)
{
    // The output is cleared first, so bytes from an earlier value never stay in front.
    decoded->clear();
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (plain(c, extra)) {
            decoded->append(c);
            continue;
        }
        // E.g. object=a#b fails with: object: "#" must be written as %23.
        if (c != '%')
            return QStringLiteral("%1: %2 must be written as %3").arg(QString::fromLatin1(name), shown(c), escapeOf(c));
        // Each digit is bounds-checked, so a '%' at the end or with one digit ("%4") gives -1 and
        // fails below.
        const int high = i + 1 < value.size() ? hexValue(value.at(i + 1)) : -1;
        const int low = i + 2 < value.size() ? hexValue(value.at(i + 2)) : -1;
        if (high < 0 || low < 0)
            return QStringLiteral("%1: a \"%\" must be followed by two hexadecimal digits").arg(QString::fromLatin1(name));
        // Hex digits of either case are read: "%01" appends the byte 0x01, and "%c3" and "%C3"
        // both append 0xC3.
        decoded->append(char(high * 16 + low));
        // Skips the two digits; the loop's ++i then moves past the escape.
        i += 2;
    }
    return QString();
}

using Setter = std::function<QString(Pkcs11Uri &, const QByteArray &)>;

// Setter that stores the decoded bytes in the member named by the pointer-to-member, accepting any
// value.
Setter bytes(QByteArray Pkcs11Uri::*field)
{
    return [field](Pkcs11Uri &uri, const QByteArray &value) {
        uri.*field = value;
        return QString();
    };
}

// Like bytes, but the value is read as UTF-8 into a QString member.
Setter text(QString Pkcs11Uri::*field)
{
    return [field](Pkcs11Uri &uri, const QByteArray &value) {
        uri.*field = QString::fromUtf8(value);
        return QString();
    };
}

// The digit loop lets through only values made wholly of decimal digits, whatever the conversion
// itself tolerates. A value too big for 64 bits fails the conversion. E.g. "3" gives 3, while "-1"
// and "" are refused.
QString setSlotId(Pkcs11Uri &uri, const QByteArray &value)
{
    bool ok = false;
    const quint64 number = value.toULongLong(&ok, 10);
    for (const char c : value)
        ok = ok && c >= '0' && c <= '9';
    if (!ok)
        return QStringLiteral("slot-id: \"%1\" is not a slot number").arg(QString::fromUtf8(value));
    uri.slotId = number;
    return QString();
}

QString setType(Pkcs11Uri &uri, const QByteArray &value)
{
    const QString type = QString::fromUtf8(value);
    if (!ObjectTypes.contains(type))
        return QStringLiteral("type: \"%1\" is not one of %2").arg(type, ObjectTypes.join(QStringLiteral(", ")));
    uri.type = type;
    return QString();
}

// id is optional, so an assignment engages it even for "id=". An empty id is thereby kept apart
// from an absent one, and ObjectDescription shows it as "(empty)".
QString setId(Pkcs11Uri &uri, const QByteArray &value)
{
    uri.id = value;
    return QString();
}

// Refuses any value. The name stays in the table so that a URI with pin-value gets this
// explanation rather than an unknown-attribute message.
QString refusePinValue(Pkcs11Uri &, const QByteArray &)
{
    return QStringLiteral("pin-value is refused: it would put the PIN on the command line, where every user of "
                          "this machine can read it in the process list; give pin-source=file:PATH, set %1, or "
                          "type the PIN when asked on the terminal")
        .arg(QLatin1String(PinVariable));
}

// Setters for path attributes. std::map keeps the names sorted, which is the order names() lists
// them in errors.
const std::map<QByteArray, Setter> &pathAttributes()
{
    static const std::map<QByteArray, Setter> attributes = {
        {"token", bytes(&Pkcs11Uri::token)},
        {"manufacturer", bytes(&Pkcs11Uri::manufacturer)},
        {"serial", bytes(&Pkcs11Uri::serial)},
        {"model", bytes(&Pkcs11Uri::model)},
        {"slot-id", setSlotId},
        {"slot-description", bytes(&Pkcs11Uri::slotDescription)},
        {"slot-manufacturer", bytes(&Pkcs11Uri::slotManufacturer)},
        {"object", bytes(&Pkcs11Uri::object)},
        {"id", setId},
        {"type", setType},
    };
    return attributes;
}

const std::map<QByteArray, Setter> &queryAttributes()
{
    static const std::map<QByteArray, Setter> attributes = {
        {"module-path", text(&Pkcs11Uri::modulePath)},
        {"module-name", text(&Pkcs11Uri::moduleName)},
        {"pin-source", text(&Pkcs11Uri::pinSource)},
        {"pin-value", refusePinValue},
    };
    return attributes;
}

QString names(const std::map<QByteArray, Setter> &attributes)
{
    QStringList list;
    for (const auto &attribute : attributes)
        list << QString::fromLatin1(attribute.first);
    return list.join(QStringLiteral(", "));
}

// One component: attributes NAME=VALUE separated by separator.
QString parseComponent(const QByteArray &component, char separator, const QByteArray &extra,
                       const std::map<QByteArray, Setter> &attributes, const QString &kind, QList<QByteArray> &seen,
                       Pkcs11Uri &uri)
{
    // An empty component, as in "pkcs11:" or "pkcs11:?module-name=x", sets nothing and is
    // accepted. A trailing separator, as in "token=a;", leaves an empty piece that fails the
    // NAME=VALUE test.
    if (component.isEmpty())
        return QString();
    for (const QByteArray &attribute : component.split(separator)) {
        const int equals = attribute.indexOf('=');
        const QByteArray name = attribute.left(equals);
        // equals is -1 without '=' and 0 for "=x", so both a missing '=' and an empty name are
        // refused.
        if (equals <= 0)
            return QStringLiteral("\"%1\" is not an attribute NAME=VALUE").arg(QString::fromUtf8(attribute));
        const auto setter = attributes.find(name);
        if (setter == attributes.end())
            return QStringLiteral("\"%1\" is not a %2 attribute that is read here (%3)")
                .arg(QString::fromUtf8(name), kind, names(attributes));
        // seen is shared with the other component's call, so a name may appear once in the whole
        // URI.
        if (seen.contains(name))
            return QStringLiteral("%1 is given twice").arg(QString::fromLatin1(name));
        seen << name;
        QByteArray value;
        // Decoding runs before the setter, and the first problem ends the parse; attributes before
        // it may already have been set on the local copy.
        QString problem = decode(name, attribute.mid(equals + 1), extra, &value);
        if (problem.isEmpty())
            problem = setter->second(uri, value);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}
} // namespace

bool IsPkcs11Uri(const QString &text)
{
    return text.startsWith(Scheme, Qt::CaseInsensitive);
}

QString ParsePkcs11Uri(const QString &text, Pkcs11Uri *uri)
{
    if (!IsPkcs11Uri(text))
        return QStringLiteral("does not begin with %1").arg(Scheme);
    // Converted to UTF-8, so characters typed outside ASCII become bytes above 0x7F that plain()
    // refuses unless escaped.
    const QByteArray rest = text.mid(Scheme.size()).toUtf8();
    const int question = rest.indexOf('?');
    const QByteArray path = question < 0 ? rest : rest.left(question);
    const QByteArray query = question < 0 ? QByteArray() : rest.mid(question + 1);
    // Parsed into a local, so a failed parse leaves *uri untouched.
    Pkcs11Uri parsed;
    QList<QByteArray> seen;
    // The query is read only when the path was accepted.
    QString problem = parseComponent(path, ';', PathExtra, pathAttributes(), QStringLiteral("path"), seen, parsed);
    if (problem.isEmpty())
        problem = parseComponent(query, '&', QueryExtra, queryAttributes(), QStringLiteral("query"), seen, parsed);
    if (!problem.isEmpty())
        return problem;
    *uri = parsed;
    return QString();
}

// E.g. object=firmware;id=%01 gives: object "firmware", id 01.
QString ObjectDescription(const Pkcs11Uri &uri)
{
    QStringList parts;
    if (!uri.object.isEmpty())
        parts << QStringLiteral("object \"%1\"").arg(QString::fromUtf8(uri.object));
    if (uri.id)
        parts << QStringLiteral("id %1").arg(uri.id->isEmpty() ? QStringLiteral("(empty)")
                                                              : QString::fromLatin1(uri.id->toHex()));
    // "any object" when neither label nor id narrows the search.
    return parts.isEmpty() ? QStringLiteral("any object") : parts.join(QStringLiteral(", "));
}
