// The landscape: cache and persistent blocks, altitudes, draw order, static editing, radar colours, saving.
#include "MapFixture.h"
#include "UCacheManager.h"
#include "UGenericIndex.h"
#include "UMulError.h"
#include "UTileDataProvider.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace MapFixture;

namespace {

constexpr int BW = 40;
constexpr int BH = 20;

// Every block has one static at (1, 1) of the block; land altitude x - y.
Statics oneStaticPerBlock()
{
    Statics s(BW * BH);
    for (int n = 0; n < BW * BH; ++n)
        s.put(n, staticRecord(quint16(n % 0x3000), 1, 1, 10, 0));
    return s;
}

std::unique_ptr<World> bigWorld()
{
    return std::make_unique<World>(BW, BH,
                                   mapBytes(BW, BH,
                                            [](int x, int y) {
                                                return Cell{3, qint8((x - y) % 100)};
                                            }),
                                   oneStaticPerBlock());
}

// Touches n other blocks of both kinds, never block (0, 0).
void touch(World &w, int n)
{
    for (int i = 1; i <= n; ++i) {
        w->GetMapBlock(i / BH, i % BH, true);
        w->GetStaticBlock(i / BH, i % BH, true);
    }
}

// Counts its destructions.
struct Counted
{
    int *destroyed;
    ~Counted() { ++*destroyed; }
};

TEST(Cache, OwnershipOfTheCacheManager)
{
    int destroyed = 0;
    Counted *one = nullptr;
    auto *three = new Counted{&destroyed};
    {
        TCacheManager<Counted> cache(2);
        Counted *hit = nullptr;
        ASSERT_FALSE(cache.QueryID(1, hit));
        cache.StoreID(1, new Counted{&destroyed});
        ASSERT_FALSE(cache.QueryID(2, hit));
        cache.StoreID(2, new Counted{&destroyed});
        ASSERT_TRUE(cache.QueryID(1, one)); // 1 is the most recent now
        ASSERT_FALSE(cache.QueryID(3, hit));
        cache.StoreID(3, three); // evicts and destroys 2
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(cache.QueryID(2, hit));
        // Discarding forgets without destroying.
        cache.DiscardObj(one);
        cache.DiscardID(3);
        EXPECT_FALSE(cache.QueryID(1, hit));
        EXPECT_FALSE(cache.QueryID(3, hit));
        cache.StoreID(4, new Counted{&destroyed});
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2); // the cache destroyed what it still held: 4
    delete one;
    delete three;
}

TEST(Cache, LeastRecentlyUsedBlockIsEvictedAndReloaded)
{
    auto holder = bigWorld();
    World &w = *holder;
    TMapBlock *first = w->GetMapBlock(0, 0, true);
    first->Cells[0].Priority = 4242; // not part of the file: gone after a reload
    for (int i = 1; i < TLandscape::CacheSize; ++i)
        w->GetMapBlock(i / BH, i % BH, true);
    EXPECT_EQ(w->GetMapBlock(0, 0, false), first);
    EXPECT_EQ(w->CachedCount(), TLandscape::CacheSize);
    // The query above made block (0, 0) the most recent; 256 more evict it.
    for (int i = TLandscape::CacheSize; i < 2 * TLandscape::CacheSize; ++i)
        w->GetMapBlock(i / BH, i % BH, true);
    EXPECT_EQ(w->GetMapBlock(0, 0, false), nullptr);
    TMapBlock *again = w->GetMapBlock(0, 0, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Cells[0].Priority, 0);
    EXPECT_EQ(w->CachedCount(), TLandscape::CacheSize);
}

TEST(Cache, ReferencedBlocksAreNeverEvicted)
{
    auto holder = bigWorld();
    World &w = *holder;
    TStaticItem *selected = w->GetStaticList(1, 1)->front();
    selected->SetSelected(true);
    TMapCell *drawn = w->GetMapCell(8, 0);
    drawn->SetLocked(true);
    EXPECT_EQ(w->PersistentCount(), 2);

    touch(w, 700); // far more blocks than the cache holds
    EXPECT_EQ(w->GetStaticBlock(0, 0, false), selected->Owner());
    EXPECT_EQ(w->GetMapBlock(1, 0, false), drawn->Owner());
    EXPECT_TRUE(selected->Selected());
    EXPECT_EQ(drawn->X(), 8);

    // Released, the block goes back to the cache as its most recent entry:
    // it survives 255 further loads and is evicted by the 256th.
    selected->SetSelected(false);
    EXPECT_EQ(w->PersistentCount(), 1);
    EXPECT_NE(w->GetStaticBlock(0, 0, false), nullptr);
    for (int i = 0; i < TLandscape::CacheSize - 1; ++i)
        w->GetMapBlock(30 + i / BH, i % BH, true);
    EXPECT_NE(w->GetStaticBlock(0, 0, false), nullptr);
}

TEST(Cache, ChangedBlocksStayUntilSavedOrDiscarded)
{
    auto holder = bigWorld();
    World &w = *holder;
    TMapCell *cell = w->GetMapCell(3, 3);
    cell->SetZ(77);
    touch(w, 600);
    EXPECT_EQ(w->GetMapCell(3, 3)->Z(), 77);
    EXPECT_TRUE(w->HasChanges());
    w->DiscardChanges();
    EXPECT_EQ(w->PersistentCount(), 0);
    EXPECT_EQ(w->GetMapCell(3, 3)->Z(), 0);
    EXPECT_FALSE(w->HasChanges());
}

TEST(Cells, OutsideTheMap)
{
    auto holder = bigWorld();
    World &w = *holder;
    EXPECT_EQ(w->GetLandAlt(BW * 8, 0, -99), -99);
    EXPECT_EQ(w->GetLandAlt(0, -1, 42), 42);
    EXPECT_EQ(w->GetLandAlt(BW * 8 - 1, 0, -99), (BW * 8 - 1) % 100);
    EXPECT_EQ(w->GetMapCell(BW * 8, 0), nullptr);
    EXPECT_EQ(w->GetMapCell(-3, 2), nullptr);
    EXPECT_EQ(w->GetStaticList(0, BH * 8), nullptr);
    EXPECT_EQ(w->GetMapBlock(BW, 0, true), nullptr);
    EXPECT_EQ(w->GetStaticBlock(-1, 0, true), nullptr);
}

TEST(Cells, EffectiveAltitude)
{
    struct Case
    {
        int top, left, bottom, right, expected;
    };
    const Case cases[] = {
        {0, 10, 0, 0, 5},   // |top - bottom| 0 is not above |left - right| 10
        {0, 0, 10, 0, 5},   // the other diagonal
        {0, -3, 0, 0, -1},  // truncated toward zero
        {20, 0, -20, 0, 0}, // top and bottom
        {7, 7, 7, 7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.left << " " << c.bottom << " " << c.right);
        // Cell (0, 0) with its neighbours (0, 1) left, (1, 1) bottom, (1, 0) right.
        World w(1, 1,
                mapBytes(1, 1,
                         [&](int x, int y) {
                             if (x == 0 && y == 1)
                                 return Cell{3, qint8(c.left)};
                             if (x == 1 && y == 1)
                                 return Cell{3, qint8(c.bottom)};
                             if (x == 1 && y == 0)
                                 return Cell{3, qint8(c.right)};
                             return Cell{3, qint8(c.top)};
                         }),
                Statics(1));
        EXPECT_EQ(w->GetEffectiveAltitude(w->GetMapCell(0, 0)), c.expected);
    }
    // Corners outside the map count as the cell's own altitude.
    World edge(1, 1, mapBytes(1, 1, [](int x, int y) { return Cell{3, qint8(x == 7 && y == 7 ? 30 : 0)}; }), Statics(1));
    EXPECT_EQ(edge->GetEffectiveAltitude(edge->GetMapCell(7, 7)), 30);
}

// One block, land flat at 0, statics at cell (2, 3) as given.
std::unique_ptr<World> cellWorld(const QByteArray &run)
{
    Statics s(1);
    s.put(0, run);
    return std::make_unique<World>(1, 1, mapBytes(1, 1, flat), s);
}

QList<int> tilesOf(const std::vector<TWorldItem *> &list)
{
    QList<int> out;
    for (const TWorldItem *i : list)
        out << (dynamic_cast<const TMapCell *>(i) ? -1 : i->TileID());
    return out;
}

TEST(DrawList, Order)
{
    // 0x10 background, 0x11 not; 0x12 has a height; 0x4100 has no tile data.
    auto holder = cellWorld(staticRecord(0x11, 2, 3, 0, 0) + staticRecord(0x10, 2, 3, 0, 0) + staticRecord(0x12, 2, 3, -1, 0) +
                            staticRecord(0x4100, 2, 3, -1, 0));
    World &w = *holder;
    w.tiles.info.insert(0x10, {1, 0});
    w.tiles.info.insert(0x11, {0, 0});
    w.tiles.info.insert(0x12, {1, 5});
    const auto list = w->GetDrawList(2, 3, 127, -128);
    // Land priority 0 and the background static priority 0: land first.
    // 0x12 (Z -1, bonus 1), 0x11 (Z 0, bonus 1) and 0x4100 (Z -1, no
    // record: bonus 1) share priority 0 or 1 and are ordered by bonus and
    // their place in the cell.
    EXPECT_EQ(tilesOf(list), (QList<int>{-1, 0x10, 0x12, 0x4100, 0x11}));
    EXPECT_EQ(list[4]->Priority, 1);

    const auto high = w->GetDrawList(2, 3, 127, 0);
    EXPECT_EQ(tilesOf(high), (QList<int>{-1, 0x10, 0x11}));
    const auto none = w->GetDrawList(2, 3, -1, -1);
    EXPECT_EQ(tilesOf(none), (QList<int>{0x12, 0x4100}));
}

TEST(StaticEditing, ElevatePutsTheItemAfterEqualOnes)
{
    auto holder = cellWorld(staticRecord(0x21, 2, 3, 4, 0) + staticRecord(0x20, 2, 3, 10, 0));
    World &w = *holder;
    std::vector<TStaticItem *> *cell = w->GetStaticList(2, 3);
    TStaticItem *low = nullptr;
    for (TStaticItem *i : *cell)
        if (i->TileID() == 0x21)
            low = i;
    ASSERT_NE(low, nullptr);
    w->ElevateStatic(low, 10);
    EXPECT_EQ(cell->back(), low);
    EXPECT_EQ(tilesOf(w->GetDrawList(2, 3, 127, -128)), (QList<int>{-1, 0x20, 0x21}));
    EXPECT_TRUE(w->HasChanges());
}

TEST(StaticEditing, AddMoveDelete)
{
    auto holder = bigWorld();
    World &w = *holder;
    auto *item = new TStaticItem(0x33, 17, 9, 5, 2);
    ASSERT_TRUE(w->AddStatic(item));
    TSeperatedStaticBlock *target = w->GetStaticBlock(2, 1, false);
    ASSERT_EQ(item->Owner(), target);
    EXPECT_TRUE(target->Changed());

    // Moving far away loads other blocks; the source must survive that.
    w->MoveStatic(item, BW * 8 - 1, BH * 8 - 1);
    EXPECT_EQ(item->Owner(), w->GetStaticBlock(BW - 1, BH - 1, false));
    EXPECT_EQ(item->X(), BW * 8 - 1);
    EXPECT_FALSE(target->Changed()); // a new static moved on leaves nothing behind
    w->MoveStatic(item, BW * 8, 0);  // outside: ignored
    EXPECT_EQ(item->X(), BW * 8 - 1);

    TSeperatedStaticBlock *last = w->GetStaticBlock(BW - 1, BH - 1, false);
    w->DeleteStatic(item);
    EXPECT_FALSE(last->Changed());
    EXPECT_EQ(last->Cells[63].size(), 0u);

    auto *outside = new TStaticItem(1, -1, 0, 0, 0);
    EXPECT_FALSE(w->AddStatic(outside));
    delete outside;

    TStaticItem *fromFile = w->GetStaticList(9, 9)->front();
    w->DeleteStatic(fromFile);
    EXPECT_TRUE(w->GetStaticBlock(1, 1, false)->Changed());
}

TEST(Radar, ColoursOfLoadedAndUnloadedBlocks)
{
    Statics s(4);
    // Cell (2, 3): static at the land's height wins; two statics of equal
    // height: the last one; a lower static loses.
    s.put(0, staticRecord(0x10, 2, 3, 0, 0) + staticRecord(0x11, 4, 4, 9, 0) + staticRecord(0x12, 4, 4, 9, 0) +
                 staticRecord(0x13, 5, 5, -5, 0));
    World w(2, 2, mapBytes(2, 2, [](int x, int y) { return Cell{quint16(0x100 + x + y * 16), 0}; }), s);
    auto check = [&](const std::array<quint16, 64> &c) {
        EXPECT_EQ(c[2 * 8 + 3], 0x4010); // column by column: (x, y) at x * 8 + y
        EXPECT_EQ(c[4 * 8 + 4], 0x4012);
        EXPECT_EQ(c[5 * 8 + 5], 0x100 + 5 + 5 * 16);
        EXPECT_EQ(c[3 * 8 + 2], 0x100 + 3 + 2 * 16);
    };
    check(w->GetRadarColors(0, 0, true, true, true));
    EXPECT_EQ(w->CachedCount(), 0); // read raw, nothing loaded
    EXPECT_EQ(w->GetRadarColors(0, 0, false, false, false)[0], 0);
    EXPECT_EQ(w->GetRadarColors(0, 0, false, true, false)[2 * 8 + 3], 0x4010);
    EXPECT_EQ(w->GetRadarColors(0, 0, false, true, false)[0], 0);

    w->GetMapCell(0, 0)->SetZ(1);
    check(w->GetRadarColors(0, 0, false, true, true));
    const auto red = w->GetRadarColors(0, 0, true, true, true);
    EXPECT_TRUE(std::all_of(red.begin(), red.end(), [](quint16 c) { return c == 0x7C00; }));
    // A changed map block alone is not highlighted when land is not drawn.
    EXPECT_EQ(w->GetRadarColors(0, 0, true, true, false)[2 * 8 + 3], 0x4010);
    EXPECT_EQ(w->GetRadarColors(5, 0, true, true, true)[0], 0);
}

TEST(Normals, FlatAndSloped)
{
    auto holder = bigWorld();
    World &w = *holder;
    World flatWorld(1, 1, mapBytes(1, 1, flat), Statics(1));
    const TNormals up = flatWorld->GetNormals(3, 3);
    for (const TVector &v : {up.Top, up.Right, up.Bottom, up.Left}) {
        EXPECT_DOUBLE_EQ(v.X, 0);
        EXPECT_DOUBLE_EQ(v.Y, 0);
        EXPECT_DOUBLE_EQ(v.Z, 1);
    }
    // One raised corner: (-22, 22, 4) x (-22, -22, -4) = (0, -176, 968).
    const TNormals n = CellCornerNormals(1, 0, 0, 0);
    const double len = std::sqrt(176.0 * 176.0 + 968.0 * 968.0);
    EXPECT_NEAR(n.Top.X, 0, 1e-12);
    EXPECT_NEAR(n.Top.Y, -176 / len, 1e-12);
    EXPECT_NEAR(n.Top.Z, 968 / len, 1e-12);
    // Vertex normals on a slope are unit vectors pointing up.
    const TNormals s = w->GetNormals(50, 50);
    for (const TVector &v : {s.Top, s.Right, s.Bottom, s.Left}) {
        EXPECT_NEAR(v.X * v.X + v.Y * v.Y + v.Z * v.Z, 1.0, 1e-12);
        EXPECT_GT(v.Z, 0);
    }
}

TEST(Saving, MapAndStaticBlocks)
{
    Statics s(4);
    s.put(0, staticRecord(1, 0, 0, 0, 0) + staticRecord(2, 1, 0, 0, 0), 77);
    s.put(1, staticRecord(3, 0, 0, 0, 0) + staticRecord(4, 1, 0, 0, 0));
    s.put(2, staticRecord(5, 0, 0, 0, 0));
    World w(2, 2, mapBytes(2, 2, flat), s);
    const qint64 before = w.statics.size();

    w->GetMapCell(9, 1)->SetTileID(0x99);
    // Block 0 grows: appended; block 1 shrinks: in place; block 2 empties.
    ASSERT_TRUE(w->AddStatic(new TStaticItem(6, 2, 2, 0, 0)));
    w->DeleteStatic(w->GetStaticList(1, 8)->front());
    w->DeleteStatic(w->GetStaticList(8, 0)->front());
    w->Save();

    EXPECT_FALSE(w->HasChanges());
    EXPECT_EQ(w->PersistentCount(), 0);
    const QByteArray idx = w.index.bytes();
    EXPECT_EQ(int32At(idx, 0), before);
    EXPECT_EQ(int32At(idx, 4), 21);
    EXPECT_EQ(int32At(idx, 8), 77); // Extra kept
    EXPECT_EQ(w.statics.bytes().mid(before), staticRecord(1, 0, 0, 0, 0) + staticRecord(2, 1, 0, 0, 0) + staticRecord(6, 2, 2, 0, 0));
    EXPECT_EQ(int32At(idx, 12), 14);
    EXPECT_EQ(int32At(idx, 16), 7);
    EXPECT_EQ(w.statics.bytes().mid(14, 7), staticRecord(3, 0, 0, 0, 0));
    EXPECT_EQ(int32At(idx, 24), -1);
    EXPECT_EQ(int32At(idx, 28), 7); // the old size stays
    const qint64 cell = 2 * 196 + 4 + 3 * (1 * 8 + 1);
    EXPECT_EQ(quint8(w.map.bytes()[cell]), 0x99);
    EXPECT_EQ(w.map.bytes().mid(2 * 196, 4), QByteArray::fromHex("46332211")); // header as read
}

TEST(Saving, AnIndexThatDoesNotFitIsRefusedBeforeAnyWrite)
{
    Statics s(4);
    s.put(0, staticRecord(1, 0, 0, 0, 0) + staticRecord(2, 1, 0, 0, 0));
    s.put(1, staticRecord(3, 0, 0, 0, 0));
    World w(2, 2, mapBytes(2, 2, flat), s);
    w->GetMapCell(9, 1)->SetTileID(0x99);
    w->DeleteStatic(w->GetStaticList(0, 0)->front());
    // Another program cut the statics file under the record of block 0.
    w.statics.setSize(7);
    const QByteArray map = w.map.bytes(), index = w.index.bytes(), statics = w.statics.bytes();
    try {
        w->Save();
        FAIL() << "saved";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("block 0 points at 14 bytes at offset 0"))) << e.message().toStdString();
    }
    EXPECT_EQ(w.map.bytes(), map);
    EXPECT_EQ(w.index.bytes(), index);
    EXPECT_EQ(w.statics.bytes(), statics);
    EXPECT_TRUE(w->HasChanges());
}

