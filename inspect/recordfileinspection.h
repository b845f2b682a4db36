#ifndef VANDREL_INSPECT_RECORDFILEINSPECTION_H
#define VANDREL_INSPECT_RECORDFILEINSPECTION_H

#include "inspectioncheck.h"
#include "placedimage.h"
#include "recordfile.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// What a record file (S-records or Intel HEX) holds, measured against the
// image it should carry.
struct RecordFileInspection
{
    qint64 lineCount = 0;   // lines read (all of them, unless one is not a record)
    qint64 recordCount = 0; // data records among them
    qint64 dataBytes = 0;   // data bytes of those records
    std::optional<quint32> firstAddress;   // of the first data record
    std::optional<quint32> lowestAddress;  // of the lowest data byte
    std::optional<quint32> highestAddress; // of the highest data byte
    std::optional<quint32> imageAddress;   // where image offset 0 was placed
    QString headerText;   // S-records: the first S0 record's data, quoted
    QString startAddress; // the execution start address the file gives, if any
    QString startRecord;  // the record that gives it ("S7", "type 05")

    // Set when a device failed to read; the checks are then incomplete.
    QString readError;

    QVector<InspectionCheck> checks;
    bool passed() const { return readError.isEmpty() && AllChecksPassed(checks); }
};

// The four checks of a record file, in the order they are reported.
struct RecordCheckNames
{
    QString lines;     // this tool's own layout; counts only when asked for strictly
    QString records;   // every line a well-formed record of the format, the file complete
    QString checksums; // every record checksum right
    QString data;      // the data by address equal to the image placed at the address
};

// The course of one reading of a record file, shared by the format readers:
// the faults of form, the checksums, and the data laid against the image.
class RecordFileReading
{
public:
    RecordFileReading(QIODevice *image, std::optional<quint32> address);

    RecordFileInspection &result() { return m_result; }

    // A line that is not a well-formed record: the first stops the reading,
    // since what follows it cannot be trusted.
    void stop(qint64 lineNumber, const QString &what);
    bool stopped() const { return m_stopped; }
    // A fault of the records that does not stop the reading (a wrong count,
    // no end record).
    void recordFault(const QString &what);
    void checksum(qint64 lineNumber, quint8 stored, quint8 computed);

    void countDataRecord(quint32 address, int count);
    // Lays the bytes against the image; false when the image cannot be read
    // (the result's readError says why).
    bool place(qint64 lineNumber, quint32 address, const quint8 *data, int count);

    // The result with its checks: the layout check's verdict (counting only
    // when strictLayout is set), fileFault what the reader found the file
    // lacks, records what the file holds when it is well-formed.
    RecordFileInspection finish(const RecordCheckNames &names, const RecordLayoutCheck &layout,
                                const QString &sameLayout, bool strictLayout, const QString &fileFault,
                                const QString &records);

private:
    PlacedImage m_image;
    RecordFileInspection m_result;
    bool m_stopped = false;
    QString m_stopFault;
    QString m_recordFault;
    QString m_checksumFault;
    qint64 m_badChecksums = 0;
};

// Reads a record file through its format's reader into reading, by the
// rules every inspection shares: a read error ends the reading at once; an
// over-long or malformed line, or a record after the end record, stops it,
// since what follows cannot be trusted; a wrong checksum or count is noted
// and the reading goes on. Every line read goes to the layout check, and
// each well-formed record to use(line, record), which is false when the
// image cannot be read. False when the reading ended at once (readError
// says why).
template <typename Reader, typename Layout, typename Use>
bool ReadRecordFile(Reader &reader, Layout &layout, RecordFileReading &reading, Use use)
{
    while (!reading.stopped()) {
        const RecordStep step = reader.next();
        const RecordLine &line = reader.line();
        if (step == RecordStep::Ended)
            return true;
        if (step == RecordStep::ReadFailed) {
            reading.result().readError = reader.fault();
            return false;
        }
        reading.result().lineCount = line.number;
        if (step == RecordStep::TooLong) {
            layout.unreadable(line.number, reader.fault());
            reading.stop(line.number, reader.fault());
            return true;
        }
        const bool wellFormed = step == RecordStep::Record || step == RecordStep::CountFault;
        layout.line(line, wellFormed ? &reader.record() : nullptr, wellFormed ? QString() : reader.fault());
        if (step == RecordStep::LineFault)
            reading.stop(line.number, reader.fault());
        if (!wellFormed)
            continue;
        reading.checksum(line.number, reader.record().checksum, reader.record().computedChecksum);
        if (step == RecordStep::CountFault)
            reading.recordFault(LineFault(line.number, reader.fault()));
        if (!use(line, reader.record()))
            return false;
    }
    return true;
}

// Reads the file once with pass, which places the image at the address it is
// given. Without an address the first data record's is taken; when a lower
// one turns up, the file is read again with the image at the lowest, so a
// file in address order is read once.
using RecordFilePass = std::function<RecordFileInspection(std::optional<quint32> address)>;
RecordFileInspection InspectByAddress(QIODevice *records, std::optional<quint32> address, const RecordFilePass &pass);

// Rewinds the record file (unless it is sequential) and checks that the
// image can be read at any offset; false with readError set otherwise.
bool StartReading(QIODevice *records, QIODevice *image, QString *readError);

#endif
