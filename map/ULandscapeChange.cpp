// Recording an edit of a landscape and playing it back and forth.
#include "ULandscapeChange.h"

#include <algorithm>

// Holds only a reference, so the landscape must outlive this change.
TLandscapeChange::TLandscapeChange(TLandscape &landscape)
    : m_landscape(landscape)
{
}

// Records the cell's current tile and altitude as both old and new on its first touch only, so the
// old state is the one from before the edit. Cells outside the map are ignored. The key packs x
// into the high 16 bits and y into the low 16.
void TLandscapeChange::TouchCell(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_landscape.CellWidth || y >= m_landscape.CellHeight)
        return;
    if (!m_touchedCells.insert(qint32(x) << 16 | qint32(y)).second)
        return;
    const TMapCell *cell = m_landscape.GetMapCell(x, y);
    m_cells.push_back({qint16(x), qint16(y), cell->TileID(), cell->TileID(), cell->Z(), cell->Z()});
}

// Snapshots a block's statics once, on the first touch. The new state stays empty until Finish
// fills it.
void TLandscapeChange::TouchStatics(int bx, int by)
{
    if (bx < 0 || by < 0 || bx >= m_landscape.Width || by >= m_landscape.Height)
        return;
    const qint32 n = m_landscape.BlockNumber(bx, by);
    if (!m_touchedBlocks.insert(n).second)
        return;
    m_statics.push_back({n, m_landscape.StaticRecords(bx, by), {}});
}

// Touches every cell of each changed map block and each changed statics block. It also flags
// Finish to record the file state of blocks that become changed during the edit.
void TLandscapeChange::TouchChangedBlocks()
{
    m_touchedChanged = true;
    for (int n : m_landscape.ChangedBlockNumbers(0)) {
        // Block numbers are bx * Height + by. With Height 512, block 1030 is bx 2, by 6.
        const int bx = n / m_landscape.Height;
        const int by = n % m_landscape.Height;
        for (int i = 0; i < 64; ++i)
            TouchCell(bx * 8 + i % 8, by * 8 + i / 8);
    }
    for (int n : m_landscape.ChangedBlockNumbers(1))
        TouchStatics(n / m_landscape.Height, n % m_landscape.Height);
}

// Runs after the edit. Cells and blocks already touched keep the state taken before the edit, and
// the rest take the file's tile, altitude and statics.
void TLandscapeChange::touchFileBlocks()
{
    // Blocks that were not changed before the edit held what the files hold.
    for (int n : m_landscape.ChangedBlockNumbers(0)) {
        const int bx = n / m_landscape.Height;
        const int by = n % m_landscape.Height;
        for (int i = 0; i < 64; ++i) {
            const int x = bx * 8 + i % 8;
            const int y = by * 8 + i / 8;
            if (!m_touchedCells.insert(qint32(x) << 16 | qint32(y)).second)
                continue;
            TCellEdit edit{qint16(x), qint16(y), 0, 0, 0, 0};
            m_landscape.FileCell(x, y, edit.OldTile, edit.OldZ);
            m_cells.push_back(edit);
        }
    }
    for (int n : m_landscape.ChangedBlockNumbers(1))
        if (m_touchedBlocks.insert(n).second)
            m_statics.push_back({n, m_landscape.FileStaticRecords(n / m_landscape.Height, n % m_landscape.Height), {}});
}

