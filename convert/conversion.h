#ifndef VANDREL_CONVERT_CONVERSION_H
#define VANDREL_CONVERT_CONVERSION_H

#include "addressrange.h"
#include "failure.h"
#include "outputkind.h"
#include "sourceformat.h"
#include "sourcelayout.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ConversionProgress;

// How an addressed source (ELF, Intel HEX, S-records) becomes the payload.
// A raw binary is copied as it is and takes none of these.
struct SourceOptions
{
    SourceFormat format = SourceFormat::Auto; // Auto: by the file's name, else its content
    SourceLayoutOptions layout;
    // Take the start address from the source: its first data address - 32.
    bool startAddressFromSource = false;
    // Place the data at start address + 32 even when the source's own
    // addresses differ (a bootloader copies the payload).
    bool relocate = false;
};

// One file a conversion writes: its kind and where.
struct ConversionOutput
{
    OutputKind kind = OutputKind::Image;
    QString path; // an empty path is refused by name
};

// Inputs of one conversion.
struct ConversionRequest
{
    QString sourcePath; // firmware to read: a raw image, or an addressed source (see SourceOptions)
    // What to write, each kind at most once: the stamped image first, then
    // the files made from it (see OutputKinds).
    std::vector<ConversionOutput> outputs;
    quint32 startAddress = 0;
    quint16 version = 0;
    int littleEndian = 1; // the header's byte order: 1 little-endian, 0 big-endian
    QDateTime wallClock;  // the reading to stamp (see HeaderTimeAt)
    QString settingsPath; // the settings file the values came from, never an output; empty for none
    SourceOptions source;
    ConversionProgress *progress = nullptr; // told how far the run is and asked to stop; may be null

    // The path of the output of that kind, or an empty text when none is asked for.
    QString outputPath(OutputKind kind) const;
    // Asks for the output of that kind at path (in the table's order), or
    // changes its path.
    void setOutput(OutputKind kind, const QString &path);
    // The record files as a user names them: the S-record file unless an
    // Intel HEX file alone is given (so that an empty S-record path is
    // refused by name), and the Intel HEX file when one is.
    void setRecordOutputs(const QString &srecordPath, const QString &hexPath);
};

// What an addressed source gave, for the summary.
struct SourceFacts
{
    SourceFormat format = SourceFormat::Binary;
    std::vector<AddressRange> dataRanges;
    std::vector<AddressRange> filledRanges;
    quint8 fill = SourceLayoutOptions::DefaultFill;
    std::optional<quint64> entryAddress;
};

// What a conversion wrote: the start address written, what the source gave,
// the files (the image first, as given), the new image's size and the CRC-16
// in its trailer.
struct ConversionFacts
{
    quint32 startAddress = 0;
    SourceFacts source;
    QStringList writtenPaths;
    qint64 imageSize = 0;
    quint16 crc = 0;
};

struct ConversionResult
{
    Failure failure; // none when every file is in place
    ConversionFacts facts;

    bool succeeded() const { return !failure; }
};

// Runs a whole conversion: stages it (see StagedConversion) and puts its
// outputs in place (see Placement). A run that is refused, fails, is
// interrupted or is cancelled through request.progress changes nothing on
// disk. A second run onto an output that a run is writing is refused at once.
ConversionResult RunConversion(const ConversionRequest &request);

#endif
