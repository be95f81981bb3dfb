// Static blocks as bytes, the static sort key and the two heap sorts.
#include "MapFixture.h"
#include "UGenericIndex.h"
#include "UListSort.h"
#include "UMulError.h"
#include "UStatics.h"

#include <gtest/gtest.h>

using namespace MapFixture;

namespace {

std::unique_ptr<TGenericIndex> entry(qint32 lookup, qint32 size)
{
    auto e = std::make_unique<TGenericIndex>();
    e->Lookup = lookup;
    e->Size = size;
    return e;
}

QByteArray written(const TMulBlock &block)
{
    TMemoryStream out;
    block.Write(out);
    EXPECT_EQ(out.size(), block.GetSize());
    return out.bytes();
}

TEST(StaticBlock, WritesInSortKeyOrder)
{
    const QByteArray run = staticRecord(0x50, 1, 0, 0, 0) + staticRecord(0x51, 0, 5, 0, 0) + staticRecord(0x60, 2, 2, -2, 0) +
                           staticRecord(0x61, 2, 2, 100, 7);
    TMemoryStream data(QByteArray("xyz") + run);
    const auto e = entry(3, qint32(run.size()));
    const QByteArray expected = staticRecord(0x51, 0, 5, 0, 0) + staticRecord(0x50, 1, 0, 0, 0) + staticRecord(0x61, 2, 2, 100, 7) +
                                staticRecord(0x60, 2, 2, -2, 0);
    {
        // Lookup 3 skips the three filler bytes "xyz". The block sits at block coordinates (4, 4),
        // so its items lie at absolute 32 to 39.
        TStaticBlock block(&data, 4, 4, e.get());
        ASSERT_EQ(block.Items.size(), 4u);
        EXPECT_EQ(block.Items[0]->TileID(), 0x50); // file order until sorted
        // The expected order puts 0x51 at (0, 5) before 0x50 at (1, 0), so x ranks above y. Of the
        // two at (2, 2), 0x61 with z 100 precedes 0x60 with z -2, because -2 compares as the byte
        // 254.
        block.Sort();
        // Each written record takes 7 bytes, and written() also checks that GetSize matches the
        // bytes produced.
        EXPECT_EQ(written(block), expected);
    }
    {
        // The separated block files items by cell index y * 8 + x, so both items at (2, 2) land in
        // cell 18. It writes the same sorted bytes without any call to Sort.
        TSeperatedStaticBlock block(&data, 4, 4, e.get());
        EXPECT_EQ(block.Cells[2 * 8 + 2].size(), 2u);
        EXPECT_EQ(written(block), expected);
    }
}

TEST(StaticBlock, RunEdgeCases)
{
    // The data is 15 bytes: tile 1 at offset 0, tile 2 at offset 7 with x offset 9, and one stray
    // byte.
    TMemoryStream data(staticRecord(1, 0, 0, 0, 0) + staticRecord(2, 9, 1, 0, 0) + QByteArray("\x01", 1));
    {
        SCOPED_TRACE("unused entry: empty whatever the size says");
        // A lookup of -1 marks the entry unused, so a size of 700 reads nothing and the block
        // reports zero items and zero bytes.
        const auto e = entry(-1, 700);
        TSeperatedStaticBlock block(&data, 0, 0, e.get());
        EXPECT_EQ(block.ItemCount(), 0);
        EXPECT_EQ(block.GetSize(), 0);
    }
    {
        SCOPED_TRACE("15 bytes: two items, the last byte ignored");
        // 15 bytes hold two whole 7-byte records, and the one byte left over does not make a
        // third.
        const auto e = entry(0, 15);
        TStaticBlock block(&data, 0, 0, e.get());
        EXPECT_EQ(block.Items.size(), 2u);
    }
    {
        SCOPED_TRACE("x offset 9 is kept, filed and written modulo 8");
        const auto e = entry(7, 7);
        // Block (2, 0) places x 9 at absolute 2 * 8 + 9 = 25, and files it in cell 1 * 8 + (9 mod
        // 8) = 9.
        TSeperatedStaticBlock block(&data, 2, 0, e.get());
        ASSERT_EQ(block.Cells[1 * 8 + 1].size(), 1u);
        EXPECT_EQ(block.Cells[1 * 8 + 1].front()->X(), 16 + 9);
        EXPECT_EQ(written(block), staticRecord(2, 1, 1, 0, 0));
    }
    {
        SCOPED_TRACE("a run past the end of the data");
        // Offset 7 plus 14 bytes ends at 21, past the 15-byte stream, so construction must throw
        // EMulError rather than read short.
        const auto e = entry(7, 14);
        EXPECT_THROW(TSeperatedStaticBlock(&data, 0, 0, e.get()), EMulError);
    }
    {
        SCOPED_TRACE("a negative size");
        const auto e = entry(0, -7);
        EXPECT_THROW(TStaticBlock(&data, 0, 0, e.get()), EMulError);
    }
}

TEST(StaticBlock, CloneKeepsCellOrderAndCountsAsNew)
{
    // Two records in the same cell (3, 3), which is cell 27, with hues 1 and 2 to tell them apart.
    TMemoryStream data(staticRecord(1, 3, 3, 0, 1) + staticRecord(1, 3, 3, 0, 2));
    const auto e = entry(0, 14);
    TSeperatedStaticBlock block(&data, 0, 0, e.get());
    std::unique_ptr<TSeperatedStaticBlock> copy(block.Clone());
    ASSERT_EQ(copy->Cells[27].size(), 2u);
    EXPECT_EQ(copy->Cells[27][0]->Hue(), 1);
    EXPECT_EQ(copy->Cells[27][1]->Hue(), 2);
    // A clone has no original state, with original hue 0 and no original owner, and it reports
    // itself as changed, as a newly added static would.
    EXPECT_EQ(copy->Cells[27][0]->OriginalHue(), 0);
    EXPECT_EQ(copy->Cells[27][0]->OriginalOwner(), nullptr);
    EXPECT_TRUE(copy->Cells[27][0]->HasChanged());
}

TEST(StaticSort, KeyTreatsZAsUnsigned)
{
    const TStaticItem low(5, 3, 2, -1, 0);
    const TStaticItem high(5, 3, 2, 127, 0);
    // The key 0x32FF0005 for x 3, y 2, z -1 and tile 5 has x in the top nibble, y next, z as the
    // unsigned byte 0xFF, and the tile in the low 16 bits. So z -1 sorts after z 127.
    EXPECT_EQ(StaticSortKey(low), 0x32FF0005u);
    EXPECT_GT(StaticSortKey(low), StaticSortKey(high));
}

// Items with equal keys end where this heap sort puts them: three equal
// items a, b, c come out as b, c, a, and two are swapped.
TEST(StaticSort, OrderOfEqualKeys)
{
    // The unique_ptrs keep the items alive while SortStatics reorders only the raw pointers.
    std::vector<std::unique_ptr<TStaticItem>> owned;
    std::vector<TStaticItem *> items;
    for (int hue = 1; hue <= 3; ++hue) {
        owned.push_back(std::make_unique<TStaticItem>(9, 1, 1, 0, qint16(hue)));
        items.push_back(owned.back().get());
    }
    SortStatics(items);
    EXPECT_EQ(items[0]->Hue(), 2);
    EXPECT_EQ(items[1]->Hue(), 3);
    EXPECT_EQ(items[2]->Hue(), 1);

    // With two equal keys, a, b comes out as b, a.
    std::vector<TStaticItem *> two{owned[0].get(), owned[1].get()};
    SortStatics(two);
    EXPECT_EQ(two[0]->Hue(), 2);
    EXPECT_EQ(two[1]->Hue(), 1);

    // A smaller key first, then two equal ones: those two are swapped.
    TStaticItem first(8, 1, 1, 0, 1), second(9, 1, 1, 0, 2), third(9, 1, 1, 0, 3);
    // The smaller key stays first, and the equal pair behind it is swapped.
    std::vector<TStaticItem *> mixed{&first, &second, &third};
    SortStatics(mixed);
    EXPECT_EQ(mixed[0]->Hue(), 1);
    EXPECT_EQ(mixed[1]->Hue(), 3);
    EXPECT_EQ(mixed[2]->Hue(), 2);
}

TEST(StaticSort, SortsAnyOrder)
{
    std::vector<std::unique_ptr<TStaticItem>> owned;
    std::vector<TStaticItem *> items;
    for (int i = 0; i < 200; ++i) {
        // 7919 is prime and does not divide 200, so v takes each value from 0 to 199 exactly once.
        // The items cover every x, y from 0 to 7 and z from -2 to 2, including negative z.
        const int v = (i * 7919) % 200;
        owned.push_back(std::make_unique<TStaticItem>(quint16(v), qint16(v % 8), qint16(v / 8 % 8), qint8(v % 5 - 2), 0));
        items.push_back(owned.back().get());
    }
    SortStatics(items);
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_LE(StaticSortKey(*items[i - 1]), StaticSortKey(*items[i]));
}

TEST(ListSort, AscendingByCompareAndFixedOrderOfEquals)
{
    // compare(a, b) > 0: a belongs before b.
    auto before = [](const std::pair<int, char> &a, const std::pair<int, char> &b) { return b.first - a.first; };
    std::vector<std::pair<int, char>> list{{5, 'a'}, {1, 'b'}, {4, 'c'}, {1, 'd'}, {9, 'e'}, {0, 'f'}};
    ListSort(list, before);
    std::vector<int> keys;
    for (auto &p : list)
        keys.push_back(p.first);
    // A comparator that returns b minus a gives ascending order.
    EXPECT_EQ(keys, (std::vector<int>{0, 1, 1, 4, 5, 9}));

    std::vector<std::pair<int, char>> equal{{0, 'a'}, {0, 'b'}, {0, 'c'}};
    // Three equal items come out as b, c, a, the same placement as SortStatics gives.
    ListSort(equal, before);
    EXPECT_EQ(equal[0].second, 'b');
    EXPECT_EQ(equal[1].second, 'c');
    EXPECT_EQ(equal[2].second, 'a');

    std::vector<std::pair<int, char>> pairs{{0, 'a'}, {0, 'b'}, {1, 'c'}, {1, 'd'}};
    // The equal pair with key 0 keeps its order, while the pair with key 1 is swapped.
    ListSort(pairs, before);
    EXPECT_EQ(pairs[0].second, 'a');
    EXPECT_EQ(pairs[1].second, 'b');
    EXPECT_EQ(pairs[2].second, 'd');
    EXPECT_EQ(pairs[3].second, 'c');

    std::vector<std::pair<int, char>> empty;
    // An empty list must pass through without touching any element.
    ListSort(empty, before);
    EXPECT_TRUE(empty.empty());
}

} // namespace
