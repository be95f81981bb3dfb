// Diff file sets: saving changed blocks, loading them back as changes, and refusing bad sets.
#include "MapFixture.h"
#include "TestFiles.h"
#include "UDiffFile.h"
#include "UMulError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MapFixture;
using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// Four by four blocks, numbered bx * BH + by, so block (1, 1) is 5, (1, 2) is 6 and (3, 3) is 15.
constexpr int BW = 4;
constexpr int BH = 4;

std::unique_ptr<World> world()
{
    Statics s(BW * BH);
    // Block 5 is cells (8..15, 8..15), so its two statics lie at (10, 10) and (11, 11).
    s.put(5, staticRecord(0x40, 2, 2, 0, 0) + staticRecord(0x41, 3, 3, 0, 0));
    return std::make_unique<World>(BW, BH, mapBytes(BW, BH, flat), s);
}

TEST(DiffFiles, Names)
{
    EXPECT_EQ(DiffFileName(TDiffFile::MapList, QStringLiteral("/d"), 3), QStringLiteral("/d/mapdifl3.mul"));
    // A trailing slash on the directory gives the same single separator as none.
    EXPECT_EQ(DiffFileName(TDiffFile::MapData, QStringLiteral("/d/"), 255), QStringLiteral("/d/mapdif255.mul"));
    EXPECT_EQ(DiffFileName(TDiffFile::StaticsList, QStringLiteral("/d"), 0), QStringLiteral("/d/stadifl0.mul"));
    EXPECT_EQ(DiffFileName(TDiffFile::StaticsIndex, QStringLiteral("/d"), 0), QStringLiteral("/d/stadifi0.mul"));
    EXPECT_EQ(DiffFileName(TDiffFile::StaticsData, QStringLiteral("/d"), 0), QStringLiteral("/d/stadif0.mul"));
}

TEST(DiffFiles, SaveWithoutChangesWritesEmptyFiles)
{
    QTemporaryDir dir;
    auto holder = world();
    World &w = *holder;
    // The map and statics halves share the directory and set number 2, so every file name ends in
    // 2.
    SaveDiffSet(*w.landscape, TDiffSet{dir.path(), 2, dir.path(), 2});
    for (const char *name : {"mapdifl2.mul", "mapdif2.mul", "stadifl2.mul", "stadifi2.mul", "stadif2.mul"}) {
        SCOPED_TRACE(name);
        // All five files are created even though there are no changed blocks to write.
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(name))));
        EXPECT_EQ(QFile(dir.filePath(QString::fromLatin1(name))).size(), 0);
    }
}

