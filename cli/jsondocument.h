#ifndef VANDREL_CLI_JSONDOCUMENT_H
#define VANDREL_CLI_JSONDOCUMENT_H

#include "failure.h"
#include "orderedjson.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Every --json document of vandrel-cli is one object whose first key is
// "$schema": the $id of its schema, which carries the document's name and
// version, so a reader knows what it holds before it reads on. A version
// goes up when a key changes its meaning or goes away; new keys keep it.
// The documents and their versions, one row each.
struct JsonDocumentVersion
{
    const char *name;
    int version;
};
extern const JsonDocumentVersion JsonDocumentVersions[7];

// The schema's $id of the document named so ("convert", "error", ...).
QString JsonDocumentSchema(const QString &document);

// The object as UTF-8 text, "$schema" first and every key in the
// vocabulary's order (see jsonvocabulary.h), ending in a line feed.
QByteArray JsonDocumentText(const QString &document, const QJsonObject &object);
QByteArray JsonDocumentText(const QString &document, const OrderedJson &object);

// The document a failed command prints with --json: the command, and an
// error object with the failure's kind, its path and option when it names
// them, the English message and the exit status.
QByteArray JsonErrorText(const QString &command, const Failure &failure, int exitStatus);

// How each kind of number appears as a JSON string: "0x" and upper-case
// hex digits of a fixed width.
QString JsonAddress(quint32 address); // "0x08000000"

#endif
