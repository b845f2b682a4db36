#include "devicevectors.h"

#include "crc16.h"
#include "imageheader.h"

#include <algorithm>

namespace {
using namespace ImageLayout;

constexpr char Erased = char(0xFF);
// Slots are whole kibibytes of flash, with at least one of them erased after
// the image in the slot vector.
constexpr qint64 SlotUnit = 1024;

HeaderBytes headerOf(const QByteArray &file)
{
    HeaderBytes bytes;
    std::copy_n(reinterpret_cast<const quint8 *>(file.constData()), HeaderSize, bytes.begin());
    return bytes;
}

void putHeader(QByteArray &file, const HeaderBytes &bytes)
{
    std::copy(bytes.cbegin(), bytes.cend(), reinterpret_cast<quint8 *>(file.data()));
}

int byteOrderOf(const QByteArray &file)
{
    return StoredByteOrder(headerOf(file));
}

// Changes the header's fields through change, then stores it with the
// checksum of the new bytes (fixChecksum) or the one it had.
template<typename Change>
void editHeader(QByteArray &file, bool fixChecksum, Change change)
{
    const int littleEndian = byteOrderOf(file);
    ImageHeader header = DecodeImageHeader(headerOf(file), littleEndian);
    change(header);
    if (fixChecksum)
        header.checksum = HeaderChecksum(EncodeImageHeader(header, littleEndian));
    putHeader(file, EncodeImageHeader(header, littleEndian));
}

void noDamage(QByteArray &, qint64 &) {}

void intoErasedSlot(QByteArray &file, qint64 &size)
{
    size = (file.size() / SlotUnit + 2) * SlotUnit;
    file.append(QByteArray(int(size - file.size()), Erased));
}

void erasedSlot(QByteArray &file, qint64 &size)
{
    size = SlotUnit;
    file = QByteArray(int(size), Erased);
}

void changeMagic(QByteArray &file, qint64 &)
{
    file[MagicOffset] = char(file.at(MagicOffset) ^ 0xFF);
}

void changeVersion(QByteArray &file, qint64 &)
{
    editHeader(file, false, [](ImageHeader &header) { ++header.version; });
}

void byteOrderFlagTwo(QByteArray &file, qint64 &)
{
    editHeader(file, true, [](ImageHeader &header) { header.littleEndian = 2; });
}

void reservedByte(QByteArray &file, qint64 &)
{
    editHeader(file, true, [](ImageHeader &header) { header.reserved[0] = 0x5A; });
}

void extraByte(QByteArray &file, qint64 &size)
{
    file.append('\0');
    size = file.size();
}

void lengthBelowFrame(QByteArray &file, qint64 &)
{
    editHeader(file, true, [](ImageHeader &header) { header.length = FrameSize - 1; });
}

void slotOneByteShort(QByteArray &file, qint64 &size)
{
    size = file.size() - 1;
}

void lastByteCut(QByteArray &file, qint64 &size)
{
    file.chop(1);
    size = file.size();
}

void payloadByte(QByteArray &file, qint64 &)
{
    const int middle = HeaderSize + (file.size() - FrameSize) / 2;
    file[middle] = char(file.at(middle) ^ 0x01);
}

void trailerPadding(QByteArray &file, qint64 &)
{
    file[file.size() - 1] = 0x01;
}
} // namespace

struct DeviceVectorSet::Recipe
{
    const char *fileName;
    VectorCheck check;
    const char *verdict;
    int littleEndian; // the good image it starts from
    const char *damage;
    void (*apply)(QByteArray &file, qint64 &size); // size: the file's on entry
};

