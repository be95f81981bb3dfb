// Block loading and caching, draw order, static editing, radar colours, saving.
#include "ULandscape.h"

#include "UGenericIndex.h"
#include "UListSort.h"
#include "ULogCategories.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

// The destructor is defined here, out of line, and does nothing beyond the members' own
// destruction.
TLandscapeTiles::~TLandscapeTiles() = default;

namespace {
// The tile data flag "Background": such statics are drawn below others of their height.
constexpr quint32 BackgroundFlag = 0x00000001;
} // namespace

// Each step returns b minus a for the key compared. For example, a Priority of 3 against b's 5
// gives 2. At equal Priority, a land cell against a static returns 1, the same sign as a's
// Priority being lower. Then PriorityBonus is compared, then PrioritySolver, and 0 means the two
// items are equal in every key.
int CompareWorldItems(const TWorldItem *a, const TWorldItem *b)
{
    if (int d = b->Priority - a->Priority)
        return d;
    const bool aLand = dynamic_cast<const TMapCell *>(a) != nullptr;
    const bool bLand = dynamic_cast<const TMapCell *>(b) != nullptr;
    if (aLand && !bLand)
        return 1;
    if (!aLand && bLand)
        return -1;
    if (int d = b->PriorityBonus - a->PriorityBonus)
        return d;
    if (int d = b->PrioritySolver - a->PrioritySolver)
        return d;
    return 0;
}

TLandscape::TLandscape(TStream *map, int width, int height, TLandscapeTiles *tiles, TStream *staIdx, TStream *statics)
    : Width(qint16(width))
    , Height(qint16(height))
    , CellWidth(qint16(width * 8))
    , CellHeight(qint16(height * 8))
    , MapStream(map)
    , StaticsStream(statics)
    , StaIdxStream(staIdx)
    , Tiles(tiles)
{
    // Cell coordinates are qint16, so 8 times the block count must stay at most 0x7FFF. For
    // example, 4095 blocks gives 32760 cells and is accepted, while 4096 gives 32768 and is
    // rejected.
    if (width <= 0 || height <= 0 || width * 8 > 0x7FFF || height * 8 > 0x7FFF)
        throw EMulError(QStringLiteral("invalid map size of %1 x %2 blocks").arg(width).arg(height));
    // Every block number has two slots: 0 for the map block and 1 for the static block. Null means
    // the block is not persistent; it may still sit in BlockCache or not be loaded at all.
    PersistentBlocks.assign(std::size_t(width) * std::size_t(height), {nullptr, nullptr});
}

TLandscape::~TLandscape()
{
    for (auto &entry : PersistentBlocks) {
        for (TWorldBlock *&b : entry) {
            if (b) {
                // Each block is detached from OnBlockChanged before it is deleted.
                b->OnChanged = {};
                delete b;
                b = nullptr;
            }
        }
    }
    // BlockCache destroys the cached blocks with itself.
}

void TLandscape::wire(TWorldBlock *block)
{
    block->OnChanged = TMulBlockEvent(this, &TLandscape::OnBlockChanged);
}

TWorldBlock *TLandscape::findBlock(int bx, int by, int slot)
{
    // Persistent blocks are looked up first, then the cache. A cache miss records the node before
    // the last one, which the StoreID right after the load reuses.
    TWorldBlock *b = PersistentBlocks[std::size_t(BlockNumber(bx, by))][std::size_t(slot)];
    if (b)
        return b;
    if (BlockCache.QueryID(CacheKey(bx, by, slot), b))
        return b;
    return nullptr;
}

TMapBlock *TLandscape::GetMapBlock(int bx, int by, bool load)
{
    if (bx < 0 || bx >= Width || by < 0 || by >= Height)
        return nullptr;
    if (TWorldBlock *b = findBlock(bx, by, 0))
        return static_cast<TMapBlock *>(b);
    if (!load)
        return nullptr;
    const int n = BlockNumber(bx, by);
    TMapBlock *block;
    try {
        // Map blocks are fixed-size records, so block n starts at n times BlockSize.
        MapStream->seek(qint64(n) * TMapBlock::BlockSize, TSeekOrigin::Begin);
        block = new TMapBlock(MapStream, qint16(bx), qint16(by));
    } catch (const EMulError &e) {
        // The stream's error is rethrown with the block number and coordinates in front of it.
        throw EMulError(QStringLiteral("map block %1 (%2, %3): %4").arg(n).arg(bx).arg(by).arg(e.message()));
    }
    wire(block);
    // findBlock's missed query set up the node StoreID reuses.
    BlockCache.StoreID(CacheKey(bx, by, 0), block);
    return block;
}

