#ifndef VANDREL_RELEASE_RELEASEVERIFICATION_H
#define VANDREL_RELEASE_RELEASEVERIFICATION_H

#include "trustset.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What verify found for one file the manifest names (or its signature).
struct VerifiedFile
{
    enum Verdict { Ok, Failed, NotChecked };

    QString path; // as it can be opened: the manifest's folder joined with the manifest's path
    QString what; // "new image", "S-record file", "source image", "signature", ...
    Verdict verdict = Failed;
    QString reason; // why it failed or was not checked; for a signature that holds, whose it is
};

struct VerificationRequest
{
    QString manifestPath;
    QStringList publicKeyPaths;   // key files or folders of them; none: the signature is not checked
    QString revocationPath;       // fingerprints of revoked keys; empty: none
    bool requireSources = false;  // a missing source or settings file fails
};

struct ReleaseVerification
{
    QString error;         // the check could not be made (a public key that cannot be read)
    QString manifestError; // the manifest cannot be read; nothing else was checked
    QVector<VerifiedFile> files;
    TrustedKey signer; // the key that verified the signature; its fingerprint empty when none did

    bool passed() const;
};

// Hashes every file the manifest names and compares them with it, checks
// each image's header and trailer against the manifest and its record files
// against the image, and with public keys the manifest's signature, which one
// of them must have made and which must not be revoked. Only reads.
ReleaseVerification VerifyRelease(const VerificationRequest &request);

#endif
