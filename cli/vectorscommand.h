#ifndef VANDREL_CLI_VECTORSCOMMAND_H
#define VANDREL_CLI_VECTORSCOMMAND_H

#include "command.h"
#include "commandparser.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <optional>

struct VectorSource;

// "vectors": good and damaged images, with the verdict each must give, for a
// device's own tests of its check (the device library or its own code).
class VectorsCommand : public Command
{
public:
    VectorsCommand();

    QString help() const override;
    int run(const QStringList &arguments) override;

private:
    Failure readPayload(VectorSource &source) const;
    Failure readFields(VectorSource &source) const;

    QCommandLineParser m_parser;
    CommandHelp m_help;
    QCommandLineOption m_source;
    QCommandLineOption m_version;
    QCommandLineOption m_time;
};

#endif