TGenericIndex TLandscape::readIndexEntry(int n)
{
    // The whole record must lie inside the index. For example, entry 10 needs 11 times RecordSize
    // bytes.
    const qint64 at = qint64(n) * TGenericIndex::RecordSize;
    if (at + TGenericIndex::RecordSize > StaIdxStream->size())
        throw EMulError(QStringLiteral("%1: index entry %2 lies past the end of the statics index (%3 bytes)")
                            .arg(StaIdxStream->name())
                            .arg(n)
                            .arg(StaIdxStream->size()));
    StaIdxStream->seek(at, TSeekOrigin::Begin);
    return TGenericIndex(*StaIdxStream);
}

TSeperatedStaticBlock *TLandscape::GetStaticBlock(int bx, int by, bool load)
{
    if (bx < 0 || bx >= Width || by < 0 || by >= Height)
        return nullptr;
    if (TWorldBlock *b = findBlock(bx, by, 1))
        return static_cast<TSeperatedStaticBlock *>(b);
    if (!load)
        return nullptr;
    const int n = BlockNumber(bx, by);
    TSeperatedStaticBlock *block;
    try {
        const TGenericIndex entry = readIndexEntry(n);
        block = new TSeperatedStaticBlock(StaticsStream, qint16(bx), qint16(by), &entry);
    } catch (const EMulError &e) {
        throw EMulError(QStringLiteral("static block %1 (%2, %3): %4").arg(n).arg(bx).arg(by).arg(e.message()));
    }
    wire(block);
    // The index read does not touch the cache, so the missed query still holds.
    BlockCache.StoreID(CacheKey(bx, by, 1), block);
    return block;
}

void TLandscape::OnBlockChanged(TMulBlock *b)
{
    auto *block = static_cast<TWorldBlock *>(b);
    // A block becomes persistent while it is changed or locked, and DiscardID takes it out of the
    // cache so eviction cannot destroy it. Once it is clean and unlocked it leaves
    // PersistentBlocks and goes back to the cache, unless the cache already holds that key.
    const int slot = dynamic_cast<TStaticBlock *>(block) ? 1 : 0;
    // A block whose coordinates lie outside the map is ignored.
    if (block->X < 0 || block->X >= Width || block->Y < 0 || block->Y >= Height)
        return;
    TWorldBlock *&entry = PersistentBlocks[std::size_t(BlockNumber(block->X, block->Y))][std::size_t(slot)];
    const qint32 key = CacheKey(block->X, block->Y, slot);
    if (block->ChangedCount != 0 || block->LockCount > 0) {
        if (!entry) {
            entry = block;
            BlockCache.DiscardID(key);
        }
    } else if (entry == block) {
        entry = nullptr;
        if (m_deferredClean) {
            // Storing now could evict a block the running save still holds.
            m_deferredClean->push_back(block);
            return;
        }
        TWorldBlock *cached = nullptr;
        // Querying first keeps a second node for the same key out of the cache, and a miss
        // prepares the node StoreID reuses.
        if (!BlockCache.QueryID(key, cached))
            BlockCache.StoreID(key, block);
    }
}

TMapCell *TLandscape::GetMapCell(int x, int y)
{
    if (x < 0 || y < 0)
        return nullptr;
    TMapBlock *block = GetMapBlock(x / 8, y / 8, true);
    if (!block)
        return nullptr;
    // Cells are stored row by row within the block. For example, x 13 and y 10 lie in block (1, 1)
    // at cell 2 * 8 + 5 = 21.
    return &block->Cells[std::size_t((y % 8) * 8 + x % 8)];
}

int TLandscape::GetLandAlt(int x, int y, int defaultAlt)
{
    if (x < 0 || x >= CellWidth || y < 0 || y >= CellHeight)
        return defaultAlt;
    // Coordinates were checked against the map just above, so GetMapCell finds a block here.
    return GetMapCell(x, y)->Z();
}

