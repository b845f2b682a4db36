/*
 * Holds the two kinds of factory output. BinaryFileSink streams data and erased fill straight to a
 * device, while RecordFileSink passes only data to a record writer and accepts fill without
 * writing anything. Each sink keeps the failure that made it stop the walk.
 */
#include "factorywriters.h"

#include "deviceio.h"

#include <QIODevice>

namespace {
constexpr int ErasedBlockSize = 1024 * 1024;
}

BinaryFileSink::BinaryFileSink(QIODevice *output, quint8 erased)
    : m_output(output), m_erased(ErasedBlockSize, char(erased))
{
}

bool BinaryFileSink::unwritten()
{
    m_failure = Failure(FailureKind::FileUnwritable, QString(), m_output->errorString());
    return false;
}

bool BinaryFileSink::data(quint64, const quint8 *bytes, qint64 size)
{
    return WriteAll(m_output, reinterpret_cast<const char *>(bytes), size) || unwritten();
}

bool BinaryFileSink::fill(quint64, quint64 size)
{
    while (size > 0) {
        // Fill is written from one 1 MiB block of the erased value, so a 4 GiB gap takes 4096
        // writes without using more memory.
        const qint64 count = qint64(qMin<quint64>(size, ErasedBlockSize));
        if (!WriteAll(m_output, m_erased.constData(), count))
            return unwritten();
        size -= quint64(count);
    }
    return true;
}

RecordFileSink::RecordFileSink(std::unique_ptr<RecordStreamWriter> writer) : m_writer(std::move(writer)) {}

bool RecordFileSink::data(quint64 address, const quint8 *bytes, qint64 size)
{
    m_failure = m_writer->data(address, bytes, size);
    return !m_failure;
}

Failure RecordFileSink::finish(std::optional<quint32> entry)
{
    return m_writer->finish(entry);
}
