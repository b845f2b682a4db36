#ifndef VANDREL_OUTPUTS_OUTPUTKIND_H
#define VANDREL_OUTPUTS_OUTPUTKIND_H

#include "intelhex.h"
#include "recordfile.h"
#include "srecord.h"

#include <QString>
#include <QStringList>

#include <iterator>
#include <optional>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// What a conversion can write: the stamped image, then the files made from
// it. A new kind is an entry of OutputKinds below and its writer.
enum class OutputKind { Image, SRecords, IntelHex };

// Writes a file of a kind from the stamped image placed at startAddress,
// telling blockWritten after each block.
using OutputWriter = Failure (*)(QIODevice *image, quint32 startAddress, QIODevice *output,
                                          const RecordBlockWritten &blockWritten);

struct OutputKindInfo
{
    OutputKind kind;
    const char *name;         // in the English messages: "S-record file"
    const char *label;        // the window's name of the file: ".S19"
    const char *manifestName; // in a release's manifest: "s19"
    OutputWriter write;       // none for the image, which is written from the source
};

// Each kind once, in the order a conversion writes and puts them in place.
inline constexpr OutputKindInfo OutputKinds[] = {
    {OutputKind::Image, "new image", ".bin", "image", nullptr},
    {OutputKind::SRecords, "S-record file", ".S19", "s19", WriteSRecords},
    {OutputKind::IntelHex, "Intel HEX file", ".hex", "hex", WriteIntelHex},
};
constexpr int OutputKindCount = int(std::size(OutputKinds));

const OutputKindInfo &InfoOf(OutputKind kind);
QString OutputName(OutputKind kind);

// The kind a manifest names, or none.
std::optional<OutputKind> OutputKindInManifest(const QString &name);
QString ManifestName(OutputKind kind);
QStringList ManifestOutputNames();

#endif
