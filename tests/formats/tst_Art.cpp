// Art: land diamonds, run-length statics, flat land, hues and the art provider.
#include "FormatFixtures.h"
#include "FuzzMutate.h"
#include "UArtProvider.h"
#include "UHue.h"
#include "UMulError.h"
#include "UStream.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace FormatFixtures;
using namespace TestFiles;

namespace {

// Decodes `entry` as art of `type`, the way the provider does.
std::unique_ptr<TArt> decode(const QByteArray &entry, TArtType type, quint32 background = 0, const THue *hue = nullptr,
                             bool partial = false)
{
    // The index covers the whole entry from offset 0; its ID shows in error messages, as "art
    // entry 16389 (0x4005)" for statics.
    TMemoryStream data(entry);
    TGenericIndex index;
    index.Lookup = 0;
    index.Size = qint32(entry.size());
    index.ID = type == atStatic ? 0x4005 : 5;
    return std::make_unique<TArt>(&data, &index, type, background, hue, partial);
}

// Encodes through the real TArt: set Header and Graphic, call RefreshBuffer, then take Buffer;
// stream and index are null because nothing is read.
QByteArray encode(const QImage &image, TArtType type, quint32 header = 1)
{
    TArt art(nullptr, nullptr, type);
    art.Header = header;
    art.Graphic = image;
    art.RefreshBuffer();
    return art.Buffer();
}

// Uses the row widths of landEntry: row r starts at column 21 - r in the top half and r - 22
// below. Row 0 covers x 21 to 22, row 21 x 0 to 43, row 43 x 21 to 22.
bool inDiamond(int x, int y)
{
    const int r = y, start = r < 22 ? 21 - r : r - 22, n = r < 22 ? 2 * (r + 1) : 2 * (44 - r);
    return x >= start && x < start + n;
}

} // namespace

TEST(Art, LandDecodesOnBackgroundAndReencodesWithBit15Cleared)
{
    // Each pixel has bit 15 set and encodes its row and position as r * 64 + j, so a pixel's place
    // can be checked by its value.
    const QByteArray entry = landEntry([](int r, int j) { return quint16(0x8000 | (r * 64 + j)); });
    // Rows of 2, 4, ..., 44, 44, ..., 2 pixels sum to 1012 pixels of two bytes each.
    ASSERT_EQ(entry.size(), 2024);
    // The background 0x00FFFFFF fills the corners outside the diamond and reads back as 0x7FFF.
    auto art = decode(entry, atLand, 0x00FFFFFF);
    ASSERT_EQ(art->Graphic.size(), QSize(44, 44));
    EXPECT_EQ(art->Graphic.format(), QImage::Format_RGB555);
    EXPECT_EQ(pixel15(art->Graphic, 0, 0), 0x7FFF); // white corner
    EXPECT_EQ(pixel15(art->Graphic, 43, 43), 0x7FFF);
    EXPECT_EQ(pixel15(art->Graphic, 21, 0), 0x8000);           // row 0, first pixel, bit 15 kept
    EXPECT_EQ(pixel15(art->Graphic, 0, 21), 0x8000 | 21 * 64); // row 21 starts at column 0
    // Row 43 starts at column 21, so its position 1 sits at column 22.
    EXPECT_EQ(pixel15(art->Graphic, 22, 43), 0x8000 | (43 * 64 + 1));

    // Re-encoding must drop bit 15: little-endian words keep their high byte at odd offsets, so
    // masking those bytes with 0x7F gives the expected bytes.
    QByteArray expected = entry;
    for (int i = 1; i < expected.size(); i += 2)
        expected[i] = char(expected[i] & 0x7F);
    EXPECT_EQ(art->GetSize(), 2024);
    EXPECT_EQ(art->Buffer(), expected);

    // Outside the diamond nothing reaches the file.
    QImage painted = art->Graphic;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            if (!inDiamond(x, y))
                reinterpret_cast<quint16 *>(painted.scanLine(y))[x] = 0x1234;
    // Pixels outside the diamond are painted 0x1234, yet the encoding does not change.
    EXPECT_EQ(encode(painted, atLand), expected);
}

