// The selection list and the screen buffer.
#include "UBlockList.h"

#include "UMaterial.h"
#include "UWorldItem.h"

// TBlockList keeps a singly linked list of TBlockInfo nodes from m_first to m_last, with m_count
// counting the nodes in use. Freed nodes are recycled through a spare chain, and only the
// destructor deletes them. TScreenBuffer stores drawn items in it: Store locks each item and
// pushes it at the front. Find therefore meets the last drawn item first and returns the first
// node whose rectangle holds the point and whose material passes the hit test. TScreenBuffer's
// Clear unlocks every stored item before recycling its node.
TBlockList::~TBlockList()
{
    // When the object is a TScreenBuffer, its destructor has already run its own Clear, which
    // unlocks the items, before this point.
    TBlockList::Clear();
    while (m_spare) {
        TBlockInfo *next = m_spare->Next;
        delete m_spare;
        m_spare = next;
    }
}

TBlockInfo *TBlockList::newNode()
{
    TBlockInfo *node = m_spare;
    if (node) {
        m_spare = node->Next;
        *node = TBlockInfo();
    } else {
        node = new TBlockInfo();
    }
    ++m_count;
    return node;
}

void TBlockList::freeNode(TBlockInfo *node)
{
    node->Item = nullptr;
    node->Material = nullptr;
    node->Next = m_spare;
    m_spare = node;
    --m_count;
}

void TBlockList::Clear()
{
    TBlockInfo *node = m_first;
    while (node) {
        TBlockInfo *next = node->Next;
        freeNode(node);
        node = next;
    }
    m_first = nullptr;
    m_last = nullptr;
}

bool TBlockList::Iterate(TBlockInfo *&node) const
{
    // Pass a null node to get the first node. The call returns false once it steps past the tail.
    node = node ? node->Next : m_first;
    return node != nullptr;
}

void TBlockList::Add(TWorldItem *item)
{
    TBlockInfo *node = newNode();
    node->Item = item;
    if (m_last)
        m_last->Next = node;
    else
        m_first = node;
    m_last = node;
}

bool TBlockList::Delete(TWorldItem *item)
{
    TBlockInfo *prev = nullptr;
    for (TBlockInfo *node = m_first; node; prev = node, node = node->Next) {
        if (node->Item != item)
            continue;
        if (prev)
            prev->Next = node->Next;
        else
            m_first = node->Next;
        // Deleting the tail moves m_last back to prev, which is null when the list becomes empty.
        if (m_last == node)
            m_last = prev;
        freeNode(node);
        return true;
    }
    return false;
}

bool TBlockList::Contains(const TWorldItem *item) const
{
    for (TBlockInfo *node = m_first; node; node = node->Next)
        if (node->Item == item)
            return true;
    return false;
}

TScreenBuffer::~TScreenBuffer()
{
    TScreenBuffer::Clear();
}

void TScreenBuffer::Clear()
{
    for (TBlockInfo *node = m_first; node; node = node->Next)
        if (node->Item)
            node->Item->SetLocked(false);
    TBlockList::Clear();
}

void TScreenBuffer::Store(const QRect &rect, TWorldItem *item, TMaterial *material)
{
    // Right and Bottom become exclusive (left + width), matching Find's tests: with left 10 and
    // width 44, Right is 54, so x = 53 hits and x = 54 does not.
    Store(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), item, material);
}

void TScreenBuffer::Store(qint32 left, qint32 top, qint32 right, qint32 bottom, TWorldItem *item, TMaterial *material)
{
    item->SetLocked(true);
    TBlockInfo *node = newNode();
    node->Left = left;
    node->Top = top;
    node->Right = right;
    node->Bottom = bottom;
    node->Item = item;
    node->Material = material;
    node->Next = m_first;
    m_first = node;
    // The first Store into an empty list also sets m_last, so Add and Delete keep working on the
    // same list.
    if (!m_last)
        m_last = node;
}

TBlockInfo *TScreenBuffer::Find(const QPoint &point) const
{
    const int x = point.x();
    const int y = point.y();
    for (TBlockInfo *node = m_first; node; node = node->Next) {
        if (x < node->Left || x >= node->Right || y < node->Top || y >= node->Bottom)
            continue;
        // A node with no material never hits. The hit test gets coordinates relative to the
        // rectangle's top-left corner.
        if (node->Material && node->Material->HitTest(x - node->Left, y - node->Top))
            return node;
    }
    return nullptr;
}

bool TScreenBuffer::Delete(TWorldItem *item)
{
    return TBlockList::Delete(item);
}
