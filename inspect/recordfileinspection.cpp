/*
 * Collects what a format reader finds while reading a record file and turns it into the four
 * checks of a RecordFileInspection. The reader reports faults through stop, recordFault and
 * checksum, and counts and lays data records through countDataRecord and place. It then calls
 * finish once, which appends the layout, records, checksums and data checks in that order.
 * InspectByAddress runs a whole pass and may run a second one with the image at the lowest address
 * found. StartReading rewinds the record file, so that second pass starts again from the first
 * line.
 */
#include "recordfileinspection.h"

#include <QIODevice>
#include <QStringList>

RecordFileReading::RecordFileReading(QIODevice *image, std::optional<quint32> address) : m_image(image, address)
{
}

void RecordFileReading::stop(qint64 lineNumber, const QString &what)
{
    // Only the first stopping fault is kept; later calls change nothing.
    if (m_stopped)
        return;
    m_stopped = true;
    m_stopFault = LineFault(lineNumber, what);
}

void RecordFileReading::recordFault(const QString &what)
{
    // Only the first fault that does not stop the reading is kept; later ones are dropped,
    // uncounted.
    if (m_recordFault.isEmpty())
        m_recordFault = what;
}

void RecordFileReading::checksum(qint64 lineNumber, quint8 stored, quint8 computed)
{
    // Every bad checksum is counted, but only the first one's line and values are kept: the
    // post-increment makes the test true only while the count was still 0.
    if (stored != computed && m_badChecksums++ == 0)
        m_checksumFault = LineFault(lineNumber, ChecksumFault(stored, computed));
}

void RecordFileReading::countDataRecord(quint32 address, int count)
{
    ++m_result.recordCount;
    m_result.dataBytes += count;
    // This is the first data record in file order, not the lowest address.
    if (!m_result.firstAddress)
        m_result.firstAddress = address;
}

bool RecordFileReading::place(qint64 lineNumber, quint32 address, const quint8 *data, int count)
{
    if (m_image.place(lineNumber, address, data, count))
        return true;
    // The image's reason is copied into the result, so the caller sees why the pass ended.
    m_result.readError = m_image.readError();
    return false;
}

RecordFileInspection RecordFileReading::finish(const RecordCheckNames &names, const RecordLayoutCheck &layout,
                                               const QString &sameLayout, bool strictLayout,
                                               const QString &fileFault, const QString &records)
{
    // A file-level lack (no end record, say) counts only when the reading ran to the end; after a
    // stop the rest of the file was never seen, so its absence proves nothing.
    if (!m_stopped && !fileFault.isEmpty())
        recordFault(fileFault);
    m_result.imageAddress = m_image.address();
    m_result.lowestAddress = m_image.lowestAddress();
    m_result.highestAddress = m_image.highestAddress();

    // Shared by the checksums and data checks when the reading stopped early.
    const QString unread = QStringLiteral("not all records were read: the file is malformed (%1)").arg(names.records);
    // The layout check passes when the layout does not differ; its text is the difference or
    // sameLayout, and strictLayout decides whether it counts.
    m_result.checks.append({names.lines, !layout.differs(), layout.differs() ? layout.difference() : sameLayout,
                            strictLayout});
    // A fault that did not stop the reading came before the one that did.
    QStringList faults;
    for (const QString &fault : {m_recordFault, m_stopFault}) {
        if (!fault.isEmpty())
            faults << fault;
    }
    if (faults.isEmpty())
        m_result.checks.append({names.records, true, records});
    else
        m_result.checks.append({names.records, false, faults.join(QStringLiteral("; "))});

    // Bad checksums take precedence; with none found but the reading stopped, the check fails as
    // unchecked rather than passing.
    if (m_badChecksums > 0)
        m_result.checks.append({names.checksums, false,
                                QStringLiteral("%1 bad record checksums; first: %2").arg(m_badChecksums).arg(m_checksumFault)});
    else if (m_stopped)
        m_result.checks.append({names.checksums, false, unread});
    else
        m_result.checks.append({names.checksums, true, QStringLiteral("every record checksum is right")});

    // Passing !m_stopped as complete means that after a stop, image bytes no record gave are not
    // held against the file.
    m_result.checks.append(m_image.verdict(names.data, !m_stopped, unread));
    return m_result;
}

RecordFileInspection InspectByAddress(QIODevice *records, std::optional<quint32> address, const RecordFilePass &pass)
{
    RecordFileInspection result = pass(address);
    // A second pass is needed only when no address was given, the first pass had no device error,
    // and data lay below the first record's address. Example: the first record is at 0x1000 and a
    // later one at 0x0800, so the image was placed at 0x1000 and is placed again at 0x0800.
    if (!address && result.readError.isEmpty() && result.lowestAddress && result.imageAddress
        && *result.lowestAddress < *result.imageAddress) {
        // A sequential device cannot be rewound for a second pass, so the first result is returned
        // with this error.
        if (records->isSequential()) {
            result.readError = QStringLiteral("the data is not in address order, and the record file cannot be read twice");
            return result;
        }
        // The second result replaces the first; with the image at the lowest address no lower one
        // can turn up, so there is no third pass.
        result = pass(result.lowestAddress);
    }
    return result;
}

bool StartReading(QIODevice *records, QIODevice *image, QString *readError)
{
    // PlacedImage loads pages of the image at any offset, so a sequential image is refused.
    if (image->isSequential()) {
        *readError = QStringLiteral("the image must be a file that can be read at any offset");
        return false;
    }
    if (!records->isSequential() && !records->seek(0)) {
        *readError = records->errorString();
        return false;
    }
    return true;
}
