/*
 * Checks a release against its manifest. VerifyRelease reads the manifest bytes, checks their
 * signature when public keys are given, then parses them. A Verifier then appends VerifiedFile
 * lines for the settings file and, per profile, the source, outputs and factory files into the
 * ReleaseVerification it fills. The Verifier holds references to the request and the result, and
 * it resolves every manifest path against the manifest's folder. checkNamedSigner must run after
 * checkSignature, since it may rewrite the signature's line. passed() then reduces all the lines
 * to one answer.
 */
#include "releaseverification.h"

#include "factoryverification.h"
#include "filehash.h"
#include "imageinspection.h"
#include "intelhexinspection.h"
#include "manifestreader.h"
#include "messagetext.h"
#include "outputkind.h"
#include "regularfile.h"
#include "signature.h"
#include "smallfile.h"
#include "srecordinspection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {
// Builds one result line. Callers leave reason empty on an Ok line that has nothing more to say.
VerifiedFile verdict(const QString &path, const QString &what, VerifiedFile::Verdict result,
                     const QString &reason = QString())
{
    return VerifiedFile{path, what, result, reason};
}

// Returns the first check that both counts and failed, as "name: detail". Checks that do not count
// are ignored whatever their result, and empty text means every counting check passed.
QString firstFailure(const QVector<InspectionCheck> &checks)
{
    for (const InspectionCheck &check : checks) {
        if (check.counts && !check.passed)
            return QStringLiteral("%1: %2").arg(check.name, check.detail);
    }
    return QString();
}

// The header and trailer as the manifest records them, and sound.
QString imageProblem(QIODevice *image, const ManifestProfile &profile)
{
    const ImageInspection inspection = InspectImage(image);
    if (!inspection.readError.isEmpty())
        return QStringLiteral("cannot be read: ") + inspection.readError;
    const QString failed = firstFailure(inspection.checks);
    if (!failed.isEmpty())
        return failed;
    const ImageHeader &header = inspection.header;
    const ImageHeader &listed = profile.header;
    // Every header field must equal the one the manifest recorded, so an image with the same
    // content but another seconds or milliseconds value fails here.
    if (header.length != listed.length || header.magic != listed.magic || header.seconds != listed.seconds
        || header.milliseconds != listed.milliseconds || header.version != listed.version
        || header.littleEndian != listed.littleEndian || header.checksum != listed.checksum)
        return QStringLiteral("its header differs from the manifest's");
    // Reached only with a sound header and a matching one.
    if (inspection.trailer.crc != profile.crc)
        return QStringLiteral("its CRC %1 differs from the manifest's %2")
            .arg(HexNumber(inspection.trailer.crc, 4), HexNumber(profile.crc, 4));
    return QString();
}

// A record file against its image; a file of another kind is checked by its hash alone.
QString recordFileProblem(QIODevice *records, QIODevice *image, const QString &kind, quint32 address)
{
    // A kind the manifest spells unknown gives no value, which compares unequal to both record
    // kinds, so it also returns empty and the file stands on its hash.
    const std::optional<OutputKind> known = OutputKindInManifest(kind);
    if (known != OutputKind::IntelHex && known != OutputKind::SRecords)
        return QString();
    const RecordFileInspection inspection = known == OutputKind::IntelHex ? InspectIntelHex(records, image, address)
                                                                          : InspectSRecords(records, image, address);
    if (!inspection.readError.isEmpty())
        return QStringLiteral("cannot be read: ") + inspection.readError;
    return firstFailure(inspection.checks);
}

QString kindName(const QString &kind)
{
    const std::optional<OutputKind> known = OutputKindInManifest(kind);
    // An unknown kind is shown as the manifest spells it, not dropped.
    return known ? OutputName(*known) : kind;
}

// Who made a signature that verified, said on its line.
QString SignerText(const TrustedKey &key)
{
    // The key number is shown as the hex of its raw bytes.
    return QStringLiteral("signed by key number %1, SHA-256 fingerprint %2, from %3")
        .arg(QString::fromLatin1(key.key.keyNumber.toHex()), key.fingerprint, Quoted(key.source));
}