TEST(Saving, MovedStaticLeavesBothBlocksClean)
{
    Statics s(4);
    s.put(0, staticRecord(1, 0, 0, 0, 0));
    World w(2, 2, mapBytes(2, 2, flat), s);
    TStaticItem *item = w->GetStaticList(0, 0)->front();
    w->MoveStatic(item, 12, 12);
    w->Save();
    EXPECT_FALSE(w->HasChanges());
    EXPECT_EQ(w->PersistentCount(), 0);
    EXPECT_EQ(int32At(w.index.bytes(), 0), -1);
    EXPECT_EQ(w.statics.bytes().right(7), staticRecord(1, 4, 4, 0, 0));
}

TEST(Saving, ReadOnlyIsRefused)
{
    auto holder = bigWorld();
    World &w = *holder;
    w->GetMapCell(0, 0)->SetZ(5);
    const QByteArray map = w.map.bytes();
    w->ReadOnly = true;
    try {
        w->Save();
        FAIL() << "saved read-only";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("reading only")));
    }
    EXPECT_EQ(w.map.bytes(), map);
    EXPECT_TRUE(w->HasChanges());
}

TEST(BadFiles, TruncatedFilesGiveErrorsNamingTheBlock)
{
    Statics s(4);
    s.put(1, staticRecord(1, 0, 0, 0, 0));
    s.put(2, staticRecord(2, 0, 0, 0, 0));
    QByteArray map = mapBytes(2, 2, flat);
    map.chop(10);    // block 3 is short
    s.index.chop(1); // entry 3 is short
    s.data.chop(1);  // the run of block 2 is short
    World w(2, 2, map, s);
    EXPECT_NO_THROW(w->GetMapBlock(1, 0, true));
    EXPECT_NO_THROW(w->GetStaticBlock(0, 1, true));
    const std::function<void()> loads[] = {[&] { w->GetMapBlock(1, 1, true); }, [&] { w->GetStaticBlock(1, 1, true); },
                                           [&] { w->GetStaticBlock(1, 0, true); }};
    for (const auto &load : loads) {
        try {
            load();
            ADD_FAILURE() << "a truncated block loaded";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("block")) && e.message().contains(QStringLiteral("memory"))) << e.what();
        }
    }
    EXPECT_EQ(w->CachedCount(), 2);
}

} // namespace

