/*
 * Builds the text of each --json document: a name is looked up in the fixed version table to form
 * its schema id, that id is added under the schema key, the keys are put in the vocabulary's order
 * and the object is serialized. Failure documents take the same path, with an "error" object
 * nested in one that also names the command.
 */
#include "jsondocument.h"

#include "exitstatus.h"
#include "jsonvocabulary.h"
#include "messagetext.h"

// The size 7 must match the extern declaration in the header, so adding a document means raising
// both.
const JsonDocumentVersion JsonDocumentVersions[7] = {
    {"convert", 2}, {"inspect", 2}, {"profiles", 2}, {"verify", 2}, {"factory", 1}, {"factory-inspection", 1}, {"error", 1},
};

QString JsonDocumentSchema(const QString &document)
{
    for (const JsonDocumentVersion &entry : JsonDocumentVersions) {
        if (document == QLatin1String(entry.name))
            return JsonSchemaId(document, entry.version);
    }
    // Only the names in the table are expected here; any other name is a caller's mistake, not a
    // runtime case.
    Q_UNREACHABLE();
    return QString();
}

QByteArray JsonDocumentText(const QString &document, const OrderedJson &object)
{
    OrderedJson top = object;
    // The schema key is added last here; it comes first in the text only because InVocabularyOrder
    // reorders every key.
    top.add(JsonSchemaKey(), OrderedJson::string(JsonDocumentSchema(document)));
    return InVocabularyOrder(top).toJson();
}

QByteArray JsonDocumentText(const QString &document, const QJsonObject &object)
{
    return JsonDocumentText(document, OrderedJson::fromQt(object));
}

QByteArray JsonErrorText(const QString &command, const Failure &failure, int exitStatus)
{
    OrderedJson error = OrderedJson::object();
    error.add(QStringLiteral("kind"), OrderedJson::string(FailureKindName(failure.kind())));
    // Path and option are left out when empty, so an error object always has kind, message and
    // exitStatus and at most two more keys.
    if (!failure.path().isEmpty())
        error.add(QStringLiteral("path"), OrderedJson::string(failure.path()));
    if (!failure.option().isEmpty())
        error.add(QStringLiteral("option"), OrderedJson::string(failure.option()));
    error.add(QStringLiteral("message"), OrderedJson::string(failure.text()));
    error.add(QStringLiteral("exitStatus"), OrderedJson::number(exitStatus));
    return JsonDocumentText(QStringLiteral("error"),
                            OrderedJson::object()
                                .add(QStringLiteral("command"), OrderedJson::string(command))
                                .add(QStringLiteral("error"), error));
}

QString JsonAddress(quint32 address)
{
    // Eight hex digits cover every quint32 value, so every address has the same width and none is
    // cut short.
    return HexNumber(address, 8);
}
