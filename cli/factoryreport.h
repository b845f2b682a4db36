#ifndef VANDREL_CLI_FACTORYREPORT_H
#define VANDREL_CLI_FACTORYREPORT_H

#include "factoryrun.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

// The layout report of "factory": per profile, its files, each region with
// its range, what filled it, its data and fill bytes and the SHA-256 of its
// bytes as the .bin holds them, the stretches between regions, the entry
// address and the SHA-256 of the whole .bin.
QString FactoryReportText(const std::vector<FactoryResult> &results);

// The same as --json gives it ("profiles": [...]); the files' sizes and
// SHA-256 are read back from the disk. None, with error set, when one
// cannot be read.
std::optional<QJsonObject> FactoryReportJson(const std::vector<FactoryResult> &results, QString *error);

#endif
