/*
 * Finds kinds and names in the OutputKinds table by linear search.
 */
#include "outputkind.h"

const OutputKindInfo &InfoOf(OutputKind kind)
{
    for (const OutputKindInfo &info : OutputKinds) {
        if (info.kind == kind)
            return info;
    }
    // A kind missing from the table falls back to the first entry, the image, rather than failing.
    return OutputKinds[0];
}

QString OutputName(OutputKind kind)
{
    return QString::fromLatin1(InfoOf(kind).name);
}

std::optional<OutputKind> OutputKindInManifest(const QString &name)
{
    for (const OutputKindInfo &info : OutputKinds) {
        // Names match exactly, case included; an unknown name gives none.
        if (name == QLatin1String(info.manifestName))
            return info.kind;
    }
    return std::nullopt;
}

QString ManifestName(OutputKind kind)
{
    return QString::fromLatin1(InfoOf(kind).manifestName);
}

QStringList ManifestOutputNames()
{
    QStringList names;
    for (const OutputKindInfo &info : OutputKinds)
        names << QString::fromLatin1(info.manifestName);
    return names;
}
