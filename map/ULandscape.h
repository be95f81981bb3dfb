// The map model behind a map editor: blocks on demand, a bounded cache, draw order and static editing.
#pragma once

#include "UCacheManager.h"
#include "UMap.h"
#include "UStatics.h"
#include "UVector.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TStream;
class TTileDataProvider;
class TRadarProvider;

// What the landscape needs to know of tiles: the tile data of statics (for
// the draw order) and the radar colours. Kept this small so that models and
// tests need no full tile data or radar file.
class TLandscapeTiles
{
public:
    virtual ~TLandscapeTiles();
    // Flags and Height of the static tile data record 0x4000 + tileId.
    // Implementations answer 0 and 0 for tiles without a record (past the
    // tile data file's statics: 0x4000 in a classic file, up to 0x10000 in a
    // newer one), so such statics never stop drawing or saving.
    virtual void StaticTileInfo(int tileId, quint32 &flags, int &height) = 0;
    // The radar colour of a land tile (0..0x3FFF) or of 0x4000 + static tile.
    virtual quint16 RadarColor(int id) = 0;
};

// TLandscapeTiles over the tile data and radar colour providers (either may
// be null: no flags and heights, or black). Does not own them.
std::unique_ptr<TLandscapeTiles> MakeProviderTiles(TTileDataProvider *tileData, TRadarProvider *radar);

// One static of a block's state as undo keeps it: the block's cell lists
// one after the other, each in its own order.
struct TStaticRecord
{
    quint16 TileID = 0;
    qint16 X = 0;
    qint16 Y = 0;
    qint16 Hue = 0;
    qint8 Z = 0;
    bool operator==(const TStaticRecord &) const = default;
};

// Order of a draw list: > 0 when a is drawn before b.
int CompareWorldItems(const TWorldItem *a, const TWorldItem *b);
// Sets a static's draw-order keys from its z, its tile data's flags (low 32
// bits) and height and its place in its cell's list (solver).
void SetStaticDrawKeys(TWorldItem *item, int z, quint32 flags, int height, int solver);

// One facet's map, statics index and statics files as blocks. Blocks are
// loaded on demand and kept in a 256-entry cache while clean and
// unreferenced; changed blocks and blocks with selected or locked (drawn)
// items live in the persistent table and are never evicted. Everything the
// landscape returns (blocks, cells, lists, items) belongs to it. A clean,
// unreferenced block may be evicted by any later call that loads blocks, so
// callers lock (SetLocked) or select the items they keep.
class TLandscape
{
public:
    static constexpr int CacheSize = 256;

    // width and height in blocks. The streams and tiles stay the caller's
    // and must outlive the landscape; the statics index is best a
    // TBufferedReader (every lookup is then a memory read).
    TLandscape(TStream *map, int width, int height, TLandscapeTiles *tiles, TStream *staIdx, TStream *statics);
    ~TLandscape();
    TLandscape(const TLandscape &) = delete;
    TLandscape &operator=(const TLandscape &) = delete;

    // None (nullptr) outside the map, or when not loaded and load is false.
    TMapBlock *GetMapBlock(int bx, int by, bool load);
    TSeperatedStaticBlock *GetStaticBlock(int bx, int by, bool load);

    TMapCell *GetMapCell(int x, int y);
    int GetLandAlt(int x, int y, int defaultAlt);
    std::vector<TStaticItem *> *GetStaticList(int x, int y);
    qint8 GetEffectiveAltitude(const TMapCell *cell);
    // What is drawn at (x, y) between the altitudes, in draw order. The list
    // is the caller's, the items are the landscape's.
    std::vector<TWorldItem *> GetDrawList(int x, int y, int maximumZ, int minimumZ);
    void UpdateStaticPriority(TStaticItem *item, int solver);

