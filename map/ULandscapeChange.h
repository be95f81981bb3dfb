// One undoable edit of a landscape: the land cells and static blocks it changed, before and after.
#pragma once

#include "ULandscape.h"

#include <unordered_set>
#include <vector>

// Records an edit while it is made and plays it back and forth afterwards.
// The editor touches every cell and static block before it changes them;
// Finish takes the state after the edit and keeps only what differs. A
// change holds cells by position and blocks by number, never pointers, so
// it survives blocks being saved, evicted and loaded again. Undo and Redo
// destroy and recreate the statics of the blocks they set: whoever holds
// items of the landscape lets go of them first.
class TLandscapeChange
{
public:
    explicit TLandscapeChange(TLandscape &landscape);

    // Before the land cell (x, y) changes.
    void TouchCell(int x, int y);
    // Before the statics of block (bx, by) change.
    void TouchStatics(int bx, int by);
    // Before an edit that may change any block (loading a diff, dropping
    // every change): every changed block is taken now, and Finish takes
    // the blocks that became changed since as they are in the files.
    void TouchChangedBlocks();
    // Takes the state after the edit and settles the touched blocks.
    // Returns false when the edit changed nothing.
    bool Finish();

    void Undo();
    void Redo();

    // The memory the change holds.
    qint64 Bytes() const;
    int CellCount() const { return int(m_cells.size()); }
    int StaticBlockCount() const { return int(m_statics.size()); }

private:
    struct TCellEdit
    {
        qint16 X;
        qint16 Y;
        quint16 OldTile;
        quint16 NewTile;
        qint8 OldZ;
        qint8 NewZ;
    };
    struct TBlockEdit
    {
        qint32 Number;
        std::vector<TStaticRecord> Old;
        std::vector<TStaticRecord> New;
    };

    void apply(bool forward);
    void touchFileBlocks();

    TLandscape &m_landscape;
    std::vector<TCellEdit> m_cells;
    std::vector<TBlockEdit> m_statics;
    // While recording: what was touched already.
    std::unordered_set<qint32> m_touchedCells;
    std::unordered_set<qint32> m_touchedBlocks;
    bool m_touchedChanged = false;
};
