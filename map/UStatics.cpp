// Reading, sorting and writing static items and static blocks.
#include "UStatics.h"

#include "UBinaryIO.h"
#include "UGenericIndex.h"
#include "UStream.h"

#include <QtEndian>

// Static items are decoded from and encoded to 7-byte records whose cell offsets are relative to
// their block, and the records of one block form one run that an index entry locates. TStaticBlock
// keeps its items in a flat list in read order. TSeperatedStaticBlock files each item under the
// cell it stands on and builds a sorted flat list from those cells whenever it writes or
// refreshes. Both kinds of block own their items and delete them when destroyed. Clones are built
// from item clones, which count as new.
TStaticItem::TStaticItem(TWorldBlock *owner, qint16 bx, qint16 by, TStream *data)
    : TWorldItem(owner)
{
    if (data) {
        const QByteArray bytes = data->readBytes(RecordSize);
        TByteReader reader(bytes, data->name());
        Decode(reader, bx, by);
    }
    InitOriginalState();
}

TStaticItem::TStaticItem(TWorldBlock *owner, qint16 bx, qint16 by, TByteReader &reader)
    : TWorldItem(owner)
{
    Decode(reader, bx, by);
    InitOriginalState();
}

TStaticItem::TStaticItem(quint16 tileId, qint16 x, qint16 y, qint8 z, qint16 hue)
{
    // The change flag comes straight from the comparison with the zero originals, so an item whose
    // fields are all 0 counts as unchanged.
    Assign(tileId, x, y, z);
    m_hue = hue;
    m_changed = HasChanged();
}

void TStaticItem::Decode(TByteReader &reader, qint16 bx, qint16 by)
{
    const quint16 tile = reader.u16();
    const quint8 xo = reader.u8();
    const quint8 yo = reader.u8();
    const qint8 z = reader.i8();
    m_hue = reader.i16();
    // The offsets are not masked: with bx = 3, an xo of 5 gives x = 29, and an xo of 9 would give
    // 33. WriteTo keeps only x & 7, so 33 would be written back as 1.
    Assign(tile, qint16(8 * bx + xo), qint16(8 * by + yo), z);
}

bool TStaticItem::HasChanged() const
{
    return TWorldItem::HasChanged() || m_hue != m_originalHue;
}

void TStaticItem::InitOriginalState()
{
    m_originalHue = m_hue;
    TWorldItem::InitOriginalState();
}

void TStaticItem::Settle()
{
    m_originalHue = m_hue;
    TWorldItem::Settle();
}

void TStaticItem::SetHue(qint16 value)
{
    m_hue = value;
    UpdateChanged();
}

TStaticItem *TStaticItem::Clone() const
{
    return new TStaticItem(m_tileId, m_x, m_y, m_z, m_hue);
}

void TStaticItem::WriteTo(char *out) const
{
    // Layout: bytes 0-1 are the tile (little endian), byte 2 is x within the block, byte 3 is y
    // within the block, byte 4 is z, and bytes 5-6 are the hue (little endian), making the 7 bytes
    // of RecordSize.
    qToLittleEndian<quint16>(m_tileId, out);
    out[2] = static_cast<char>(m_x & 7);
    out[3] = static_cast<char>(m_y & 7);
    out[4] = static_cast<char>(m_z);
    qToLittleEndian<qint16>(m_hue, out + 5);
}

void TStaticItem::Write(TStream &stream) const
{
    char buf[RecordSize];
    WriteTo(buf);
    stream.writeBuffer(buf, RecordSize);
}

quint32 StaticSortKey(const TStaticItem &item)
{
    // Bits 28-30 hold x & 7, bits 24-26 hold y & 7, bits 16-23 hold z as a byte, and bits 0-15
    // hold the tile. For example, x = 13, y = 2, z = -1 and tile 0x1234 give 0x52FF1234.
    return (quint32(item.X() & 7) << 28) | (quint32(item.Y() & 7) << 24) | (quint32(quint8(item.Z())) << 16) | quint32(item.TileID());
}

void SortStatics(std::vector<TStaticItem *> &items)
{
    const std::size_t n = items.size();
    if (n == 0)
        return;
    // A 1-based max-heap over positions 1..n; position 0 holds the element
    // being sifted. The exact moves decide where equal keys end up.
    std::vector<TStaticItem *> heap(n + 1);
    std::vector<quint32> key(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        heap[i + 1] = items[i];
        key[i + 1] = StaticSortKey(*items[i]);
    }
    std::size_t m = n;
    auto sift = [&](std::size_t k) {
        heap[0] = heap[k];
        key[0] = key[k];
        while (2 * k <= m) {
            std::size_t c = 2 * k;
            // Takes the larger child, and the left child when both keys are equal.
            if (c < m && key[c] < key[c + 1])
                ++c;
            // Stopping at >= means the sifted element never sinks below a child with an equal key.
            if (key[0] >= key[c])
                break;
            heap[k] = heap[c];
            key[k] = key[c];
            k = c;
        }
        heap[k] = heap[0];
        key[k] = key[0];
    };
    // Builds the heap bottom-up from the last parent, n / 2. With n = 1 the loop does not run.
    for (std::size_t k = n / 2; k >= 1; --k)
        sift(k);
    // Each round moves the current maximum to position m and shrinks the heap, so the result is
    // ascending.
    while (m > 1) {
        std::swap(heap[1], heap[m]);
        std::swap(key[1], key[m]);
        --m;
        sift(1);
    }
    for (std::size_t i = 0; i < n; ++i)
        items[i] = heap[i + 1];
}

