// Map blocks as bytes, and the change and lock bookkeeping of items and blocks.
#include "MapFixture.h"
#include "UGenericIndex.h"
#include "UMap.h"
#include "UMulError.h"
#include "UStatics.h"

#include <gtest/gtest.h>

using namespace MapFixture;

namespace {

QByteArray oneBlock()
{
    // Each tile encodes its own x and y, and z varies by both, so a cell read or written at the
    // wrong position shows up.
    return mapBytes(1, 1, [](int x, int y) { return Cell{quint16(0x100 + x * 8 + y), qint8(y * 16 - x)}; });
}

TEST(MapBlock, ReadsCellsInRowOrderAndWritesBackIdentically)
{
    TMemoryStream in(oneBlock() + QByteArray("tail"));
    TMapBlock block(&in, 3, 5);
    // One block takes 196 bytes, a 4-byte header and 64 cells of 3 bytes, and the trailing "tail"
    // must stay unread.
    EXPECT_EQ(in.position(), 196);
    EXPECT_EQ(block.Header, 0x11223344u);
    // Cell i is (i mod 8, i div 8) of the block, at absolute coordinates.
    const TMapCell &c = block.Cells[2 * 8 + 7];
    EXPECT_EQ(c.X(), 3 * 8 + 7);
    EXPECT_EQ(c.Y(), 5 * 8 + 2);
    EXPECT_EQ(c.TileID(), 0x100 + 7 * 8 + 2);
    EXPECT_EQ(c.Z(), 2 * 16 - 7);
    EXPECT_EQ(c.Owner(), &block);

    TMemoryStream out;
    block.Write(out);
    EXPECT_EQ(out.bytes(), oneBlock());
}

TEST(MapBlock, CloneAndEmptyBlock)
{
    TMemoryStream in(oneBlock());
    TMapBlock block(&in, 1, 2);
    std::unique_ptr<TMapBlock> copy(block.Clone());
    // The clone drops the header and the owner but copies each cell's tile and coordinates.
    EXPECT_EQ(copy->Header, 0u);
    EXPECT_EQ(copy->Cells[9].Owner(), nullptr);
    EXPECT_EQ(copy->Cells[9].TileID(), block.Cells[9].TileID());
    EXPECT_EQ(copy->Cells[9].X(), block.Cells[9].X());

    // With no stream, the block holds only coordinates. Cell 63 is (7, 7), which gives absolute
    // (23, 31) and tile 0.
    TMapBlock empty(nullptr, 2, 3);
    EXPECT_EQ(empty.Cells[63].X(), 23);
    EXPECT_EQ(empty.Cells[63].Y(), 31);
    EXPECT_EQ(empty.Cells[63].TileID(), 0);
}

TEST(MapBlock, ShortStreamIsAnErrorNamingTheStream)
{
    // 195 bytes, one short of a block. The error names the stream and the 196 bytes it needed.
    TMemoryStream in(oneBlock().left(195));
    try {
        TMapBlock block(&in, 0, 0);
        FAIL() << "a short block was read";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("memory")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("196")));
    }
}

// Counts the OnChanged reports of a block.
struct Reports
{
    int count = 0;
    void handler(TMulBlock *) { ++count; }
};

TEST(Bookkeeping, CellChangedAndBackLeavesBlockClean)
{
    TMemoryStream in(oneBlock());
    TMapBlock block(&in, 0, 0);
    Reports reports;
    // Reports come only when ChangedCount moves: the four edits below raise it once and lower it
    // once, for two reports.
    block.OnChanged = TMulBlockEvent(&reports, &Reports::handler);
    TMapCell &cell = block.Cells[10];
    const qint8 z = cell.Z();
    cell.SetZ(qint8(z + 5));
    EXPECT_EQ(block.ChangedCount, 1);
    EXPECT_TRUE(block.Changed());
    cell.SetTileID(7); // already changed: no second count
    EXPECT_EQ(block.ChangedCount, 1);
    // The cell counts as unchanged only once both Z and the tile match their originals again.
    cell.SetZ(z);
    cell.SetTileID(cell.OriginalTileID());
    EXPECT_EQ(block.ChangedCount, 0);
    EXPECT_FALSE(cell.Changed());
    EXPECT_EQ(reports.count, 2);
}

// Two static blocks with one static each, as read from a file.
struct TwoBlocks
{
    std::unique_ptr<TSeperatedStaticBlock> a;
    std::unique_ptr<TSeperatedStaticBlock> b;
    TwoBlocks()
    {
        // Tile 0x10 sits at (1, 2) with z 5 in block (0, 0). Tile 0x20 sits at (3, 3) in block (1,
        // 0), offset 7.
        TMemoryStream data(staticRecord(0x10, 1, 2, 5, 0) + staticRecord(0x20, 3, 3, 0, 0));
        TGenericIndex first;
        first.Lookup = 0;
        first.Size = 7;
        TGenericIndex second;
        second.Lookup = 7;
        second.Size = 7;
        a = std::make_unique<TSeperatedStaticBlock>(&data, 0, 0, &first);
        b = std::make_unique<TSeperatedStaticBlock>(&data, 1, 0, &second);
    }
    // Cell 2 * 8 + 1 is local (1, 2), where the first static lies.
    TStaticItem *itemA() { return a->Cells[2 * 8 + 1].front(); }
};

