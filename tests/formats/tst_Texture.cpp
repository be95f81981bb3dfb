// Textures: raw pictures, the size rule of the encoder and the saved Extra.
#include "FormatFixtures.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTexmapProvider.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace FormatFixtures;
using namespace TestFiles;

namespace {

// Builds side*side little-endian 16-bit pixels, each holding its index modulo 0x7FFF with bit15
// OR'd in. Side 64 gives 8192 bytes, and the pixel at x 3, y 1 (index side + 3) holds side + 3.
QByteArray rawTexture(int side, quint16 bit15 = 0)
{
    QByteArray out;
    for (int i = 0; i < side * side; ++i)
        out += le16(quint16(bit15 | (i % 0x7FFF)));
    return out;
}

// Feeds the bytes to a TTexture through a one-off index record with ID 77. Size -2 means the
// entry's own length; any other value, such as 0 or 9000, is passed through so the index can
// disagree with the data.
std::unique_ptr<TTexture> decode(const QByteArray &entry, qint32 extra, qint32 size = -2)
{
    TMemoryStream data(entry);
    TGenericIndex index;
    index.ID = 77;
    index.Lookup = 0;
    index.Size = size == -2 ? qint32(entry.size()) : size;
    index.Extra = extra;
    return std::make_unique<TTexture>(data, index);
}

} // namespace

TEST(Texture, DecodesBySizeSelector)
{
    struct Case
    {
        qint32 extra;
        int side;
    };
    // Extra 0 decodes as 64 x 64, and every other tested value, including 5 and -7, as 128 x 128;
    // each entry is built to the matching side.
    for (const Case c : {Case{0, 64}, Case{1, 128}, Case{5, 128}, Case{-7, 128}}) {
        SCOPED_TRACE(c.extra);
        auto t = decode(rawTexture(c.side, 0x8000), c.extra);
        ASSERT_EQ(t->Graphic.size(), QSize(c.side, c.side));
        EXPECT_EQ(pixel15(t->Graphic, 3, 1), 0x8000 | (c.side + 3)); // bit 15 kept
        EXPECT_EQ(t->GetSize(), c.side * c.side * 2);
        // Re-encoding drops bit 15, so the buffer equals the same pattern built without it.
        EXPECT_EQ(t->Buffer(), rawTexture(c.side)); // bit 15 cleared
    }
    // The int constructor follows the same selector, with -1 giving an empty picture.
    EXPECT_EQ(TTexture(-1).Graphic.size(), QSize(0, 0));
    EXPECT_EQ(TTexture(0).Graphic.size(), QSize(64, 64));
    EXPECT_EQ(TTexture(3).Graphic.size(), QSize(128, 128));
}

