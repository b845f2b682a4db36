/*
 * Implements the "release" command: it turns its options and a settings file into one
 * ReleaseRequest and hands it to RunRelease. run passes through a fixed chain of checks, each run
 * only while no earlier one has failed: option misuse, stream paths, the profiles and their
 * conversion requests, source options that no source would use, and the signing key. Shared values
 * are read once in readCommonFields, and readProfiles copies them into each profile's request,
 * adding a factory request for a profile that declares a memory map. The signing step leaves in
 * the request a signer callable, over a key file's secret key or an open PKCS#11 token, that takes
 * the manifest bytes and gives the signature file.
 */
#include "releasecommand.h"

#include "calendar.h"
#include "clioutput.h"
#include "exitstatus.h"
#include "conversionfields.h"
#include "factorycommand.h"
#include "fieldtext.h"
#include "messagetext.h"
#include "profilechoice.h"
#include "profilesettings.h"
#include "settingswarnings.h"
#include "signature.h"
#include "smallfile.h"
#include "standardstream.h"
#include "stamptimechoice.h"
#include "streampaths.h"
#include "tokenoptions.h"
#include "tokensigning.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {
CommandHelp ReleaseHelp()
{
    // Only the help text; the constructor stores it in m_help, whose command name "release" also
    // labels every failure the command reports.
    CommandHelp help;
    help.command = QStringLiteral("release");
    help.usage = QStringLiteral("--manifest FILE [--settings FILE] [--profile INDEX|NAME]...\n"
                                "       [--sign SECRET_KEY|PKCS11_URI [--pkcs11-module MODULE]\n"
                                "        | --emit-unsigned [--signer-key PUBLIC_KEY]]\n"
                                "       [--hex] [--address HEX] [--image-version N] [--time TIME] [--byte-order ORDER]\n"
                                "       [--source-format FORMAT] [--fill HEX] [--max-size BYTES] [--crop START-END]\n"
                                "       [--relocate]");
    help.description = QStringLiteral(
        "Converts every profile of the settings file (or those named with --profile) as convert --profile\n"
        "does, and writes a manifest (JSON, schema release-2, see docs/json.md) of what was written and from what:\n"
        "the settings file, each profile's source and the format it was read in (a raw binary, ELF,\n"
        "Intel HEX or S-records, chosen as convert chooses), start address, version, header, CRC and\n"
        "outputs, each with its size and SHA-256, paths relative to the manifest's folder. A profile with\n"
        "a memory map also gets its factory .bin, .s19 and .hex (as vandrel-cli factory writes them),\n"
        "recorded with each region's range, content and SHA-256. With --sign,\n"
        "also an Ed25519 signature of the manifest beside it (FILE.sig, signify's format: signify-openbsd\n"
        "-V -p KEY.pub -m FILE checks it); the key is a secret key file or a key on a PKCS#11 token named\n"
        "by a pkcs11: URI, whose PIN comes from the URI's pin-source, VANDREL_PKCS11_PIN or the terminal,\n"
        "never from an option. Without --sign an earlier FILE.sig is removed; --emit-unsigned says so on\n"
        "purpose, for a signature made elsewhere over the manifest's bytes (vandrel-cli attach). The manifest\n"
        "names the key that signs it (its key number and SHA-256 fingerprint): the --sign key, or the\n"
        "--signer-key that is to sign it elsewhere, whose signature alone attach then accepts. Every file of every\n"
        "profile, the manifest and the signature are written under temporary names and put in place\n"
        "together: a release that is refused, fails or is stopped leaves every previous file as it was.\n"
        "With --time or SOURCE_DATE_EPOCH two releases of the same inputs give identical files.\n"
        "Exit status: 0 released, 1 the release was refused or failed, 2 usage error, 130 interrupted\n"
        "(every file as it was).");
    help.examples = QStringLiteral(
        "  vandrel-cli release --manifest out/release.json\n"
        "  vandrel-cli release --manifest out/release.json --sign release.key --hex\n"
        "  VANDREL_PKCS11_PIN=1234 vandrel-cli release --manifest out/release.json \\\n"
        "      --sign 'pkcs11:token=release;object=firmware' --pkcs11-module /usr/lib/softhsm/libsofthsm2.so\n"
        "  vandrel-cli release --manifest out/release.json --emit-unsigned --signer-key release.pub\n"
        "  vandrel-cli release --settings site/VandrelSet.ini --profile 0 --profile \"Controller B\" \\\n"
        "      --manifest site/out/release.json --time \"2026-12-09 14:30:00\"\n");
    return help;
}