std::vector<TStaticItem *> *TLandscape::GetStaticList(int x, int y)
{
    if (x < 0 || y < 0)
        return nullptr;
    TSeperatedStaticBlock *block = GetStaticBlock(x / 8, y / 8, true);
    if (!block)
        return nullptr;
    return &block->Cells[std::size_t(TSeperatedStaticBlock::CellIndex(x, y))];
}

// The four corners are the cell and its neighbours to the south, south-east and east; corners off
// the map take the cell's own height. The pair with the larger difference is averaged. For
// example, top 0, bottom 20, left 5 and right 5 gives 20 > 0, so the result is 10.
qint8 TLandscape::GetEffectiveAltitude(const TMapCell *cell)
{
    const int top = cell->Z();
    const int left = GetLandAlt(cell->X(), cell->Y() + 1, top);
    const int bottom = GetLandAlt(cell->X() + 1, cell->Y() + 1, top);
    const int right = GetLandAlt(cell->X() + 1, cell->Y(), top);
    if (std::abs(top - bottom) > std::abs(left - right))
        return qint8((top + bottom) / 2);
    return qint8((left + right) / 2);
}

void TLandscape::UpdateStaticPriority(TStaticItem *item, int solver)
{
    quint32 flags = 0;
    int height = 0;
    // The tiles know how many records their file holds (0x4000 classic, up
    // to 0x10000 in a newer client) and answer 0 and 0 past them.
    if (Tiles)
        Tiles->StaticTileInfo(item->TileID(), flags, height);
    SetStaticDrawKeys(item, item->Z(), flags, height, solver);
}

// The bonus gains 1 unless the Background flag is set, and 1 more for any nonzero height. For
// example, z 10 with height 5 and no Background flag gives bonus 2 and Priority 12; a flat
// background static at z 10 gives bonus 0 and Priority 10.
void SetStaticDrawKeys(TWorldItem *item, int z, quint32 flags, int height, int solver)
{
    qint8 bonus = 0;
    if (!(flags & BackgroundFlag))
        ++bonus;
    if (height != 0)
        ++bonus;
    item->PriorityBonus = bonus;
    item->Priority = z + bonus;
    item->PrioritySolver = solver;
}

std::vector<TWorldItem *> TLandscape::GetDrawList(int x, int y, int maximumZ, int minimumZ)
{
    std::vector<TWorldItem *> list;
    const int z = GetLandAlt(x, y, 0);
    // Off the map, GetLandAlt returns 0, and GetMapCell then returns null, so no land is listed.
    if (minimumZ <= z && z <= maximumZ) {
        if (TMapCell *cell = GetMapCell(x, y)) {
            cell->Priority = GetEffectiveAltitude(cell);
            cell->PriorityBonus = 0;
            cell->PrioritySolver = 0;
            list.push_back(cell);
        }
    }
    if (std::vector<TStaticItem *> *statics = GetStaticList(x, y)) {
        for (std::size_t i = 0; i < statics->size(); ++i) {
            TStaticItem *item = (*statics)[i];
            if (item->Z() >= minimumZ && item->Z() <= maximumZ) {
                // Solvers start at 1 here, while the land cell's solver is 0. AddStatic and
                // MoveStatic number their solvers from 0 instead.
                UpdateStaticPriority(item, int(i) + 1);
                list.push_back(item);
            }
        }
    }
    ListSort(list, CompareWorldItems);
    return list;
}

void TLandscape::sortCell(std::vector<TStaticItem *> &list)
{
    ListSort(list, [](const TStaticItem *a, const TStaticItem *b) { return CompareWorldItems(a, b); });
}

bool TLandscape::AddStatic(TStaticItem *item)
{
    if (item->X() < 0 || item->Y() < 0)
        return false;
    TSeperatedStaticBlock *block = GetStaticBlock(item->X() / 8, item->Y() / 8, true);
    if (!block)
        return false;
    auto &list = block->Cells[std::size_t(TSeperatedStaticBlock::CellIndex(item->X(), item->Y()))];
    list.push_back(item);
    // Every item in the cell gets its keys again, with its list position as solver, and the list
    // is then sorted by CompareWorldItems.
    for (std::size_t i = 0; i < list.size(); ++i)
        UpdateStaticPriority(list[i], int(i));
    sortCell(list);
    item->SetOwner(block);
    return true;
}

