#include "factorydigests.h"

namespace {
constexpr int ErasedBlockSize = 64 * 1024;
}

FactoryDigests::FactoryDigests(quint8 erased) : m_erased(ErasedBlockSize, char(erased)) {}

bool FactoryDigests::beginRegion(const PlannedRegion &)
{
    m_region = Sha256();
    m_inRegion = true;
    return true;
}

bool FactoryDigests::endRegion(const PlannedRegion &)
{
    m_regions.push_back(m_region.hex());
    m_inRegion = false;
    return true;
}

void FactoryDigests::add(const quint8 *bytes, qint64 size)
{
    m_file.add(bytes, size);
    if (m_inRegion)
        m_region.add(bytes, size);
}

bool FactoryDigests::data(quint64, const quint8 *bytes, qint64 size)
{
    add(bytes, size);
    return true;
}

bool FactoryDigests::fill(quint64, quint64 size)
{
    const auto *block = reinterpret_cast<const quint8 *>(m_erased.constData());
    while (size > 0) {
        const qint64 count = qint64(qMin<quint64>(size, ErasedBlockSize));
        add(block, count);
        size -= quint64(count);
    }
    return true;
}

QByteArray FactoryDigests::file()
{
    if (m_fileHex.isEmpty())
        m_fileHex = m_file.hex();
    return m_fileHex;
}
