/*
 * Inspects an S-record file against an image. ReadOnce makes one pass, in which ReadRecordFile
 * hands each well-formed record to SRecordUse. SRecordUse counts records by type, keeps the first
 * S0's text and the end record's start address, and lays S1–S3 data against the image.
 * InspectSRecords wraps ReadOnce in InspectByAddress, so a second pass can follow with the image
 * at the lowest data address.
 */
#include "srecordinspection.h"

#include "hexdigits.h"
#include "srecord.h"

#include <QIODevice>
#include <QStringList>

#include <array>
#include <functional>

namespace {
const RecordCheckNames Names{SRecordCheckName::Lines(), SRecordCheckName::Records(), SRecordCheckName::Checksums(),
                             SRecordCheckName::Data()};

// One count per type S0 through S9.
constexpr int TypeCount = 10;

QString TypesText(const std::array<qint64, TypeCount> &types)
{
    QStringList parts;
    for (int type = 0; type < TypeCount; ++type) {
        // Only the types seen are listed, in type order. Example: one S0, 12 S3 and one S7 give
        // "well-formed: 1 S0, 12 S3, 1 S7".
        if (types[size_t(type)] > 0)
            parts << QStringLiteral("%1 S%2").arg(types[size_t(type)]).arg(type);
    }
    return parts.isEmpty() ? QStringLiteral("no records") : QStringLiteral("well-formed: ") + parts.join(QStringLiteral(", "));
}

// What each S-record adds to an inspection: the header's text, the data laid
// against the image, the start address of the end record.
class SRecordUse
{
public:
    explicit SRecordUse(RecordFileReading &reading) : m_reading(reading) {}

    bool operator()(const RecordLine &line, const SRecord &record);
    const std::array<qint64, TypeCount> &types() const { return m_types; }

private:
    RecordFileReading &m_reading;
    std::array<qint64, TypeCount> m_types = {};
};

bool SRecordUse::operator()(const RecordLine &line, const SRecord &record)
{
    RecordFileInspection &result = m_reading.result();
    // The type is used as an index, so it must lie in 0..9.
    ++m_types[size_t(record.type)];
    switch (record.type) {
    case 0:
        // Only the first S0 gives the header text; later ones are counted but ignored.
        if (m_types[0] == 1)
            result.headerText = QuotedText(reinterpret_cast<const char *>(record.data.data()), record.count);
        break;
    case 1:
    case 2:
    case 3:
        m_reading.countDataRecord(record.address, record.count);
        // A false return, when the image cannot be read, ends the reading at once.
        return m_reading.place(line.number, record.address, record.data.data(), record.count);
    case 7:
    case 8:
    case 9:
        // The digit count follows the record's address width, two per byte.
        result.startAddress = HexDigits(record.address, 2 * record.addressBytes);
        result.startRecord = QStringLiteral("S%1").arg(record.type);
        break;
    default: // S5 and S6: the reader checks their counts
        break;
    }
    return true;
}

RecordFileInspection ReadOnce(QIODevice *srecords, QIODevice *image, std::optional<quint32> address, bool strictLayout)
{
    RecordFileReading reading(image, address);
    // On failure the pass returns at once with readError set and no checks.
    if (!StartReading(srecords, image, &reading.result().readError))
        return reading.result();
    SRecordFileReader reader(srecords);
    SRecordLayoutCheck layout;
    SRecordUse use(reading);
    // std::ref makes ReadRecordFile, which takes use by value, update this object, so types()
    // afterwards holds the counts.
    if (!ReadRecordFile(reader, layout, reading, std::ref(use)))
        return reading.result();
    // Reached only when no device error ended the pass.
    layout.finish(reading.result().lineCount);
    return reading.finish(Names, layout, layout.sameText(), strictLayout, reader.fileFault(), TypesText(use.types()));
}
} // namespace

RecordFileInspection InspectSRecords(QIODevice *srecords, QIODevice *image, std::optional<quint32> imageAddress,
                                     bool strictLayout)
{
    // InspectByAddress calls this once or twice, each call a fresh pass with its own
    // RecordFileReading.
    return InspectByAddress(srecords, imageAddress, [&](std::optional<quint32> address) {
        return ReadOnce(srecords, image, address, strictLayout);
    });
}