namespace {

void removeFromCell(TSeperatedStaticBlock *block, TStaticItem *item)
{
    auto &list = block->Cells[std::size_t(TSeperatedStaticBlock::CellIndex(item->X(), item->Y()))];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == item) {
            list.erase(it);
            return;
        }
    }
}

} // namespace

void TLandscape::DeleteStatic(TStaticItem *item)
{
    if (auto *block = dynamic_cast<TSeperatedStaticBlock *>(item->Owner()))
        removeFromCell(block, item);
    // The item is removed from its block's cell only when its owner is a separated static block;
    // Delete is called in every case.
    item->Delete();
}

void TLandscape::MoveStatic(TStaticItem *item, int x, int y)
{
    // A target outside the map is ignored, and the item stays where it was.
    if (x < 0 || x >= CellWidth || y < 0 || y >= CellHeight)
        return;
    auto *source = dynamic_cast<TSeperatedStaticBlock *>(item->Owner());
    if (!source)
        return;
    // Loading the target block may evict clean blocks; the lock keeps the
    // source block (still the item's owner) out of the cache meanwhile.
    const bool wasLocked = item->Locked();
    item->SetLocked(true);
    TSeperatedStaticBlock *target = GetStaticBlock(x / 8, y / 8, true);
    // The item is removed only after the target block has been loaded, while the lock still holds
    // the source.
    removeFromCell(source, item);
    auto &list = target->Cells[std::size_t(TSeperatedStaticBlock::CellIndex(x, y))];
    list.push_back(item);
    for (std::size_t i = 0; i < list.size(); ++i)
        UpdateStaticPriority(list[i], int(i));
    sortCell(list);
    item->SetPosition(qint16(x), qint16(y), item->Z());
    item->SetOwner(target);
    item->SetLocked(wasLocked);
}

void TLandscape::ElevateStatic(TStaticItem *item, int z)
{
    auto *block = dynamic_cast<TSeperatedStaticBlock *>(item->Owner());
    if (!block)
        return;
    // The altitude is clamped to qint8. For example, 200 becomes 127.
    item->SetZ(qint8(qBound(-128, z, 127)));
    auto &list = block->Cells[std::size_t(TSeperatedStaticBlock::CellIndex(item->X(), item->Y()))];
    for (std::size_t i = 0; i < list.size(); ++i)
        UpdateStaticPriority(list[i], int(i));
    // The loop has already given this item its list position as solver; it then gets the list
    // size, one past every other index in the cell.
    UpdateStaticPriority(item, int(list.size()));
    sortCell(list);
}