// The Intel HEX file beside the S-record file: the same name, ".hex".
QString hexPathBeside(const QString &srecordPath)
{
    // Keeps the folder and swaps only the last suffix: "out/a.s19" gives "out/a.hex",
    // "out/a.b.s19" gives "out/a.b.hex", "out/a" without a suffix gives "out/a.hex", and "a.s19"
    // cleans from "./a.hex" to "a.hex".
    const QFileInfo info(srecordPath);
    const QString name = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir::cleanPath(info.path() + QLatin1Char('/') + name + QStringLiteral(".hex"));
}
} // namespace

// --settings defaults to SettingsFileName() and --byte-order to little; --manifest has no default,
// so run refuses its absence; --profile may be repeated.
ReleaseCommand::ReleaseCommand()
    : m_settings(QStringLiteral("settings"), QStringLiteral("Settings file of the profiles, e.g. examples/VandrelSet.ini."),
                 QStringLiteral("FILE"), SettingsFileName())
    , m_profile(QStringLiteral("profile"),
                QStringLiteral("Release this profile (its index from 0, or its name); repeat it for more. "
                               "Default: every profile."),
                QStringLiteral("INDEX|NAME"))
    , m_manifest(QStringLiteral("manifest"), QStringLiteral("Manifest to write, e.g. out/release.json."),
                 QStringLiteral("FILE"))
    , m_sign(QStringLiteral("sign"),
             QStringLiteral("Sign the manifest with this secret key (vandrel-cli keygen or signify-openbsd -G -n) "
                            "or the Ed25519 key on a PKCS#11 token that this pkcs11: URI names, writing FILE.sig."),
             QStringLiteral("SECRET_KEY|PKCS11_URI"))
    , m_pkcs11Module(Pkcs11ModuleOption())
    , m_emitUnsigned(QStringLiteral("emit-unsigned"),
                     QStringLiteral("Release without a signature, the manifest to be signed elsewhere (an earlier "
                                    "FILE.sig is removed); vandrel-cli attach checks the signature and puts it in "
                                    "place."))
    , m_signerKey(QStringLiteral("signer-key"),
                  QStringLiteral("With --emit-unsigned: the public key of the signer that is to sign the manifest; "
                                 "the manifest names it, and attach and verify accept a signature by that key "
                                 "only."),
                  QStringLiteral("PUBLIC_KEY"))
    , m_hex(QStringLiteral("hex"),
            QStringLiteral("Also write an Intel HEX file beside each S-record file (the same name, .hex)."))
    , m_address(QStringLiteral("address"),
                QStringLiteral("Start address for every profile, hexadecimal, instead of [Sys] Addr."),
                QStringLiteral("HEX"))
    , m_version(QStringLiteral("image-version"),
                QStringLiteral("Software version for every profile, 0 to 65535, instead of [Sys] Ver."),
                QStringLiteral("N"))
    , m_time(QStringLiteral("time"),
             QStringLiteral("Wall-clock reading to stamp instead of the local clock, %1 to %2. "
                            "Wins over SOURCE_DATE_EPOCH.")
                 .arg(FirstCalendarYear)
                 .arg(LastCalendarYear),
             StampTimeFormat())
    , m_byteOrder(QStringLiteral("byte-order"),
                  QStringLiteral("Byte order of the headers' fields: little (the default) or big."),
                  QStringLiteral("little|big"), QStringLiteral("little"))
    , m_relocate(SourceOptionSet::relocateOption())
{
    AddHelpOption(m_parser);
    m_parser.addOptions({m_settings, m_profile, m_manifest, m_sign, m_pkcs11Module, m_emitUnsigned, m_signerKey, m_hex,
                         m_address, m_version, m_time, m_byteOrder, m_relocate});
    // The source-format options come from m_sourceOptions, which later reads them back from this
    // same parser.
    m_parser.addOptions(m_sourceOptions.options());
    m_help = ReleaseHelp();
}

