// Gumps: the index size halves, run encoding, malformed entries and the provider.
#include "FormatFixtures.h"
#include "UGumpProvider.h"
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

// Packs the size as TGumpIndex reads it: width in the high 16 bits of Extra and height in the low
// 16. Width -1 becomes 0xFFFF in the high half. Lookup 0 starts the entry at the beginning of the
// memory stream. ID 0x1234, which is 4660, is the number every error message of MalformedEntries
// must show.
std::unique_ptr<TGump> decode(const QByteArray &entry, int width, int height)
{
    TMemoryStream data(entry);
    TGenericIndex index;
    index.ID = 0x1234;
    index.Lookup = 0;
    index.Size = qint32(entry.size());
    index.Extra = qint32((quint32(quint16(width)) << 16) | quint16(height));
    return std::make_unique<TGump>(data, index);
}

// Goes through RefreshBuffer and Buffer, so the result is exactly the bytes a store would write
// for the picture.
QByteArray encode(const QImage &image)
{
    TGump gump(0, 0);
    gump.Graphic = image;
    gump.RefreshBuffer();
    return gump.Buffer();
}

} // namespace

TEST(GumpIndex, SizeHalves)
{
    TGumpIndex index;
    // The high half 0xFFFE reads back as a signed -2, and the low half as 3.
    index.Extra = qint32(0xFFFE0003);
    EXPECT_EQ(index.Width(), -2);
    EXPECT_EQ(index.Height(), 3);
    // SetWidth replaces only the high half: the height 3 stays.
    index.SetWidth(120);
    EXPECT_EQ(index.Extra, 120 * 65536 + 3);
    // -1 is stored as 0xFFFF in the low half, and the width set just before is untouched.
    index.SetHeight(-1);
    EXPECT_EQ(index.Extra, qint32(120 * 65536 + 0xFFFF));
    EXPECT_EQ(index.Width(), 120);
    std::unique_ptr<TGumpIndex> copy(index.Clone());
    EXPECT_EQ(copy->Extra, index.Extra);
}