std::array<quint16, 64> TLandscape::GetRadarColors(int bx, int by, bool highlight, bool drawStatics, bool drawMap)
{
    // Colours are indexed x * 8 + y, column by column, while cells are indexed y * 8 + x. A block
    // outside the map gives 64 zeros.
    std::array<quint16, 64> colors{};
    if (bx < 0 || bx >= Width || by < 0 || by >= Height)
        return colors;
    const int n = BlockNumber(bx, by);
    bool changed = false;

    // Land of a block that is not loaded comes straight from the file, so
    // scrolling the radar does not flush the cache the other views rely on.
    std::array<quint16, 64> landTile{};
    std::array<qint8, 64> landZ{};
    if (drawMap) {
        if (TMapBlock *block = GetMapBlock(bx, by, false)) {
            changed = block->Changed();
            for (int i = 0; i < 64; ++i) {
                landTile[std::size_t(i)] = block->Cells[std::size_t(i)].TileID();
                landZ[std::size_t(i)] = block->Cells[std::size_t(i)].Z();
            }
        } else {
            // The 4-byte block header is skipped. The 192 bytes are 64 cells of 3 bytes each: a
            // little-endian tile number followed by the altitude.
            char raw[192];
            MapStream->seek(qint64(n) * TMapBlock::BlockSize + 4, TSeekOrigin::Begin);
            MapStream->readBuffer(raw, sizeof raw);
            for (int i = 0; i < 64; ++i) {
                landTile[std::size_t(i)] = qFromLittleEndian<quint16>(raw + 3 * i);
                landZ[std::size_t(i)] = qint8(raw[3 * i + 2]);
            }
        }
    }

    TSeperatedStaticBlock *statics = nullptr;
    // Statics of a block that is not loaded, read straight from their run:
    // no item objects for a block that is only looked at from afar.
    QByteArray run;
    if (drawStatics) {
        statics = GetStaticBlock(bx, by, false);
        if (statics) {
            changed = changed || statics->Changed();
        } else {
            // readIndexEntry can throw before the try below when the index is too short.
            const TGenericIndex entry = readIndexEntry(n);
            if (entry.Lookup != -1 && entry.Size > 0) {
                try {
                    StaticsStream->seek(entry.Lookup, TSeekOrigin::Begin);
                    // Size is cut to whole records, so a trailing partial record is never read.
                    run = StaticsStream->readBytes(entry.Size - entry.Size % TStaticItem::RecordSize);
                } catch (const EMulError &e) {
                    throw EMulError(QStringLiteral("static block %1 (%2, %3): %4").arg(n).arg(bx).arg(by).arg(e.message()));
                }
            }
        }
    }
    // When highlighting is on, a changed map or static block is filled with one colour, and no
    // tiles are looked up.
    if (highlight && changed) {
        colors.fill(0x7C00);
        return colors;
    }
    if (!statics && !run.isEmpty()) {
        // Each cell's statics in file order, as a loaded block lists them.
        std::array<int, 64> tile{};
        std::array<int, 64> z{};
        for (int i = 0; i < 64; ++i) {
            tile[std::size_t(i)] = drawMap ? landTile[std::size_t(i)] : 0;
            // Without land, z starts at -128, so any static wins its cell.
            z[std::size_t(i)] = drawMap ? landZ[std::size_t(i)] : -128;
        }
        for (qsizetype at = 0; at + TStaticItem::RecordSize <= run.size(); at += TStaticItem::RecordSize) {
            const char *r = run.constData() + at;
            // The low three bits of bytes 2 and 3 give the item's column and row inside the block;
            // byte 4 is its altitude.
            const int cell = (quint8(r[3]) & 7) * 8 + (quint8(r[2]) & 7);
            const int itemZ = qint8(r[4]);
            // Using >= lets a later record at the same altitude win, just as the loaded path does.
            // Static tile numbers are shifted by 0x4000 before the radar lookup, on both paths.
            if (itemZ >= z[std::size_t(cell)]) {
                z[std::size_t(cell)] = itemZ;
                tile[std::size_t(cell)] = qFromLittleEndian<quint16>(r) + 0x4000;
            }
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int t = tile[std::size_t(y * 8 + x)];
                colors[std::size_t(x * 8 + y)] = (t != 0 && Tiles) ? Tiles->RadarColor(t) : 0;
            }
        return colors;
    }

    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int cell = y * 8 + x;
            quint16 &out = colors[std::size_t(x * 8 + y)];
            if (highlight && changed) {
                out = 0x7C00;
                continue;
            }
            int tile = 0;
            int z = -128;
            if (drawMap) {
                tile = landTile[std::size_t(cell)];
                z = landZ[std::size_t(cell)];
            }
            if (statics) {
                for (const TStaticItem *item : statics->Cells[std::size_t(cell)]) {
                    if (item->Z() >= z) {
                        z = item->Z();
                        tile = item->TileID() + 0x4000;
                    }
                }
            }
            out = (tile != 0 && Tiles) ? Tiles->RadarColor(tile) : 0;
        }
    }
    return colors;
}

