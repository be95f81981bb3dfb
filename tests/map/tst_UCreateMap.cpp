// The map generator: file contents, height maps, block order and all-or-nothing writing.
#include "MapFixture.h"
#include "TestFiles.h"
#include "UCreateMap.h"
#include "UFacetSizes.h"
#include "UMulError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// The seed is fixed at 1234, so maps from equal options repeat byte for byte.
TCreateMapOptions options(const QString &dir, int w, int h)
{
    TCreateMapOptions o;
    o.Directory = dir;
    o.Width = w;
    o.Height = h;
    o.Seed = 1234;
    return o;
}

// Reads cell (x, y)'s z from map bytes, where bh is the height in blocks. Blocks run column by
// column, and each block is a 4-byte header and then 64 three-byte cells in rows of 8, with z as
// the third byte. In an 8 x 8 map, (3, 5) is in block 0 at byte 4 + 3 * 43 + 2 = 135.
qint8 zAt(const QByteArray &map, int bh, int x, int y)
{
    const int n = (x / 8) * bh + y / 8;
    return qint8(map[n * 196 + 4 + 3 * ((y % 8) * 8 + x % 8) + 2]);
}

TEST(CreateMap, SmallestMap)
{
    QTemporaryDir dir;
    const TCreateMapFiles files = GenerateMap(options(dir.path(), 8, 8));
    // The default suffix is 0, and the returned path is absolute.
    EXPECT_EQ(files.Map, QDir(dir.path()).absoluteFilePath(QStringLiteral("map0.mul")));
    const QByteArray map = readAll(files.Map);
    ASSERT_EQ(map.size(), 196);
    EXPECT_EQ(map.left(4), QByteArray(4, '\0'));
    // One 12-byte index record, first field all ones and the rest zero, and an empty statics file.
    EXPECT_EQ(readAll(files.StaIdx), QByteArray::fromHex("ffffffff0000000000000000"));
    EXPECT_EQ(readAll(files.Statics), QByteArray());
}

TEST(CreateMap, TilesAreThreeToSixAndBlocksInNumberOrder)
{
    QTemporaryDir dir;
    // Red = x + 4 y (mod 256) tells every cell's place from its altitude.
    QImage heights(24, 40, QImage::Format_RGB32);
    for (int y = 0; y < heights.height(); ++y)
        for (int x = 0; x < heights.width(); ++x)
            heights.setPixel(x, y, qRgb((x + 4 * y) % 256, 0, 0));
    TCreateMapOptions o = options(dir.path(), 24, 40);
    o.HeightMap = heights;
    o.Suffix = 7;
    QList<int> steps;
    const TCreateMapFiles files = GenerateMap(o, [&](int max, int pos) {
        // The callback's max is the block count divided by 100 in integer arithmetic, 0 for 15
        // blocks, and pos counts the 3 block columns of a 24-cell width.
        EXPECT_EQ(max, 0); // 15 blocks / 100
        steps << pos;
    });
    EXPECT_TRUE(files.Map.endsWith(QStringLiteral("map7.mul")));
    EXPECT_EQ(steps, (QList<int>{1, 2, 3})); // block row 0 of each column
    const QByteArray map = readAll(files.Map);
    ASSERT_EQ(map.size(), 3 * 5 * 196);
    EXPECT_EQ(readAll(files.StaIdx).size(), 3 * 5 * 12);
    QSet<int> tiles;
    for (int n = 0; n < 15; ++n)
        for (int i = 0; i < 64; ++i)
            tiles.insert(qFromLittleEndian<quint16>(map.constData() + n * 196 + 4 + 3 * i));
    EXPECT_EQ(tiles, (QSet<int>{3, 4, 5, 6}));
    // With offset 0, z = red - 128; for example (1, 2) has red 9 and z -119.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(zAt(map, 5, x, y), qint8((x + 4 * y) % 256 - 128)) << x << "," << y;
}

TEST(CreateMap, HeightValues)
{
    struct Case
    {
        int red, offset, z;
    };
    // z = red - 128 + offset, clamped to -128..127: 200 - 128 - 100 = -28, 255 - 128 + 10 = 137
    // becomes 127, and 0 - 128 - 10 becomes -128.
    const Case cases[] = {{200, -100, -28}, {255, 10, 127}, {0, -10, -128}, {128, 0, 0}, {0, 127, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << " " << c.offset);
        QTemporaryDir dir;
        QImage heights(8, 8, QImage::Format_RGB32);
        heights.fill(qRgb(c.red, 1, 2));
        TCreateMapOptions o = options(dir.path(), 8, 8);
        o.HeightMap = heights;
        o.HeightOffset = c.offset;
        const QByteArray map = readAll(GenerateMap(o).Map);
        EXPECT_EQ(zAt(map, 1, 3, 5), c.z);
    }
}

