// Block states for undo: statics as records, comparisons with the files and settling.
#include "ULandscape.h"

#include "UGenericIndex.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

// Builds the loaded block's statics as records, going cell by cell and keeping each cell's stored
// order, which is the order FileStaticRecords produces. It returns an empty list when
// GetStaticBlock gives no block.
std::vector<TStaticRecord> TLandscape::StaticRecords(int bx, int by)
{
    std::vector<TStaticRecord> records;
    TSeperatedStaticBlock *block = GetStaticBlock(bx, by, true);
    if (!block)
        return records;
    records.reserve(std::size_t(block->ItemCount()));
    for (const auto &cell : block->Cells)
        for (const TStaticItem *item : cell)
            records.push_back({item->TileID(), item->X(), item->Y(), item->Hue(), item->Z()});
    return records;
}

// Decodes the block's run from the statics file into records. Each 7-byte record holds the tile id
// in bytes 0-1, the x and y offsets in bytes 2 and 3, z in byte 4 and the hue in bytes 5-6. A
// block outside the map gives an empty list, and a trailing partial record is skipped.
std::vector<TStaticRecord> TLandscape::FileStaticRecords(int bx, int by)
{
    std::vector<TStaticRecord> records;
    if (bx < 0 || bx >= Width || by < 0 || by >= Height)
        return records;
    const TGenericIndex entry = readIndexEntry(BlockNumber(bx, by));
    const QByteArray run = TStaticBlock::ReadRun(StaticsStream, &entry);
    // Each record is paired with its cell index so the sort below can group records by cell. For
    // example, with bx = 3, an x offset byte of 5 gives X = 29.
    std::vector<std::pair<int, TStaticRecord>> cells;
    cells.reserve(std::size_t(run.size() / TStaticItem::RecordSize));
    for (qsizetype at = 0; at + TStaticItem::RecordSize <= run.size(); at += TStaticItem::RecordSize) {
        const char *r = run.constData() + at;
        // The offsets are added as stored, as a loaded block does.
        const TStaticRecord record{qFromLittleEndian<quint16>(r), qint16(bx * 8 + quint8(r[2])), qint16(by * 8 + quint8(r[3])),
                                   qFromLittleEndian<qint16>(r + 5), qint8(r[4])};
        cells.emplace_back(TSeperatedStaticBlock::CellIndex(record.X, record.Y), record);
    }
    // A loaded block keeps each cell's statics in file order.
    std::stable_sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    records.reserve(cells.size());
    for (const auto &c : cells)
        records.push_back(c.second);
    return records;
}

// Replaces every static of the block with new items built from records, then settles the block. An
// undo or redo that restores what the file holds therefore leaves the block unchanged.
void TLandscape::SetStaticRecords(int bx, int by, const std::vector<TStaticRecord> &records)
{
    TSeperatedStaticBlock *block = GetStaticBlock(bx, by, true);
    if (!block)
        return;
    // New items make the block changed before the old ones go, so that it
    // stays in the persistent table (and out of the cache's reach) until it
    // is settled.
    block->MarkChanged(true);
    for (auto &cell : block->Cells) {
        for (TStaticItem *item : cell) {
            item->SetSelected(false);
            item->SetLocked(false);
            delete item;
        }
        cell.clear();
    }
    block->Items.clear();
    // Items are hung into the cell given by their own X and Y, so records do not need to be
    // grouped by cell.
    for (const TStaticRecord &r : records) {
        auto *item = new TStaticItem(r.TileID, r.X, r.Y, r.Z, r.Hue);
        block->Cells[std::size_t(TSeperatedStaticBlock::CellIndex(r.X, r.Y))].push_back(item);
        item->SetOwner(block);
    }
    SettleStaticBlock(bx, by);
}

// Reads one land cell straight from the map file. The offset is the block number times 196, plus
// the 4-byte header, plus 3 bytes per cell. For example, (10, 17) is in block (1, 2) at cell index
// 1 * 8 + 2 = 10, which is 30 bytes past the header. The read moves MapStream's position.
void TLandscape::FileCell(int x, int y, quint16 &tileId, qint8 &z)
{
    char raw[3];
    const int n = BlockNumber(x / 8, y / 8);
    MapStream->seek(qint64(n) * TMapBlock::BlockSize + 4 + 3 * ((y % 8) * 8 + x % 8), TSeekOrigin::Begin);
    MapStream->readBuffer(raw, sizeof raw);
    tileId = qFromLittleEndian<quint16>(raw);
    z = qint8(raw[2]);
}

// Every cell is settled either way. The block stays changed only when its 196 bytes as they stand,
// header included, differ from the file's bytes for that block.
void TLandscape::SettleMapBlock(int bx, int by)
{
    TMapBlock *block = GetMapBlock(bx, by, true);
    if (!block)
        return;
    char now[TMapBlock::BlockSize];
    char file[TMapBlock::BlockSize];
    block->WriteTo(now);
    MapStream->seek(qint64(BlockNumber(bx, by)) * TMapBlock::BlockSize, TSeekOrigin::Begin);
    MapStream->readBuffer(file, sizeof file);
    for (TMapCell &cell : block->Cells)
        cell.Settle();
    block->SetChanged(std::memcmp(now, file, sizeof now) != 0);
}

void TLandscape::SettleStaticBlock(int bx, int by)
{
    TSeperatedStaticBlock *block = GetStaticBlock(bx, by, true);
    if (!block)
        return;
    // The flag starts as true so that a run the files cannot give back leaves the block changed.
    bool differs = true;
    try {
        // Both lists are in cell order and then stored order, so the same statics in the same
        // order compare equal.
        differs = StaticRecords(bx, by) != FileStaticRecords(bx, by);
    } catch (const EMulError &) {
        // A run the files cannot give back: keep the block to be written.
    }
    for (const auto &cell : block->Cells)
        for (TStaticItem *item : cell)
            item->Settle();
    block->SetChanged(differs);
}

// Lists, in ascending order, the numbers of the persistent blocks in the given slot that are
// marked changed. Empty entries are skipped.
std::vector<int> TLandscape::ChangedBlockNumbers(int slot) const
{
    std::vector<int> numbers;
    for (std::size_t n = 0; n < PersistentBlocks.size(); ++n)
        if (const TWorldBlock *b = PersistentBlocks[n][std::size_t(slot)]; b && b->Changed())
            numbers.push_back(int(n));
    return numbers;
}
