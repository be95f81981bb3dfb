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
    // Rewrites both files, so tests that call it again inside a loop give each case the original
    // pair.
    void SetUp() override
    {
        idx = dir.filePath(QStringLiteral("artidx.mul"));
        data = dir.filePath(QStringLiteral("art.mul"));
        writeAll(data, QByteArray("AAAABB"));
        writeAll(idx, indexRecord(0, 4, 7) + indexRecord(-1, 0, -1) + indexRecord(4, 2, 9));
    }
    // Index records are 12 bytes, so ID 2 is bytes 24 to 35, and an ID past the end gives an empty
    // array.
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
    // Each case starts from ID 0 at 0 with size 4, ID 1 unused and ID 2 at 4 with size 2. For
    // example, CCC is longer than ID 2's 2 bytes, so it lands at the old end, offset 6, and the
    // record becomes 6, 3, 9. Extra is kept on each store to an existing record except the clear,
    // which sets it to -1.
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
        // The provider's cached copy of the index must match the file after every store.
        EXPECT_EQ(p.Index()->cachedBytes(), readAll(idx));
    }
    // The records an index grows by are unused, not empty used entries.
    EXPECT_EQ(record(3), indexRecord(-1, 0, 0));
}

TEST_F(PairFixture, ClearingPastTheIndexEndDoesNotGrowIt)
{
    const QByteArray idxBefore = readAll(idx);
    TRawIndexedProvider p(data, false, idx);
    TRawBlock empty;
    p.SetBlock(1000, &empty);
    EXPECT_EQ(readAll(idx), idxBefore);
    EXPECT_EQ(readAll(data), QByteArray("AAAABB"));
}

namespace {

// An index/data pair kind whose IDs stop at 8.
class TSmallProvider : public TRawIndexedProvider
{
public:
    using TRawIndexedProvider::TRawIndexedProvider;
    // IDs 0 to 7 are valid, and 8 is the first refused below.
    qint64 EntryLimit() override { return 8; }
};

// A memory stream that refuses every write after the first `allowed` ones.
class TFailingStream : public TMemoryStream
{
public:
    using TMemoryStream::TMemoryStream;
    int allowed = 0;
    qint64 write(const void *buffer, qint64 count) override
    {
        // The post-decrement counts the failing attempt too, and with the default 0 the very first
        // write throws, so every index write fails.
        if (allowed-- <= 0)
            throw EMulError(QStringLiteral("memory: disk full"));
        return TMemoryStream::write(buffer, count);
    }
};

} // namespace

TEST_F(PairFixture, AStoreThatFailsChangesNoByte)
{
    // IDs outside the kind's range are refused before anything is written.
    for (int id : {8, 99999999, -1}) {
        SCOPED_TRACE(id);
        TSmallProvider p(data, false, idx);
        TRawBlock block("NEW");
        block.ID = id;
        EXPECT_THROW(p.SetBlock(id, &block), EMulError);
        EXPECT_EQ(readAll(data), QByteArray("AAAABB"));
        EXPECT_EQ(readAll(idx), indexRecord(0, 4, 7) + indexRecord(-1, 0, -1) + indexRecord(4, 2, 9));
    }

    // The index write fails after the data was written: appended bytes are
    // cut off again, bytes written in place get their old value back.
    struct Case
    {
        const char *what;
        int id;
        QByteArray bytes;
    } cases[] = {{"appended", 2, "CCCC"}, {"in place", 0, "xy"}, {"growing the index", 6, "G"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray indexBytes = indexRecord(0, 4, 7) + indexRecord(-1, 0, -1) + indexRecord(4, 2, 9);
        TMemoryStream dataStream(QByteArray("AAAABB"));
        TFailingStream indexStream(indexBytes);
        TRawIndexedProvider p(&dataStream, false, &indexStream);
        TRawBlock block(c.bytes);
        block.ID = c.id;
        EXPECT_THROW(p.SetBlock(c.id, &block), EMulError);
        // Only the index stream fails, so the data stream had already been written and here shows
        // the undo.
        EXPECT_EQ(dataStream.bytes(), QByteArray("AAAABB"));
        EXPECT_EQ(indexStream.bytes(), indexBytes);
        EXPECT_EQ(p.Index()->cachedBytes(), indexBytes);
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
        // This listener copies the data file when it runs, and finding the new bytes there shows
        // the store came first.
        p.RegisterOnChangeEvent(TMulBlockEvent(&seenByListener, &seenByListener, [&](TMulBlock *) { seenByListener = readAll(data); }));
        // The block comes back as a raw pointer and is released with Finished.
        auto *block = static_cast<TRawBlock *>(p.GetBlock(2));
        EXPECT_EQ(block->Bytes, QByteArray("BB"));
        block->Bytes = "QQQQQ";
        block->Changed();
        block->Finished();
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(counter.lastId, 2);
        // In read-only mode the listeners still run once, but neither file changes.
        if (readOnly) {
            EXPECT_EQ(readAll(data), dataBefore);
            EXPECT_EQ(readAll(idx), idxBefore);
        } else {
            // Five bytes don't fit ID 2's two, so they are appended at the old end, 6.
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
    // A negative ID throws instead of reporting false.
    EXPECT_THROW(p.Exists(-1), EMulError);
}

TEST_F(PairFixture, EntryPointingOutsideTheDataFileIsAnErrorNamingIt)
{
    // Entry 0 reaches byte 54 of a 6-byte file, and entry 1 has a negative size.
    writeAll(idx, indexRecord(4, 50, 0) + indexRecord(0, -3, 0));
    TRawIndexedProvider p(data, true, idx);
    for (int id : {0, 1}) {
        try {
            std::unique_ptr<TMulBlock> b(p.GetBlock(id));
            FAIL() << "entry " << id << " was accepted";
        } catch (const EMulError &e) {
            // The message must name both the data file path and the entry ID.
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
    // The provider is destroyed while both blocks are still held.
    p.reset();
    const QByteArray dataBefore = readAll(data);
    // The change cannot be stored any more and says so; nothing is written.
    EXPECT_THROW(changedLater->Changed(), EMulError);
    EXPECT_EQ(readAll(data), dataBefore);
    // Releasing frees the blocks without reaching the freed provider (ASan checks).
    changedLater->Finished();
    held->Finished();
}
