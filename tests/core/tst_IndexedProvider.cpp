// The store rule of indexed providers, listeners, read-only mode and block lifetime.
#include "TestFiles.h"
#include "UMulError.h"
#include "URawProvider.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// A client pair on disk: entry 0 "AAAA" at 0, entry 1 unused, entry 2 "BB" at 4.
struct PairFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString idx, data;
    void SetUp() override
    {
        idx = dir.filePath(QStringLiteral("artidx.mul"));
        data = dir.filePath(QStringLiteral("art.mul"));
        writeAll(data, QByteArray("AAAABB"));
        writeAll(idx, indexRecord(0, 4, 7) + indexRecord(-1, 0, -1) + indexRecord(4, 2, 9));
    }
    QByteArray record(int id) { return readAll(idx).mid(id * 12, 12); }
};

struct Counter
{
    int calls = 0;
    int lastId = -1;
    void onChanged(TMulBlock *b)
    {
        ++calls;
        lastId = b->ID;
    }
};

} // namespace

TEST_F(PairFixture, StoreRuleInPlaceAppendAndClear)
{
    struct Case
    {
        const char *what;
        int id;
        QByteArray bytes;
        QByteArray expectedData;
        QByteArray expectedRecord;
    };
    const Case cases[] = {
        {"smaller fits in place, size lowered", 0, "xy", "xyAABB", indexRecord(0, 2, 7)},
        {"same size in place", 2, "zz", "AAAAzz", indexRecord(4, 2, 9)},
        {"larger is appended, old bytes stay as a gap", 2, "CCC", "AAAABBCCC", indexRecord(6, 3, 9)},
        {"unused entry always appends", 1, "D", "AAAABBD", indexRecord(6, 1, -1)},
        {"empty entry marks unused, data untouched", 0, "", "AAAABB", indexRecord(-1, 0, -1)},
        {"beyond the index end extends the index", 4, "E", "AAAABBE", indexRecord(6, 1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        TRawIndexedProvider p(data, false, idx);
        TRawBlock block(c.bytes);
        block.ID = c.id;
        p.SetBlock(c.id, &block);
        EXPECT_EQ(readAll(data), c.expectedData);
        EXPECT_EQ(record(c.id), c.expectedRecord);
        EXPECT_EQ(p.Index()->cachedBytes(), readAll(idx));
    }
}

TEST_F(PairFixture, ChangedBlockIsStoredBeforeListenersRunAndReadOnlyStoresNothing)
{
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        SetUp();
        const QByteArray dataBefore = readAll(data), idxBefore = readAll(idx);
        TRawIndexedProvider p(data, readOnly, idx);
        Counter counter;
        QByteArray seenByListener;
        p.RegisterOnChangeEvent(TMulBlockEvent(&counter, &Counter::onChanged));
        p.RegisterOnChangeEvent(TMulBlockEvent(&seenByListener, &seenByListener, [&](TMulBlock *) { seenByListener = readAll(data); }));
        auto *block = static_cast<TRawBlock *>(p.GetBlock(2));
        EXPECT_EQ(block->Bytes, QByteArray("BB"));
        block->Bytes = "QQQQQ";
        block->Changed();
        block->Finished();
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(counter.lastId, 2);
        if (readOnly) {
            EXPECT_EQ(readAll(data), dataBefore);
            EXPECT_EQ(readAll(idx), idxBefore);
        } else {
            EXPECT_EQ(seenByListener, QByteArray("AAAABBQQQQQ"));
            EXPECT_EQ(record(2), indexRecord(6, 5, 9));
        }
    }
}

TEST_F(PairFixture, ExistsAndEntriesPastTheIndexEnd)
{
    TRawIndexedProvider p(data, true, idx);
    EXPECT_TRUE(p.Exists(0));
    EXPECT_FALSE(p.Exists(1));
    EXPECT_TRUE(p.Exists(100)); // past the end reads as Lookup 0, Size 0
    std::unique_ptr<TMulBlock> b(p.GetBlock(100));
    b->ClearEvents();
    EXPECT_EQ(b->GetSize(), 0);
    EXPECT_THROW(p.Exists(-1), EMulError);
}

TEST_F(PairFixture, EntryPointingOutsideTheDataFileIsAnErrorNamingIt)
{
    writeAll(idx, indexRecord(4, 50, 0) + indexRecord(0, -3, 0));
    TRawIndexedProvider p(data, true, idx);
    for (int id : {0, 1}) {
        try {
            std::unique_ptr<TMulBlock> b(p.GetBlock(id));
            FAIL() << "entry " << id << " was accepted";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(data)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("entry %1").arg(id))) << e.message().toStdString();
        }
    }
}

TEST_F(PairFixture, BlocksOutliveTheirProviderSafely)
{
    auto p = std::make_unique<TRawIndexedProvider>(data, false, idx);
    TMulBlock *held = p->GetBlock(0);
    TMulBlock *changedLater = p->GetBlock(2);
    p.reset();
    const QByteArray dataBefore = readAll(data);
    // The change cannot be stored any more and says so; nothing is written.
    EXPECT_THROW(changedLater->Changed(), EMulError);
    EXPECT_EQ(readAll(data), dataBefore);
    // Releasing frees the blocks without reaching the freed provider (ASan checks).
    changedLater->Finished();
    held->Finished();
}