TNormals TLandscape::GetNormals(int x, int y)
{
    // A neighbour cell off the map contributes flat normals from corners (0, 0, 0, 0).
    auto corners = [this](int cx, int cy) {
        if (cx < 0 || cx >= CellWidth || cy < 0 || cy >= CellHeight)
            return CellCornerNormals(0, 0, 0, 0);
        const int top = GetLandAlt(cx, cy, 0);
        return CellCornerNormals(top, GetLandAlt(cx, cy + 1, top), GetLandAlt(cx + 1, cy + 1, top), GetLandAlt(cx + 1, cy, top));
    };
    const TNormals nw = corners(x - 1, y - 1);
    const TNormals w = corners(x - 1, y);
    const TNormals sw = corners(x - 1, y + 1);
    const TNormals n = corners(x, y - 1);
    const TNormals c = corners(x, y);
    const TNormals s = corners(x, y + 1);
    const TNormals ne = corners(x + 1, y - 1);
    const TNormals e = corners(x + 1, y);
    const TNormals se = corners(x + 1, y + 1);
    auto sum = [](const TVector &a, const TVector &b, const TVector &cc, const TVector &d) {
        return VectorNorm(VectorAdd(VectorAdd(a, b), VectorAdd(cc, d)));
    };
    TNormals v;
    // Each vertex normal sums and normalises the normals of the four cells that meet at that
    // corner. For example, the cell's top corner is also nw's bottom, w's right and n's left
    // corner.
    v.Top = sum(nw.Bottom, w.Right, n.Left, c.Top);
    v.Right = sum(n.Bottom, c.Right, ne.Left, e.Top);
    v.Bottom = sum(c.Bottom, s.Right, e.Left, se.Top);
    v.Left = sum(w.Bottom, sw.Right, c.Left, s.Top);
    return v;
}

// Each filled slot counts separately, so a block with both a map block and a static block
// persistent counts 2.
int TLandscape::PersistentCount() const
{
    int count = 0;
    for (const auto &entry : PersistentBlocks)
        count += (entry[0] ? 1 : 0) + (entry[1] ? 1 : 0);
    return count;
}

bool TLandscape::HasChanges() const
{
    for (const auto &entry : PersistentBlocks)
        for (const TWorldBlock *b : entry)
            if (b && b->Changed())
                return true;
    return false;
}

void TLandscape::Save()
{
    if (ReadOnly)
        throw EMulError(QStringLiteral("%1: the map is open for reading only; nothing was saved").arg(MapStream->name()));

    // Write first, then take the new original state of every written block,
    // then clean them: an item moved between two written blocks corrects the
    // counter of its old block while taking its new original state, and that
    // must happen before the old block is cleaned, or it would end up marked
    // changed again.
    checkBeforeSave();

    std::vector<TWorldBlock *> written;
    auto finish = [&] {
        // Blocks that turn clean go to the cache only once every written block
        // is done: the cache evicts (frees) its oldest entry when full.
        std::vector<TWorldBlock *> turnedClean;
        // While this is set, OnBlockChanged queues blocks that turn clean instead of storing them
        // in the cache.
        m_deferredClean = &turnedClean;
        for (TWorldBlock *b : written) {
            if (auto *map = dynamic_cast<TMapBlock *>(b)) {
                for (TMapCell &cell : map->Cells)
                    cell.InitOriginalState();
            } else {
                for (TStaticItem *item : static_cast<TSeperatedStaticBlock *>(b)->SortedItems())
                    item->InitOriginalState();
            }
        }
        for (TWorldBlock *b : written)
            b->CleanUp();
        m_deferredClean = nullptr;
        for (TWorldBlock *b : turnedClean) {
            const int slot = dynamic_cast<TStaticBlock *>(b) ? 1 : 0;
            TWorldBlock *entry = PersistentBlocks[std::size_t(BlockNumber(b->X, b->Y))][std::size_t(slot)];
            TWorldBlock *cached = nullptr;
            const qint32 key = CacheKey(b->X, b->Y, slot);
            // A queued block is cached only if it did not return to PersistentBlocks, is still
            // clean and unlocked, and the cache does not already hold its key.
            if (entry != b && b->ChangedCount == 0 && b->LockCount <= 0 && !BlockCache.QueryID(key, cached))
                BlockCache.StoreID(key, b);
        }
    };
    try {
        for (std::size_t n = 0; n < PersistentBlocks.size(); ++n) {
            if (TWorldBlock *b = PersistentBlocks[n][0]; b && b->Changed()) {
                MapStream->seek(qint64(n) * TMapBlock::BlockSize, TSeekOrigin::Begin);
                b->Write(*MapStream);
                written.push_back(b);
            }
            if (TWorldBlock *b = PersistentBlocks[n][1]; b && b->Changed()) {
                TGenericIndex entry = readIndexEntry(int(n));
                const int size = b->GetSize();
                // A run that still fits is overwritten in place; a larger one, or a block that had
                // none, is appended at the end of the statics file. For example, an old Size of 70
                // with a new size of 84 moves Lookup to the file's end. A size of 0 sets Lookup -1
                // and leaves Size at its old value.
                if (size > entry.Size || entry.Lookup == -1)
                    entry.Lookup = qint32(StaticsStream->size());
                if (size == 0) {
                    entry.Lookup = -1;
                } else {
                    entry.Size = size;
                    StaticsStream->seek(entry.Lookup, TSeekOrigin::Begin);
                    b->Write(*StaticsStream);
                }
                StaIdxStream->seek(qint64(n) * TGenericIndex::RecordSize, TSeekOrigin::Begin);
                entry.Write(*StaIdxStream);
                written.push_back(b);
            }
        }
    } catch (...) {
        // finish also runs after a failed write, so the blocks written before the error take their
        // new original state and are cleaned.
        finish();
        throw;
    }
    const auto mapBlocks =
        std::count_if(written.begin(), written.end(), [](TWorldBlock *b) { return dynamic_cast<TMapBlock *>(b) != nullptr; });
    finish();
    if (!written.empty())
        qCInfo(lcMap).noquote() << QStringLiteral("saved %1 map blocks to %2 and %3 statics blocks to %4")
                                       .arg(mapBlocks)
                                       .arg(MapStream->name())
                                       .arg(qsizetype(written.size()) - mapBlocks)
                                       .arg(StaticsStream->name());
}

