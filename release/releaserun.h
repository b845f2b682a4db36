#ifndef VANDREL_RELEASE_RELEASERUN_H
#define VANDREL_RELEASE_RELEASERUN_H

#include "conversion.h"
#include "conversionhooks.h"
#include "factoryrun.h"
#include "failure.h"
#include "signature.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Makes the signature file of the manifest's bytes (signify's format), from
// a key file or a token opened before the release began.
using SignatureMaker = std::function<Failure(const QByteArray &manifest, QByteArray *signatureFile)>;

// One profile of a release: where it comes from and what it converts.
struct ReleaseProfile
{
    int index = 0;
    QString name;
    ConversionRequest request; // settingsPath set; the same wall clock for all
    std::optional<FactoryRequest> factory; // a profile with a memory map: its factory files too
};

struct ReleaseRequest
{
    std::vector<ReleaseProfile> profiles;
    QString settingsPath;
    QString manifestPath;
    SignatureMaker signer;  // none: no signature, and a stale one is removed
    // The key that signs, or for a signature made elsewhere is to sign: named
    // in the manifest. None: no signer named.
    std::optional<PublicKey> signerKey;
    QString signingKeyPath; // a secret key file the signer read: never written
    QString toolName;
    QString toolVersion;
    RenameFunction rename; // a test seam; the system's when empty
    // A test seam: runs in each profile's hashing, on the thread that hashes
    // (a test throws from it as an allocation could); production leaves it empty.
    std::function<void(int profileIndex)> whileHashing;
};

// Converts every profile in turn (each staged: prepared, then written, with
// its factory files when it has a map), its files hashed while the next one
// converts, then writes the manifest and,
// with a key, its signature (SignatureFileName of the manifest), and puts
// all of them in place together or none (see Placement). Returns none, or
// the failure, a profile's naming it.
Failure RunRelease(const ReleaseRequest &release);

#endif
