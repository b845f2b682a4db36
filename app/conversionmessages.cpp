#include "conversionmessages.h"

#include "messagetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

const WindowFailureText WindowFailureTexts[FailureKindCount] = {
    {FailureKind::None, QT_TRANSLATE_NOOP("ConversionMessages", "转换成功！")},
    {FailureKind::Usage, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::VersionInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "软件版本不正确！")},
    {FailureKind::AddressInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "程序起始地址不正确！")},
    {FailureKind::FillInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "填充字节不正确！")},
    {FailureKind::SettingsInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::SourceNotFound, QT_TRANSLATE_NOOP("ConversionMessages", "原始.bin文件找不到！")},
    {FailureKind::SourceTooLarge, QT_TRANSLATE_NOOP("ConversionMessages", "原始.bin文件过大！")},
    {FailureKind::SourceReadFailed, QT_TRANSLATE_NOOP("ConversionMessages", "原始.bin文件读取失败！")},
    {FailureKind::SourceFormatInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件格式不正确！")},
    {FailureKind::SourceEmpty, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件格式不正确！")},
    {FailureKind::SourceAddressMismatch, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件地址与起始地址不符！")},
    {FailureKind::SourceSpanTooLarge, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件地址范围过大！")},
    {FailureKind::SourceOverlap, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件数据重叠且不一致！")},
    {FailureKind::OutputPathInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "生成%1文件路径不正确！")},
    {FailureKind::OutputWriteFailed, QT_TRANSLATE_NOOP("ConversionMessages", "生成%1文件写入失败！")},
    {FailureKind::FileMissing, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::FileUnreachable, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::NotRegularFile, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::FileUnreadable, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::FileTooLarge, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::FileUnwritable, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::FileExists, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::KeyInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::ManifestInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::CheckFailed, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::OutputClosed, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
    {FailureKind::Cancelled, QT_TRANSLATE_NOOP("ConversionMessages", "转换已取消，原有文件未改动。")},
    {FailureKind::Fault, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！")},
};

QString ConversionMessage(const Failure &failure)
{
    const QString text = QCoreApplication::translate("ConversionMessages", WindowFailureTexts[int(failure.kind())].text);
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
    QStringList lines{QCoreApplication::translate("ConversionMessages", "已写入：")};
    for (const QString &path : facts.writtenPaths)
        lines.append(QDir::toNativeSeparators(path));
    lines.append(QCoreApplication::translate("ConversionMessages", "新.bin文件大小：%1 字节").arg(facts.imageSize));
    lines.append(QCoreApplication::translate("ConversionMessages", "CRC-16：%1").arg(HexNumber(facts.crc, 4)));
    return lines.join(QLatin1Char('\n'));
}