TEST(Art, LandOfAnyOtherSizeEncodesEmpty)
{
    // Land must be exactly 44 x 44: a narrower or null picture encodes to no bytes, and flat land
    // never encodes.
    EXPECT_TRUE(encode(QImage(43, 44, QImage::Format_RGB555), atLand).isEmpty());
    EXPECT_TRUE(encode(QImage(), atLand).isEmpty());
    EXPECT_TRUE(encode(QImage(44, 44, QImage::Format_RGB555), atLandFlat).isEmpty());
}

TEST(Art, StaticDecodesKnownBytes)
{
    // Width 6, three rows: row 0 has two runs, row 1 only its end marker, and row 2 one run at
    // offset 5.
    const QByteArray entry =
        staticEntry(0xCAFE, 6, {run(1, {0x8421, 0x0002}) + run(2, {0x0003}) + rowEnd(), rowEnd(), run(5, {0x7FFF}) + rowEnd()});
    auto art = decode(entry, atStatic);
    EXPECT_EQ(art->Header, 0xCAFEu);
    ASSERT_EQ(art->Graphic.size(), QSize(6, 3));
    // Offsets count from where the previous run ended: row 0's second run starts at 1 + 2 + 2 = 5;
    // pixels no run covers are 0.
    const QList<quint16> expected = {0, 0x8421, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7FFF};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(pixel15(art->Graphic, i % 6, i / 6), expected.at(i)) << i;
}

