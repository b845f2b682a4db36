#include "intelhexinspection.h"

#include "hexdigits.h"
#include "intelhex.h"

#include <QIODevice>
#include <QStringList>

#include <array>
#include <functional>

namespace {
using namespace IntelHexLayout;

const RecordCheckNames Names{IntelHexCheckName::Lines(), IntelHexCheckName::Records(), IntelHexCheckName::Checksums(),
                             IntelHexCheckName::Data()};

constexpr int TypeCount = StartLinearAddress + 1;

QString TypesText(const std::array<qint64, TypeCount> &types)
{
    QStringList parts;
    for (int type = 0; type < TypeCount; ++type) {
        if (types[size_t(type)] > 0)
            parts << QStringLiteral("%1 type %2").arg(types[size_t(type)]).arg(HexDigits(quint32(type), 2));
    }
    return QStringLiteral("well-formed: ") + parts.join(QStringLiteral(", "));
}

quint32 BigEndianValue(const IntelHexRecord &record)
{
    quint32 value = 0;
    for (int i = 0; i < record.count; ++i)
        value = value << 8 | record.data[size_t(i)];
    return value;
}

// What each Intel HEX record adds to an inspection: the data laid against
// the image at the address the reader gives (wrapping at 4 GiB), the start
// address of a type 03 or 05 record.
class IntelHexUse
{
public:
    IntelHexUse(const IntelHexFileReader &reader, RecordFileReading &reading) : m_reader(reader), m_reading(reading) {}

    bool operator()(const RecordLine &line, const IntelHexRecord &record);
    const std::array<qint64, TypeCount> &types() const { return m_types; }

private:
    void startAddress(const IntelHexRecord &record);

    const IntelHexFileReader &m_reader;
    RecordFileReading &m_reading;
    std::array<qint64, TypeCount> m_types = {};
};

bool IntelHexUse::operator()(const RecordLine &line, const IntelHexRecord &record)
{
    ++m_types[record.type];
    if (record.type == StartSegmentAddress || record.type == StartLinearAddress)
        startAddress(record);
    if (record.type != Data)
        return true;
    const quint32 start = quint32(m_reader.address()); // wraps at 4 GiB
    m_reading.countDataRecord(start, record.count);
    return m_reading.place(line.number, start, record.data.data(), record.count);
}

void IntelHexUse::startAddress(const IntelHexRecord &record)
{
    RecordFileInspection &result = m_reading.result();
    const quint32 value = BigEndianValue(record);
    if (record.type == StartSegmentAddress) {
        result.startAddress = HexDigits(value >> 16, 4) + QLatin1Char(':') + HexDigits(value & 0xFFFF, 4);
        result.startRecord = QStringLiteral("type 03, CS:IP");
    } else {
        result.startAddress = HexDigits(value, 8);
        result.startRecord = QStringLiteral("type 05");
    }
}

RecordFileInspection ReadOnce(QIODevice *hex, QIODevice *image, std::optional<quint32> address, bool strictLayout)
{
    RecordFileReading reading(image, address);
    if (!StartReading(hex, image, &reading.result().readError))
        return reading.result();
    IntelHexFileReader reader(hex);
    IntelHexLayoutCheck layout;
    IntelHexUse use(reader, reading);
    if (!ReadRecordFile(reader, layout, reading, std::ref(use)))
        return reading.result();
    layout.finish(reading.result().lineCount);
    return reading.finish(Names, layout, layout.sameText(), strictLayout, reader.fileFault(), TypesText(use.types()));
}
} // namespace

RecordFileInspection InspectIntelHex(QIODevice *hex, QIODevice *image, std::optional<quint32> imageAddress,
                                     bool strictLayout)
{
    return InspectByAddress(hex, imageAddress, [&](std::optional<quint32> address) {
        return ReadOnce(hex, image, address, strictLayout);
    });
}
