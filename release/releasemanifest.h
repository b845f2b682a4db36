#ifndef VANDREL_RELEASE_RELEASEMANIFEST_H
#define VANDREL_RELEASE_RELEASEMANIFEST_H

#include "capacity.h"
#include "imageheader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What a release wrote and from what: the manifest. Paths are relative to
// the manifest's folder, with "/" separators.
//
// A change of its keys is a new version, and verify keeps reading the old
// ones: version 1 names itself with "format": "vandrel-release/1"; version 2
// speaks the words of every other document (jsonvocabulary) and names its
// schema with "$schema".
constexpr int ManifestVersion = 2;
inline QString ManifestVersion1Format() { return QStringLiteral("vandrel-release/1"); }
inline QString ManifestDocumentName() { return QStringLiteral("release"); }

// A file the manifest names, with its size and SHA-256 (lowercase hex).
struct ManifestFile
{
    QString kind; // outputs only: as OutputKinds names it in a manifest
    QString path;
    qint64 size = 0;
    QByteArray sha256;
};

struct ManifestSource
{
    QString path;
    QString format; // as read: "binary", "elf", "ihex" or "srec"
    qint64 size = 0;
    QByteArray sha256;
};

// One region of a factory file: where it lies, what filled it (a file
// with its format, size and SHA-256 for content "file"), and the SHA-256 of
// its bytes as the .bin holds them, the erased value wherever no data is.
struct ManifestRegion
{
    QString name;
    quint32 start = 0;
    quint64 size = 0;
    QString content; // one of FactoryContentNames()
    bool boot = false;
    ManifestSource source; // content "file" only
    quint64 dataBytes = 0;
    quint64 fillBytes = 0;
    QByteArray sha256;
};

// A profile's factory files (the .bin first) and the map they were laid out by.
struct ManifestFactory
{
    quint8 erased = 0xFF;
    QVector<ManifestFile> files;     // kinds from FactoryFileKinds(), each once, "bin" first
    QVector<ManifestRegion> regions; // in address order
};

inline QStringList FactoryFileKinds() { return {QStringLiteral("bin"), QStringLiteral("s19"), QStringLiteral("hex")}; }
inline QStringList FactoryContentNames()
{
    return {QStringLiteral("erased"), QStringLiteral("image"), QStringLiteral("file")};
}

struct ManifestProfile
{
    int index = 0;
    QString name;
    ManifestSource source;
    quint32 startAddress = 0;
    quint16 softwareVersion = 0;
    int littleEndian = 1; // written "little" or "big"
    ImageHeader header;
    quint16 crc = 0;
    QVector<ManifestFile> outputs; // the image first
    std::optional<ManifestFactory> factory; // a profile with a memory map; the key is left out without
};

// The key that signs the manifest (or, for a signature made elsewhere, is
// to sign it), named inside the bytes it signs: signify's key number and
// the SHA-256 fingerprint of the public key. Version 2 and later.
struct ManifestSigner
{
    QByteArray keyNumber; // 8 bytes
    QString fingerprint;  // 64 lower-case hex digits
};

struct ReleaseManifest
{
    QString toolName;
    QString toolVersion;
    quint32 seconds = 0;  // as stamped into every header
    QString calendar;     // the wall-clock reading stamped, "YYYY-MM-DD hh:mm:ss"
    ManifestFile settings;
    QVector<ManifestProfile> profiles;
    std::optional<ManifestSigner> signer; // none: unsigned and no signer named, or version 1
};

// The largest manifest that is read, and the most profiles it may list.
constexpr qint64 MaxManifestSize = 16 * 1024 * 1024;
constexpr int MaxManifestProfiles = MaxListedProfiles;

#endif
