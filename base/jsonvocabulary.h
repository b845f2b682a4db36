#ifndef VANDREL_BASE_JSONVOCABULARY_H
#define VANDREL_BASE_JSONVOCABULARY_H

#include "orderedjson.h"

#include <QString>

// The words of every JSON document this tool writes (the command line's
// --json reports, the release manifest, and what comes after them): one key
// for one meaning, camelCase, and one key order. A new document takes its
// keys from this table and adds a row for a new meaning; its schema under
// dist/schemas lists the same names.
struct JsonKeyEntry
{
    const char *name;
    const char *meaning;
};

// In the order keys appear inside any object.
extern const JsonKeyEntry JsonKeys[];
extern const int JsonKeyCount;

// The key's row in the table, or JsonKeyCount for a key that is not a word of
// the table (the check names that key inspect's "checks",
// camelCase like every key).
int JsonKeyRank(const QString &key);

// The value, each object's keys put in the table's order; keys outside the
// table keep the order they were added in, after the others.
OrderedJson InVocabularyOrder(const OrderedJson &value);

// The value words: the header's byte order as --byte-order spells it.
QString JsonByteOrder(bool littleEndian); // "little" or "big"

// Where every document names its schema: "$schema", the schema's $id, which
// carries the document's name and version,
// "https://example.org/vandrel/schemas/<name>-<version>.schema.json".
QString JsonSchemaKey();
QString JsonSchemaId(const QString &document, int version);

#endif
