#include "streampaths.h"

#include "messagetext.h"
#include "standardoutputrecords.h"
#include "standardstream.h"

#include <QStringList>

QString OutputStreamNamed(const QString &value)
{
    // The names convert takes for stdout, on every system.
    if (StandardOutputRecords::isStandardOutput(value))
        return QStringLiteral("the standard output");
    return StandardStreamOf(value);
}

Failure RefuseStreamPath(const QString &option, const QString &value, const QString &stream, const QString &why)
{
    static const QStringList selfNamed{QStringLiteral("-"), QStringLiteral("/dev/stdin"), QStringLiteral("/dev/stdout"),
                                       QStringLiteral("/dev/stderr")};
    const QString named = selfNamed.contains(value) ? Quoted(value) : QStringLiteral("%1 (%2)").arg(Quoted(value), stream);
    return Failure(FailureKind::Usage, QStringLiteral("%1 %2: %3").arg(option, named, why));
}
