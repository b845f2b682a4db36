#ifndef VANDREL_CONVERT_PLACEMENT_H
#define VANDREL_CONVERT_PLACEMENT_H

#include "conversionhooks.h"
#include "failure.h"
#include "interruptcleanup.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class OutputFile;
QT_BEGIN_NAMESPACE
class QFile;
QT_END_NAMESPACE
class StagedConversion;

// A file of a set that is no conversion's output, and what it is in
// messages ("manifest").
struct SetFile
{
    QString path;
    QString what;
};

// A staged conversion to put in place, and how messages name it within its
// set (profile 1 "B"); a lone conversion needs no name.
struct PlacedConversion
{
    const StagedConversion *staged = nullptr;
    QString label;
};

// Puts any number of staged conversions in place together with the
// caller's own files (a manifest, its signature), all or none:
//
//   Placement placement;
//   placement.add({manifestPath, "manifest"});            // checked and locked now,
//   placement.remove({signaturePath, "earlier signature"}); // before any conversion writes
//   ... stage every conversion (StagedConversion::prepare, write) ...
//   placement.writeAdded({manifestBytes});
//   placement.place({{&staged, label}, ...});
//
// Every file goes to a temporary name first; place() puts the conversions'
// outputs in place in order, then the added files, and removes the removed
// ones. When one cannot be placed, every target gets its previous file
// back. An interrupt waits until the whole set is in place or rolled back.
class Placement
{
public:
    explicit Placement(const RenameFunction &rename = RenameFunction());
    ~Placement();
    Placement(const Placement &) = delete;
    Placement &operator=(const Placement &) = delete;

    // A file of the caller's own to write, checked and locked at once.
    Failure add(const SetFile &file);
    // A file that goes with the set: removed when it is put in place, given
    // back when it is not (a signature that no longer fits). Checked and
    // locked at once.
    Failure remove(const SetFile &file);

    // Writes each added file's contents (in the order added, from the
    // added file first on; those before it are streamed) under a temporary
    // name, on the disk.
    Failure writeAdded(const QList<QByteArray> &contents, std::size_t first = 0);
    // For an added file that the caller streams itself (a factory file):
    // its temporary file (index in the order added), created and open for
    // reading and writing; once written, syncAdded puts it on the disk.
    Failure createAdded(std::size_t index, QFile **file);
    Failure syncAdded(std::size_t index);

    // The last checks of each conversion (see StagedConversion::
    // checkBeforePlacing), then every file in place.
    Failure place(const std::vector<PlacedConversion> &conversions);

private:
    struct Removal;

    Failure setRemovedAside();
    QString giveRemovedBack();
    void dropRemoved();

    RenameFunction m_rename;
    InterruptCleanup m_interruptCleanup;
    std::vector<std::unique_ptr<OutputFile>> m_added;
    std::vector<std::unique_ptr<Removal>> m_removed;
};

#endif