TEST(Saving, MoreChangedBlocksThanTheCacheHoldsAreAllWritten)
{
    // 20 x 20 blocks, every one changed: cleaning them after the write must
    // not let the cache free blocks the save still has to clean.
    World w(20, 20, mapBytes(20, 20, flat), Statics(400));
    for (int bx = 0; bx < 20; ++bx)
        for (int by = 0; by < 20; ++by) {
            w->GetMapCell(bx * 8, by * 8)->SetTileID(quint16(0x100 + bx));
            ASSERT_TRUE(w->AddStatic(new TStaticItem(7, bx * 8 + 1, by * 8 + 1, 0, 0)));
        }
    w->Save();
    EXPECT_FALSE(w->HasChanges());
    EXPECT_EQ(w->PersistentCount(), 0);
    for (int n = 0; n < 400; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(quint8(w.map.bytes()[n * 196 + 4]), quint8(0x100 + n / 20));
        EXPECT_EQ(int32At(w.index.bytes(), n * 12 + 4), 7);
    }
    EXPECT_EQ(w->GetStaticList(19 * 8 + 1, 19 * 8 + 1)->size(), 1u);
}

TEST(DrawList, StaticsBeyond0x3FFFTakeTheirTileDataFromAWideFile)
{
    // The tile data of a current client: wide records, 0x10000 statics.
    TMemoryStream wideFile(QByteArray(TTileDataProvider::WideFileSize, '\0'));
    TTileDataProvider wide(&wideFile, false);
    ASSERT_TRUE(wide.IsWide());
    TStaticTileData lamp(TTileDataLayout::Wide);
    lamp.Height = 10;
    lamp.Flags = TileDataFlag::NoShadow; // an upper bit next to the classic ones
    wide.SetBlock(0x4000 + 0x8123, &lamp);
    TStaticTileData floor(TTileDataLayout::Wide);
    floor.Flags = TileDataFlag::Background;
    wide.SetBlock(0x4000 + 0xFFFF, &floor);
    TMemoryStream classicFile(QByteArray(TTileDataProvider::FileSize, '\0'));
    TTileDataProvider classic(&classicFile, true);

    const QByteArray run = staticRecord(0x8123, 2, 3, 0, 0) + staticRecord(0xFFFF, 2, 3, 0, 0);
    struct Case
    {
        TTileDataProvider *tileData;
        int lampBonus;
        int floorBonus;
    };
    // Wide: the lamp has its height (and no background bit), the floor its
    // background bit. Classic: neither has a record, so both count as
    // "no flags, no height".
    const Case cases[] = {{&wide, 2, 0}, {&classic, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tileData->IsWide());
        auto tiles = MakeProviderTiles(c.tileData, nullptr);
        Statics s(1);
        s.put(0, run);
        TMemoryStream map(mapBytes(1, 1, flat)), index(s.index), statics(s.data);
        TLandscape landscape(&map, 1, 1, tiles.get(), &index, &statics);
        const auto list = landscape.GetDrawList(2, 3, 127, -128);
        ASSERT_EQ(list.size(), 3u);
        for (const TWorldItem *item : list) {
            if (item->TileID() == 0x8123)
                EXPECT_EQ(item->PriorityBonus, c.lampBonus);
            else if (item->TileID() == 0xFFFF)
                EXPECT_EQ(item->PriorityBonus, c.floorBonus);
        }
    }
    quint32 flags = 0;
    int height = 0;
    MakeProviderTiles(&wide, nullptr)->StaticTileInfo(0x8123, flags, height);
    EXPECT_EQ(height, 10);
    MakeProviderTiles(&wide, nullptr)->StaticTileInfo(0x10000, flags, height);
    EXPECT_EQ(height, 0);
}