class Verifier
{
public:
    // Holds references, so it must not outlive request or result. m_folder is the manifest's
    // folder, and every manifest path is resolved against it.
    Verifier(const VerificationRequest &request, ReleaseVerification &result)
        : m_request(request), m_result(result), m_folder(QFileInfo(request.manifestPath).path())
    {
    }

    void checkSignature(const QByteArray &manifest);
    void checkNamedSigner(const ReleaseManifest &manifest);
    void checkInput(const QString &path, const QString &what, qint64 size, const QByteArray &sha256);
    void checkProfile(const ManifestProfile &profile);

private:
    // Joins and cleans: with manifest rel/m and path ../out/a.bin this gives out/a.bin. A path
    // with a leading slash is still placed under the folder, since the doubled slash is cleaned to
    // one.
    QString shown(const QString &path) const { return QDir::cleanPath(m_folder + QLatin1Char('/') + path); }
    bool hashMatches(const QString &path, const QString &what, qint64 size, const QByteArray &sha256);
    void inspectOutputs(const ManifestProfile &profile);
    void checkFactory(const ManifestProfile &profile);
    void checkRegions(const ManifestProfile &profile, const ManifestFile &bin);

    const VerificationRequest &m_request;
    ReleaseVerification &m_result;
    QString m_folder;
};

void Verifier::checkSignature(const QByteArray &manifest)
{
    TrustSet trust;
    // A key or revocation problem sets error, which makes VerifyRelease stop before anything else
    // is checked. Revocations are read only when the keys have read.
    QString problem = AddTrustedKeys(m_request.publicKeyPaths, &trust);
    if (problem.isEmpty() && !m_request.revocationPath.isEmpty())
        problem = ReadRevocations(m_request.revocationPath, &trust);
    if (!problem.isEmpty()) {
        m_result.error = problem;
        return;
    }
    // The signature's line uses this path as it is, not joined by shown.
    const QString path = SignatureFileName(m_request.manifestPath);
    QByteArray signature;
    const Failure read = ReadSmallFile(path, MaxKeyFileSize, &signature);
    // A missing signature file gets its own message. Any other read failure keeps the reader's
    // text, and the code takes empty text as a successful read.
    problem = read.kind() == FailureKind::FileMissing ? QStringLiteral("the manifest is not signed (no signature file)")
                                                      : read.text();
    TrustVerdict trusted;
    if (problem.isEmpty()) {
        // Checked only once the signature is read; trusted.reason is empty when the signature
        // holds.
        trusted = CheckTrustedSignature(manifest, signature, trust);
        problem = trusted.reason;
    }
    if (!problem.isEmpty()) {
        problem += QStringLiteral(" (the signature of manifest %1)").arg(Quoted(m_request.manifestPath));
        // A bad signature is a Failed line, not error, so the remaining files are still checked
        // and reported.
        m_result.files << verdict(path, QStringLiteral("signature"), VerifiedFile::Failed, problem);
        return;
    }
    // signer keeps its empty fingerprint on every failure path above, which checkNamedSigner
    // relies on.
    m_result.signer = trusted.key;
    m_result.files << verdict(path, QStringLiteral("signature"), VerifiedFile::Ok, SignerText(trusted.key));
}

// A signature that holds must be by the key the manifest names, which the
// signature covers: another trusted key cannot stand in for it.
void Verifier::checkNamedSigner(const ReleaseManifest &manifest)
{
    // Either no key verified the signature or none was asked for, so there is nothing to compare.
    if (m_result.signer.fingerprint.isEmpty())
        return;
    const QString mismatch = SignerMismatch(manifest, m_result.signer);
    if (mismatch.isEmpty())
        return;
    // Only the signature's line carries this path, so only it turns Failed. Clearing signer then
    // reports that no key verified.
    for (VerifiedFile &file : m_result.files) {
        if (file.path == SignatureFileName(m_request.manifestPath)) {
            file.verdict = VerifiedFile::Failed;
            file.reason = mismatch;
        }
    }
    m_result.signer = TrustedKey();
}