QString ReleaseCommand::help() const
{
    return HelpText(m_parser, m_help);
}

int ReleaseCommand::run(const QStringList &arguments)
{
    if (const Failure failure = ParseOptionsOnly(m_parser, m_help, arguments))
        return ReportFailure(failure, m_help.command);
    if (HelpAsked(m_parser))
        return PrintStandardOutput(help());

    // The request starts with the manifest and settings paths and the tool's name and version; the
    // steps below add the profiles and the signer.
    ReleaseRequest release;
    release.manifestPath = m_parser.value(m_manifest);
    release.settingsPath = m_parser.value(m_settings);
    release.toolName = QCoreApplication::applicationName();
    release.toolVersion = QCoreApplication::applicationVersion();
    // failure stays empty while every check holds; each step runs only if all before it passed, so
    // the first failure is the one reported.
    Failure failure;
    if (!m_parser.isSet(m_manifest))
        failure = Failure(FailureKind::Usage, QStringLiteral("--manifest is missing"));
    if (!failure)
        failure = RefuseEmptyPaths(m_parser, {&m_manifest, &m_sign, &m_pkcs11Module, &m_signerKey, &m_settings});
    if (!failure)
        failure = refuseSigningOptionsMisused();
    if (!failure)
        failure = refuseStreamPaths();
    // Every profile's values are read and checked before the key is read or a token opened.
    if (!failure)
        failure = readProfiles(release);
    if (!failure)
        failure = refuseUnusedSourceOptions(release);
    // A wrong PIN or key is refused before any file is written.
    if (!failure)
        failure = readSigningKey(release);
    // Reached only when every check passed and the key, if one was asked for, is ready.
    if (!failure)
        failure = RunRelease(release);
    // With --emit-unsigned the manifest path is printed on stdout, such as "to be signed:
    // out/release.json", for the signature to be made elsewhere.
    if (!failure && m_parser.isSet(m_emitUnsigned))
        return PrintStandardOutput(QStringLiteral("to be signed: %1\n").arg(release.manifestPath));
    // Also reached on success, with an empty Failure, so ReportFailure sets the status in every
    // case but the unsigned one.
    return ReportFailure(failure, m_help.command);
}

Failure ReleaseCommand::refuseSigningOptionsMisused() const
{
    // Three rules: --sign and --emit-unsigned never together, --signer-key only with
    // --emit-unsigned, and --pkcs11-module only when --sign names a pkcs11: URI, so a module given
    // beside a key file is refused.
    if (m_parser.isSet(m_sign) && m_parser.isSet(m_emitUnsigned))
        return Failure(FailureKind::Usage, QStringLiteral("--sign and --emit-unsigned exclude each other"));
    if (m_parser.isSet(m_signerKey) && !m_parser.isSet(m_emitUnsigned))
        return Failure(FailureKind::Usage, QStringLiteral("--signer-key is for --emit-unsigned: --sign names its own key"));
    if (m_parser.isSet(m_pkcs11Module) && !(m_parser.isSet(m_sign) && IsPkcs11Uri(m_parser.value(m_sign))))
        return Failure(FailureKind::Usage,
                       QStringLiteral("--pkcs11-module is for a key on a token: --sign takes a pkcs11: URI then"));
    return Failure();
}

