#ifndef VANDREL_FACTORY_FACTORYDIGESTS_H
#define VANDREL_FACTORY_FACTORYDIGESTS_H

#include "factorywalk.h"
#include "sha256.h"

#include <QByteArray>

#include <vector>

// The SHA-256 of each region's bytes and of the whole .bin, as the .bin
// holds them (the erased value wherever no data is), whether a .bin is
// written or not: what the flash holds once programmed.
class FactoryDigests : public FactorySink
{
public:
    explicit FactoryDigests(quint8 erased);

    bool beginRegion(const PlannedRegion &region) override;
    bool endRegion(const PlannedRegion &region) override;
    bool data(quint64 address, const quint8 *bytes, qint64 size) override;
    bool fill(quint64 address, quint64 size) override;

    // Lower-case hex, once the walk is complete; in the plan's region
    // order. Empty when the cryptography library failed.
    const std::vector<QByteArray> &regions() const { return m_regions; }
    QByteArray file();

private:
    void add(const quint8 *bytes, qint64 size);

    QByteArray m_erased;
    Sha256 m_file;
    QByteArray m_fileHex;
    Sha256 m_region;
    bool m_inRegion = false;
    std::vector<QByteArray> m_regions;
};

#endif