// Call once the edit is done and before Undo or Redo. Returns false when no cell or block ended
// different from how it began.
bool TLandscapeChange::Finish()
{
    if (m_touchedChanged)
        touchFileBlocks();
    for (TCellEdit &edit : m_cells) {
        const TMapCell *cell = m_landscape.GetMapCell(edit.X, edit.Y);
        edit.NewTile = cell->TileID();
        edit.NewZ = cell->Z();
    }
    for (TBlockEdit &edit : m_statics)
        edit.New = m_landscape.StaticRecords(edit.Number / m_landscape.Height, edit.Number % m_landscape.Height);

    // Every touched block is settled, also those that ended as they began:
    // the edit's steps may have left their counters anywhere.
    std::unordered_set<qint32> mapBlocks;
    // Map blocks are collected in a set, so each one is settled only once even when many of its
    // cells were touched.
    for (const TCellEdit &edit : m_cells)
        mapBlocks.insert(m_landscape.BlockNumber(edit.X / 8, edit.Y / 8));
    for (qint32 n : mapBlocks)
        m_landscape.SettleMapBlock(n / m_landscape.Height, n % m_landscape.Height);
    for (const TBlockEdit &edit : m_statics)
        m_landscape.SettleStaticBlock(edit.Number / m_landscape.Height, edit.Number % m_landscape.Height);

    // No-op entries are dropped only after settling, because their blocks still needed settling.
    m_cells.erase(
        std::remove_if(m_cells.begin(), m_cells.end(), [](const TCellEdit &e) { return e.OldTile == e.NewTile && e.OldZ == e.NewZ; }),
        m_cells.end());
    m_statics.erase(std::remove_if(m_statics.begin(), m_statics.end(), [](const TBlockEdit &e) { return e.Old == e.New; }),
                    m_statics.end());
    // Cells in runs of one block, so that playing back settles each block once.
    const int height = m_landscape.Height;
    // Orders cells by block number, then row, then column. This makes each block's cells one
    // contiguous run for apply.
    std::sort(m_cells.begin(), m_cells.end(), [height](const TCellEdit &a, const TCellEdit &b) {
        const int na = (a.X / 8) * height + a.Y / 8;
        const int nb = (b.X / 8) * height + b.Y / 8;
        return na != nb ? na < nb : (a.Y != b.Y ? a.Y < b.Y : a.X < b.X);
    });
    m_cells.shrink_to_fit();
    m_statics.shrink_to_fit();
    for (TBlockEdit &edit : m_statics) {
        edit.Old.shrink_to_fit();
        edit.New.shrink_to_fit();
    }
    // Swapping with an empty set frees the buckets, which clear would keep.
    std::unordered_set<qint32>().swap(m_touchedCells);
    std::unordered_set<qint32>().swap(m_touchedBlocks);
    return !m_cells.empty() || !m_statics.empty();
}

// Statics are set first, and SetStaticRecords settles each block itself. Map cells rely on the
// order that Finish sorted them into.
void TLandscapeChange::apply(bool forward)
{
    for (const TBlockEdit &edit : m_statics)
        m_landscape.SetStaticRecords(edit.Number / m_landscape.Height, edit.Number % m_landscape.Height, forward ? edit.New : edit.Old);
    // Each block is settled once its run of cells is set.
    qint32 block = -1;
    for (const TCellEdit &edit : m_cells) {
        const qint32 n = m_landscape.BlockNumber(edit.X / 8, edit.Y / 8);
        // A new block number means the previous run is complete, so that block is settled before
        // moving on. The value -1 marks that no block has been seen yet, since block numbers are
        // never negative.
        if (n != block && block != -1)
            m_landscape.SettleMapBlock(block / m_landscape.Height, block % m_landscape.Height);
        block = n;
        TMapCell *cell = m_landscape.GetMapCell(edit.X, edit.Y);
        cell->SetTileID(forward ? edit.NewTile : edit.OldTile);
        cell->SetZ(forward ? edit.NewZ : edit.OldZ);
    }
    if (block != -1)
        m_landscape.SettleMapBlock(block / m_landscape.Height, block % m_landscape.Height);
}

void TLandscapeChange::Undo()
{
    apply(false);
}

void TLandscapeChange::Redo()
{
    apply(true);
}

// Counts vector capacities rather than sizes, which is why Finish shrinks them to fit.
qint64 TLandscapeChange::Bytes() const
{
    qint64 bytes =
        qint64(sizeof *this) + qint64(m_cells.capacity() * sizeof(TCellEdit)) + qint64(m_statics.capacity() * sizeof(TBlockEdit));
    for (const TBlockEdit &edit : m_statics)
        bytes += qint64((edit.Old.capacity() + edit.New.capacity()) * sizeof(TStaticRecord));
    return bytes;
}
