// The common base of land cells and statics, and of the blocks that hold them, with their change bookkeeping.
#pragma once

#include "UMulBlock.h"

class TWorldBlock;

// A land cell or a static item. Every item remembers the state it had when
// it was read or last saved, so its block knows whether it differs from the
// file. Setters end with the change check (UpdateChanged); moving between
// blocks goes through SetOwner so that both blocks keep their counters right.
class TWorldItem : public TMulBlock
{
public:
    TWorldItem() = default;
    explicit TWorldItem(TWorldBlock *owner)
        : m_owner(owner)
    {
    }

    virtual bool HasChanged() const;
    // Takes the current state as the original one.
    virtual void InitOriginalState();
    // Takes the current state as the original one without touching any
    // counter: for the landscape, which then sets its block's counter from
    // a comparison with the files itself.
    virtual void Settle();

    TWorldBlock *Owner() const { return m_owner; }
    TWorldBlock *OriginalOwner() const { return m_originalOwner; }
    quint16 TileID() const { return m_tileId; }
    quint16 OriginalTileID() const { return m_originalTileId; }
    qint16 X() const { return m_x; }
    qint16 OriginalX() const { return m_originalX; }
    qint16 Y() const { return m_y; }
    qint16 OriginalY() const { return m_originalY; }
    qint8 Z() const { return m_z; }
    qint8 OriginalZ() const { return m_originalZ; }
    bool Selected() const { return m_selected; }
    bool Locked() const { return m_locked; }
    // The result of the last change check. (Hides TMulBlock::Changed, which
    // raises OnChanged; call that one qualified when it is meant.)
    bool Changed() const { return m_changed; }

    void SetTileID(quint16 value);
    void SetX(qint16 value);
    void SetY(qint16 value);
    void SetZ(qint8 value);
    void SetPosition(qint16 x, qint16 y, qint8 z);
    void SetOwner(TWorldBlock *block);
    void SetSelected(bool value);
    void SetLocked(bool value);
    // Makes the item count as new in its block, for an item whose original
    // block is being replaced as a whole (diff files); no counter changes.
    void ForgetOriginalOwner()
    {
        m_originalOwner = nullptr;
        m_flagCounted = false;
    }
    // Detaches the item with full bookkeeping and destroys it; for statics
    // (cells live inside their block). The caller must have removed it from
    // any list that refers to it.
    void Delete();

    // Draw-order keys, computed by the landscape.
    qint32 Priority = 0;
    qint8 PriorityBonus = 0;
    qint32 PrioritySolver = 0;

protected:
    void UpdateChanged();
    // Sets the fields without a change check (readers and clones).
    void Assign(quint16 tileId, qint16 x, qint16 y, qint8 z)
    {
        m_tileId = tileId;
        m_x = x;
        m_y = y;
        m_z = z;
    }
    void CopyOriginalFields();

    TWorldBlock *m_owner = nullptr;
    TWorldBlock *m_originalOwner = nullptr;
    quint16 m_tileId = 0;
    quint16 m_originalTileId = 0;
    qint16 m_x = 0;
    qint16 m_originalX = 0;
    qint16 m_y = 0;
    qint16 m_originalY = 0;
    qint8 m_z = 0;
    qint8 m_originalZ = 0;
    bool m_selected = false;
    bool m_locked = false;
    bool m_changed = false;
    // Whether the change flag was counted in the owner's ChangedCount. An
    // item without an original owner (drawn or pasted, never saved) marks
    // its block through the owner rule alone; counting its flag as well
    // would leave the block changed after the item is deleted again.
    bool m_flagCounted = false;
};

// A block of 8 x 8 cells: the map block or the static block. The counters
// tell the landscape whether the block differs from the file and whether the
// editor holds references into it; every change of them raises OnChanged.
class TWorldBlock : public TMulBlock
{
public:
    TWorldBlock() = default;
    TWorldBlock(qint16 x, qint16 y)
        : X(x)
        , Y(y)
    {
    }

    void AddLock();
    void RemoveLock();
    void MarkChanged(bool value);
    void CleanUp();
    // Replaces the counter by a plain verdict, once every item of the block
    // is settled (see TWorldItem::Settle).
    void SetChanged(bool value);
    // Hides TMulBlock::Changed (which raises OnChanged).
    bool Changed() const { return ChangedCount != 0; }

    qint16 X = 0;
    qint16 Y = 0;
    qint32 LockCount = 0;
    qint32 ChangedCount = 0;

protected:
    void Notify() { TMulBlock::Changed(); }
};
