// Streams and the index record: write-through cache and short reads.
#include "PlatformFileLock.h"
#include "TestFiles.h"
#include "UBufferedStreams.h"
#include "UGenericIndex.h"
#include "UMulError.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace TestFiles;

TEST(BufferedReader, WritesReachFileAndMemoryAlikeAndExtendWithZeros)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("idx.mul"));
    writeAll(path, indexRecord(10, 20, 30));
    TBufferedReader reader(new TFileStream(path, TFileStream::Mode::ReadWriteShared), true);
    // The file holds one 12-byte record.
    ASSERT_EQ(reader.size(), 12);

    // Entry 3 lies beyond the end: the gap must be zero in both copies.
    TGenericIndex entry;
    entry.Lookup = 7;
    entry.Size = 8;
    entry.Extra = -1;
    // Offset 36 is 24 bytes past the end at 12.
    reader.seek(3 * 12, TSeekOrigin::Begin);
    entry.Write(reader);

    // 12 + 24 + 12 = 48 bytes: the old record, the zero fill for records 1 and 2, then the new
    // record.
    const QByteArray expected = indexRecord(10, 20, 30) + QByteArray(24, '\0') + indexRecord(7, 8, -1);
    EXPECT_EQ(reader.cachedBytes(), expected);
    EXPECT_EQ(readAll(path), expected);
    reader.seek(0, TSeekOrigin::Begin);
    // Reading from the same reader after the write shows its cache still holds the first record.
    TGenericIndex first(reader);
    EXPECT_EQ(first.Lookup, 10);
    EXPECT_EQ(first.Extra, 30);
}

TEST(GenericIndex, ShortReadLeavesMissingFieldsZeroAndCountsAsUsed)
{
    // These six bytes are Lookup's four and the first two of Size. Size still reads 5, so its
    // value sits in those low-order bytes, and the absent Extra stays 0.
    TMemoryStream s(indexRecord(-1, 5, 6).left(6));
    TGenericIndex e(s);
    EXPECT_EQ(e.Lookup, -1);
    EXPECT_EQ(e.Size, 5);
    EXPECT_EQ(e.Extra, 0);

    TMemoryStream empty;
    // An empty stream gives Lookup 0 rather than -1, so the entry counts as used with size 0.
    TGenericIndex past(empty);
    EXPECT_TRUE(past.IsUsed());
    EXPECT_EQ(past.Lookup, 0);
    EXPECT_EQ(past.Size, 0);
}

TEST(GenericIndex, CloneCopiesFieldsButNotTheId)
{
    TGenericIndex e;
    e.ID = 42;
    e.Lookup = 1;
    e.Size = 2;
    e.Extra = 3;
    std::unique_ptr<TGenericIndex> c(e.Clone());
    EXPECT_EQ(c->ID, 0);
    EXPECT_EQ(c->Lookup, 1);
    EXPECT_EQ(c->Size, 2);
    EXPECT_EQ(c->Extra, 3);
}

TEST(Streams, CopyAndExactReadsReportTheStream)
{
    TMemoryStream src(QByteArray("abcdef"));
    TMemoryStream dst;
    src.seek(2, TSeekOrigin::Begin);
    // copyFrom takes 3 bytes from src's current position 2.
    dst.copyFrom(src, 3);
    EXPECT_EQ(dst.bytes(), QByteArray("cde"));
    // copyAllFrom starts at src's beginning although src stood at 5, and appends after cde, where
    // dst's position was left.
    dst.copyAllFrom(src);
    EXPECT_EQ(dst.bytes(), QByteArray("cdeabcdef"));
    src.seek(4, TSeekOrigin::Begin);
    // Position 4 leaves 2 bytes, so an exact read of 3 throws.
    EXPECT_THROW(src.readBytes(3), EMulError);
    char buf[8];
    EXPECT_EQ(src.read(buf, 8), 2); // a short read at the end is not an error
}

TEST(FileStream, SecondWriterIsRefusedWhilePlainReadersAreNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("art.mul"));
    writeAll(path, QByteArray("data"));
    TFileStream writer(path, TFileStream::Mode::ReadWriteShared);
    // While a writer holds the file, even a read-only open is refused.
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::ReadWriteShared), EMulError);
    EXPECT_THROW(TFileStream(path, TFileStream::Mode::ReadOnlyShared), EMulError);
    EXPECT_EQ(readAll(path), QByteArray("data"));

    QTemporaryDir dir2;
    const QString other = dir2.filePath(QStringLiteral("hues.mul"));
    writeAll(other, QByteArray("x"));
    TFileStream reader1(other, TFileStream::Mode::ReadOnlyShared);
    EXPECT_NO_THROW(TFileStream(other, TFileStream::Mode::ReadOnlyShared));
    // An open reader refuses a writer but not another reader.
    EXPECT_THROW(TFileStream(other, TFileStream::Mode::ReadWriteShared), EMulError);
}

TEST(FileStream, OwnFilesScopeSharesOnlyThisProcesssLocks)
{
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("art.mul"));
    const QString foreign = dir.filePath(QStringLiteral("hues.mul"));
    writeAll(held, QByteArray("data"));
    writeAll(foreign, QByteArray("x"));
    {
        TFileStream writer(held, TFileStream::Mode::ReadWriteShared);
        // A lock taken outside the streams stands for another program's.
        const int other = ::open(QFile::encodeName(foreign).constData(), O_RDWR);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        {
            // Inside the scope, opens on a file this process already holds succeed in both modes,
            // while a lock taken outside the streams still refuses.
            const Platform::TOwnFilesScope scope;
            EXPECT_NO_THROW(TFileStream(held, TFileStream::Mode::ReadOnlyShared));
            EXPECT_NO_THROW(TFileStream(held, TFileStream::Mode::ReadWriteShared));
            EXPECT_THROW(TFileStream(foreign, TFileStream::Mode::ReadOnlyShared), EMulError);
        }
        // Once the scope ends, the process's own lock refuses again.
        EXPECT_THROW(TFileStream(held, TFileStream::Mode::ReadOnlyShared), EMulError);
        ::close(other);
    }
    // Once the holder is gone the file is nobody's: a scope finds no lock of ours.
    TFileStream reader(held, TFileStream::Mode::ReadOnlyShared);
    EXPECT_THROW(TFileStream(held, TFileStream::Mode::ReadWriteShared), EMulError);
}

TEST(FileStream, MissingFileNamesThePath)
{
    try {
        TFileStream s(QStringLiteral("/nonexistent/dir/art.mul"), TFileStream::Mode::ReadOnlyShared);
        FAIL();
    } catch (const EMulError &e) {
        // The error names the path that failed to open.
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/dir/art.mul")));
    }
}