TEST(Texture, EncoderSizeRule)
{
    struct Case
    {
        int w, h, side;
    };
    // Every case agrees with a 128 side only when both width and height reach 128, else 64: 200 x
    // 130 gives 128, while 64 x 200 and 100 x 100 give 64.
    for (const Case c :
         {Case{100, 100, 64}, Case{200, 130, 128}, Case{64, 200, 64}, Case{10, 3, 64}, Case{64, 64, 64}, Case{128, 128, 128}}) {
        SCOPED_TRACE(c.w * 1000 + c.h);
        QImage img(c.w, c.h, QImage::Format_RGB555);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                reinterpret_cast<quint16 *>(img.scanLine(y))[x] = quint16((x * 3 + y * 5) & 0x7FFF);
        TTexture t(0);
        t.Graphic = img;
        ASSERT_EQ(t.GetSize(), c.side * c.side * 2);
        EXPECT_EQ(t.EncodedSide(), c.side);
        const QByteArray &b = t.Buffer();
        // Only the four corners of the encoded square are checked. A corner inside the source
        // keeps its pixel and one outside is zero, so for 10 x 3 the corner 63,63 is padding,
        // while for 100 x 100 it is cropped and holds 63*3 + 63*5 = 504.
        for (int y : {0, c.side - 1})
            for (int x : {0, c.side - 1}) {
                const quint16 expected = x < c.w && y < c.h ? quint16((x * 3 + y * 5) & 0x7FFF) : 0;
                EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 2 * (y * c.side + x)), expected) << x << "," << y;
            }
    }
    TTexture empty(-1);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(Texture, MalformedEntries)
{
    struct Case
    {
        const char *name;
        QByteArray entry;
        qint32 extra;
        qint32 size;
        const char *message;
    };
    // The first case is a 64 x 64 entry read with Extra 1, so it needs 128*128*2 = 32768 bytes but
    // holds 8192; the third claims 9000 bytes of an 8192-byte entry.
    const Case cases[] = {
        {"shorter than its picture", rawTexture(64), 1, -2, "a 128 x 128 texture needs 32768 bytes, the entry holds 8192"},
        {"data but Extra -1", rawTexture(64), -1, -2, "its index gives no picture size (Extra -1)"},
        {"size past the end of the file", rawTexture(64), 0, 9000, "the index points outside the data file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = errorOf([&] { decode(c.entry, c.extra, c.size); });
        // Each message names the stream and the entry, with 77 also given in hex.
        EXPECT_NE(msg.find("memory: texture entry 77 (0x4D)"), std::string::npos) << msg;
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
    }
    // An index record without bytes is an empty texture.
    auto none = decode(QByteArray(), 1, 0);
    EXPECT_TRUE(none->Graphic.isNull());
    EXPECT_EQ(none->Extra, -1);
}

// The data file holds a 128 texture and then a 64 one; the three 12-byte index records give
// offset, length and Extra, with the last one empty.
TEST(TexmapProvider, SavedExtraMatchesSavedSize)
{
    QTemporaryDir dir;
    const QString idx = dir.filePath(QStringLiteral("texidx.mul")), data = dir.filePath(QStringLiteral("texmaps.mul"));
    writeAll(data, rawTexture(128) + rawTexture(64));
    writeAll(idx, indexRecord(0, 32768, 1) + indexRecord(32768, 8192, 0) + indexRecord(-1, -1, -1));
    TTexmapProvider p(data, false, idx);

    struct Case
    {
        int id;
        int side;
        qint32 extra;
    };
    // Each case saves a picture whose side differs from the entry's, so the saved Extra must
    // follow the new size: entry 0 goes from 1 to 0, entry 1 from 0 to 1, and the empty entry 2
    // gets 0.
    for (const Case c : {Case{0, 64, 0}, Case{1, 128, 1}, Case{2, 64, 0}}) {
        SCOPED_TRACE(c.id);
        auto *t = static_cast<TTexture *>(p.GetBlock(c.id));
        t->Graphic = QImage(c.side, c.side, QImage::Format_RGB555);
        t->Graphic.fill(0x1234);
        t->Changed();
        t->Finished();
        // Extra is the third 32-bit field, at byte 8 of this ID's 12-byte record.
        EXPECT_EQ(qFromLittleEndian<qint32>(readAll(idx).constData() + 12 * c.id + 8), c.extra);
        std::unique_ptr<TMulBlock> back(p.GetBlock(c.id));
        back->ClearEvents();
        EXPECT_EQ(static_cast<TTexture *>(back.get())->Graphic.size(), QSize(c.side, c.side));
        EXPECT_EQ(pixel15(static_cast<TTexture *>(back.get())->Graphic, c.side - 1, c.side - 1), 0x1234);
    }

    auto *t = static_cast<TTexture *>(p.GetBlock(0));
    t->Graphic = QImage();
    t->Changed();
    t->Finished();
    // Saving an empty picture leaves offset -1, length 0 and Extra -1 in the index.
    EXPECT_EQ(readAll(idx).left(12), indexRecord(-1, 0, -1));
    std::unique_ptr<TMulBlock> cleared(p.GetBlock(0));
    cleared->ClearEvents();
    EXPECT_EQ(static_cast<TTexture *>(cleared.get())->Extra, -1);
}
