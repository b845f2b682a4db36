/*
 * Holds the one table of JSON keys that every written document draws on, and turns a key's place
 * in that table into a sort rank. A document is built as an OrderedJson in whatever order its code
 * adds keys. InVocabularyOrder then passes JsonKeyRank to OrderedJson::ordered, which sorts each
 * object's keys by rank at every depth, so two documents that share keys list them alike. The
 * remaining functions give the few fixed strings the documents share: the byte-order word, and the
 * schema key and id.
 */
#include "jsonvocabulary.h"

#include <algorithm>
#include <iterator>

// A row's position is its rank, so moving a row changes the key order of every document. "$schema"
// comes first and therefore leads any object that has it, and "start" ranks above "end", so a
// range reads start, end, size. The meanings are text for people only; no function here reads
// them.
const JsonKeyEntry JsonKeys[] = {
    {"$schema", "the $id of the document's schema: its name and version"},
    {"command", "the vandrel-cli command that wrote the document"},
    {"kind", "what a file of a release is (image, s19, hex), or what kind of failure an error is"},
    {"index", "a profile's index in the settings file, from 0"},
    {"name", "a profile's name ([DevN] Name), or the program's name in tool"},
    {"what", "what a checked file is, in words (\"new image\", \"settings file\")"},
    {"path", "a file's path as given, or relative to the manifest's folder"},
    {"start", "the first address of a range"},
    {"end", "the address just after a range's last byte"},
    {"size", "a file's size, or a range's, in bytes"},
    {"sha256", "the SHA-256 of a file, 64 lower-case hex digits"},
    {"format", "the format a source was read in: binary, elf, ihex or srec"},
    {"tool", "the program that wrote a manifest: name and version"},
    {"time", "when a release was stamped: seconds and stampTime"},
    {"signer", "the key that signed a manifest (or is to sign it), or that verified its signature"},
    {"keyNumber", "signify's key number of a key, 16 lower-case hex digits"},
    {"fingerprint", "the SHA-256 of a public key's 32 bytes, 64 lower-case hex digits"},
    {"publicKey", "the public key file a signature was verified with"},
    {"manifest", "the path of the manifest verified"},
    {"settings", "the settings file (VandrelSet.ini)"},
    {"declaredProfiles", "the profile count the settings file declares ([Sys] Devs)"},
    {"imageAddress", "the address of the image's first byte (its header) on the device, \"0x\" and 8 hex digits"},
    {"version", "the software version stamped into the header, 0 to 65535; in tool, the program's version"},
    {"byteOrder", "the byte order of the header's fields: little or big"},
    {"source", "the source read: a raw image, or an ELF, Intel HEX or S-record file"},
    {"dataRanges", "the address ranges an addressed source gives data for"},
    {"fill", "the byte that fills the gaps of an addressed source, \"0x\" and 2 hex digits"},
    {"filledRanges", "the gaps filled with the fill byte"},
    {"entryAddress", "the entry address a record file's start-address record gives (S7/S8/S9, type 03/05)"},
    {"entryRecord", "the record that gives the entry address (S7, S8, S9, 03 or 05)"},
    {"image", "the stamped image"},
    {"header", "the image's 32-byte header, field by field"},
    {"length", "the header's length field: the image's size in bytes"},
    {"magic", "the header's magic number, \"0x\" and 8 hex digits"},
    {"littleEndian", "the header's littleEndian field as written"},
    {"seconds", "the stamp time in seconds since 1970"},
    {"stampTime", "the wall-clock reading stamped, \"YYYY-MM-DD hh:mm:ss\""},
    {"milliseconds", "the header's milliseconds field"},
    {"checksum", "the header's checksum, \"0x\" and 4 hex digits"},
    {"trailer", "the image's 4-byte trailer"},
    {"crc", "the CRC-16 of the payload in the trailer, \"0x\" and 4 hex digits"},
    {"padding", "the trailer's last two bytes, \"0x\" and 4 hex digits"},
    {"s19", "an S-record file"},
    {"hex", "an Intel HEX file"},
    {"outputs", "the files a profile's conversion wrote, the image first"},
    {"lines", "the lines of a record file"},
    {"records", "the data records of a record file"},
    {"dataBytes", "the data bytes of a record file's data records"},
    {"firstAddress", "the address of a record file's first data record"},
    {"lowestAddress", "the lowest data address of a record file"},
    {"highestAddress", "the highest data address of a record file"},
    {"headerText", "the text of an S-record file's S0 header"},
    {"profiles", "the profiles of a settings file or a release"},
    {"sourcePath", "a profile's source path ([DevN] PBin)"},
    {"imagePath", "a profile's new image path ([DevN] NBin)"},
    {"s19Path", "a profile's S-record file path ([DevN] NS19)"},
    {"files", "the files verify checked, each with its verdict"},
    {"checks", "the checks made, each keyed by its name"},
    {"checked", "whether a file could be checked (false: not there, and not required)"},
    {"passed", "whether a check, a file or the whole document holds"},
    {"counts", "whether a check's failure fails the run (false: a note, which counts only with --strict)"},
    {"detail", "what a check found, in words"},
    {"warnings", "warnings about the settings file's values"},
    {"section", "the settings file's section a warning is about (Sys, Dev0, ...)"},
    {"key", "the settings file's key a warning is about, or null"},
    {"manifestError", "why the manifest cannot be read as one"},
    {"error", "why the command failed: kind, message, path, option and exitStatus"},
    {"option", "the command-line option whose value was refused"},
    {"message", "the English line, as said on stderr"},
    {"reason", "why a file failed or was not checked"},
    {"exitStatus", "the exit status the command ends with"},
    {"profile", "which profile a report is about: its index and name"},
    {"binary", "the factory .bin: its first and end address, size and SHA-256"},
    {"gaps", "the address ranges of the factory .bin that no region covers (the erased value)"},
    {"entryFrom", "where the factory record files' entry address comes from"},
    {"filledBy", "what fills a region, in words"},
    {"sizeFault", "why a factory file is not the size of the map's .bin"},
    {"factory", "a profile's factory files and the memory map they were made by (a profile with a map)"},
    {"erased", "the value of erased flash, hexadecimal"},
    {"regions", "the regions of a memory map, in address order"},
    {"content", "what a region holds: image, file or erased"},
    {"boot", "the region whose entry the factory record files carry"},
    {"fillBytes", "how many bytes of a region are the erased value"},
};
// Taken from the array itself, so adding a row needs no other change; it is also the rank
// JsonKeyRank gives to unknown keys, one past the last row.
const int JsonKeyCount = int(std::size(JsonKeys));

