#ifndef VANDREL_REQUESTS_SOURCEOPTIONS_H
#define VANDREL_REQUESTS_SOURCEOPTIONS_H

#include "failure.h"
#include "fieldtext.h"
#include "sourceformat.h"
#include "sourcelayout.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

// The options that say how a source is read and an addressed one placed,
// the same for convert, release and inspect: --source-format, --fill,
// --max-size, --crop.
class SourceOptionSet
{
public:
    // Where --fill's default comes from, as the command's help says it.
    enum class FillDefault {
        ProfileSettings, // [Sys] Fill with --profile, else FF (convert)
        Settings,        // [Sys] Fill of the settings file, else FF (release)
        Erased,          // FF: the command reads no settings file (inspect)
    };
    explicit SourceOptionSet(FillDefault fillDefault = FillDefault::ProfileSettings);

    QList<QCommandLineOption> options() const { return {m_format, m_fill, m_maxSize, m_crop}; }

    // Reads the values given into format and layout, but for --fill (see
    // fill); a value that does not read is a usage error naming its option.
    Failure read(const QCommandLineParser &parser, SourceFormat &format, SourceLayoutOptions &layout) const;

    // --fill as typed, when it is given; otherwise orElse (a settings file's).
    std::optional<FieldText> fill(const QCommandLineParser &parser, const std::optional<FieldText> &orElse) const;

    // --relocate, which convert and release take beside the others.
    static QCommandLineOption relocateOption();

    // The options given on the command line that only an addressed source
    // takes (--fill, --max-size, --crop, and relocate when it is given), as
    // typed. A settings file's Fill is not among them: it serves every
    // profile, raw or not.
    QStringList addressedOnlyGiven(const QCommandLineParser &parser, const QCommandLineOption *relocate = nullptr) const;

private:
    QCommandLineOption m_format;
    QCommandLineOption m_fill;
    QCommandLineOption m_maxSize;
    QCommandLineOption m_crop;
};

// The format a source is read in, chosen as the conversion chooses it;
// none when it cannot be opened (the conversion then says why).
std::optional<SourceFormat> ChosenSourceFormat(const QString &path, SourceFormat forced);

// An option given for an addressed source beside a raw one would be
// dropped without a word: a usage error naming it, or none when none was
// given. what names the raw source(s), e.g. source image "app.bin".
Failure RefuseForRawSource(const QStringList &given, const QString &what);

#endif
