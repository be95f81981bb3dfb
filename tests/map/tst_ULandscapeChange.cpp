// Undo of landscape edits: random edit sequences played back and forth, saving across them, and the byte-bounded stack.
#include "MapFixture.h"
#include "ULandscapeChange.h"
#include "UUndoStack.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace MapFixture;

namespace {

constexpr int BW = 6;
constexpr int BH = 5;

// Land altitudes vary; every other block holds a few statics, some of them
// out of sort order and one with an offset past the block, as files have.
std::unique_ptr<World> makeWorld()
{
    Statics s(BW * BH);
    for (int n = 0; n < BW * BH; n += 2) {
        QByteArray run = staticRecord(quint16(0x100 + n), 3, 2, 5, 0) + staticRecord(quint16(0x200 + n), 1, 1, 20, 7) +
                         staticRecord(quint16(0x300 + n), 1, 1, -3, 0);
        if (n == 4)
            run += staticRecord(0x444, 9, 2, 0, 0);
        s.put(n, run);
    }
    return std::make_unique<World>(BW, BH, mapBytes(BW, BH, [](int x, int y) { return Cell{quint16(3 + (x + y) % 4), qint8(x - y)}; }), s);
}

// Everything undo promises to restore: every cell, every cell list of
// statics in its order, and which blocks count as changed.
struct Snapshot
{
    QByteArray map;
    std::vector<std::vector<TStaticRecord>> statics;
    std::vector<int> changedMap;
    std::vector<int> changedStatics;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(TLandscape &l)
{
    Snapshot s;
    for (int bx = 0; bx < BW; ++bx)
        for (int by = 0; by < BH; ++by) {
            char bytes[TMapBlock::BlockSize];
            l.GetMapBlock(bx, by, true)->WriteTo(bytes);
            s.map.append(bytes, sizeof bytes);
            s.statics.push_back(l.StaticRecords(bx, by));
        }
    s.changedMap = l.ChangedBlockNumbers(0);
    s.changedStatics = l.ChangedBlockNumbers(1);
    return s;
}

// What the statics file holds for each block, through its index, in the
// form saving writes: offsets within the block, in sort order.
std::vector<std::vector<quint64>> fileStatics(TLandscape &l)
{
    std::vector<std::vector<quint64>> out;
    for (int bx = 0; bx < BW; ++bx)
        for (int by = 0; by < BH; ++by) {
            std::vector<quint64> block;
            for (const TStaticRecord &r : l.FileStaticRecords(bx, by))
                block.push_back(quint64(r.X & 7) << 56 | quint64(r.Y & 7) << 48 | quint64(quint8(r.Z)) << 40 | quint64(r.TileID) << 16 |
                                quint16(r.Hue));
            std::sort(block.begin(), block.end());
            out.push_back(block);
        }
    return out;
}

TStaticItem *anyStatic(TLandscape &l, QRandomGenerator &rng)
{
    for (int tries = 0; tries < 50; ++tries) {
        TSeperatedStaticBlock *b = l.GetStaticBlock(int(rng.bounded(BW)), int(rng.bounded(BH)), true);
        std::vector<TStaticItem *> items;
        for (auto &cell : b->Cells)
            items.insert(items.end(), cell.begin(), cell.end());
        if (!items.empty())
            return items[rng.bounded(quint32(items.size()))];
    }
    return nullptr;
}

// One edit as the map editor makes it: touch first, then change through
// the landscape's own calls. Returns the change, or null when it did nothing.
std::unique_ptr<TLandscapeChange> randomEdit(TLandscape &l, QRandomGenerator &rng)
{
    auto change = std::make_unique<TLandscapeChange>(l);
    const int x = int(rng.bounded(BW * 8));
    const int y = int(rng.bounded(BH * 8));
    switch (rng.bounded(8)) {
    case 0: { // draw land, maybe with a forced altitude
        change->TouchCell(x, y);
        TMapCell *cell = l.GetMapCell(x, y);
        cell->SetTileID(quint16(rng.bounded(0x4000)));
        if (rng.bounded(2))
            cell->SetZ(qint8(rng.bounded(-20, 20)));
        break;
    }
    case 1: { // set altitude of a rectangle of cells across blocks
        for (int i = 0; i < 12; ++i) {
            const int cx = qMin(x + i % 4, BW * 8 - 1), cy = qMin(y + i / 4, BH * 8 - 1);
            change->TouchCell(cx, cy);
            l.GetMapCell(cx, cy)->SetZ(qint8(rng.bounded(-128, 128)));
        }
        break;
    }
    case 2: { // draw a static
        change->TouchStatics(x / 8, y / 8);
        l.AddStatic(
            new TStaticItem(quint16(rng.bounded(0x4000)), qint16(x), qint16(y), qint8(rng.bounded(-10, 10)), qint16(rng.bounded(3))));
        break;
    }
    case 3: { // delete
        if (TStaticItem *s = anyStatic(l, rng)) {
            change->TouchStatics(s->Owner()->X, s->Owner()->Y);
            l.DeleteStatic(s);
        }
        break;
    }
    case 4: { // move, often into the next block
        if (TStaticItem *s = anyStatic(l, rng)) {
            const int tx = qBound(0, s->X() + int(rng.bounded(-8, 9)), BW * 8 - 1);
            const int ty = qBound(0, s->Y() + int(rng.bounded(-8, 9)), BH * 8 - 1);
            change->TouchStatics(s->Owner()->X, s->Owner()->Y);
            change->TouchStatics(tx / 8, ty / 8);
            l.MoveStatic(s, tx, ty);
        }
        break;
    }
    case 5: { // raise or lower
        if (TStaticItem *s = anyStatic(l, rng)) {
            change->TouchStatics(s->Owner()->X, s->Owner()->Y);
            l.ElevateStatic(s, s->Z() + (rng.bounded(2) ? 1 : -1));
        }
        break;
    }
    case 6: { // hue
        if (TStaticItem *s = anyStatic(l, rng)) {
            change->TouchStatics(s->Owner()->X, s->Owner()->Y);
            s->SetHue(qint16(rng.bounded(1, 100)));
        }
        break;
    }
    case 7: // clear all changes, now and then
        if (rng.bounded(6) == 0) {
            change->TouchChangedBlocks();
            l.DiscardChanges();
        }
        break;
    }
    if (!change->Finish())
        return nullptr;
    return change;
}

TEST(LandscapeChange, RandomEditsUndoToTheFilesAndRedoToTheEdits)
{
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        auto w = makeWorld();
        TLandscape &l = *w->landscape;
        const QByteArray mapFile = w->map.bytes(), indexFile = w->index.bytes(), staticsFile = w->statics.bytes();
        const Snapshot original = snapshot(l);
        ASSERT_TRUE(original.changedMap.empty() && original.changedStatics.empty());

        QRandomGenerator rng(seed);
        std::vector<std::unique_ptr<TLandscapeChange>> done;
        while (done.size() < 200)
            if (auto c = randomEdit(l, rng))
                done.push_back(std::move(c));
        const Snapshot edited = snapshot(l);
        ASSERT_FALSE(edited == original);

        for (auto it = done.rbegin(); it != done.rend(); ++it)
            (*it)->Undo();
        EXPECT_TRUE(snapshot(l) == original);
        EXPECT_FALSE(l.HasChanges());
        l.Save();
        EXPECT_EQ(w->map.bytes(), mapFile);
        EXPECT_EQ(w->index.bytes(), indexFile);
        EXPECT_EQ(w->statics.bytes(), staticsFile);

        for (auto &c : done)
            c->Redo();
        EXPECT_TRUE(snapshot(l) == edited);
    }
}

TEST(LandscapeChange, UndoAcrossASaveThenSavingGivesTheOriginalBack)
{
    auto w = makeWorld();
    TLandscape &l = *w->landscape;
    const QByteArray mapFile = w->map.bytes();
    const auto originalStatics = fileStatics(l);
    QRandomGenerator rng(11);
    std::vector<std::unique_ptr<TLandscapeChange>> done;
    while (done.size() < 200)
        if (auto c = randomEdit(l, rng))
            done.push_back(std::move(c));
    const Snapshot edited = snapshot(l);
    l.Save();
    EXPECT_FALSE(l.HasChanges());
    const QByteArray savedMap = w->map.bytes();

    for (auto it = done.rbegin(); it != done.rend(); ++it)
        (*it)->Undo();
    // Against the saved files the original state is a change again.
    EXPECT_TRUE(l.HasChanges());
    l.Save();
    EXPECT_EQ(w->map.bytes(), mapFile);
    // Grown runs were appended when saved, so the statics come back by
    // content, not at their old offsets.
    EXPECT_TRUE(fileStatics(l) == originalStatics);
    EXPECT_FALSE(l.HasChanges());

    for (auto &c : done)
        c->Redo();
    EXPECT_TRUE(snapshot(l).map == edited.map);
    EXPECT_TRUE(snapshot(l).statics == edited.statics);
    l.Save();
    EXPECT_EQ(w->map.bytes(), savedMap);
}

TEST(LandscapeChange, KeepsOnlyWhatChanged)
{
    auto w = makeWorld();
    TLandscape &l = *w->landscape;
    TLandscapeChange same(l);
    same.TouchCell(3, 3);
    same.TouchStatics(0, 0);
    l.GetMapCell(3, 3)->SetTileID(l.GetMapCell(3, 3)->TileID());
    EXPECT_FALSE(same.Finish());

    TLandscapeChange one(l);
    for (int x = 0; x < 16; ++x)
        one.TouchCell(x, 0);
    l.GetMapCell(9, 0)->SetZ(99);
    ASSERT_TRUE(one.Finish());
    EXPECT_EQ(one.CellCount(), 1);
    EXPECT_EQ(one.StaticBlockCount(), 0);
    EXPECT_LT(one.Bytes(), 512);
    EXPECT_EQ(l.ChangedBlockNumbers(0), std::vector<int>{BH});
    EXPECT_TRUE(l.ChangedBlockNumbers(1).empty());
}

// A command that counts its calls and claims a size.
class Sized : public TUndoCommand
{
public:
    Sized(int id, qint64 bytes, std::vector<int> *log)
        : TUndoCommand(QString::number(id))
        , m_id(id)
        , m_bytes(bytes)
        , m_log(log)
    {
    }
    qint64 Bytes() const override { return m_bytes; }
    TUndoCommand *Recreate() const override { return new Sized(m_id, m_bytes, m_log); }

protected:
    void Undo() override { m_log->push_back(-m_id); }
    void Redo() override { m_log->push_back(m_id); }

private:
    int m_id;
    qint64 m_bytes;
    std::vector<int> *m_log;
};

TEST(UndoStack, DropsTheOldestBeyondItsBytesWithoutReplayingAnything)
{
    std::vector<int> log;
    TUndoStack stack;
    stack.SetByteLimit(1000);
    for (int i = 1; i <= 4; ++i)
        stack.PushDone(new Sized(i, 200, &log));
    stack.setClean();
    stack.undo(); // 4 undone: the clean state is one step up
    EXPECT_EQ(log, std::vector<int>{-4});
    stack.PushDone(new Sized(5, 200, &log)); // replaces 4
    stack.PushDone(new Sized(6, 300, &log)); // 1100 bytes: down to 750
    EXPECT_EQ(log, std::vector<int>{-4});
    EXPECT_LE(stack.Bytes(), 750);
    EXPECT_EQ(stack.count(), 3);
    EXPECT_EQ(stack.text(0), QStringLiteral("3"));
    EXPECT_EQ(stack.index(), 3);
    EXPECT_FALSE(stack.isClean());

    // Undoing everything that is left goes down to 3 only.
    while (stack.canUndo())
        stack.undo();
    EXPECT_EQ(log, (std::vector<int>{-4, -6, -5, -3}));
    stack.redo();
    EXPECT_EQ(log.back(), 3);

    // An undone command is never dropped, or its successors would redo onto a
    // state they were not made for.
    TUndoStack small;
    small.SetByteLimit(100);
    small.PushDone(new Sized(1, 80, &log));
    small.PushDone(new Sized(2, 80, &log));
    EXPECT_EQ(small.count(), 1);
    small.undo();
    small.SetByteLimit(10);
    EXPECT_EQ(small.count(), 1);
    EXPECT_EQ(small.Bytes(), 80);
}

// An editor owns its stack as a child, so the stack dies while the editor is
// half destroyed: a signal from there would reach freed members.
TEST(UndoStack, SaysNothingWhileItIsDestroyed)
{
    std::vector<int> log;
    int heard = 0;
    {
        TUndoStack stack;
        stack.PushDone(new Sized(1, 10, &log));
        stack.setClean();
        stack.undo(); // not clean: clearing would change the clean state
        for (auto signal : {&QUndoStack::cleanChanged, &QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged})
            QObject::connect(&stack, signal, [&heard] { ++heard; });
        QObject::connect(&stack, &QUndoStack::indexChanged, [&heard] { ++heard; });
    }
    EXPECT_EQ(heard, 0);
}

} // namespace