TEST(Art, StaticEncodesToKnownBytes)
{
    const quint16 T = 0x1111, A = 0x2222, B = 0x3333;
    struct Case
    {
        const char *name;
        int w, h;
        QList<quint16> pixels;
        QList<QByteArray> rows;
    };
    // The colour at (0,0) counts as transparent. In the first case T pixels become gaps: A A at
    // offset 1, then B after a gap of 2. In the last case the colour is A, so only the two B
    // pixels are stored, each one after a gap of 1.
    const Case cases[] = {
        {"gaps and runs", 6, 2, {T, A, A, T, T, B, T, T, T, T, T, T}, {run(1, {A, A}) + run(2, {B}) + rowEnd(), rowEnd()}},
        {"visible to the edge", 3, 1, {T, A, A}, {run(1, {A, A}) + rowEnd()}},
        {"one colour", 4, 2, {A, A, A, A, A, A, A, A}, {rowEnd(), rowEnd()}},
        {"one pixel", 1, 1, {B}, {rowEnd()}},
        {"colour of (0,0) turns transparent", 4, 1, {A, B, A, B}, {run(1, {B}) + run(1, {B}) + rowEnd()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The header passed to the encoder, 7, must come out unchanged in the entry.
        EXPECT_EQ(encode(image15(c.w, c.h, c.pixels), atStatic, 7), staticEntry(7, c.w, c.rows));
    }
}

TEST(Art, StaticRoundTripClearsBit15)
{
    const QByteArray entry = staticEntry(1, 5, {run(1, {0x8001, 0x0002}) + run(1, {0xFFFF}) + rowEnd(), run(0, {0x0005}) + rowEnd()});
    auto art = decode(entry, atStatic);
    // Decoding keeps bit 15, but re-encoding clears it: 0x8001 becomes 0x0001 and 0xFFFF becomes
    // 0x7FFF, while offsets and run lengths stay.
    QByteArray expected = staticEntry(1, 5, {run(1, {0x0001, 0x0002}) + run(1, {0x7FFF}) + rowEnd(), run(0, {0x0005}) + rowEnd()});
    EXPECT_EQ(art->GetSize(), expected.size());
    EXPECT_EQ(art->Buffer(), expected);
}

TEST(Art, AllOneColourComesBackBlack)
{
    // Every pixel has the colour of (0,0), so no runs are stored, and decoding gives the same size
    // filled with 0.
    auto art = decode(encode(image15(3, 2, QList<quint16>(6, 0x4321)), atStatic), atStatic);
    ASSERT_EQ(art->Graphic.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel15(art->Graphic, x, y), 0);
}

TEST(Art, EncoderReadsAnyPictureFormat)
{
    QImage rgb(3, 1, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(0, 0, 0));
    rgb.setPixel(1, 0, qRgb(255, 0, 0));
    rgb.setPixel(2, 0, qRgb(0, 0, 255));
    // Black at (0,0) turns transparent; red and blue become their 5-5-5 words 0x7C00 and 0x001F.
    EXPECT_EQ(encode(rgb, atStatic), staticEntry(1, 3, {run(1, {0x7C00, 0x001F}) + rowEnd()}));
    // An indexed picture must encode to the same bytes.
    EXPECT_EQ(encode(rgb.convertToFormat(QImage::Format_Indexed8), atStatic), staticEntry(1, 3, {run(1, {0x7C00, 0x001F}) + rowEnd()}));
}

TEST(Art, HuedStaticChangesOnlyWhatTheRuleSays)
{
    THue hue;
    // Entry i of the hue is 0x8000 + i, so each hued pixel shows which entry it came from.
    for (int i = 0; i < 32; ++i)
        hue.Colors[size_t(i)] = quint16(0x8000 + i);
    // 0x4210 has equal red, green and blue of 16, and 0x4211 does not; 0 and 0x7FFF are also
    // present.
    const QByteArray entry = staticEntry(1, 4, {run(0, {0x4210, 0x4211, 0x0000, 0x7FFF}) + rowEnd()});
    // In partial mode only the equal-channel pixels change: 0x4210 takes entry 16, 0x7FFF takes
    // entry 31, and 0x4211 is kept.
    auto partial = decode(entry, atStatic, 0, &hue, true);
    EXPECT_EQ(pixel15(partial->Graphic, 0, 0), 0x8010);
    EXPECT_EQ(pixel15(partial->Graphic, 1, 0), 0x4211);
    EXPECT_EQ(pixel15(partial->Graphic, 2, 0), 0x0000);
    EXPECT_EQ(pixel15(partial->Graphic, 3, 0), 0x801F);
    // In full mode 0x4211 also takes entry 16, and 0 still stays 0.
    auto full = decode(entry, atStatic, 0, &hue, false);
    EXPECT_EQ(pixel15(full->Graphic, 1, 0), 0x8010);
    EXPECT_EQ(pixel15(full->Graphic, 2, 0), 0x0000);
    // Land art is never hued.
    auto land = decode(landEntry([](int, int) { return quint16(0x4210); }), atLand, 0, &hue, false);
    EXPECT_EQ(pixel15(land->Graphic, 21, 0), 0x4210);
}

TEST(Art, FlatLand)
{
    // A single colour fills all 44 x 44 pixels, the corners included.
    auto uniform = decode(landEntry([](int, int) { return quint16(0x1234); }), atLandFlat);
    ASSERT_EQ(uniform->Graphic.size(), QSize(44, 44));
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            ASSERT_EQ(pixel15(uniform->Graphic, x, y), 0x1234) << x << "," << y;

    // Diamond row k painted k + 1: rows become anti-diagonals, later rows win.
    auto rows = decode(landEntry([](int r, int) { return quint16(r + 1); }), atLandFlat);
    // Anti-diagonals 0 and 1 hold row 0 (value 1), anti-diagonal 43 row 22 (value 23), and
    // anti-diagonal 86 row 43 (value 44).
    EXPECT_EQ(pixel15(rows->Graphic, 0, 0), 1);
    EXPECT_EQ(pixel15(rows->Graphic, 0, 1), 1);
    EXPECT_EQ(pixel15(rows->Graphic, 0, 43), 23); // anti-diagonal 43 holds row 22
    EXPECT_EQ(pixel15(rows->Graphic, 43, 0), 23);
    EXPECT_EQ(pixel15(rows->Graphic, 43, 43), 44);
    EXPECT_EQ(pixel15(rows->Graphic, 1, 0), 1);
}

TEST(Art, BlankAndCloned)
{
    // A blank art has Header 1, a null picture and size 0.
    TArt blank(nullptr, nullptr, atStatic);
    EXPECT_EQ(blank.Header, 1u);
    EXPECT_TRUE(blank.Graphic.isNull());
    EXPECT_EQ(blank.GetSize(), 0);

    auto art = decode(staticEntry(9, 2, {run(1, {0x8005}) + rowEnd()}), atStatic);
    // Writing through scanLine detaches the clone's picture, so the original keeps 0x8005.
    std::unique_ptr<TArt> copy(art->Clone());
    EXPECT_EQ(copy->ArtType, atStatic);
    EXPECT_EQ(copy->Header, 9u);
    reinterpret_cast<quint16 *>(copy->Graphic.scanLine(0))[1] = 0x0006;
    EXPECT_EQ(pixel15(art->Graphic, 1, 0), 0x8005);
}

TEST(Art, MalformedStaticEntries)
{
    struct Case
    {
        const char *name;
        QByteArray entry;
        const char *message;
    };
    // Built as one row with only its end marker: 8 header bytes, 2 table bytes and 4 marker bytes,
    // 14 in all.
    QByteArray tablePastEnd = staticEntry(1, 4, {rowEnd()});
    // Row 0's table word at bytes 8 to 9 becomes 500; table words count words after the table, so
    // the row starts at 8 + 2 + 2 * 500 = 1010, past the 14 bytes.
    tablePastEnd.replace(8, 2, le16(500));
    // 7 bytes are short of the 8-byte header; width 0xFFFF is negative when read as signed 16-bit;
    // 100 table rows do not fit in 2 bytes; and 0x7FFF by 0x7FFF cannot come from about 64 KB.
    const Case cases[] = {
        {"short header", QByteArray(7, '\0'), "8-byte header"},
        {"negative width", le32(1) + le16(0xFFFF) + le16(1) + le16(0) + rowEnd(), "invalid picture size"},
        {"line table longer than entry", le32(1) + le16(4) + le16(100) + le16(0), "line table of 100 rows"},
        {"line table points outside", tablePastEnd, "line table points past the entry (row 0 at offset 1010 of 14)"},
        {"huge picture from a small entry", le32(1) + le16(0x7FFF) + le16(0x7FFF) + QByteArray(2 * 0x7FFF, 0),
         "larger than any client picture"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = errorOf([&] { decode(c.entry, atStatic); });
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        // Every message names the entry by its decimal and hex ID.
        EXPECT_NE(msg.find("art entry 16389 (0x4005)"), std::string::npos) << msg;
    }
    // Land and flat land need all 2024 bytes before decoding.
    EXPECT_NE(errorOf([] { decode(QByteArray(2000, '\0'), atLand); }).find("needs 2024 bytes"), std::string::npos);
    EXPECT_NE(errorOf([] { decode(QByteArray(10, '\0'), atLandFlat); }).find("needs 2024 bytes"), std::string::npos);
}

TEST(Art, RunsPastTheWidthAreClippedAndShortDataEndsTheRow)
{
    // Width 4: row 0's six pixels from offset 1 keep 1, 2 and 3; row 1 places 7 at x 3 and clips
    // 8; row 2 has no end marker.
    QByteArray truncated = staticEntry(1, 4, {run(1, {1, 2, 3, 4, 5, 6}) + rowEnd(), run(3, {7, 8}) + rowEnd(), run(0, {9, 10, 11})});
    truncated.chop(2); // the last run's third pixel is missing
    // Removing pixel 11 and adding one stray byte leaves half a pixel, so row 2 ends after 9 and
    // 10.
    truncated += QByteArray(1, '\x01');
    auto art = decode(truncated, atStatic);
    const QList<quint16> expected = {0, 1, 2, 3, 0, 0, 0, 7, 9, 10, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pixel15(art->Graphic, i % 4, i / 4), expected.at(i)) << i;

    // A run header cut short ends the row; an offset beyond the width draws nothing.
    auto cut = decode(staticEntry(1, 3, {run(0, {5}) + QByteArray(2, '\x01'), run(60000, {6, 6}) + rowEnd()}), atStatic);
    // The two bytes after the first run are only half a run header, so row 0 ends after the 5; row
    // 1's offset 60000 passes width 3, so it draws nothing.
    EXPECT_EQ(pixel15(cut->Graphic, 0, 0), 5);
    EXPECT_EQ(pixel15(cut->Graphic, 1, 0), 0);
    EXPECT_EQ(pixel15(cut->Graphic, 0, 1), 0);
}

TEST(Art, EncoderRefusesWhatTheFormatCannotHold)
{
    // Every pixel visible and distinct from (0,0): each row needs w + 4 words.
    const int w = 1000, h = 80;
    QImage noisy(w, h, QImage::Format_RGB555);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<quint16 *>(noisy.scanLine(y))[x] = quint16(1 + (x + y) % 100);
    // Setting (0,0) to 0 makes 0 the transparent colour, and no other pixel has it, since all
    // others are 1 to 100.
    reinterpret_cast<quint16 *>(noisy.scanLine(0))[0] = 0;
    TArt art(nullptr, nullptr, atStatic);
    art.ID = 0x4100;
    art.Graphic = noisy;
    // GetSize encodes the picture, so it raises the error. Row 0 takes 1003 words and each other
    // row 1004, so row 65 starts at 65259 and row 66 at 66263, past 65535.
    const std::string msg = errorOf([&] { art.GetSize(); });
    EXPECT_NE(msg.find("art entry 16640 (0x4100): the picture is too large to store: row 66"), std::string::npos) << msg;

    // A width of 0x8000 does not fit the signed 16-bit width field.
    art.Graphic = QImage(0x8000, 1, QImage::Format_RGB555);
    EXPECT_NE(errorOf([&] { art.GetSize(); }).find("signed 16-bit"), std::string::npos);

    // The last row may start at word 65535 exactly: rows 0 and 1 take
    // 32764 + 3 and 32764 + 4 words.
    const int wide = 32764;
    // Row 0 starts transparent: 2 + 32763 + 2 = 32767 words. Row 1 is fully visible: 32768 words.
    // Row 2 is filled with 0 below, so it starts at word 65535 and holds only its end marker.
    QImage fits(wide, 3, QImage::Format_RGB555);
    fits.fill(1);
    reinterpret_cast<quint16 *>(fits.scanLine(0))[0] = 0;
    std::fill_n(reinterpret_cast<quint16 *>(fits.scanLine(2)), wide, quint16(0));
    const QByteArray stored = encode(fits, atStatic);
    // 8 header bytes, 3 table words, the 65535 words of rows 0 and 1, and row 2's 2-word end
    // marker.
    EXPECT_EQ(stored.size(), 8 + 6 + 2 * (65535 + 2));
    // Offset 12 is row 2's table word: 8 + 2 * 2.
    EXPECT_EQ(qFromLittleEndian<quint16>(stored.constData() + 12), 65535);
    reinterpret_cast<quint16 *>(fits.scanLine(2))[wide - 1] = 1;
    fits = fits.copy(0, 0, wide, 4);
    std::fill_n(reinterpret_cast<quint16 *>(fits.scanLine(3)), wide, quint16(0));
    // Row 2's last pixel made visible gives it a 1-pixel run, 2 + 1 + 2 = 5 words, so row 3 would
    // start at 65535 + 5 = 65540.
    EXPECT_NE(errorOf([&] { encode(fits, atStatic); }).find("row 3 would start 65540 words"), std::string::npos);
}

// ---- provider

namespace {

// The index holds 0x4010 absent records except three: entry 2 is the land at offset 0, entry
// 0x4003 the static right after it, and entry 0x4005 whose 900 bytes pass the end of the data.
struct ArtFiles : ::testing::Test
{
    QTemporaryDir dir;
    QString idx, data;
    QByteArray land = landEntry([](int r, int j) { return quint16(r * 50 + j); });
    QByteArray item = staticEntry(0x77, 3, {run(1, {0x0123, 0x0456}) + rowEnd(), run(0, {0x4210}) + rowEnd()});
    void SetUp() override
    {
        idx = dir.filePath(QStringLiteral("artidx.mul"));
        data = dir.filePath(QStringLiteral("art.mul"));
        writeAll(data, land + item);
        QByteArray index;
        for (int id = 0; id < 0x4010; ++id)
            index += indexRecord(-1, 0, -1);
        // Record i sits at byte i * 12 of the index.
        index.replace(2 * 12, 12, indexRecord(0, 2024, 0));
        index.replace(0x4003 * 12, 12, indexRecord(2024, qint32(item.size()), 0));
        index.replace(0x4005 * 12, 12, indexRecord(2024, 900, 0)); // reaches past the end
        writeAll(idx, index);
    }
};

} // namespace

TEST_F(ArtFiles, GetBlockDecodesByIdRange)
{
    TArtProvider p(data, false, idx);
    // ID 2 decodes as land and 0x4003 as static; 0x4004 has no entry and gives a blank picture
    // with Header 1.
    std::unique_ptr<TMulBlock> l(p.GetBlock(2));
    std::unique_ptr<TMulBlock> s(p.GetBlock(0x4003));
    std::unique_ptr<TMulBlock> none(p.GetBlock(0x4004));
    l->ClearEvents();
    s->ClearEvents();
    none->ClearEvents();
    EXPECT_EQ(static_cast<TArt *>(l.get())->ArtType, atLand);
    EXPECT_EQ(static_cast<TArt *>(s.get())->ArtType, atStatic);
    EXPECT_EQ(static_cast<TArt *>(s.get())->Header, 0x77u);
    EXPECT_EQ(s->ID, 0x4003);
    EXPECT_TRUE(static_cast<TArt *>(none.get())->Graphic.isNull());
    EXPECT_EQ(static_cast<TArt *>(none.get())->Header, 1u);

    const std::string msg = errorOf([&] { p.GetBlock(0x4005); });
    // Provider errors put the data file's name before the entry.
    EXPECT_NE(msg.find("art.mul: art entry 16389 (0x4005): the index points outside the data file"), std::string::npos) << msg;
}

TEST_F(ArtFiles, GetArtWithHueAndBackground)
{
    TArtProvider p(data, true, idx);
    THue hue;
    hue.Colors[16] = 0x7777;
    // Pixel 0x4210 at (0,1) has equal channels of 16, so partial hueing gives Colors[16]; 0x0123
    // has unequal channels and is kept.
    std::unique_ptr<TArt> s(p.GetArt(0x4003, 0, &hue, true));
    s->ClearEvents();
    EXPECT_EQ(pixel15(s->Graphic, 0, 1), 0x7777);
    EXPECT_EQ(pixel15(s->Graphic, 1, 0), 0x0123);
    std::unique_ptr<TArt> l(p.GetArt(2, 0x00FFFFFF, nullptr, false));
    l->ClearEvents();
    EXPECT_EQ(pixel15(l->Graphic, 0, 0), 0x7FFF);
    std::unique_ptr<TArt> flat(p.GetFlatLandArt(2));
    flat->ClearEvents();
    EXPECT_EQ(flat->ArtType, atLandFlat);
    EXPECT_EQ(flat->Graphic.size(), QSize(44, 44));
    // Flat land cannot be built from a static ID.
    EXPECT_THROW(p.GetFlatLandArt(0x4003), EMulError);
}

TEST_F(ArtFiles, SavingThroughOnChanged)
{
    TArtProvider p(data, false, idx);
    // A new static entry gets Header 1 and is appended.
    TArt *art = static_cast<TArt *>(p.GetBlock(0x4004));
    art->Graphic = image15(2, 1, {0, 0x0042});
    art->Changed();
    art->Finished();
    const QByteArray expected = staticEntry(1, 2, {run(1, {0x0042}) + rowEnd()});
    // The new data is appended after the existing data, at 2024 + the static's size, and its
    // record's third field is -1.
    EXPECT_EQ(readAll(idx).mid(0x4004 * 12, 12), indexRecord(2024 + qint32(item.size()), qint32(expected.size()), -1));
    EXPECT_EQ(readAll(data).mid(2024 + item.size()), expected);

    // A land picture of the wrong size deletes the entry.
    art = static_cast<TArt *>(p.GetBlock(2));
    art->Graphic = QImage(10, 10, QImage::Format_RGB555);
    art->Changed();
    art->Finished();
    // A 10 x 10 land picture encodes to no bytes, so saving it removes the entry.
    EXPECT_FALSE(p.Exists(2));
}

namespace {

// Static art read word by word, pixel by pixel: the plainest reading of the
// run format, which the decoder must match. Expects a well-formed header and
// line table (the decoder's errors are tested on their own). An entry
// without bytes is a blank picture.
QImage referenceStatic(const QByteArray &entry)
{
    if (entry.isEmpty())
        return QImage();
    const auto word = [&](qsizetype at) { return qFromLittleEndian<quint16>(entry.constData() + at); };
    // Width and height are the 16-bit words at bytes 4 and 6, after the 4-byte header.
    const int width = word(4), height = word(6);
    QImage img(width, height, QImage::Format_RGB555);
    img.fill(0);
    const qsizetype size = entry.size();
    for (int y = 0; y < height; ++y) {
        // A row starts after the 8-byte header and the line table, plus its table offset in words:
        // height 2 and offset 3 give 8 + 4 + 6 = 18.
        qsizetype pos = 8 + 2 * qsizetype(height) + 2 * qsizetype(word(8 + 2 * y));
        qint64 x = 0;
        bool rowEnds = false;
        // A run header needs 4 bytes; with fewer left the row ends.
        while (!rowEnds && pos + 4 <= size) {
            const int offset = word(pos), length = word(pos + 2);
            pos += 4;
            // An offset and length both 0 is the row's end marker.
            if (offset == 0 && length == 0)
                break;
            x += offset;
            for (int i = 0; i < length && !rowEnds; ++i, pos += 2) {
                // A pixel cut off by the end of the entry ends the row.
                rowEnds = pos + 2 > size;
                if (!rowEnds && x + i < width)
                    reinterpret_cast<quint16 *>(img.scanLine(y))[x + i] = word(pos);
            }
            x += length;
            // Reaching the width ends the row, even without an end marker.
            rowEnds = rowEnds || x >= width;
        }
    }
    return img;
}

// The pixels of `entry` decoded as static art from the middle of a memory
// stream and of a file, with bytes around it that would decode as runs.
struct TBothStreams
{
    QImage fromMemory, fromFile;
    std::string memoryError, fileError;
};

TBothStreams decodeStaticBothWays(const QByteArray &entry, const QString &dir)
{
    // Filler that also parses as runs surrounds the entry, so reading outside the entry's bounds
    // would change the pixels.
    const QByteArray filler = run(0, {0x1111, 0x2222}).repeated(4);
    const QByteArray bytes = filler + entry + filler;
    TGenericIndex index;
    index.ID = 0x4005;
    // Lookup skips the leading filler.
    index.Lookup = qint32(filler.size());
    index.Size = qint32(entry.size());
    TBothStreams out;
    TMemoryStream memory(bytes);
    // The temporary TArt decodes and is discarded; only its picture or its error text is kept.
    out.memoryError = errorOf([&] { out.fromMemory = TArt(&memory, &index, atStatic).Graphic; });
    const QString path = dir + QStringLiteral("/art.mul");
    writeAll(path, bytes);
    TFileStream file(path, TFileStream::Mode::ReadOnlyShared);
    out.fileError = errorOf([&] { out.fromFile = TArt(&file, &index, atStatic).Graphic; });
    return out;
}

QList<quint16> pixelsOf(const QImage &img)
{
    QList<quint16> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.append(pixel15(img, x, y));
    return out;
}

QList<quint16> ramp(int n, quint16 first)
{
    QList<quint16> out;
    for (int i = 0; i < n; ++i)
        out.append(quint16(first + i));
    return out;
}

} // namespace

// Decoding in place from a memory stream and from a file's bytes read into a
// buffer give the same pixels, which are those of the plain reading above.
TEST(Art, StaticRunsDecodeAsThePlainReadingDoes)
{
    QTemporaryDir dir;
    // Height 2, so the header and line table take 12 bytes.
    QByteArray rowAtEnd = staticEntry(1, 3, {run(0, {7, 8, 9}) + rowEnd(), rowEnd()});
    // Row 1's table word points at the entry's end, (size - 12) / 2 words past the table.
    rowAtEnd.replace(10, 2, le16(quint16((rowAtEnd.size() - 12) / 2))); // row 1 starts right at the end
    QList<QByteArray> everySize;
    // Rows with runs of 1 to 70 pixels and offsets cycling 0, 1, 2, which with the extra pixel
    // stay inside width 80.
    for (int n = 1; n <= 70; ++n)
        everySize.append(run(quint16(n % 3), ramp(n, quint16(100 * n))) + run(1, {0x7FFF}) + rowEnd());

    struct Case
    {
        const char *name;
        QByteArray entry;
        QSize size;
        QList<quint16> expected; // empty: compared with the plain reading only
    };
    const Case cases[] = {
        {"1 x 1", staticEntry(1, 1, {run(0, {0x8001}) + rowEnd()}), {1, 1}, {0x8001}},
        {"run ending on the right edge ends the row",
         staticEntry(1, 4, {run(1, {1, 2, 3}) + run(0, {9}), rowEnd()}),
         {4, 2},
         {0, 1, 2, 3, 0, 0, 0, 0}},
        {"run past the right edge is clipped",
         staticEntry(1, 4, {run(2, {1, 2, 3, 4}) + rowEnd(), run(0, {5}) + rowEnd()}),
         {4, 2},
         {0, 0, 1, 2, 5, 0, 0, 0}},
        {"zero-length runs only move on",
         staticEntry(1, 7, {run(2, {}) + run(1, {4, 5}) + run(1, {}) + run(0, {6}) + rowEnd()}),
         {7, 1},
         {0, 0, 0, 4, 5, 0, 6}},
        {"runs back to back", staticEntry(1, 5, {run(0, {1, 2}) + run(0, {3}) + run(0, {4, 5}) + rowEnd()}), {5, 1}, {1, 2, 3, 4, 5}},
        {"row starting at the end of the entry is empty", rowAtEnd, {3, 2}, {7, 8, 9, 0, 0, 0}},
        {"row without terminator ends with the entry",
         staticEntry(1, 5, {run(1, {1}), run(2, {2, 3})}),
         {5, 2},
         {0, 1, 0, 0, 2, 0, 0, 2, 3, 0}},
        {"colour 0 in a run stays 0", staticEntry(1, 3, {run(0, {0, 0x8000, 0}) + rowEnd()}), {3, 1}, {0, 0x8000, 0}},
        {"very wide picture, runs at its far end",
         staticEntry(1, 5000, {run(4990, ramp(12, 1)) + rowEnd(), run(0, {1}) + run(4997, {2, 3}) + rowEnd()}),
         {5000, 2},
         {}},
        {"runs of every copy size", staticEntry(1, 80, everySize), {80, 70}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is decoded from both streams and compared with its expected pixels, with the
        // plain reading and between the two.
        const TBothStreams got = decodeStaticBothWays(c.entry, dir.path());
        ASSERT_EQ(got.memoryError, "no error");
        ASSERT_EQ(got.fileError, "no error");
        ASSERT_EQ(got.fromMemory.size(), c.size);
        const QList<quint16> pixels = pixelsOf(got.fromMemory);
        // Cases with an empty expected list are checked against the plain reading only.
        if (!c.expected.isEmpty())
            EXPECT_EQ(pixels, c.expected);
        EXPECT_EQ(pixels, pixelsOf(referenceStatic(c.entry)));
        EXPECT_EQ(pixels, pixelsOf(got.fromFile));
    }
}

// Mutated entries: both streams give the same pixels as the plain reading,
// or the same error naming the entry.
TEST(Art, MutatedStaticEntriesDecodeAsThePlainReadingDoes)
{
    QTemporaryDir dir;
    const QByteArray seed = staticEntry(1, 40,
                                        {run(3, ramp(20, 1)) + run(2, ramp(9, 50)) + rowEnd(), rowEnd(), run(0, ramp(40, 100)) + rowEnd(),
                                         run(30, ramp(17, 200)) + rowEnd(), run(1, {}) + run(5, {7}) + rowEnd()});
    // A fixed seed makes the 600 mutations the same on every run, so a failure can be reproduced.
    std::mt19937 rng(515);
    int decoded = 0, refused = 0;
    for (int i = 0; i < 600; ++i) {
        const QByteArray entry = FuzzMutate::Mutate(seed, rng, FuzzMutate::TSplice::Yes);
        // The hex of the mutated entry is traced so a failing entry can be rebuilt.
        SCOPED_TRACE(entry.toHex().toStdString());
        const TBothStreams got = decodeStaticBothWays(entry, dir.path());
        if (got.memoryError != "no error") {
            ++refused;
            // The memory stream's errors begin "memory" and the file's begin with the file name;
            // the text from the ID on must match.
            EXPECT_NE(got.memoryError.find("memory: art entry 16389 (0x4005): "), std::string::npos) << got.memoryError;
            const std::string reason = got.memoryError.substr(got.memoryError.find("(0x4005)"));
            EXPECT_NE(got.fileError.find("art.mul: art entry 16389 " + reason), std::string::npos) << got.fileError;
            continue;
        }
        ++decoded;
        // When the memory decode succeeds, the file decode must succeed too.
        ASSERT_EQ(got.fileError, "no error");
        const QImage reference = referenceStatic(entry);
        EXPECT_EQ(got.fromMemory.size(), reference.size());
        const QList<quint16> pixels = pixelsOf(got.fromMemory);
        EXPECT_EQ(pixels, pixelsOf(reference));
        EXPECT_EQ(pixels, pixelsOf(got.fromFile));
    }
    // The mutations must exercise both outcomes for the comparison to mean anything.
    EXPECT_GT(decoded, 100);
    EXPECT_GT(refused, 10);
}