TEST(Radar, UnloadedBlocksReadRawGiveTheColoursOfLoadedOnes)
{
    Statics s(4);
    // Unmasked offsets (9 lands in column 1), equal heights, negative Z,
    // a static below the land and one on another cell of the same column.
    s.put(1, staticRecord(0x20, 9, 2, 4, 0) + staticRecord(0x21, 1, 2, 4, 0) + staticRecord(0x22, 1, 2, 3, 0) +
                 staticRecord(0x23, 6, 7, -20, 0) + staticRecord(0x24, 0, 0, -1, 0) + staticRecord(0x25, 0, 0, 0, 0) + QByteArray(3, '\0'));
    World w(2, 2, mapBytes(2, 2, [](int x, int y) { return Cell{quint16(0x100 + x + y * 16), qint8(x == 6 ? -30 : 0)}; }), s);
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map);
        const auto raw = w->GetRadarColors(0, 1, false, true, map);
        EXPECT_EQ(w->CachedCount(), 0);
        ASSERT_TRUE(w->GetStaticBlock(0, 1, true));
        EXPECT_EQ(w->GetRadarColors(0, 1, false, true, map), raw);
        EXPECT_EQ(raw[1 * 8 + 2], 0x4021);
        EXPECT_EQ(raw[0], 0x4025);         // at the land's height the static wins
        EXPECT_EQ(raw[6 * 8 + 7], 0x4023); // above land at -30
        w->DiscardChanges();
        w.landscape = std::make_unique<TLandscape>(&w.map, 2, 2, &w.tiles, &w.index, &w.statics);
    }
}
