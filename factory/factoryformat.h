#ifndef VANDREL_FACTORY_FACTORYFORMAT_H
#define VANDREL_FACTORY_FACTORYFORMAT_H

#include <QString>
#include <QStringList>

#include <iterator>
#include <optional>
#include <vector>

// The files a factory file can be written as.
enum class FactoryFormat { Binary, SRecords, IntelHex };

struct FactoryFormatInfo
{
    FactoryFormat format;
    const char *name;   // as --formats and JSON name it: "bin"
    const char *suffix; // of its path beside the map's Factory: ".bin"
    const char *what;   // in messages: "factory .bin"
};

// Each format once, in the order a run writes and places them.
inline constexpr FactoryFormatInfo FactoryFormats[] = {
    {FactoryFormat::Binary, "bin", ".bin", "factory .bin"},
    {FactoryFormat::SRecords, "s19", ".s19", "factory .s19"},
    {FactoryFormat::IntelHex, "hex", ".hex", "factory .hex"},
};

const FactoryFormatInfo &InfoOf(FactoryFormat format);
std::optional<FactoryFormat> FactoryFormatNamed(const QString &name);
QStringList FactoryFormatNames();

// The path of a format's file: the map's Factory path with its suffix
// (whatever it is) replaced by the format's.
QString FactoryPathOf(const QString &factoryPath, FactoryFormat format);

// Sorted in table order, each once.
std::vector<FactoryFormat> InTableOrder(std::vector<FactoryFormat> formats);

#endif
