#ifndef VANDREL_CLI_FACTORYINSPECTIONREPORT_H
#define VANDREL_CLI_FACTORYINSPECTIONREPORT_H

#include "factoryinspection.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// "inspect FILE --map PROFILE": per region its range, what the map says it
// holds and the verdict; for the image region the stamped image's own
// report; then the verdict of the whole file.
QString FactoryInspectionText(const QString &path, const QString &profile, const FactoryInspection &inspection);
QJsonObject FactoryInspectionJson(const QString &path, const QString &profile, const FactoryInspection &inspection);

// The lines of what fails, for --quiet: the file's size, each region that
// is not as the map says.
QStringList FactoryInspectionFailures(const QString &path, const FactoryInspection &inspection);

#endif
