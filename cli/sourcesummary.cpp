#include "sourcesummary.h"

#include "messagetext.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
constexpr int AddressDigits = 8;
constexpr int ByteDigits = 2;

} // namespace

QString AddressJson(quint64 address)
{
    return QStringLiteral("0x") + HexDigits(address, AddressDigits);
}

QString ByteJson(quint8 value)
{
    return QStringLiteral("0x") + HexDigits(value, ByteDigits);
}

QJsonArray AddressRangesJson(const std::vector<AddressRange> &ranges)
{
    QJsonArray all;
    for (const AddressRange &range : ranges)
        all.append(QJsonObject{{QStringLiteral("start"), AddressJson(range.start)},
                               {QStringLiteral("end"), AddressJson(range.end)},
                               {QStringLiteral("size"), double(range.size())}});
    return all;
}

QJsonObject WithSourceFacts(const QJsonObject &summary, const SourceFacts &facts)
{
    QJsonObject top = summary;
    QJsonObject source = top.value(QStringLiteral("source")).toObject();
    source.insert(QStringLiteral("format"), SourceFormatName(facts.format));
    if (facts.format != SourceFormat::Binary) {
        source.insert(QStringLiteral("dataRanges"), AddressRangesJson(facts.dataRanges));
        source.insert(QStringLiteral("fill"), ByteJson(facts.fill));
        source.insert(QStringLiteral("filledRanges"), AddressRangesJson(facts.filledRanges));
        if (facts.entryAddress)
            source.insert(QStringLiteral("entryAddress"), AddressJson(*facts.entryAddress));
    }
    top.insert(QStringLiteral("source"), source);
    return top;
}