TEST(Bookkeeping, MovingBetweenBlocksAndBack)
{
    TwoBlocks t;
    TStaticItem *item = t.itemA();
    auto &from = t.a->Cells[2 * 8 + 1];
    // What the landscape does: new position, then the new owner.
    from.clear();
    // Absolute x 9 lies in block 1, which covers x 8 to 15, at the same local cell (1, 2).
    item->SetPosition(9, 2, item->Z());
    item->SetOwner(t.b.get());
    t.b->Cells[2 * 8 + 1].push_back(item);
    EXPECT_TRUE(t.a->Changed());
    EXPECT_TRUE(t.b->Changed());

    t.b->Cells[2 * 8 + 1].clear();
    item->SetPosition(1, 2, item->Z());
    item->SetOwner(t.a.get());
    from.push_back(item);
    // Returning the static to its original place and owner settles both counts back to 0.
    EXPECT_EQ(t.a->ChangedCount, 0);
    EXPECT_EQ(t.b->ChangedCount, 0);
    EXPECT_FALSE(item->Changed());
}

TEST(Bookkeeping, DeletingStatics)
{
    {
        SCOPED_TRACE("an unchanged static read from the file");
        TwoBlocks t;
        TStaticItem *item = t.itemA();
        t.a->Cells[2 * 8 + 1].clear();
        item->Delete();
        // Deleting an unchanged static counts one change against its block.
        EXPECT_EQ(t.a->ChangedCount, 1);
    }
    {
        SCOPED_TRACE("a changed static read from the file");
        TwoBlocks t;
        TStaticItem *item = t.itemA();
        item->SetHue(3);
        t.a->Cells[2 * 8 + 1].clear();
        item->Delete();
        // Deleting an edited static still counts once, not once for the edit and once for the
        // deletion.
        EXPECT_EQ(t.a->ChangedCount, 1);
    }
    {
        SCOPED_TRACE("a pasted static that was never saved");
        TwoBlocks t;
        std::unique_ptr<TStaticItem> source(t.itemA()->Clone());
        // A clone of a clone is new, with no original owner, so adding it marks block a as
        // changed.
        TStaticItem *pasted = source->Clone();
        pasted->SetOwner(t.a.get());
        t.a->Cells[2 * 8 + 1].push_back(pasted);
        EXPECT_TRUE(t.a->Changed());
        pasted->SetZ(40); // edits of a new static do not count twice
        t.a->Cells[2 * 8 + 1].pop_back();
        pasted->Delete();
        // Deleting a never-saved static cancels its addition, and the count returns to 0.
        EXPECT_EQ(t.a->ChangedCount, 0);
    }
    {
        SCOPED_TRACE("a static moved in from another block");
        TwoBlocks t;
        TStaticItem *item = t.itemA();
        t.a->Cells[2 * 8 + 1].clear();
        item->SetPosition(9, 2, item->Z());
        item->SetOwner(t.b.get());
        // The static is deleted while owned by b but never added to b's cells.
        item->Delete();
        EXPECT_TRUE(t.a->Changed()); // the static is gone from there
        EXPECT_EQ(t.b->ChangedCount, 0);
    }
}

TEST(Bookkeeping, LocksFollowTheItemAndNeverGoBelowZero)
{
    TwoBlocks t;
    TStaticItem *item = t.itemA();
    item->SetSelected(true);
    item->SetLocked(true);
    item->SetLocked(true);
    // Selection and lock each add one lock to the owner, so the count is 2.
    EXPECT_EQ(t.a->LockCount, 2);
    // Changing the owner moves both locks from a to b.
    item->SetOwner(t.b.get());
    EXPECT_EQ(t.a->LockCount, 0);
    EXPECT_EQ(t.b->LockCount, 2);
    item->SetSelected(false);
    item->SetLocked(false);
    EXPECT_EQ(t.b->LockCount, 0);
    // RemoveLock at 0 leaves the count at 0.
    t.b->RemoveLock();
    EXPECT_EQ(t.b->LockCount, 0);
    item->SetOwner(t.a.get());
}

TEST(Bookkeeping, TakingTheOriginalStateAfterAMove)
{
    TwoBlocks t;
    TStaticItem *item = t.itemA();
    t.a->Cells[2 * 8 + 1].clear();
    item->SetPosition(9, 2, item->Z());
    item->SetOwner(t.b.get());
    t.b->Cells[2 * 8 + 1].push_back(item);
    // Saving takes the new state as original: both blocks settle at 0.
    item->InitOriginalState();
    // After the move, both blocks counted a change. Taking the new state as original clears both
    // counts and makes b the original owner at x 9.
    EXPECT_EQ(t.a->ChangedCount, 0);
    EXPECT_EQ(t.b->ChangedCount, 0);
    EXPECT_EQ(item->OriginalOwner(), t.b.get());
    EXPECT_EQ(item->OriginalX(), 9);
}

} // namespace