    // Places a free static into the block under it and takes ownership.
    // Returns false (the item stays the caller's) outside the map.
    bool AddStatic(TStaticItem *item);
    // Removes the static from its cell and destroys it.
    void DeleteStatic(TStaticItem *item);
    void MoveStatic(TStaticItem *item, int x, int y);
    void ElevateStatic(TStaticItem *item, int z);

    // 64 colours of one block, column by column: (x offset) * 8 + y offset.
    // Blocks that are not loaded are read without loading or caching them.
    std::array<quint16, 64> GetRadarColors(int bx, int by, bool highlight, bool drawStatics, bool drawMap);

    // The vertex normals of cell (x, y) for lighting.
    TNormals GetNormals(int x, int y);

    // Writes every changed block into the files (in place; statics runs that
    // grew are appended). Refused with EMulError when ReadOnly.
    void Save();
    // Drops every changed block; the next access reloads it from the files.
    // Callers release their selection and drawn items first.
    void DiscardChanges();

    // Diff files (the streams that are null are skipped as a group).
    void SaveDiff(TStream *mapList, TStream *mapData, TStream *staIdx, TStream *staData, TStream *staList);
    void LoadDiff(TStream *mapList, TStream *mapData, TStream *staIdx, TStream *staData, TStream *staList);

    // States of blocks for undo (ULandscapeUndo.cpp). A block counts as
    // changed exactly while it differs from the files once it is settled,
    // so taking a block back to what the files hold makes it clean again,
    // however it got there.
    std::vector<TStaticRecord> StaticRecords(int bx, int by);
    std::vector<TStaticRecord> FileStaticRecords(int bx, int by);
    // Replaces the statics of the block by the records and settles it. The
    // block's items are destroyed: callers let go of them first.
    void SetStaticRecords(int bx, int by, const std::vector<TStaticRecord> &records);
    // The land cell's tile and altitude as the map file holds them.
    void FileCell(int x, int y, quint16 &tileId, qint8 &z);
    // Its items take their state as the original one; the block counts as
    // changed when it differs from the files.
    void SettleMapBlock(int bx, int by);
    void SettleStaticBlock(int bx, int by);
    // Numbers of the changed blocks (slot 0: map, 1: statics).
    std::vector<int> ChangedBlockNumbers(int slot) const;

    // Called with every block whose counters changed.
    void OnBlockChanged(TMulBlock *block);

    static qint32 CacheKey(int bx, int by, int slot) { return ((bx << 15) & 0x3FFFFFFF) | (by & 0x7FFF) | (slot << 30); }
    int BlockNumber(int bx, int by) const { return bx * Height + by; }
    // Number of blocks in the persistent table (changed or referenced).
    int PersistentCount() const;
    int CachedCount() const { return BlockCache.Count(); }
    // Whether any persistent block is changed.
    bool HasChanges() const;

    qint16 Width;
    qint16 Height;
    qint16 CellWidth;
    qint16 CellHeight;
    TStream *MapStream;
    TStream *StaticsStream;
    TStream *StaIdxStream;
    TLandscapeTiles *Tiles;
    // Set when the files are open for reading only; Save then refuses.
    bool ReadOnly = false;

private:
    // Save refuses files that do not fit each other before writing anything.
    void checkBeforeSave();
    // Set while Save cleans its blocks; see Save.
    std::vector<TWorldBlock *> *m_deferredClean = nullptr;
    using TPersistentBlocks = std::vector<std::array<TWorldBlock *, 2>>;

    TWorldBlock *findBlock(int bx, int by, int slot);
    TGenericIndex readIndexEntry(int n);
    void wire(TWorldBlock *block);
    // Puts a block read from a diff set into the persistent table, replacing
    // whatever was loaded for that block.
    void replaceBlock(int n, int slot, TWorldBlock *block);
    void sortCell(std::vector<TStaticItem *> &list);

    TCacheManager<TWorldBlock> BlockCache{CacheSize};
    TPersistentBlocks PersistentBlocks;
};
