// Change bookkeeping of world items and their blocks.
#include "UWorldItem.h"

// Each item compares its fields and owner with a copy taken when it was read or settled, and
// reports a difference to its block through the block's ChangedCount. Locks and selection each add
// to the block's LockCount. Each field setter and SetOwner ends in UpdateChanged, which adjusts
// the owner's count only when the verdict flips. SetOwner also marks blocks other than the
// original one as the item enters or leaves them. Every counter change on a block raises OnChanged
// through Notify.
bool TWorldItem::HasChanged() const
{
    return m_tileId != m_originalTileId || m_x != m_originalX || m_y != m_originalY || m_z != m_originalZ || m_owner != m_originalOwner;
}

void TWorldItem::CopyOriginalFields()
{
    m_originalOwner = m_owner;
    m_originalTileId = m_tileId;
    m_originalX = m_x;
    m_originalY = m_y;
    m_originalZ = m_z;
}

void TWorldItem::InitOriginalState()
{
    // This runs before CopyOriginalFields, while the previous original owner is still known.
    if (m_originalOwner && m_originalOwner != m_owner)
        m_originalOwner->MarkChanged(false);
    CopyOriginalFields();
    UpdateChanged();
}

void TWorldItem::Settle()
{
    CopyOriginalFields();
    m_changed = false;
    m_flagCounted = false;
}

void TWorldItem::UpdateChanged()
{
    const bool now = HasChanged();
    if (m_owner) {
        // The count is taken back only if this item's flag was counted, so an item that never had
        // an original owner never decrements.
        if (m_changed && !now) {
            if (m_flagCounted) {
                m_flagCounted = false;
                m_owner->MarkChanged(false);
            }
        } else if (now && !m_changed && m_originalOwner) {
            m_flagCounted = true;
            m_owner->MarkChanged(true);
        }
    }
    m_changed = now;
    // Qualified, because the item's own Changed() hides the one that raises OnChanged.
    TMulBlock::Changed();
}

void TWorldItem::SetTileID(quint16 value)
{
    m_tileId = value;
    UpdateChanged();
}

void TWorldItem::SetX(qint16 value)
{
    m_x = value;
    UpdateChanged();
}

void TWorldItem::SetY(qint16 value)
{
    m_y = value;
    UpdateChanged();
}

void TWorldItem::SetZ(qint8 value)
{
    m_z = value;
    UpdateChanged();
}

void TWorldItem::SetPosition(qint16 x, qint16 y, qint8 z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    UpdateChanged();
}

void TWorldItem::SetOwner(TWorldBlock *block)
{
    // Returning early keeps the block counters and locks from being moved when the owner stays the
    // same.
    if (block == m_owner)
        return;
    if (TWorldBlock *old = m_owner) {
        if (old != m_originalOwner)
            old->MarkChanged(false);
        // Being locked and being selected each hold one lock, so an item that is both moves two
        // locks.
        if (m_locked)
            old->RemoveLock();
        if (m_selected)
            old->RemoveLock();
    }
    m_owner = block;
    if (block) {
        if (block != m_originalOwner)
            block->MarkChanged(true);
        if (m_locked)
            block->AddLock();
        if (m_selected)
            block->AddLock();
    }
    UpdateChanged();
}

void TWorldItem::SetSelected(bool value)
{
    // With no owner, only the flag changes. SetOwner later adds the lock to the new block.
    if (m_owner && value != m_selected) {
        if (value)
            m_owner->AddLock();
        else
            m_owner->RemoveLock();
    }
    m_selected = value;
}

void TWorldItem::SetLocked(bool value)
{
    if (value == m_locked)
        return;
    if (m_owner) {
        if (value)
            m_owner->AddLock();
        else
            m_owner->RemoveLock();
    }
    m_locked = value;
}

void TWorldItem::Delete()
{
    // Releases the item's locks on the block before the item goes away.
    SetSelected(false);
    SetLocked(false);
    // An item away from its original block withdraws the mark its current block got in SetOwner.
    // An unchanged item in its original block marks that block changed instead, because the file
    // still holds the item.
    if (m_owner != m_originalOwner) {
        if (m_owner)
            m_owner->MarkChanged(false);
    } else if (m_originalOwner && !m_changed) {
        m_originalOwner->MarkChanged(true);
    }
    // The object no longer exists after this line, so the caller must not use the pointer again.
    delete this;
}

void TWorldBlock::AddLock()
{
    ++LockCount;
    Notify();
}

void TWorldBlock::RemoveLock()
{
    // Clamped at zero, so an unmatched RemoveLock leaves LockCount at 0.
    if (LockCount > 0)
        --LockCount;
    Notify();
}

void TWorldBlock::MarkChanged(bool value)
{
    ChangedCount += value ? 1 : -1;
    Notify();
}

void TWorldBlock::SetChanged(bool value)
{
    // Replaces the count with a plain 0 or 1, dropping whatever increments were summed before.
    ChangedCount = value ? 1 : 0;
    Notify();
}

void TWorldBlock::CleanUp()
{
    ChangedCount = 0;
    Notify();
}
