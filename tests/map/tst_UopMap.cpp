// The landscape over a map UOP container: the same cells as the classic file, edits saved in place.
#include "MapFixture.h"
#include "TestFiles.h"
#include "UUopFile.h"
#include "UUopMapStream.h"
#include "UUopPairs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MapFixture;

TEST(UopMap, LandscapeReadsAndSavesThroughTheContainer)
{
    // 64 x 128 blocks: two parts of 4,096 blocks, then the extra block.
    const int bw = 64, bh = 128;
    const auto cell = [](int x, int y) { return Cell{quint16((x * 7 + y * 3) & 0x3FFF), qint8((x ^ y) % 60 - 30)}; };
    const QByteArray classic = mapBytes(bw, bh, cell);
    ASSERT_EQ(classic.size(), 2 * UopMapChunkSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map2LegacyMUL.uop"));
    std::vector<TUopNewEntry> parts;
    for (int n = 0; n < 2; ++n)
        parts.push_back({UopEntryHash(TUopKind::Map, n, 2), classic.mid(n * UopMapChunkSize, UopMapChunkSize), 0});
    parts.push_back({UopEntryHash(TUopKind::Map, 2, 2), QByteArray(196, '\x5A'), 0});
    WriteUopFile(path, parts, 10);
    const QByteArray before = TestFiles::readAll(path);

    Statics s(bw * bh);
    {
        const std::unique_ptr<TStream> map = OpenMapFile(path, true, classic.size());
        ASSERT_EQ(map->size(), classic.size());
        TMemoryStream index(s.index), statics(s.data);
        Tiles tiles;
        TLandscape landscape(map.get(), bw, bh, &tiles, &index, &statics);
        // Cells of both parts, the first and last blocks included.
        for (const auto &[x, y] : {std::pair{0, 0}, {7, 1000}, {511, 1023}, {300, 511}, {256, 512}, {13, 700}}) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(x).arg(y).toStdString());
            EXPECT_EQ(landscape.GetMapCell(x, y)->TileID(), cell(x, y).tile);
            EXPECT_EQ(landscape.GetMapCell(x, y)->Z(), cell(x, y).z);
        }
        // A cell in the second part, written through the stream.
        landscape.GetMapCell(300, 600)->SetTileID(0x1234);
        landscape.GetMapCell(300, 600)->SetZ(17);
        landscape.Save();
    }
    const std::unique_ptr<TStream> map = OpenMapFile(path, false);
    TMemoryStream index(s.index), statics(s.data);
    Tiles tiles;
    TLandscape landscape(map.get(), bw, bh, &tiles, &index, &statics);
    EXPECT_EQ(landscape.GetMapCell(300, 600)->TileID(), 0x1234);
    EXPECT_EQ(landscape.GetMapCell(300, 600)->Z(), 17);
    EXPECT_EQ(landscape.GetMapCell(301, 600)->TileID(), cell(301, 600).tile);

    // Only the cell's three bytes changed; the extra block is as it was.
    const QByteArray after = TestFiles::readAll(path);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        changed += after[i] != before[i] ? 1 : 0;
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 3);
    EXPECT_EQ(after.right(196), QByteArray(196, '\x5A'));
}