// A linear scan comparing against each row's Latin-1 name; its cost grows with the table and is
// paid twice for every comparison the sort makes.
int JsonKeyRank(const QString &key)
{
    for (int i = 0; i < JsonKeyCount; ++i) {
        // Should a name appear in two rows, the first one decides the rank.
        if (key == QLatin1String(JsonKeys[i].name))
            return i;
    }
    // Every unknown key shares this rank, so the stable sort leaves such keys in their added order
    // behind all known ones: a check name added before "passed" still ends up after it.
    return JsonKeyCount;
}

OrderedJson InVocabularyOrder(const OrderedJson &value)
{
    // Works on a copy, so the value passed in keeps its order; the recursion into nested objects
    // and arrays happens inside ordered.
    return value.ordered(JsonKeyRank);
}

QString JsonByteOrder(bool littleEndian)
{
    return littleEndian ? QStringLiteral("little") : QStringLiteral("big");
}

QString JsonSchemaKey()
{
    // The same spelling as the table's first row, which is why it sorts ahead of all other keys in
    // any document.
    return QStringLiteral("$schema");
}

QString JsonSchemaId(const QString &document, int version)
{
    // The name and version fill the id's two slots in order; for document "manifest" and version 2
    // the id ends in "manifest-2.schema.json".
    return QStringLiteral("https://example.org/vandrel/schemas/%1-%2.schema.json").arg(document).arg(version);
}
