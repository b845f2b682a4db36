#ifndef VANDREL_BASE_ORDEREDJSON_H
#define VANDREL_BASE_ORDEREDJSON_H

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

// How a JSON document is laid out: the indent of each level, and whether an
// empty object or array is written on two lines ("{", "}") as Qt writes it.
struct JsonStyle
{
    int indent;
    bool emptyOnTwoLines;
};
// Every document of this tool: two-space indents, "{}" and "[]" when empty.
constexpr JsonStyle CompactJsonStyle{2, false};

// The one writer of every JSON document: a value whose object keys keep the
// order they were added in (Qt's own objects sort them), written the same way
// every time in a style, LF line ends and a final LF. Strings, numbers and
// literals are written as Qt writes them.
class OrderedJson
{
public:
    static OrderedJson string(const QString &text);
    static OrderedJson number(qint64 value);
    static OrderedJson boolean(bool value);
    static OrderedJson object();
    static OrderedJson array();
    // A value of Qt's, its objects' keys in Qt's (sorted) order.
    static OrderedJson fromQt(const QJsonValue &value);

    // Objects: adds a key and its value behind those already there.
    OrderedJson &add(const QString &key, const OrderedJson &value);
    // Arrays: appends an item.
    OrderedJson &append(const OrderedJson &item);

    QByteArray toJson(const JsonStyle &style = CompactJsonStyle) const;

    // The value with each object's keys sorted by rank (lower first); keys of
    // the same rank keep their order.
    OrderedJson ordered(int (*rank)(const QString &key)) const;

private:
    enum class Kind { Scalar, Object, Array };

    void write(QByteArray &out, const JsonStyle &style, int depth) const;

    Kind m_kind = Kind::Object;
    QByteArray m_scalar; // as written
    std::vector<std::pair<QString, OrderedJson>> m_fields;
    std::vector<OrderedJson> m_items;
};

#endif