TEST(Gump, EncodesRuns)
{
    const quint16 A = 0x0101, B = 0x0202;
    struct Case
    {
        const char *name;
        int w, h;
        QList<quint16> pixels;
        QList<QList<QPair<quint16, quint16>>> rows;
    };
    // Only neighbouring equal pixels merge: A B A keeps three runs. An all-black row is still
    // written, as one run of colour 0. 0x8101 and 0x0101 merge because bit 15 is dropped before
    // comparing.
    const Case cases[] = {
        {"A A B", 3, 1, {A, A, B}, {{{A, 2}, {B, 1}}}},
        {"A B A", 3, 1, {A, B, A}, {{{A, 1}, {B, 1}, {A, 1}}}},
        {"all black", 5, 2, QList<quint16>(10, 0), {{{0, 5}}, {{0, 5}}}},
        {"bit 15 cleared", 2, 1, {0x8000 | A, A}, {{{A, 2}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(image15(c.w, c.h, c.pixels));
        EXPECT_EQ(bytes, gumpEntry(c.rows));
        // Row offsets count 4-byte words, so a table of h words puts row 0 at word h. For h = 2
        // the first word is 2, which is byte 8.
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData()), quint32(c.h)); // row 0 right behind the table
    }
    // An empty picture encodes to no bytes at all.
    EXPECT_TRUE(encode(QImage()).isEmpty());
}

TEST(Gump, DecodesKnownBytesKeepingBit15)
{
    // Row 0 runs: 0x8001 twice, then 0x0002 once. Row 1 is 0x7FFF three times.
    const QByteArray entry = gumpEntry({{{0x8001, 2}, {0x0002, 1}}, {{0x7FFF, 3}}});
    auto gump = decode(entry, 3, 2);
    ASSERT_EQ(gump->Graphic.size(), QSize(3, 2));
    EXPECT_EQ(pixel15(gump->Graphic, 0, 0), 0x8001);
    EXPECT_EQ(pixel15(gump->Graphic, 1, 0), 0x8001);
    EXPECT_EQ(pixel15(gump->Graphic, 2, 0), 0x0002);
    EXPECT_EQ(pixel15(gump->Graphic, 2, 1), 0x7FFF);
    // The reported size must equal the entry the picture was read from, 20 bytes here: two table
    // words and three runs.
    EXPECT_EQ(gump->GetSize(), entry.size());
    // Reading keeps bit 15 in the pixels, but encoding again drops it, so the first run comes back
    // as 0x0001.
    EXPECT_EQ(gump->Buffer(), gumpEntry({{{0x0001, 2}, {0x0002, 1}}, {{0x7FFF, 3}}}));
}

TEST(Gump, EncoderRangeErrors)
{
    TGump gump(0, 0);
    gump.ID = 9;
    gump.Graphic = QImage(0x8000, 1, QImage::Format_RGB555);
    gump.Graphic.fill(0);
    // GetSize encodes the picture, so it is the call that reports the range error, naming the
    // entry in decimal and in hex.
    EXPECT_NE(errorOf([&] { gump.GetSize(); }).find("gump entry 9 (0x9): a gump of 32768 x 1"), std::string::npos);
}

TEST(Gump, MalformedEntries)
{
    // Zero counts and data ending early: the rows end, the rest stays black.
    auto zero = decode(gumpEntry({{{5, 0}, {5, 0}, {6, 1}, {8, 2}}, {{7, 1}}}), 3, 2);
    // Row 0 skips both zero-count runs: pixel 0 takes colour 6, pixels 1 and 2 take 8. Row 1 has
    // one run for three pixels, so pixels 1 and 2 stay 0.
    EXPECT_EQ(pixel15(zero->Graphic, 0, 0), 6);
    EXPECT_EQ(pixel15(zero->Graphic, 2, 0), 8);
    EXPECT_EQ(pixel15(zero->Graphic, 0, 1), 7);
    EXPECT_EQ(pixel15(zero->Graphic, 2, 1), 0);
    // Counts past the width are clipped.
    auto wide = decode(gumpEntry({{{3, 60000}}}), 2, 1);
    EXPECT_EQ(pixel15(wide->Graphic, 1, 0), 3);

    QByteArray outside = gumpEntry({{{1, 1}}});
    // The entry is 8 bytes: one table word and one run. 0x40000000 words is byte 0x100000000, so
    // the expected message shows the offset without 32-bit wrap-around.
    outside.replace(0, 4, le32(0x40000000)); // 4 * value overflows 32 bits
    struct Case
    {
        const char *name;
        QByteArray entry;
        int w, h;
        const char *message;
    };
    // le32(2) is only 4 bytes, while two rows need an 8-byte table.
    const Case cases[] = {
        {"row table longer than entry", le32(2), 1, 2, "row table of 2 rows needs 8 bytes"},
        {"row outside", outside, 1, 1, "row table points past the entry (row 0 at offset 4294967296 of 8)"},
        {"negative size", gumpEntry({{{1, 1}}}), -1, 1, "invalid size -1 x 1"},
        {"absurd size", gumpEntry({{{1, 1}}}), 0x7FFF, 0x7FFF, "larger than any client picture"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = errorOf([&] { decode(c.entry, c.w, c.h); });
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        // Every message starts with the stream's name and the ID given by decode, so the entry can
        // be traced whatever went wrong.
        EXPECT_NE(msg.find("memory: gump entry 4660 (0x1234)"), std::string::npos) << msg;
    }
}

TEST(GumpProvider, SavesSizeIntoExtra)
{
    QTemporaryDir dir;
    const QString idx = dir.filePath(QStringLiteral("gumpidx.mul")), data = dir.filePath(QStringLiteral("gumpart.mul"));
    const QByteArray entry = gumpEntry({{{1, 2}}, {{2, 2}}});
    writeAll(data, entry);
    // Three 12-byte records of lookup, size and Extra. Record 0 is a 2 x 2 entry at offset 0.
    // Record 1 is unused (lookup -1). Record 2 claims 100000 bytes, far past the data file.
    writeAll(idx, indexRecord(0, qint32(entry.size()), 2 * 65536 + 2) + indexRecord(-1, 0, -1) + indexRecord(0, 100000, 0x00010001));
    TGumpProvider p(data, false, idx);

    std::unique_ptr<TMulBlock> none(p.GetBlock(1));
    none->ClearEvents();
    // An unused record still yields a block, with a null picture.
    EXPECT_TRUE(static_cast<TGump *>(none.get())->Graphic.isNull());

    auto *gump = static_cast<TGump *>(p.GetBlock(1));
    gump->Graphic = QImage(120, 200, QImage::Format_RGB555);
    gump->Graphic.fill(0);
    // Changed followed by Finished stores the block. The index record must then get the picture's
    // size in Extra: record 1 starts at byte 12, and Extra is its third word at +8.
    gump->Changed();
    gump->Finished();
    EXPECT_EQ(qFromLittleEndian<qint32>(readAll(idx).constData() + 12 + 8), 120 * 65536 + 200);

    gump = static_cast<TGump *>(p.GetBlock(0));
    gump->Graphic = QImage();
    gump->Changed();
    gump->Finished();
    // Storing a null picture marks record 0 as unused: lookup -1, size 0, Extra 0.
    EXPECT_EQ(readAll(idx).left(12), indexRecord(-1, 0, 0));

    // The out-of-range record only fails when it is read, and the message names the file and the
    // entry.
    EXPECT_NE(errorOf([&] { p.GetBlock(2); }).find("gumpart.mul: gump entry 2 (0x2): the index points outside"), std::string::npos);
}

TEST(Gump, WriteEncodesThePictureAsItIsNow)
{
    const quint16 A = 0x0101, B = 0x0202;
    TGump gump(1, 2);
    gump.Graphic = image15(2, 1, {A, A});
    TMemoryStream first;
    // Write must encode on its own; it cannot rely on a buffer made by an earlier GetSize.
    gump.Write(first); // without GetSize first
    EXPECT_EQ(first.bytes(), gumpEntry({{{A, 2}}}));

    // Editing the picture in place is seen by the next store.
    EXPECT_EQ(gump.GetSize(), first.bytes().size());
    reinterpret_cast<quint16 *>(gump.Graphic.scanLine(0))[1] = B;
    TMemoryStream second;
    gump.Write(second);
    EXPECT_EQ(second.bytes(), gumpEntry({{{A, 1}, {B, 1}}}));
}

// Decoding stores short runs in fixed blocks that reach past the run; what
// they reach over must end up as the next runs or the black of a row cut
// short, on any width. Compared with a pixel-by-pixel reading of the runs.
TEST(Gump, ShortRunsDecodeExactlyOnEveryWidth)
{
    // Reads the runs one pixel at a time. Each row starts at 4 times its table word and takes
    // 4-byte runs of colour and count until the row is full or the entry ends. Zero counts add
    // nothing, and unfilled pixels keep the black fill.
    const auto reference = [](const QByteArray &entry, int width, int height) {
        QImage img(width, height, QImage::Format_RGB555);
        img.fill(0);
        for (int y = 0; y < height; ++y) {
            qsizetype pos = 4 * qsizetype(qFromLittleEndian<quint32>(entry.constData() + 4 * y));
            auto *row = reinterpret_cast<quint16 *>(img.scanLine(y));
            for (int x = 0; x < width && pos + 4 <= entry.size(); pos += 4) {
                const quint16 color = qFromLittleEndian<quint16>(entry.constData() + pos);
                const int count = qFromLittleEndian<quint16>(entry.constData() + pos + 2);
                for (int i = 0; i < count && x < width; ++i)
                    row[x++] = color;
            }
        }
        return img;
    };
    // A fixed seed, so each run builds the same entries.
    std::mt19937 rng(11);
    // Mixed runs, and rows of short runs only (which the decoder takes
    // several at a time, storing past a row's end into the rows below).
    for (const bool shortOnly : {false, true}) {
        // Widths just below, at and above 16 and 32, plus odd and small ones, since short runs are
        // taken in blocks.
        for (const int width : {1, 7, 15, 16, 17, 31, 33, 64, 100, 257}) {
            SCOPED_TRACE(width);
            SCOPED_TRACE(shortOnly);
            const int height = 6;
            QList<QList<QPair<quint16, quint16>>> rows;
            for (int y = 0; y < height; ++y) {
                QList<QPair<quint16, quint16>> runs;
                // The last row stops short of the width: its tail stays black.
                const int pixels = y == height - 1 ? width / 2 : width;
                for (int x = 0; x < pixels;) {
                    const int kind = int(rng() % 8);
                    // With shortOnly, counts are 0 to 15. Otherwise one kind in eight gives 0,
                    // five give 1 to 16 and two give 17 to 56.
                    int count = shortOnly ? int(rng() % 16) : kind == 0 ? 0 : kind < 6 ? 1 + int(rng() % 16) : 17 + int(rng() % 40);
                    // Clamped so the last row's runs add up to exactly width / 2.
                    if (y == height - 1)
                        count = std::min(count, pixels - x);
                    // Colours run from 1 to 0xFFFE and are never 0, so a pixel wrongly left black
                    // cannot match by chance.
                    runs.append({quint16(1 + rng() % 0xFFFE), quint16(count)});
                    x += count;
                }
                // Runs past a full row are never read.
                if (y % 2 == 0 && y != height - 1)
                    for (int extra = 0; extra < 5; ++extra)
                        runs.append({quint16(0x7777), quint16(1 + rng() % 15)});
                rows.append(runs);
            }
            const QByteArray entry = gumpEntry(rows);
            auto gump = decode(entry, width, height);
            // Any stray store past a run, or into a row below, shows up as a pixel that differs
            // from the reference.
            EXPECT_EQ(gump->Graphic, reference(entry, width, height));
        }
    }
}