// The manifest and its signature are put in place whole, so never onto a
// stream; a key is a file.
Failure ReleaseCommand::refuseStreamPaths() const
{
    // A non-empty result means the manifest path names an output stream, which is refused.
    const QString manifest = m_parser.value(m_manifest);
    QString stream = OutputStreamNamed(manifest);
    if (!stream.isEmpty())
        return RefuseStreamPath(QStringLiteral("--manifest"), manifest, stream,
                                QStringLiteral("the manifest is written to a file only: it is put in place whole "
                                               "with the release, or the previous file stays"));
    // Without --sign no signature file is involved, so only the manifest's own name matters.
    if (!m_parser.isSet(m_sign))
        return Failure();
    // The signature's name is derived from the manifest's, not equal to it, so it is tested on its
    // own against the standard streams.
    const QString signature = SignatureFileName(manifest);
    stream = StandardStreamOf(signature);
    if (!stream.isEmpty())
        return Failure(FailureKind::Usage,
                       QStringLiteral("--sign: the signature %1 beside the manifest names %2; the signature is "
                                      "written to a file only, put in place whole with the release")
                           .arg(Quoted(signature), stream));
    return Failure();
}

Failure ReleaseCommand::readProfiles(ReleaseRequest &release) const
{
    // Read from the --settings path that run stored in the request.
    const ProfileSettings settings(release.settingsPath);
    if (const Failure failure = RefuseUnreadableSettings(settings))
        return failure;
    WarnOfSystemValues(settings, release.settingsPath);
    // indexes holds the profiles in the order they are released: the --profile order, or 0 upward.
    QVector<int> indexes;
    if (const Failure failure = chooseProfiles(settings, indexes))
        return failure;
    ConversionRequest common;
    RequestFields fields;
    // fields comes back holding the shared values; each pass of the loop overwrites only its four
    // paths, so nothing of one profile carries into the next.
    if (const Failure failure = readCommonFields(settings, common, fields))
        return failure;
    for (const int index : std::as_const(indexes)) {
        // Value-trap warnings are said only for the profiles being released.
        WarnOfValueTraps(settings, release.settingsPath, index);
        const ProfilePaths paths = settings.paths(index);
        fields.sourcePath = paths.sourcePath;
        fields.imagePath = paths.imagePath;
        fields.srecordPath = paths.srecordPath;
        // The .hex path is set only with --hex and a non-empty S-record path, "out/a.s19" giving
        // "out/a.hex"; otherwise it stays empty.
        fields.hexPath = m_parser.isSet(m_hex) && !paths.srecordPath.isEmpty() ? hexPathBeside(paths.srecordPath)
                                                                                 : QString();
        // Each request starts from a fresh copy of common, which holds the source format, layout
        // and relocate flag.
        ConversionRequest request = common;
        if (const Failure failure = ReadRequestFields(fields, &request))
            return failure;
        ReleaseProfile profile;
        profile.index = index;
        profile.name = settings.deviceName(index);
        profile.request = request;
        // Only a profile whose settings declare a memory map gets a factory request; it uses the
        // same conversion and is labelled with the index and quoted name in its messages.
        if (settings.memoryMap(index).declared()) {
            FactoryRequest factory;
            factory.label = QStringLiteral("profile %1 %2").arg(index).arg(Quoted(profile.name));
            factory.conversion = request;
            // The three factory formats are ordered by InTableOrder, and hashRecordFiles asks for
            // the record files to be hashed as well.
            factory.formats = InTableOrder({FactoryFormat::Binary, FactoryFormat::SRecords, FactoryFormat::IntelHex});
            factory.hashRecordFiles = true;
            if (const Failure failure = ReadProfileMap(settings, release.settingsPath, index, &factory.map))
                return failure;
            profile.factory = factory;
        }
        release.profiles.push_back(profile);
    }
    return Failure();
}

// An option for addressed sources serves a release as long as one profile
// has one; when every source is raw it would be dropped, so it is refused.
Failure ReleaseCommand::refuseUnusedSourceOptions(const ReleaseRequest &release) const
{
    // given names the addressed-only source options found on the command line; with none there is
    // nothing to refuse.
    const QStringList given = m_sourceOptions.addressedOnlyGiven(m_parser, &m_relocate);
    if (given.isEmpty())
        return Failure();
    // One profile whose chosen format is not raw binary is enough for the options to serve, so the
    // release goes on.
    for (const ReleaseProfile &profile : release.profiles) {
        const ConversionRequest &request = profile.request;
        if (ChosenSourceFormat(request.sourcePath, request.source.format) != SourceFormat::Binary)
            return Failure();
    }
    // Every source is raw here; release.profiles is never empty, since chooseProfiles refuses an
    // empty choice, so front() names the single source when one profile is released.
    const QString what = release.profiles.size() == 1
        ? QStringLiteral("the source image %1 of the profile released").arg(Quoted(release.profiles.front().request.sourcePath))
        : QStringLiteral("the source image of every profile released");
    return RefuseForRawSource(given, what);
}

