#include "standardstream.h"

#include "fileidentity.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int MaxLinkDepth = 40;
constexpr int StandardStreamCount = 3;

QString DescriptorText(int descriptor)
{
    switch (descriptor) {
    case 0:
        return QStringLiteral("the standard input");
    case 1:
        return QStringLiteral("the standard output");
    case 2:
        return QStringLiteral("the standard error");
    default:
        break;
    }
    return QStringLiteral("open descriptor %1 of this program").arg(descriptor);
}
} // namespace

QString StandardStreamOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // Each name on the way counts: a link to /dev/stdout leads on to
    // wherever stdout goes, which may be an ordinary file.
    QString hop = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        const int descriptor = DescriptorNamed(hop);
        if (descriptor >= 0)
            return DescriptorText(descriptor);
        const QFileInfo info(hop);
        if (!info.isSymLink())
            break;
        hop = QDir::cleanPath(info.symLinkTarget());
    }
    // A stream on a FIFO, terminal or device is refused as what it is; one
    // redirected to an ordinary file is that file.
    if (!QFileInfo(path).isFile())
        return QString();
    const FileIdentity reached = FileIdentity::ofPath(path);
    for (int descriptor = 0; reached.isValid() && descriptor < StandardStreamCount; ++descriptor) {
        if (FileIdentity::ofStandardStream(descriptor) == reached)
            return DescriptorText(descriptor);
    }
    return QString();
}
