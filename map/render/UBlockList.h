// Lists of drawn or selected map items: the selection list and the screen buffer.
#pragma once

#include <QPoint>
#include <QRect>

class TWorldItem;
class TMaterial;

// One entry: the item's screen rectangle and the material it was drawn with.
struct TBlockInfo
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    TWorldItem *Item = nullptr;
    TMaterial *Material = nullptr;
    TBlockInfo *Next = nullptr;
};

// A singly linked list of items (not owned). Freed nodes are kept for reuse,
// since the screen buffer is rebuilt on every paint.
class TBlockList
{
public:
    TBlockList() = default;
    virtual ~TBlockList();
    TBlockList(const TBlockList &) = delete;
    TBlockList &operator=(const TBlockList &) = delete;

    virtual void Clear();
    // node: none for the first node, otherwise its successor; false at the end.
    virtual bool Iterate(TBlockInfo *&node) const;
    virtual void Add(TWorldItem *item);
    // Unlinks the first node holding item; false when there is none.
    virtual bool Delete(TWorldItem *item);

    bool Contains(const TWorldItem *item) const;
    int Count() const { return m_count; }
    bool IsEmpty() const { return m_first == nullptr; }
    TBlockInfo *First() const { return m_first; }

protected:
    TBlockInfo *newNode();
    void freeNode(TBlockInfo *node);

    TBlockInfo *m_first = nullptr;
    TBlockInfo *m_last = nullptr;
    int m_count = 0;

private:
    TBlockInfo *m_spare = nullptr;
};

// The items drawn in the last paint, from the last drawn to the first. Every
// stored item is locked (which keeps its block loaded) until Clear.
class TScreenBuffer : public TBlockList
{
public:
    ~TScreenBuffer() override;

    void Clear() override;
    void Store(const QRect &rect, TWorldItem *item, TMaterial *material);
    void Store(qint32 left, qint32 top, qint32 right, qint32 bottom, TWorldItem *item, TMaterial *material);
    // The topmost node whose rectangle holds point and whose material has a
    // visible pixel there; none otherwise.
    TBlockInfo *Find(const QPoint &point) const;
    // Unlinks item's node without unlocking it (for an item being deleted).
    bool Delete(TWorldItem *item) override;
};