// ---- TStaticBlock

TStaticBlock::TStaticBlock(qint16 bx, qint16 by)
    : TWorldBlock(bx, by)
{
}

QByteArray TStaticBlock::ReadRun(TStream *data, const TGenericIndex *entry)
{
    // A missing stream, a missing entry, or a Lookup of -1 gives an empty run, and so does a Size
    // of 0.
    if (!data || !entry || entry->Lookup == -1)
        return {};
    if (entry->Lookup < 0 || entry->Size < 0)
        throw EMulError(QStringLiteral("%1: static block record run at offset %2 with size %3 is invalid")
                            .arg(data->name())
                            .arg(entry->Lookup)
                            .arg(entry->Size));
    data->seek(entry->Lookup, TSeekOrigin::Begin);
    return data->readBytes(entry->Size);
}

TStaticBlock::TStaticBlock(TStream *data, qint16 bx, qint16 by, const TGenericIndex *entry)
    : TWorldBlock(bx, by)
{
    const QByteArray run = ReadRun(data, entry);
    TByteReader reader(run, data ? data->name() : QString());
    // Integer division drops any remainder: a 20-byte run gives 2 items and leaves 6 bytes unread.
    const int count = int(run.size() / TStaticItem::RecordSize);
    Items.reserve(count);
    for (int i = 0; i < count; ++i)
        Items.push_back(new TStaticItem(this, bx, by, reader));
}

TStaticBlock::~TStaticBlock()
{
    for (TStaticItem *item : Items)
        delete item;
}

TStaticBlock *TStaticBlock::Clone() const
{
    // The protected constructor reads nothing, so the copy holds only the cloned items.
    auto *copy = new TStaticBlock(X, Y);
    copy->Items.reserve(Items.size());
    for (const TStaticItem *item : Items)
        copy->Items.push_back(item->Clone());
    return copy;
}

int TStaticBlock::GetSize() const
{
    // Counts Items as they stand. Write also keeps their current order, so call Sort first when
    // file order is needed.
    return int(Items.size()) * TStaticItem::RecordSize;
}

void TStaticBlock::Write(TStream &stream) const
{
    QByteArray bytes(qsizetype(Items.size()) * TStaticItem::RecordSize, Qt::Uninitialized);
    char *p = bytes.data();
    for (const TStaticItem *item : Items) {
        item->WriteTo(p);
        p += TStaticItem::RecordSize;
    }
    stream.writeBytes(bytes);
}

// ---- TSeperatedStaticBlock

TSeperatedStaticBlock::TSeperatedStaticBlock(TStream *data, qint16 bx, qint16 by, const TGenericIndex *entry)
    : TStaticBlock(bx, by)
{
    const QByteArray run = ReadRun(data, entry);
    TByteReader reader(run, data ? data->name() : QString());
    const int count = int(run.size() / TStaticItem::RecordSize);
    for (int i = 0; i < count; ++i) {
        auto *item = new TStaticItem(this, bx, by, reader);
        // The cell comes from the item's own coordinates masked to 0..7, so even an unmasked
        // offset lands in one of the 64 cells.
        Cells[CellIndex(item->X(), item->Y())].push_back(item);
    }
}

TSeperatedStaticBlock::~TSeperatedStaticBlock()
{
    // The cell lists own the items; Items only refers to them.
    Items.clear();
    for (auto &cell : Cells)
        for (TStaticItem *item : cell)
            delete item;
}

TSeperatedStaticBlock *TSeperatedStaticBlock::Clone() const
{
    // With no stream, ReadRun returns an empty run, so the copy starts with empty cells. Its Items
    // stays empty until RefreshList is called.
    auto *copy = new TSeperatedStaticBlock(nullptr, X, Y);
    for (int i = 0; i < 64; ++i) {
        copy->Cells[i].reserve(Cells[i].size());
        for (const TStaticItem *item : Cells[i])
            copy->Cells[i].push_back(item->Clone());
    }
    return copy;
}

int TSeperatedStaticBlock::ItemCount() const
{
    int n = 0;
    for (const auto &cell : Cells)
        n += int(cell.size());
    return n;
}

std::vector<TStaticItem *> TSeperatedStaticBlock::SortedItems() const
{
    std::vector<TStaticItem *> list;
    list.reserve(ItemCount());
    for (const auto &cell : Cells)
        list.insert(list.end(), cell.begin(), cell.end());
    SortStatics(list);
    return list;
}

void TSeperatedStaticBlock::RefreshList()
{
    // The old contents of Items are only replaced, not deleted, because the cells own the items.
    Items = SortedItems();
}

int TSeperatedStaticBlock::GetSize() const
{
    return ItemCount() * TStaticItem::RecordSize;
}

void TSeperatedStaticBlock::Write(TStream &stream) const
{
    // Sorts a fresh list built from the cells, so Write does not depend on Items being current.
    const std::vector<TStaticItem *> list = SortedItems();
    QByteArray bytes(qsizetype(list.size()) * TStaticItem::RecordSize, Qt::Uninitialized);
    char *p = bytes.data();
    for (const TStaticItem *item : list) {
        item->WriteTo(p);
        p += TStaticItem::RecordSize;
    }
    stream.writeBytes(bytes);
}