TEST(CreateMap, PixelsOutsideASmallBitmapCountAs255)
{
    QTemporaryDir dir;
    QImage heights(4, 4, QImage::Format_RGB32);
    heights.fill(qRgb(128, 0, 0));
    TCreateMapOptions o = options(dir.path(), 8, 8);
    o.HeightMap = heights;
    o.HeightOffset = -10;
    const QByteArray map = readAll(GenerateMap(o).Map);
    // Inside the 4 x 4 bitmap, red 128 gives 0 - 10 = -10; outside it, 255 gives 255 - 128 - 10 =
    // 117.
    EXPECT_EQ(zAt(map, 1, 3, 3), -10);
    EXPECT_EQ(zAt(map, 1, 4, 0), 117);
    EXPECT_EQ(zAt(map, 1, 0, 7), 117);
}

TEST(CreateMap, SameSeedSameMap)
{
    QTemporaryDir a, b;
    EXPECT_EQ(readAll(GenerateMap(options(a.path(), 64, 16)).Map), readAll(GenerateMap(options(b.path(), 64, 16)).Map));
}

TEST(CreateMap, ErrorsLeaveTheDirectoryAsItWas)
{
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("map0.mul")), "old map");
    writeAll(dir.filePath(QStringLiteral("staidx0.mul")), "old index");
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    // Each is refused before any file is made: a missing directory, a width that is not a multiple
    // of 8, a height of 0 and a missing bitmap.
    EXPECT_THROW(GenerateMap(options(dir.filePath(QStringLiteral("missing")), 8, 8)), EMulError);
    EXPECT_THROW(GenerateMap(options(dir.path(), 12, 8)), EMulError);
    EXPECT_THROW(GenerateMap(options(dir.path(), 8, 0)), EMulError);
    EXPECT_THROW(LoadHeightMap(dir.filePath(QStringLiteral("none.bmp"))), EMulError);
    // A failure during the run (here from the progress report).
    EXPECT_THROW(GenerateMap(options(dir.path(), 64, 800),
                             [](int, int pos) {
                                 if (pos == 3)
                                     throw EMulError(QStringLiteral("stopped"));
                             }),
                 EMulError);

    // No half-written files remain, and the earlier files keep their contents.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("map0.mul"))), QByteArray("old map"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("staidx0.mul"))), QByteArray("old index"));
}

} // namespace

TEST(FacetSizes, FromTheFileLengthAndTheFacetNumber)
{
    const auto mapLength = [](int w, int h) { return qint64(w / 8) * (h / 8) * 196; };
    struct Case
    {
        qint64 length;
        const char *file;
        QList<QSize> sizes;
    };
    // A length known for one facet gives that size alone. For the length two facets share, the
    // facet number in the name chooses, as 3 and 5 do here. Other names, and facet 0, get both
    // sizes, and a length that is not whole blocks gets none.
    const Case cases[] = {
        {mapLength(6144, 4096), "map0.mul", {QSize(6144, 4096)}},
        {mapLength(7168, 4096), "MAP1.MUL", {QSize(7168, 4096)}},
        {mapLength(2304, 1600), "map2.mul", {QSize(2304, 1600)}},
        {mapLength(1448, 1448), "map4.mul", {QSize(1448, 1448)}},
        // Malas and Ter Mur: the same number of blocks.
        {mapLength(2560, 2048), "dir/map3.mul", {QSize(2560, 2048)}},
        {mapLength(2560, 2048), "map5LegacyMUL.uop", {QSize(1280, 4096)}},
        {mapLength(2560, 2048), "mymap.mul", {QSize(2560, 2048), QSize(1280, 4096)}},
        {mapLength(2560, 2048), "map0.mul", {QSize(2560, 2048), QSize(1280, 4096)}},
        {12345, "map0.mul", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FacetSizesFor(c.length, 196, QString::fromLatin1(c.file)), c.sizes);
    }
    // Statics index files: 12 bytes per block.
    EXPECT_EQ(FacetSizesFor(qint64(160) * 512 * 12, 12, QStringLiteral("staidx5.mul")), QList<QSize>{QSize(1280, 4096)});
    // The number is read from the file name even when a directory path comes before it; -1 means
    // the name has none.
    EXPECT_EQ(FacetNumberOf(QStringLiteral("/x/statics12.mul")), 12);
    EXPECT_EQ(FacetNumberOf(QStringLiteral("art.mul")), -1);
}