bool Verifier::hashMatches(const QString &path, const QString &what, qint64 size, const QByteArray &sha256)
{
    FileHash hash;
    // Sizes first: a file of another size fails at once, however large.
    QString problem = HashFile(shown(path), &hash, size).text();
    if (problem.isEmpty() && hash.size != size)
        problem = QStringLiteral("has %1 bytes; the manifest says %2").arg(hash.size).arg(size);
    else if (problem.isEmpty() && hash.sha256 != sha256)
        problem = QStringLiteral("its SHA-256 differs from the manifest's");
    // Only a failure is recorded here. On success the caller adds the Ok line, after any further
    // checks of its own.
    if (!problem.isEmpty())
        m_result.files << verdict(shown(path), what, VerifiedFile::Failed, problem);
    return problem.isEmpty();
}

// A source or the settings file: checked when it is there.
void Verifier::checkInput(const QString &path, const QString &what, qint64 size, const QByteArray &sha256)
{
    // A dangling symlink fails exists() but is a symlink, so it goes on to hashing and fails there
    // instead of being called absent.
    if (!QFileInfo::exists(shown(path)) && !QFileInfo(shown(path)).isSymLink()) {
        // An absent file is NotChecked, which passed() ignores, unless requireSources makes it
        // Failed.
        m_result.files << verdict(shown(path), what,
                                  m_request.requireSources ? VerifiedFile::Failed : VerifiedFile::NotChecked,
                                  QStringLiteral("not present"));
        return;
    }
    if (hashMatches(path, what, size, sha256))
        m_result.files << verdict(shown(path), what, VerifiedFile::Ok);
}

void Verifier::checkProfile(const ManifestProfile &profile)
{
    const ManifestSource &source = profile.source;
    checkInput(source.path, QStringLiteral("source image"), source.size, source.sha256);
    // Outputs are inspected before the factory files, and the factory is checked only when the
    // profile has one.
    inspectOutputs(profile);
    if (profile.factory)
        checkFactory(profile);
}

// Each factory file by its size and hash; the .bin's regions, when it holds,
// each against the manifest and against what filled it.
void Verifier::checkFactory(const ManifestProfile &profile)
{
    // A factory file whose hash fails gets only its Failed line, and its regions are not checked.
    for (const ManifestFile &file : profile.factory->files) {
        const QString what = QStringLiteral("factory .") + file.kind;
        if (!hashMatches(file.path, what, file.size, file.sha256))
            continue;
        m_result.files << verdict(shown(file.path), what, VerifiedFile::Ok);
        // Regions are checked only for the file whose kind is the first of FactoryFileKinds.
        if (file.kind == FactoryFileKinds().front())
            checkRegions(profile, file);
    }
}

void Verifier::checkRegions(const ManifestProfile &profile, const ManifestFile &bin)
{
    const ManifestFactory &factory = *profile.factory;
    QFile binFile;
    QFile image;
    // The profile's first output is taken as the image. Both files are opened once, and their open
    // errors are kept for every region.
    const QString imagePath = shown(profile.outputs.front().path);
    const QString problem = OpenRegularFile(binFile, shown(bin.path)).cause();
    const QString imageUnread = OpenRegularFile(image, imagePath).cause();
    RegionCheck check{&binFile, FactoryBinStart(factory), factory.erased, &image, profile.startAddress, imagePath,
                      QString()};
    for (const ManifestRegion &region : factory.regions) {
        const QString what = QStringLiteral("factory region \"%1\"").arg(region.name);
        // Cleared on each pass so that one region's source file never carries over to the next.
        check.sourcePath.clear();
        if (region.content == QLatin1String("file")) {
            // Compared with its file only when that file is the one recorded.
            const int before = m_result.files.size();
            checkInput(region.source.path, QStringLiteral("file of region \"%1\"").arg(region.name),
                       region.source.size, region.source.sha256);
            // checkInput adds one line here. sourcePath is set only when that line is Ok, so a
            // missing or differing file is never compared against.
            if (m_result.files.size() > before && m_result.files.last().verdict == VerifiedFile::Ok)
                check.sourcePath = shown(region.source.path);
        }
        // An unreadable .bin fails every region; an unreadable image fails only the regions whose
        // content is image.
        QString failed = problem;
        if (failed.isEmpty() && region.content == QLatin1String("image") && !imageUnread.isEmpty())
            failed = QStringLiteral("its image %1 cannot be read: %2").arg(Quoted(imagePath), imageUnread);
        if (failed.isEmpty())
            failed = FactoryRegionProblem(region, check);
        // The line names the region, whatever its verdict: the path is the .bin's.
        const QString named = QStringLiteral("region \"%1\" (%2)").arg(region.name, region.content);
        // Each region gets its own line under the .bin's path. A failed region's line appends the
        // reason to the region's name.
        m_result.files << verdict(shown(bin.path), what, failed.isEmpty() ? VerifiedFile::Ok : VerifiedFile::Failed,
                                  failed.isEmpty() ? named : named + QStringLiteral(": ") + failed);
    }
}

