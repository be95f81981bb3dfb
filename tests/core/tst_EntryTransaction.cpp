// Many entries stored at once: appended behind the old data, index records in one write, everything back on failure.
#include "TestFiles.h"
#include "UEntryTransaction.h"
#include "UMulError.h"
#include "URawProvider.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

const QByteArray kIndex = indexRecord(0, 4, 7) + indexRecord(-1, 0, -1) + indexRecord(4, 2, 9);

// A memory stream whose write number `failAt` (counted from 1) writes half
// of its bytes and then fails, as a full disk does; other writes succeed.
class THalfWriteStream : public TMemoryStream
{
public:
    using TMemoryStream::TMemoryStream;
    int failAt = 1;
    int writes = 0;
    qint64 write(const void *buffer, qint64 count) override
    {
        if (++writes == failAt) {
            TMemoryStream::write(buffer, count / 2);
            throw EMulError(QStringLiteral("memory: disk full"));
        }
        return TMemoryStream::write(buffer, count);
    }
};

class TSmallProvider : public TRawIndexedProvider
{
public:
    using TRawIndexedProvider::TRawIndexedProvider;
    qint64 EntryLimit() override { return 8; }
};

} // namespace

TEST(EntryTransaction, AppendsEveryEntryAndWritesTheIndexOnce)
{
    QTemporaryDir dir;
    const QString idx = dir.filePath(QStringLiteral("artidx.mul"));
    const QString data = dir.filePath(QStringLiteral("art.mul"));
    writeAll(data, QByteArray("AAAABB"));
    writeAll(idx, kIndex);
    TRawIndexedProvider p(data, false, idx);
    TEntryTransaction t(p);
    t.Put(2, "zz", 5);  // would fit in place, but old bytes are never overwritten
    t.Put(0, "xyz", 1); // replaced by the later Put below
    t.Put(5, "NEW", 3); // past the index end: records 3 and 4 become unused
    t.Put(0, "Q", 2);
    t.Put(1, {}, -1);
    EXPECT_EQ(t.Count(), 4);
    EXPECT_EQ(t.BytesStaged(), 6);
    t.Commit();
    // Appended in ID order behind the old end.
    EXPECT_EQ(readAll(data), QByteArray("AAAABBQzzNEW"));
    EXPECT_EQ(readAll(idx), indexRecord(6, 1, 2) + indexRecord(-1, 0, -1) + indexRecord(7, 2, 5) + indexRecord(-1, 0, 0) +
                                indexRecord(-1, 0, 0) + indexRecord(9, 3, 3));
    EXPECT_EQ(p.Index()->cachedBytes(), readAll(idx));
    std::unique_ptr<TMulBlock> b(p.GetBlock(5));
    b->ClearEvents();
    EXPECT_EQ(static_cast<TRawBlock *>(b.get())->Bytes, QByteArray("NEW"));
}

TEST(EntryTransaction, AFailureLeavesBothFilesAsBefore)
{
    // Refused before the first write: an ID outside the kind, a read-only provider.
    {
        TMemoryStream dataStream(QByteArray("AAAABB"));
        TMemoryStream indexStream(kIndex);
        TSmallProvider p(&dataStream, false, &indexStream);
        TEntryTransaction t(p);
        t.Put(1, "ok", 0);
        t.Put(8, "no", 0);
        EXPECT_THROW(t.Commit(), EMulError);
        EXPECT_EQ(dataStream.bytes(), QByteArray("AAAABB"));
        EXPECT_EQ(indexStream.bytes(), kIndex);
    }
    {
        TMemoryStream dataStream(QByteArray("AAAABB"));
        TMemoryStream indexStream(kIndex);
        TRawIndexedProvider p(&dataStream, true, &indexStream);
        TEntryTransaction t(p);
        t.Put(1, "ok", 0);
        EXPECT_THROW(t.Commit(), EMulError);
        EXPECT_EQ(dataStream.bytes(), QByteArray("AAAABB"));
    }

    // A write that fails half-way, in the data file or in the index (also
    // one that grows the index): the old index bytes go back, the data file
    // is cut to its old length.
    struct Case
    {
        const char *what;
        bool failIndex;
        int lastId;
    } cases[] = {{"data", false, 2}, {"index in place", true, 2}, {"index growing", true, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        THalfWriteStream dataStream(QByteArray("AAAABB"));
        THalfWriteStream indexStream(kIndex);
        (c.failIndex ? dataStream : indexStream).failAt = 0;
        TRawIndexedProvider p(&dataStream, false, &indexStream);
        TEntryTransaction t(p);
        t.Put(0, "xyxyxyxy", 0);
        t.Put(c.lastId, "CCCC", 0);
        EXPECT_THROW(t.Commit(), EMulError);
        EXPECT_EQ(dataStream.bytes(), QByteArray("AAAABB"));
        EXPECT_EQ(indexStream.bytes(), kIndex);
        EXPECT_EQ(p.Index()->cachedBytes(), kIndex);
    }
}
