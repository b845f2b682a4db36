#include "conversionsummary.h"

#include "messagetext.h"
#include "imageinspection.h"
#include "inspectionreport.h"
#include "jsondocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonObject>

#include <optional>

namespace {
struct FileFacts
{
    qint64 size = 0;
    QByteArray sha256;
};

std::optional<FileFacts> readFacts(const QString &path, QString *error)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *error = QStringLiteral("cannot read back \"%1\": %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return FileFacts{file.size(), hash.result().toHex()};
}

QJsonObject fileObject(const QString &path, const FileFacts &facts)
{
    return QJsonObject{
        {QStringLiteral("path"), path},
        {QStringLiteral("size"), double(facts.size)},
        {QStringLiteral("sha256"), QString::fromLatin1(facts.sha256)},
    };
}
} // namespace

std::optional<QJsonObject> ConversionSummary(const ConversionRequest &request, QString *error)
{
    const QString imagePath = request.outputPath(OutputKind::Image);
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read back \"%1\": %2").arg(imagePath, image.errorString());
        return std::nullopt;
    }
    const ImageInspection inspection = InspectImage(&image);
    if (!inspection.readError.isEmpty()) {
        *error = QStringLiteral("cannot read back \"%1\": %2").arg(imagePath, inspection.readError);
        return std::nullopt;
    }
    const std::optional<FileFacts> imageFacts = readFacts(imagePath, error);
    if (!imageFacts)
        return std::nullopt;

    QJsonObject imageObject = fileObject(imagePath, *imageFacts);
    imageObject.insert(QStringLiteral("header"), ImageHeaderJson(inspection));
    imageObject.insert(QStringLiteral("trailer"), ImageTrailerJson(inspection));
    QJsonObject summary{
        {QStringLiteral("source"), QJsonObject{{QStringLiteral("path"), request.sourcePath},
                                               {QStringLiteral("size"), double(inspection.payloadSize)}}},
        {QStringLiteral("imageAddress"), JsonAddress(request.startAddress)},
        {QStringLiteral("image"), imageObject},
    };
    const std::pair<const char *, QString> recordFiles[] = {{"s19", request.outputPath(OutputKind::SRecords)},
                                                            {"hex", request.outputPath(OutputKind::IntelHex)}};
    for (const auto &file : recordFiles) {
        if (file.second.isEmpty())
            continue;
        const std::optional<FileFacts> facts = readFacts(file.second, error);
        if (!facts)
            return std::nullopt;
        summary.insert(QLatin1String(file.first), fileObject(file.second, *facts));
    }
    return summary;
}