Failure ReleaseCommand::chooseProfiles(const ProfileSettings &settings, QVector<int> &indexes) const
{
    const QString settingsFile = m_parser.value(m_settings);
    // Names are resolved in the order given, each by ChooseProfile as INDEX|NAME; two spellings of
    // one profile, such as "0" and its name, are caught by index as a duplicate.
    for (const QString &name : m_parser.values(m_profile)) {
        int index = -1;
        if (const Failure failure = ChooseProfile(settings, settingsFile, name, &index))
            return failure;
        if (indexes.contains(index))
            return Failure(FailureKind::Usage, QStringLiteral("profile %1 is named twice").arg(index));
        indexes << index;
    }
    // Without --profile, every listed profile, 0 to deviceCount() - 1, is released.
    if (!m_parser.isSet(m_profile)) {
        for (int index = 0; index < settings.deviceCount(); ++index)
            indexes << index;
    }
    // Reachable only without --profile and with deviceCount() at 0, since each given --profile
    // adds an index or fails.
    if (indexes.isEmpty())
        return Failure(FailureKind::SettingsInvalid,
                       QStringLiteral("settings file %1 lists no profile").arg(Quoted(settingsFile)));
    return Failure();
}

// What every profile shares: the values of [Sys] or the options that stand
// in for them, the byte order, the time, the settings file, how addressed
// sources are read.
Failure ReleaseCommand::readCommonFields(const ProfileSettings &settings, ConversionRequest &common,
                                         RequestFields &fields) const
{
    const QString settingsFile = m_parser.value(m_settings);
    // Starts from the fields of profile 0; readProfiles overwrites the paths for each profile, so
    // only its non-path fields serve every profile.
    fields = ProfileFields(settings, settingsFile, 0);
    if (const Failure failure = m_sourceOptions.read(m_parser, common.source.format, common.source.layout))
        return failure;
    // The fill comes from the options, with the settings' fill passed in as the value to keep, and
    // is then checked against the layout just read.
    fields.fill = m_sourceOptions.fill(m_parser, fields.fill);
    if (const Failure failure = ReadFill(fields.fill, common.source.layout))
        return failure;
    common.source.relocate = m_parser.isSet(m_relocate);
    // ReadByteOrder sets fields.littleEndian from little or big; any other text fails with
    // --byte-order named.
    if (const Failure failure =
            ReadByteOrder(QStringLiteral("--byte-order"), m_parser.value(m_byteOrder), &fields.littleEndian))
        return failure;
    // Without --time, nullopt lets ChooseStampTime pick from SOURCE_DATE_EPOCH and the local
    // clock; a given --time wins over both.
    const std::optional<QString> timeText =
        m_parser.isSet(m_time) ? std::optional<QString>(m_parser.value(m_time)) : std::nullopt;
    StampTimeChoice stampTime;
    if (const Failure failure = ChooseStampTime(timeText, SourceDateEpoch(), QDateTime::currentDateTime(), &stampTime))
        return failure;
    // A chosen time may come with a warning, said once for the whole release.
    if (!stampTime.warning.isEmpty())
        PrintWarning(stampTime.warning);
    fields.wallClock = stampTime.time;
    // --address and --image-version replace the [Sys] text for every profile, each tagged with its
    // option name for messages.
    if (m_parser.isSet(m_address))
        fields.address = OptionFieldText(QStringLiteral("--address"), m_parser.value(m_address));
    if (m_parser.isSet(m_version))
        fields.version = OptionFieldText(QStringLiteral("--image-version"), m_parser.value(m_version));
    // The values every profile shares are refused once, before any profile's paths.
    ConversionRequest read = common;
    // The check fills a throwaway copy, so common keeps only the source settings, and each
    // profile's request is filled from its own copy in readProfiles.
    return ReadRequestFields(fields, &read);
}

