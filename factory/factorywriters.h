#ifndef VANDREL_FACTORY_FACTORYWRITERS_H
#define VANDREL_FACTORY_FACTORYWRITERS_H

#include "factorywalk.h"
#include "failure.h"
#include "recordfile.h"

#include <QByteArray>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// The .bin: every byte of the walk, data and the erased value, written as
// it comes, so memory stays the same whatever the gaps.
class BinaryFileSink : public FactorySink
{
public:
    BinaryFileSink(QIODevice *output, quint8 erased);

    bool data(quint64 address, const quint8 *bytes, qint64 size) override;
    bool fill(quint64 address, quint64 size) override;

    // Why the walk was stopped; none when it was not.
    const Failure &failure() const { return m_failure; }

private:
    bool unwritten();

    QIODevice *m_output;
    QByteArray m_erased;
    Failure m_failure;
};

// A record file (see SRecordStream, IntelHexStream): the data only, gaps
// left as gaps, ended with the plan's entry address.
class RecordFileSink : public FactorySink
{
public:
    explicit RecordFileSink(std::unique_ptr<RecordStreamWriter> writer);

    bool data(quint64 address, const quint8 *bytes, qint64 size) override;
    bool fill(quint64, quint64) override { return true; }
    Failure finish(std::optional<quint32> entry);

    const Failure &failure() const { return m_failure; }

private:
    std::unique_ptr<RecordStreamWriter> m_writer;
    Failure m_failure;
};

#endif