TEST(DiffFiles, SaveDropsChangesAndLoadBringsThemBack)
{
    QTemporaryDir dir;
    auto holder = world();
    World &w = *holder;
    const QByteArray map = w.map.bytes();
    w->GetMapCell(9, 17)->SetZ(12);                     // block (1, 2) = 6
    w->DeleteStatic(w->GetStaticList(10, 10)->front()); // block 5 keeps one
    w->AddStatic(new TStaticItem(0x50, 30, 31, 4, 9));  // block (3, 3) = 15
    for (TStaticItem *i : std::vector<TStaticItem *>(*w->GetStaticList(11, 11)))
        w->DeleteStatic(i); // block 5 empty now
    // Saving the diff also resets the landscape to the unchanged files, as the checks below show.
    SaveDiffSet(*w.landscape, TDiffSet{dir.path(), 0, dir.path(), 0});

    EXPECT_FALSE(w->HasChanges());
    EXPECT_EQ(w->GetMapCell(9, 17)->Z(), 0);
    EXPECT_EQ(w->GetStaticList(10, 10)->size(), 1u);
    EXPECT_EQ(w.map.bytes(), map);

    // One changed map block gives a 4-byte list entry holding its block number.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("mapdifl0.mul"))), TestFiles::le32(6));
    // Statics block numbers are listed in ascending order: 5, then 15.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("stadifl0.mul"))), TestFiles::le32(5) + TestFiles::le32(15));
    // Emptied block 5 gets offset -1; block 15's single 7-byte record starts at offset 0.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("stadifi0.mul"))), indexRecord(-1, 0) + indexRecord(0, 7));
    // The record stores offsets within the block: (30, 31) in block (3, 3) becomes (6, 7).
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("stadif0.mul"))), staticRecord(0x50, 6, 7, 4, 9));

    LoadDiffSet(*w.landscape, TDiffSet{dir.path(), 0, dir.path(), 0});
    EXPECT_EQ(w->GetMapCell(9, 17)->Z(), 12);
    EXPECT_TRUE(w->GetStaticList(10, 10)->empty());
    EXPECT_EQ(w->GetStaticList(30, 31)->front()->Hue(), 9);
    // With highlighting on, each block loaded from the diff shows the colour 0x7C00.
    for (auto [bx, by] : {std::pair{1, 2}, std::pair{1, 1}, std::pair{3, 3}}) {
        const auto red = w->GetRadarColors(bx, by, true, true, true);
        EXPECT_EQ(red[0], 0x7C00);
    }
    w->Save();
    // Index entries are 12 bytes, so block 5's offset sits at byte 60 and now marks the block
    // empty.
    EXPECT_EQ(int32At(w.index.bytes(), 5 * 12), -1);
    // Block 15 grew from nothing, so its run is appended to the end of the statics file.
    EXPECT_EQ(w.statics.bytes().right(7), staticRecord(0x50, 6, 7, 4, 9));
    // Map blocks are 196 bytes: a 4-byte header, then 64 cells of 3 bytes. Cell (1, 1) of block 6
    // starts at byte 9 * 3 of the cells, and its Z byte is 2 bytes further on.
    EXPECT_EQ(qint8(w.map.bytes()[6 * 196 + 4 + 3 * (1 * 8 + 1) + 2]), 12);
}

// Writes a map diff set with the given block numbers, block k's cells all at Z k + 1.
void writeMapDiff(const QString &dir, const QList<qint32> &numbers, int blocks)
{
    QByteArray list, data;
    for (int k = 0; k < numbers.size(); ++k)
        list += TestFiles::le32(numbers[k]);
    // The data block count is separate from the list so that cases can make the two disagree.
    for (int k = 0; k < blocks; ++k)
        data += mapBytes(1, 1, [k](int, int) { return Cell{3, qint8(k + 1)}; });
    writeAll(DiffFileName(TDiffFile::MapList, dir, 0), list);
    writeAll(DiffFileName(TDiffFile::MapData, dir, 0), data);
}

TEST(DiffFiles, MapListNumbers)
{
    QTemporaryDir dir;
    auto holder = world();
    World &w = *holder;
    // Three entries point at blocks 10, 10 and 19. The data holds three blocks, with Z values 1, 2
    // and 3.
    writeMapDiff(dir.path(), {10, 10, BW * BH + 3}, 3);
    LoadDiffSet(*w.landscape, TDiffSet{dir.path(), 0, {}, 0});
    EXPECT_EQ(w->GetMapCell(2 * 8, 2 * 8)->Z(), 2); // block 10 = (2, 2): the second one wins
    // Entry 19 is BW * BH + 3 and lands on block 3 = (0, 3), which took the third block's Z of 3.
    EXPECT_EQ(w->GetMapCell(0, 3 * 8)->Z(), 3);     // wrapped to block 3
    // Only blocks 10 and 3 are held as changed; the duplicate entry adds no extra block.
    EXPECT_EQ(w->PersistentCount(), 2);
    EXPECT_TRUE(w->GetMapBlock(0, 3, false)->Changed());
}

