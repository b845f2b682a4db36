#include "jsondocument.h"

#include "messagetext.h"
#include "orderedjson.h"

QByteArray JsonDocumentText(const QString &command, const QJsonObject &object)
{
    OrderedJson document = OrderedJson::object().add(
        QStringLiteral("format"), OrderedJson::string(QStringLiteral("vandrel-%1/%2").arg(command).arg(JsonFormatVersion)));
    for (auto member = object.constBegin(); member != object.constEnd(); ++member)
        document.add(member.key(), OrderedJson::fromQt(member.value()));
    return document.toJson(QtJsonStyle);
}

QString JsonAddress(quint32 address)
{
    return HexNumber(address, 8);
}
