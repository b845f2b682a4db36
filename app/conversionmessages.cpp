#include "conversionmessages.h"

#include "messagetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

const WindowFailureText WindowFailureTexts[FailureKindCount] = {
    {FailureKind::None, QT_TRANSLATE_NOOP("ConversionMessages", "转换成功！"),
     nullptr},
    {FailureKind::Usage, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "转换的参数不完整或不正确。")},
    {FailureKind::VersionInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "软件版本不正确！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "软件版本须为0到65535之间的十进制整数。")},
    {FailureKind::AddressInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "程序起始地址不正确！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "起始地址须为不超过8位的十六进制数，且映像不能超出FFFFFFFF。")},
    {FailureKind::FillInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "填充字节不正确！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "填充字节须为00到FF之间的十六进制数。")},
    {FailureKind::SettingsInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "VandrelSet.ini无法读取，或缺少所需的内容。")},
    {FailureKind::SourceNotFound, QT_TRANSLATE_NOOP("ConversionMessages", "原始.bin文件找不到！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件不存在、不是普通文件或无法打开。")},
    {FailureKind::SourceTooLarge, QT_TRANSLATE_NOOP("ConversionMessages", "原始.bin文件过大！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件加上36字节后超出32位长度。")},
    {FailureKind::SourceReadFailed, QT_TRANSLATE_NOOP("ConversionMessages", "原始.bin文件读取失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "读取原始文件时出错，或原始文件在读取期间被改动。")},
    {FailureKind::SourceFormatInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件格式不正确！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件不是有效的ELF、Intel HEX或S-record文件。")},
    {FailureKind::SourceEmpty, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件格式不正确！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件中没有数据。")},
    {FailureKind::SourceAddressMismatch, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件地址与起始地址不符！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件的数据不是从起始地址加32字节处开始。")},
    {FailureKind::SourceSpanTooLarge, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件地址范围过大！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件数据的地址范围超出上限。")},
    {FailureKind::SourceOverlap, QT_TRANSLATE_NOOP("ConversionMessages", "原始文件数据重叠且不一致！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "原始文件对同一地址给出了两个不同的值。")},
    {FailureKind::OutputPathInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "生成%1文件路径不正确！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "该路径不能写入%1文件：文件夹须存在，路径不能是原始文件、设置文件或另一个生成文件，也不能正由另一次转换写入。")},
    {FailureKind::OutputWriteFailed, QT_TRANSLATE_NOOP("ConversionMessages", "生成%1文件写入失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "写入%1文件或读回校验时出错，原有文件未改动。")},
    {FailureKind::FileMissing, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "文件不存在。")},
    {FailureKind::FileUnreachable, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "路径无法访问（过长或无效）。")},
    {FailureKind::NotRegularFile, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "不是普通文件（文件夹、管道或设备）。")},
    {FailureKind::FileUnreadable, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "文件无法读取。")},
    {FailureKind::FileTooLarge, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "文件过大。")},
    {FailureKind::FileUnwritable, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "文件无法写入。")},
    {FailureKind::FileExists, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "该位置已有文件。")},
    {FailureKind::KeyInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "密钥文件不正确。")},
    {FailureKind::ManifestInvalid, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "清单文件不正确。")},
    {FailureKind::CheckFailed, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "检查未通过。")},
    {FailureKind::OutputClosed, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "输出已被关闭。")},
    {FailureKind::Cancelled, QT_TRANSLATE_NOOP("ConversionMessages", "转换已取消，原有文件未改动。"),
     nullptr},
    {FailureKind::Fault, QT_TRANSLATE_NOOP("ConversionMessages", "转换失败！"),
     QT_TRANSLATE_NOOP("ConversionMessages", "转换自身出错（内存不足或程序库异常），没有留下任何文件。")},
};

namespace {

// A text of the table in the window's language, naming the failure's output
// where %1 stands (none for a file that is no conversion's output).
QString WithOutputLabel(const char *text, const Failure &failure)
{
    const QString translated = QCoreApplication::translate("ConversionMessages", text);
    if (!translated.contains(QLatin1String("%1")))
        return translated;
    const QString label = failure.output() >= 0 ? QString::fromLatin1(InfoOf(OutputKind(failure.output())).label)
                                                : QString();
    return translated.arg(label);
}

} // namespace

QString ConversionMessage(const Failure &failure)
{
    return WithOutputLabel(WindowFailureTexts[int(failure.kind())].text, failure);
}

QString FailureExplanation(const Failure &failure)
{
    QStringList lines;
    if (!failure.path().isEmpty())
        lines.append(QCoreApplication::translate("ConversionMessages", "文件：%1")
                         .arg(Escaped(QDir::toNativeSeparators(failure.path()))));
    if (const char *cause = WindowFailureTexts[int(failure.kind())].cause)
        lines.append(WithOutputLabel(cause, failure));
    // The system's own words, in the system's language.
    if (!failure.cause().isEmpty())
        lines.append(QCoreApplication::translate("ConversionMessages", "系统信息：%1").arg(failure.cause()));
    return lines.join(QLatin1Char('\n'));
}

QString ConversionDetails(const ConversionResult &result)
{
    if (result.failure.kind() == FailureKind::Cancelled)
        return QString();
    if (!result.succeeded())
        return FailureExplanation(result.failure);
    const ConversionFacts &facts = result.facts;
    QStringList lines{QCoreApplication::translate("ConversionMessages", "已写入：")};
    for (const QString &path : facts.writtenPaths)
        lines.append(QDir::toNativeSeparators(path));
    lines.append(QCoreApplication::translate("ConversionMessages", "新.bin文件大小：%1 字节").arg(facts.imageSize));
    lines.append(QCoreApplication::translate("ConversionMessages", "CRC-16：%1").arg(HexNumber(facts.crc, 4)));
    return lines.join(QLatin1Char('\n'));
}