Failure ReleaseCommand::readSigningKey(ReleaseRequest &release) const
{
    // refuseSigningOptionsMisused allows --signer-key only with --emit-unsigned, so here the key
    // is only named, not used to sign.
    if (m_parser.isSet(m_signerKey))
        return readSignerKey(release);
    if (!m_parser.isSet(m_sign))
        return Failure();
    // A pkcs11: URI goes to the token; any other --sign value is taken as a secret key file path.
    if (IsPkcs11Uri(m_parser.value(m_sign)))
        return openTokenSigner(release);
    const QString path = m_parser.value(m_sign);
    QByteArray contents;
    // An empty problem text means the read worked; the file is capped at MaxKeyFileSize bytes, and
    // a read or parse problem fails as KeyInvalid at the key's path.
    QString problem = ReadSmallFile(path, MaxKeyFileSize, &contents).text();
    SecretKey key;
    if (problem.isEmpty())
        problem = ParseSecretKey(contents, &key);
    if (!problem.isEmpty())
        return Failure(FailureKind::KeyInvalid, QStringLiteral("secret key %1 %2").arg(Quoted(path), problem)).atPath(path);
    // The callable holds its own copy of the key; an empty signature file is reported as a signing
    // fault.
    release.signer = [key](const QByteArray &manifest, QByteArray *signatureFile) {
        *signatureFile = SignatureFile(manifest, key);
        return signatureFile->isEmpty()
            ? Failure(FailureKind::Fault, QStringLiteral("the manifest could not be signed"))
            : Failure();
    };
    release.signingKeyPath = path;
    // The manifest names the public half of the secret key as the key that signs it.
    release.signerKey = PublicKeyOf(key);
    return Failure();
}

// The key that is to sign elsewhere, named in the manifest.
Failure ReleaseCommand::readSignerKey(ReleaseRequest &release) const
{
    // Read like a secret key file, but the key is only recorded as release.signerKey;
    // release.signer stays unset.
    const QString path = m_parser.value(m_signerKey);
    QByteArray contents;
    QString problem = ReadSmallFile(path, MaxKeyFileSize, &contents).text();
    PublicKey key;
    if (problem.isEmpty())
        problem = ParsePublicKey(contents, &key);
    if (!problem.isEmpty())
        return Failure(FailureKind::KeyInvalid, QStringLiteral("public key %1 %2").arg(Quoted(path), problem)).atPath(path);
    release.signerKey = key;
    return Failure();
}

// The token is opened and logged in to now, and stays open for the run.
Failure ReleaseCommand::openTokenSigner(ReleaseRequest &release) const
{
    const QString uri = m_parser.value(m_sign);
    TokenRequest request;
    if (const Failure failure = ReadTokenRequest(QStringLiteral("--sign"), uri, m_parser.value(m_pkcs11Module), &request))
        return failure;
    // Shared, so the callable below keeps the open token alive for as long as the request holds
    // it; a problem while opening or logging in shows in error().
    const auto signer = std::make_shared<const TokenSigner>(request);
    if (!signer->error().isEmpty())
        return TokenFailure(QStringLiteral("--sign"), uri, signer->error());
    // The token's public key is known before anything is signed and goes into the request as the
    // signing key.
    release.signerKey = signer->key().key;
    release.signer = [signer, uri](const QByteArray &manifest, QByteArray *signatureFile) {
        // A signing error on the token is reported with the --sign URI, the same way as an error
        // while opening it.
        const TokenSignature signature = signer->sign(manifest);
        if (!signature.error.isEmpty())
            return TokenFailure(QStringLiteral("--sign"), uri, signature.error);
        *signatureFile = signature.signatureFile;
        return Failure();
    };
    return Failure();
}
