/*
 * Keeps JSON as a small tree of scalars, objects and arrays whose object members sit in a vector
 * in the order added, and writes it out by hand with fixed indents. Scalars are stored already as
 * JSON text, produced by Qt's own writer, so only structure and layout are done here. Values are
 * built with the static makers, add and append, may be reordered by ordered, and are then written
 * once by toJson.
 */
#include "orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Qt's own writing of a scalar (escapes, numbers): a one-item array written
// compactly, brackets cut off.
QByteArray scalarText(const QJsonValue &value)
{
    // The value is wrapped because a QJsonDocument holds only an object or array; the compact text
    // is then "[", the value and "]", so cutting the first and last byte leaves the value, e.g.
    // [true] gives true.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

OrderedJson OrderedJson::string(const QString &text)
{
    return fromQt(QJsonValue(text));
}

OrderedJson OrderedJson::number(qint64 number)
{
    OrderedJson value;
    value.m_kind = Kind::Scalar;
    // Written by QByteArray::number as plain decimal digits, not through Qt's writer.
    value.m_scalar = QByteArray::number(number);
    return value;
}

OrderedJson OrderedJson::boolean(bool flag)
{
    return fromQt(QJsonValue(flag));
}

OrderedJson OrderedJson::object()
{
    // A default value is an empty object, since m_kind starts as Object.
    return OrderedJson();
}

OrderedJson OrderedJson::array()
{
    OrderedJson value;
    value.m_kind = Kind::Array;
    return value;
}

OrderedJson OrderedJson::fromQt(const QJsonValue &value)
{
    if (value.isObject()) {
        OrderedJson object;
        const QJsonObject members = value.toObject();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member)
            object.add(member.key(), fromQt(member.value()));
        return object;
    }
    if (value.isArray()) {
        OrderedJson array = OrderedJson::array();
        for (const QJsonValue &item : value.toArray())
            array.append(fromQt(item));
        return array;
    }
    OrderedJson scalar;
    scalar.m_kind = Kind::Scalar;
    scalar.m_scalar = scalarText(value);
    return scalar;
}

OrderedJson &OrderedJson::add(const QString &key, const OrderedJson &value)
{
    m_fields.emplace_back(key, value);
    return *this;
}

OrderedJson &OrderedJson::append(const OrderedJson &item)
{
    m_items.push_back(item);
    return *this;
}

OrderedJson OrderedJson::ordered(int (*rank)(const QString &key)) const
{
    OrderedJson copy = *this;
    for (auto &field : copy.m_fields)
        field.second = field.second.ordered(rank);
    for (OrderedJson &item : copy.m_items)
        item = item.ordered(rank);
    // stable_sort keeps keys of equal rank, such as any keys outside the table, in the order they
    // were added.
    std::stable_sort(copy.m_fields.begin(), copy.m_fields.end(),
                     [rank](const auto &a, const auto &b) { return rank(a.first) < rank(b.first); });
    return copy;
}

QByteArray OrderedJson::toJson(const JsonStyle &style) const
{
    QByteArray out;
    write(out, style, 0);
    out += '\n';
    return out;
}

void OrderedJson::write(QByteArray &out, const JsonStyle &style, int depth) const
{
    if (m_kind == Kind::Scalar) {
        out += m_scalar;
        return;
    }
    const auto indent = [&style](int level) { return QByteArray(level * style.indent, ' '); };
    const bool isObject = m_kind == Kind::Object;
    const std::size_t count = isObject ? m_fields.size() : m_items.size();
    out += isObject ? '{' : '[';
    for (std::size_t i = 0; i < count; ++i) {
        out += (i == 0 ? "\n" : ",\n") + indent(depth + 1);
        if (isObject) {
            out += scalarText(QJsonValue(m_fields[i].first)) + ": ";
            m_fields[i].second.write(out, style, depth + 1);
        } else {
            m_items[i].write(out, style, depth + 1);
        }
    }
    // An empty container gets no line break unless the style asks for one, giving {} or [] in the
    // compact style.
    if (count > 0 || style.emptyOnTwoLines)
        out += '\n' + indent(depth);
    out += isObject ? '}' : ']';
}