TEST(DiffFiles, BadSetsAreRejectedBeforeAnythingIsLoaded)
{
    struct Case
    {
        const char *what;
        QList<qint32> mapList;
        int mapBlocks;
        QList<qint32> staticsList;
        QByteArray staticsIndex;
        QByteArray staticsData;
    };
    const Case cases[] = {
        {"statics entry at the number of blocks", {1}, 1, {2, BW * BH}, indexRecord(-1, 0) + indexRecord(-1, 0), {}},
        {"negative statics entry", {1}, 1, {-1}, indexRecord(-1, 0), {}},
        {"map list longer than its data", {1, 2}, 1, {}, {}, {}},
        {"statics index shorter than its list", {1}, 1, {2, 3}, indexRecord(-1, 0), {}},
        {"statics run past its data", {1}, 1, {2}, indexRecord(0, 14), staticRecord(1, 0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        writeMapDiff(dir.path(), c.mapList, c.mapBlocks);
        QByteArray list;
        for (qint32 n : c.staticsList)
            list += TestFiles::le32(n);
        writeAll(DiffFileName(TDiffFile::StaticsList, dir.path(), 0), list);
        writeAll(DiffFileName(TDiffFile::StaticsIndex, dir.path(), 0), c.staticsIndex);
        writeAll(DiffFileName(TDiffFile::StaticsData, dir.path(), 0), c.staticsData);
        auto holder = world();
        World &w = *holder;
        EXPECT_THROW(LoadDiffSet(*w.landscape, TDiffSet{dir.path(), 0, dir.path(), 0}), EMulError);
        // No block is cached or marked changed, so checking happens before any block is replaced.
        EXPECT_EQ(w->PersistentCount(), 0);
        EXPECT_EQ(w->CachedCount(), 0);
    }
}

TEST(DiffFiles, MissingFilesAreErrors)
{
    QTemporaryDir dir;
    auto holder = world();
    World &w = *holder;
    writeMapDiff(dir.path(), {1}, 1);
    QFile::remove(DiffFileName(TDiffFile::MapData, dir.path(), 0));
    EXPECT_THROW(LoadDiffSet(*w.landscape, TDiffSet{dir.path(), 0, {}, 0}), EMulError);
    w->GetMapCell(0, 0)->SetZ(1);
    // A save into a directory that does not exist fails and leaves the edited cell still counted
    // as a change.
    EXPECT_THROW(SaveDiffSet(*w.landscape, TDiffSet{dir.filePath(QStringLiteral("nowhere")), 0, {}, 0}), EMulError);
    EXPECT_TRUE(w->HasChanges());
}

TEST(DiffFiles, LoadingOverAMovedStatic)
{
    // A static moved from block 5 to block 6, then block 5 is replaced by a
    // diff: the moved static stays in block 6, counting as new there.
    QTemporaryDir dir;
    auto holder = world();
    World &w = *holder;
    TStaticItem *item = w->GetStaticList(10, 10)->front();
    // The move takes the item from (10, 10) in block 5 to (10, 17), which is block 6 = (1, 2).
    w->MoveStatic(item, 10, 17);
    writeAll(DiffFileName(TDiffFile::StaticsList, dir.path(), 0), TestFiles::le32(5));
    writeAll(DiffFileName(TDiffFile::StaticsIndex, dir.path(), 0), indexRecord(-1, 0));
    writeAll(DiffFileName(TDiffFile::StaticsData, dir.path(), 0), {});
    LoadDiffSet(*w.landscape, TDiffSet{{}, 0, dir.path(), 0});
    EXPECT_TRUE(w->GetStaticList(10, 10)->empty());
    // The item is no longer tied to block 5, which the diff replaced.
    EXPECT_EQ(item->OriginalOwner(), nullptr);
    w->Save();
    EXPECT_FALSE(w->HasChanges());
    // The new run for block 6 is appended, holding the item at offset (10 % 8, 17 % 8) = (2, 1).
    EXPECT_EQ(w.statics.bytes().right(7), staticRecord(0x40, 2, 1, 0, 0));
    w->DeleteStatic(item);
    // After the save the item belongs to block 6 in the files, so deleting it changes that block.
    EXPECT_TRUE(w->GetStaticBlock(1, 2, false)->Changed());
}

} // namespace
