#ifndef VANDREL_FACTORY_REGIONFILE_H
#define VANDREL_FACTORY_REGIONFILE_H

#include "factoryplan.h"
#include "failure.h"
#include "sourceformat.h"
#include "sourcelayout.h"

#include <QFile>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// The bytes of an open device from offset 0 to its end, at address on: a raw
// binary region file, or the stamped image a conversion has just written.
// The device must stay open and unchanged while the content is read.
RegionContent RawContent(QIODevice *device, quint64 address, const QString &what);

// A region's File, opened and placed: a raw binary from the region's start,
// or an ELF, Intel HEX or S-record file at its own addresses, with the
// erased value in its gaps. The file stays open until the object goes.
class RegionFile
{
public:
    // Opens and reads path; none, or why it gives no content, naming the
    // region and the file.
    Failure open(const MapRegion &region, quint8 erased);

    const RegionContent &content() const { return m_content; }
    const QString &path() const { return m_path; }
    SourceFormat format() const { return m_format; }

private:
    Failure readAddressed(const MapRegion &region, quint8 erased);

    QString m_path;
    QFile m_file;
    SourceFormat m_format = SourceFormat::Binary;
    std::unique_ptr<SourceLayout> m_layout;
    RegionContent m_content;
};

#endif