namespace {
using Recipe = DeviceVectorSet::Recipe;
constexpr VectorCheck Image = VectorCheck::Image;
constexpr VectorCheck Slot = VectorCheck::Slot;

const Recipe Recipes[] = {
    {"good-little-endian.bin", Image, "ok", 1, "", noDamage},
    {"good-big-endian.bin", Image, "ok", 0, "", noDamage},
    {"good-in-slot.bin", Slot, "ok", 1, "", intoErasedSlot},
    {"erased-slot.bin", Slot, "bad-magic", 1, "erased flash (every byte FF), no image", erasedSlot},
    {"bad-magic.bin", Image, "bad-magic", 1, "the magic's first byte changed", changeMagic},
    {"bad-header-checksum.bin", Image, "bad-header-checksum", 1,
     "the version field one higher, the checksum left as it was", changeVersion},
    {"bad-byte-order.bin", Image, "bad-byte-order", 0, "big-endian header with byte-order flag 2, checksum matching",
     byteOrderFlagTwo},
    {"bad-reserved.bin", Image, "bad-reserved", 1, "reserved byte 20 is 5A, checksum matching", reservedByte},
    {"bad-length.bin", Image, "bad-length", 1, "one byte more than the length field says", extraByte},
    {"length-below-frame.bin", Image, "bad-length", 1, "length field 35, below header and trailer; checksum matching",
     lengthBelowFrame},
    {"too-large.bin", Slot, "too-large", 1, "a good image, checked in a slot one byte smaller", slotOneByteShort},
    {"truncated.bin", Image, "truncated", 1, "the last byte cut off", lastByteCut},
    {"crc-mismatch.bin", Image, "crc-mismatch", 1, "the middle payload byte changed", payloadByte},
    {"bad-trailer.bin", Image, "bad-trailer", 0, "big-endian image whose trailer ends in 01", trailerPadding},
};

QString checkName(VectorCheck check)
{
    return check == VectorCheck::Image ? QStringLiteral("image") : QStringLiteral("slot");
}

const char IndexHead[] =
    "# Images for a device's own check of Vandrel images (vandrel-cli vectors), and\n"
    "# the verdict each must give. One image a line:\n"
    "#   FILE CHECK SIZE VERDICT VERSION SECONDS PAYLOAD\n"
    "# CHECK image: the file held whole, SIZE its size: vandrel_check_image(bytes, SIZE).\n"
    "# CHECK slot: the file at the start of a slot of SIZE bytes: vandrel_check_slot(bytes, SIZE).\n"
    "# VERDICT: vandrel_verdict_name() of the result. VERSION, SECONDS (build time, seconds\n"
    "# since 1970) and PAYLOAD (its length in bytes): what an accepted image decodes to;\n"
    "# - for a refused one. Numbers are decimal. A comment line before each damaged image\n"
    "# says what was changed.\n";
} // namespace

DeviceVectorSet::DeviceVectorSet(const VectorSource &source) : m_source(source)
{
    for (const Recipe &recipe : Recipes)
        m_recipes.push_back(&recipe);
}

QByteArray DeviceVectorSet::goodImage(int littleEndian) const
{
    const QByteArray &payload = m_source.payload;
    const quint32 length = quint32(payload.size() + FrameSize);
    const HeaderBytes header =
        EncodeImageHeader(StampedHeader(length, m_source.seconds, m_source.version, littleEndian), littleEndian);
    const quint16 crc = Crc16Continue(0, reinterpret_cast<const quint8 *>(payload.constData()), payload.size());
    const TrailerBytes trailer = EncodeImageTrailer(crc);
    QByteArray image;
    image.reserve(int(length));
    image.append(reinterpret_cast<const char *>(header.data()), HeaderSize);
    image.append(payload);
    image.append(reinterpret_cast<const char *>(trailer.data()), TrailerSize);
    return image;
}

DeviceVector DeviceVectorSet::vector(int index) const
{
    const Recipe &recipe = *m_recipes.at(std::size_t(index));
    DeviceVector vector;
    vector.fileName = QString::fromLatin1(recipe.fileName);
    vector.check = recipe.check;
    vector.verdict = QString::fromLatin1(recipe.verdict);
    vector.damage = QString::fromLatin1(recipe.damage);
    vector.contents = goodImage(recipe.littleEndian);
    vector.size = vector.contents.size();
    recipe.apply(vector.contents, vector.size);
    return vector;
}

QByteArray DeviceVectorSet::index() const
{
    QByteArray text(IndexHead);
    for (int i = 0; i < count(); ++i) {
        const DeviceVector vector = this->vector(i);
        if (!vector.damage.isEmpty())
            text += "# " + vector.damage.toLatin1() + '\n';
        const bool accepted = vector.verdict == QLatin1String("ok");
        const QString fields = accepted ? QStringLiteral("%1 %2 %3")
                                              .arg(m_source.version)
                                              .arg(m_source.seconds)
                                              .arg(m_source.payload.size())
                                        : QStringLiteral("- - -");
        text += QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(vector.fileName, checkName(vector.check))
                    .arg(vector.size)
                    .arg(vector.verdict, fields)
                    .toLatin1();
    }
    return text;
}
