#include "commandtable.h"

#include "attachcommand.h"
#include "convertcommand.h"
#include "factorycommand.h"
#include "inspectcommand.h"
#include "keygencommand.h"
#include "profilescommand.h"
#include "releasecommand.h"
#include "vectorscommand.h"
#include "verifycommand.h"

#include <QStringList>

namespace {
template <typename C>
std::unique_ptr<Command> Make()
{
    return std::make_unique<C>();
}

// Wide enough for the longest name and a gap.
constexpr int NameColumn = 11;
} // namespace

const CommandEntry Commands[9] = {
    {"convert", "write a stamped image and its S-record file", Make<ConvertCommand>},
    {"profiles", "list the device profiles of a settings file", Make<ProfilesCommand>},
    {"inspect", "check a stamped image and, optionally, its S-record or Intel HEX file and source",
     Make<InspectCommand>},
    {"release", "convert several profiles as one set, with a manifest and, optionally, its signature",
     Make<ReleaseCommand>},
    {"factory", "merge the bootloader, stamped image and data regions of a memory map into one factory file",
     Make<FactoryCommand>},
    {"verify", "check a release against its manifest and signature", Make<VerifyCommand>},
    {"keygen", "make a key pair for signing releases", Make<KeygenCommand>},
    {"attach", "check a signature made elsewhere and put it beside a release's manifest", Make<AttachCommand>},
    {"vectors", "write good and damaged images for a device's own check, with the verdict of each",
     Make<VectorsCommand>},
};

const CommandEntry *CommandNamed(const QString &name)
{
    for (const CommandEntry &entry : Commands) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

QString CommandNamesText()
{
    QStringList names;
    for (const CommandEntry &entry : Commands)
        names << QString::fromLatin1(entry.name);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString CommandOverview()
{
    QString lines;
    for (const CommandEntry &entry : Commands)
        lines += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(entry.name), -NameColumn).arg(QLatin1String(entry.summary));
    return lines;
}