// The check runs only when some static block is changed; map-only saves skip it.
void TLandscape::checkBeforeSave()
{
    // Refuse before the first write when the statics index does not fit the
    // map, or a record a changed block would be written over points outside
    // the statics file: writing there would grow or damage it.
    bool staticsChanged = false;
    for (const auto &entry : PersistentBlocks)
        staticsChanged = staticsChanged || (entry[1] && entry[1]->Changed());
    if (!staticsChanged)
        return;
    const qint64 expected = qint64(Width) * Height * TGenericIndex::RecordSize;
    // The index must hold exactly one record per block of the map.
    if (StaIdxStream->size() != expected)
        throw EMulError(QStringLiteral("%1 (with %2): %3 bytes do not fit a map of %4 x %5 cells (%6 bytes expected); nothing was saved")
                            .arg(StaIdxStream->name(), StaticsStream->name())
                            .arg(StaIdxStream->size())
                            .arg(CellWidth)
                            .arg(CellHeight)
                            .arg(expected));
    const qint64 staticsSize = StaticsStream->size();
    for (std::size_t n = 0; n < PersistentBlocks.size(); ++n) {
        if (!PersistentBlocks[n][1] || !PersistentBlocks[n][1]->Changed())
            continue;
        const TGenericIndex entry = readIndexEntry(int(n));
        // The same range check as LoadDiff: Lookup -1 passes with any Size.
        if (entry.Lookup != -1 && (entry.Lookup < 0 || entry.Size < 0 || qint64(entry.Lookup) + entry.Size > staticsSize))
            throw EMulError(QStringLiteral("%1 (with %2): block %3 points at %4 bytes at offset %5, outside the %6 bytes of the statics "
                                           "file; nothing was saved")
                                .arg(StaIdxStream->name(), StaticsStream->name())
                                .arg(n)
                                .arg(entry.Size)
                                .arg(entry.Lookup)
                                .arg(staticsSize));
    }
}

// Changed blocks leave PersistentBlocks, are detached from OnBlockChanged and taken out of the
// cache so no node keeps a pointer to them, and are deleted only after all of them have been
// detached.
void TLandscape::DiscardChanges()
{
    // Collect first: dropping a block must not run into a block dropped
    // before it (an item moved between two changed blocks refers to both).
    std::vector<TWorldBlock *> dropped;
    for (auto &entry : PersistentBlocks) {
        for (TWorldBlock *&b : entry) {
            if (b && b->Changed()) {
                dropped.push_back(b);
                b = nullptr;
            }
        }
    }
    for (TWorldBlock *b : dropped) {
        b->OnChanged = {};
        BlockCache.DiscardObj(b);
    }
    for (TWorldBlock *b : dropped)
        delete b;
}
