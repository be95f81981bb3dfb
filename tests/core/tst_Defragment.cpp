// Defragmentation: packed layout, refusal of bad records, and failure half-way.
#include "TestFiles.h"
#include "UMulError.h"
#include "URawProvider.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// A memory stream that fails once a number of writes went through.
class FailingStream : public TMemoryStream
{
public:
    explicit FailingStream(QByteArray bytes)
        : TMemoryStream(std::move(bytes))
    {
    }
    // Negative means writes never fail, zero makes the next write throw, and a positive value is
    // the number of writes still allowed before that.
    int writesLeft = -1;
    qint64 write(const void *buffer, qint64 count) override
    {
        // The throw comes before any byte is passed on, so the failing write leaves the stream as
        // it was.
        if (writesLeft == 0)
            throw EMulError(QStringLiteral("disk full"));
        // Only positive counts go down, so -1 stays unlimited and 0 stays armed.
        if (writesLeft > 0)
            --writesLeft;
        return TMemoryStream::write(buffer, count);
    }
};

// Reads every ID below IndexCount and gives the entry's bytes, or the marker "<unused>" where
// Exists is false, so comparing two lists checks both content and usage.
QList<QByteArray> allEntries(TRawIndexedProvider &p)
{
    QList<QByteArray> out;
    for (int id = 0; id < p.IndexCount(); ++id) {
        std::unique_ptr<TMulBlock> b(p.GetBlock(id));
        b->ClearEvents();
        out << (p.Exists(id) ? static_cast<TRawBlock *>(b.get())->Bytes : QByteArray("<unused>"));
    }
    return out;
}

// Gaps, an entry shared by two records, an unused one and an empty used one.
QByteArray fragmentedData()
{
    // Read through fragmentedIndex, ID 0 and ID 3 both point at AAAA at offset 2, ID 2 at BB at 9
    // and ID 4 at CCC at 12. ID 1 is unused and ID 5 is used with size 0, and the dots are gap
    // bytes no entry covers.
    return QByteArray("..AAAA...BB.CCC");
}
QByteArray fragmentedIndex()
{
    return indexRecord(2, 4, 1) + indexRecord(-1, 9, 2) + indexRecord(9, 2, 3) + indexRecord(2, 4, 4) + indexRecord(12, 3, 5) +
           indexRecord(0, 0, 6);
}

} // namespace

TEST(Defragment, PacksEntriesInIdOrderAndGivesSharedEntriesTheirOwnCopy)
{
    QTemporaryDir dir;
    const QString idx = dir.filePath(QStringLiteral("gumpidx.mul")), data = dir.filePath(QStringLiteral("gumpart.mul"));
    writeAll(data, fragmentedData());
    writeAll(idx, fragmentedIndex());
    TRawIndexedProvider p(data, false, idx);
    const QList<QByteArray> before = allEntries(p);
    std::vector<std::pair<int, int>> progress;
    // The lambda appends each (max, pos) pair it is called with.
    p.Defragment(TMulProgressEvent(&progress, &progress, [&](int max, int pos) { progress.emplace_back(max, pos); }));

    // ID 0 gets bytes 0 to 3, ID 2 gets 4 to 5, ID 3 its own AAAA at 6 to 9 and ID 4 gets 10 to
    // 12, 13 bytes in all. The unused record keeps its -1, 9, 2 as stored, and the empty one
    // points at the new end, 13.
    EXPECT_EQ(readAll(data), QByteArray("AAAABBAAAACCC"));
    EXPECT_EQ(readAll(idx), indexRecord(0, 4, 1) + indexRecord(-1, 9, 2) + indexRecord(4, 2, 3) + indexRecord(6, 4, 4) +
                                indexRecord(10, 3, 5) + indexRecord(13, 0, 6));
    EXPECT_EQ(allEntries(p), before);
    ASSERT_FALSE(progress.empty());
    // The final report has pos equal to max, and 72 is the index's six 12-byte records.
    EXPECT_EQ(progress.back(), std::make_pair(72, 72));
}

TEST(Defragment, AllUnusedLeavesEmptyDataAndUnchangedIndex)
{
    TMemoryStream data(QByteArray("garbage"));
    TMemoryStream index(indexRecord(-1, 3, 0) + indexRecord(-1, 0, -1));
    const QByteArray indexBefore = index.bytes();
    TRawIndexedProvider p(&data, false, &index);
    p.Defragment();
    EXPECT_EQ(data.size(), 0);
    EXPECT_EQ(index.bytes(), indexBefore);
}

TEST(Defragment, RefusesRecordsItCannotCopyAndChangesNothing)
{
    const QByteArray badIndexes[] = {
        indexRecord(0, 2, 0) + indexRecord(3, -1, 0), // negative size
        indexRecord(0, 2, 0) + indexRecord(5, 20, 0), // past the end of the data
        indexRecord(-7, 2, 0),                        // negative offset other than -1
    };
    for (const QByteArray &bad : badIndexes) {
        TMemoryStream data(QByteArray("0123456789"));
        TMemoryStream index(bad);
        TRawIndexedProvider p(&data, false, &index);
        EXPECT_THROW(p.Defragment(), EMulError);
        EXPECT_EQ(data.bytes(), QByteArray("0123456789"));
        EXPECT_EQ(index.bytes(), bad);
    }
}

TEST(Defragment, EveryEntryReadsBackTheSameAfterAFailureAtAnyWrite)
{
    // Fail the n-th write to the data file, for every n the pass makes.
    for (int failAt = 0; failAt < 12; ++failAt) {
        // failAt writes go through and the next one throws, and the loop ends at the first failAt
        // large enough for the pass to finish.
        SCOPED_TRACE(failAt);
        FailingStream data(fragmentedData());
        TMemoryStream index(fragmentedIndex());
        TRawIndexedProvider p(&data, false, &index);
        const QList<QByteArray> before = allEntries(p);
        data.writesLeft = failAt;
        bool failed = false;
        try {
            p.Defragment();
        } catch (const EMulError &) {
            failed = true;
        }
        data.writesLeft = -1;
        // Whether the pass stopped or not, every ID must still read the bytes it had before, so a
        // half-done pass may never leave a record pointing at bytes not yet written.
        EXPECT_EQ(allEntries(p), before);
        if (!failed) {
            EXPECT_EQ(data.bytes(), QByteArray("AAAABBAAAACCC"));
            break;
        }
    }
}

TEST(Defragment, ReadOnlyProviderDoesNothing)
{
    TMemoryStream data(fragmentedData());
    TMemoryStream index(fragmentedIndex());
    // The true argument opens the pair read-only, and Defragment then returns without throwing and
    // writes nothing.
    TRawIndexedProvider p(&data, true, &index);
    p.Defragment();
    EXPECT_EQ(data.bytes(), fragmentedData());
    EXPECT_EQ(index.bytes(), fragmentedIndex());
}
