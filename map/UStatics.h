// Static items and static blocks: the 7-byte records of a facet's statics file.
#pragma once

#include "UWorldItem.h"

#include <array>
#include <vector>

class TStream;
class TByteReader;
class TGenericIndex;

// One static: a static tile (without the 0x4000 art offset) at a cell and
// altitude, with a 1-based hue (0 = none).
class TStaticItem : public TWorldItem
{
public:
    static constexpr int RecordSize = 7;

    TStaticItem() { InitOriginalState(); }
    // Reads the 7-byte record when data is given; the offsets are added to
    // the block's origin as stored, not masked.
    TStaticItem(TWorldBlock *owner, qint16 bx, qint16 by, TStream *data = nullptr);
    TStaticItem(TWorldBlock *owner, qint16 bx, qint16 by, TByteReader &reader);
    // A free item at the given place, counted as new: its original values are 0.
    TStaticItem(quint16 tileId, qint16 x, qint16 y, qint8 z, qint16 hue);

    bool HasChanged() const override;
    void InitOriginalState() override;
    void Settle() override;
    // A free item with the same tile, place and hue whose original values
    // are all 0, so it counts as changed once placed; owned by the caller.
    TStaticItem *Clone() const override;
    int GetSize() const override { return RecordSize; }
    void Write(TStream &stream) const override;
    void WriteTo(char *out) const;

    qint16 Hue() const { return m_hue; }
    qint16 OriginalHue() const { return m_originalHue; }
    void SetHue(qint16 value);

private:
    void Decode(TByteReader &reader, qint16 bx, qint16 by);

    qint16 m_hue = 0;
    qint16 m_originalHue = 0;
};

// The order statics are written in: column, row, altitude (as an unsigned
// byte, so -1 sorts after 127), tile.
quint32 StaticSortKey(const TStaticItem &item);
// Heap sort by StaticSortKey; items with equal keys end in the order this
// particular heap sort gives them, which the files depend on.
void SortStatics(std::vector<TStaticItem *> &items);

// The statics of one block in file order. Owns its items.
class TStaticBlock : public TWorldBlock
{
public:
    // Reads the block's run when data and a used entry are given (a run past
    // the end of data raises EMulError naming the stream); a trailing
    // remainder of fewer than 7 bytes is ignored.
    TStaticBlock(TStream *data = nullptr, qint16 bx = 0, qint16 by = 0, const TGenericIndex *entry = nullptr);
    ~TStaticBlock() override;

    TStaticBlock *Clone() const override;
    int GetSize() const override;
    void Write(TStream &stream) const override;
    void Sort() { SortStatics(Items); }
    // The run of the entry, or an empty array for an unused entry.
    static QByteArray ReadRun(TStream *data, const TGenericIndex *entry);

    std::vector<TStaticItem *> Items;

protected:
    TStaticBlock(qint16 bx, qint16 by);
};

// A static block that keeps its items per cell (index (y mod 8) * 8 + (x mod 8)).
// The cell lists are authoritative; Items is only a flat view rebuilt by
// RefreshList. Writing always produces the sorted flat list, so GetSize and
// Write agree whatever state Items is in.
class TSeperatedStaticBlock : public TStaticBlock
{
public:
    TSeperatedStaticBlock(TStream *data = nullptr, qint16 bx = 0, qint16 by = 0, const TGenericIndex *entry = nullptr);
    ~TSeperatedStaticBlock() override;

    TSeperatedStaticBlock *Clone() const override;
    int GetSize() const override;
    void Write(TStream &stream) const override;
    // Rebuilds Items from the cell lists and sorts it.
    void RefreshList();
    // The sorted flat list, without touching Items.
    std::vector<TStaticItem *> SortedItems() const;
    int ItemCount() const;

    static int CellIndex(int x, int y) { return (y & 7) * 8 + (x & 7); }

    std::array<std::vector<TStaticItem *>, 64> Cells;
};