// Each output whose hash matches is opened again for its own checks: the
// image against the manifest, each record file against the image.
void Verifier::inspectOutputs(const ManifestProfile &profile)
{
    // Declared outside the loop so the image stays open for the record files that follow it.
    QFile image;
    // Record files are compared only after a sound image. One listed before the image, or after an
    // image that failed, passes on its hash alone.
    bool imageSound = false;
    for (const ManifestFile &output : profile.outputs) {
        const QString what = kindName(output.kind);
        if (!hashMatches(output.path, what, output.size, output.sha256))
            continue;
        const bool isImage = output.kind == ManifestName(OutputKind::Image);
        QFile ownFile;
        // The image is opened into the outer QFile, and every other output into its own, which is
        // closed at the end of the pass.
        QFile &file = isImage ? image : ownFile;
        QString problem = OpenRegularFile(file, shown(output.path)).cause();
        if (problem.isEmpty() && isImage)
            problem = imageProblem(&file, profile);
        else if (problem.isEmpty() && imageSound)
            problem = recordFileProblem(&file, &image, output.kind, profile.startAddress);
        if (isImage)
            imageSound = problem.isEmpty();
        m_result.files << verdict(shown(output.path), what, problem.isEmpty() ? VerifiedFile::Ok : VerifiedFile::Failed,
                                  problem);
    }
}
} // namespace

// Empty when the manifest names no signer or names the key that verified. Otherwise the text names
// both keys.
QString SignerMismatch(const ReleaseManifest &manifest, const TrustedKey &key)
{
    if (!manifest.signer || manifest.signer->fingerprint == key.fingerprint)
        return QString();
    return QStringLiteral("was made with key %1 from %2, but the manifest names key %3 (key number %4) as its signer")
        .arg(key.fingerprint, Quoted(key.source), manifest.signer->fingerprint,
             QString::fromLatin1(manifest.signer->keyNumber.toHex()));
}

bool ReleaseVerification::passed() const
{
    // NotChecked lines never fail. With no error and no Failed line, even an empty file list
    // passes.
    if (!error.isEmpty() || !manifestError.isEmpty())
        return false;
    for (const VerifiedFile &file : files) {
        if (file.verdict == VerifiedFile::Failed)
            return false;
    }
    return true;
}

ReleaseVerification VerifyRelease(const VerificationRequest &request)
{
    ReleaseVerification result;
    Verifier verifier(request, result);
    QByteArray bytes;
    // The manifest is read whole, up to MaxManifestSize, before anything else. A failure leaves
    // every other field empty.
    const QString unreadable = ReadSmallFile(request.manifestPath, MaxManifestSize, &bytes).text();
    if (!unreadable.isEmpty()) {
        result.manifestError = unreadable;
        return result;
    }
    // Without public keys no signature line is written and signer stays empty.
    if (!request.publicKeyPaths.isEmpty()) {
        verifier.checkSignature(bytes);
        if (!result.error.isEmpty())
            return result;
    }
    // Parsed after the signature check, so the bytes that were verified are the bytes that are
    // parsed.
    const ManifestReading reading = ParseManifest(bytes);
    if (!reading.succeeded()) {
        result.manifestError = reading.error;
        return result;
    }
    const ReleaseManifest &manifest = reading.manifest;
    // Must follow checkSignature, whose line it may turn to Failed.
    verifier.checkNamedSigner(manifest);
    // The settings file comes first, then each profile in manifest order.
    verifier.checkInput(manifest.settings.path, QStringLiteral("settings file"), manifest.settings.size,
                        manifest.settings.sha256);
    for (const ManifestProfile &profile : manifest.profiles)
        verifier.checkProfile(profile);
    return result;
}
