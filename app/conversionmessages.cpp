#include "conversionmessages.h"

#include "messagetext.h"

#include <QDir>
#include <QStringList>

const WindowFailureText WindowFailureTexts[FailureKindCount] = {
    {FailureKind::None, "转换成功！"},
    {FailureKind::Usage, "转换失败！"},
    {FailureKind::VersionInvalid, "软件版本不正确！"},
    {FailureKind::AddressInvalid, "程序起始地址不正确！"},
    {FailureKind::FillInvalid, "填充字节不正确！"},
    {FailureKind::SettingsInvalid, "转换失败！"},
    {FailureKind::SourceNotFound, "原始.bin文件找不到！"},
    {FailureKind::SourceTooLarge, "原始.bin文件过大！"},
    {FailureKind::SourceReadFailed, "原始.bin文件读取失败！"},
    {FailureKind::SourceFormatInvalid, "原始文件格式不正确！"},
    {FailureKind::SourceEmpty, "原始文件格式不正确！"},
    {FailureKind::SourceAddressMismatch, "原始文件地址与起始地址不符！"},
    {FailureKind::SourceSpanTooLarge, "原始文件地址范围过大！"},
    {FailureKind::SourceOverlap, "原始文件数据重叠且不一致！"},
    {FailureKind::OutputPathInvalid, "生成%1文件路径不正确！"},
    {FailureKind::OutputWriteFailed, "生成%1文件写入失败！"},
    {FailureKind::FileMissing, "转换失败！"},
    {FailureKind::FileUnreachable, "转换失败！"},
    {FailureKind::NotRegularFile, "转换失败！"},
    {FailureKind::FileUnreadable, "转换失败！"},
    {FailureKind::FileTooLarge, "转换失败！"},
    {FailureKind::FileUnwritable, "转换失败！"},
    {FailureKind::FileExists, "转换失败！"},
    {FailureKind::KeyInvalid, "转换失败！"},
    {FailureKind::ManifestInvalid, "转换失败！"},
    {FailureKind::CheckFailed, "转换失败！"},
    {FailureKind::OutputClosed, "转换失败！"},
    {FailureKind::Cancelled, "转换已取消，原有文件未改动。"},
    {FailureKind::Fault, "转换失败！"},
};

QString ConversionMessage(const Failure &failure)
{
    const QString text = QString::fromUtf8(WindowFailureTexts[int(failure.kind())].text);
    if (!text.contains(QLatin1String("%1")))
        return text;
    // The output's label, or none for a file that is no conversion's output.
    const QString label = failure.output() >= 0 ? QString::fromLatin1(InfoOf(OutputKind(failure.output())).label)
                                                : QString();
    return text.arg(label);
}

QString ConversionDetails(const ConversionResult &result)
{
    if (result.failure.kind() == FailureKind::Cancelled)
        return QString();
    if (!result.succeeded())
        return result.failure.text();
    const ConversionFacts &facts = result.facts;
    QStringList lines{QStringLiteral("已写入：")};
    for (const QString &path : facts.writtenPaths)
        lines.append(QDir::toNativeSeparators(path));
    lines.append(QStringLiteral("新.bin文件大小：%1 字节").arg(facts.imageSize));
    lines.append(QStringLiteral("CRC-16：%1").arg(HexNumber(facts.crc, 4)));
    return lines.join(QLatin1Char('\n'));
}
