// Statics defragmentation: packed layout, refusal of bad entries, and failures half-way.
#include "MapFixture.h"
#include "TestFiles.h"
#include "UBufferedStreams.h"
#include "UMapFileCheck.h"
#include "UMulError.h"
#include "UStaticsDefrag.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MapFixture;

namespace {

// Builds count 7-byte records of one tile with x cycling 0 to 7. For example, run(2, 3) is 21
// bytes.
QByteArray run(int tile, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += staticRecord(quint16(tile), quint8(i % 8), 0, 0, 0);
    return out;
}

// Index with a gap, a shared run, an unused entry, an empty used entry and
// a negative size; the runs lie in reverse order in the file.
struct Fixture
{
    QByteArray index;
    QByteArray data;
    Fixture()
    {
        // The layout is 5 filler bytes, run(2, 3) at offset 5, 9 filler bytes, run(1, 2) at offset
        // 35, then 4 filler bytes, for 53 bytes in all.
        data = QByteArray(5, 'g') + run(2, 3) + QByteArray(9, 'g') + run(1, 2) + QByteArray(4, 'g');
        const qint32 two = 5;
        const qint32 one = 5 + 21 + 9;
        // The six entries are: block 0 on run one; block 1 unused with size 99; block 2 on run
        // two; block 3 on run one again; block 4 used but empty; block 5 on run two with size -3.
        // Each has a distinct third field, 11 to 16, so any change to that field would show.
        index = indexRecord(one, 14, 11) + indexRecord(-1, 99, 12) + indexRecord(two, 21, 13) + indexRecord(one, 14, 14) +
                indexRecord(0, 0, 15) + indexRecord(two, -3, 16);
    }
};

TEST(DefragmentStatics, PacksRunsInIndexOrder)
{
    Fixture f;
    TMemoryStream index(f.index);
    TMemoryStream statics(f.data);
    QList<std::pair<int, int>> reports;
    // The callback receives (max, pos) pairs, and the final report must be (0, 0).
    const auto r = DefragmentStatics(index, statics, [&](int max, int pos) { reports << std::pair{max, pos}; });
    EXPECT_EQ(r.SizeBefore, f.data.size());
    // 14 + 21 + 14 = 49 bytes: the shared run is stored twice, once for each entry, and all filler
    // is dropped.
    EXPECT_EQ(r.SizeAfter, 14 + 21 + 14);
    EXPECT_EQ(statics.bytes(), run(1, 2) + run(2, 3) + run(1, 2));
    // Lookups become 0, 14 and 35 in index order. The unused entry keeps -1 and 99. The empty
    // entry and the size -3 entry both point at the end, 49, and keep their sizes. Every third
    // field is unchanged.
    EXPECT_EQ(index.bytes(), indexRecord(0, 14, 11) + indexRecord(-1, 99, 12) + indexRecord(14, 21, 13) + indexRecord(35, 14, 14) +
                                 indexRecord(49, 0, 15) + indexRecord(49, -3, 16));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.back(), (std::pair{0, 0}));
}

TEST(DefragmentStatics, OnFilesThroughTheBufferedIndex)
{
    QTemporaryDir dir;
    Fixture f;
    const QString idx = dir.filePath(QStringLiteral("staidx0.mul"));
    const QString sta = dir.filePath(QStringLiteral("statics0.mul"));
    TestFiles::writeAll(idx, f.index);
    TestFiles::writeAll(sta, f.data);
    {
        // The index is read through the buffered reader, so its cached bytes must match what
        // reached the file.
        TBufferedReader index(new TFileStream(idx, TFileStream::Mode::ReadWriteShared), true);
        TFileStream statics(sta, TFileStream::Mode::ReadWriteShared);
        DefragmentStatics(index, statics);
        EXPECT_EQ(index.cachedBytes(), TestFiles::readAll(idx));
    }
    // The statics file is read back after the block closes its streams.
    EXPECT_EQ(TestFiles::readAll(sta), run(1, 2) + run(2, 3) + run(1, 2));
}

TEST(DefragmentStatics, BadEntriesChangeNothing)
{
    const QByteArray data = run(1, 4);
    // The three indexes are refused for these reasons: an entry at 21 with 14 bytes ending past
    // the 28-byte data; a negative lookup other than -1; and 29 bytes from offset 0 in 28.
    const QByteArray bad[] = {indexRecord(0, 7) + indexRecord(21, 14), indexRecord(-5, 7), indexRecord(0, 29)};
    for (const QByteArray &records : bad) {
        TMemoryStream index(records);
        TMemoryStream statics(data);
        try {
            DefragmentStatics(index, statics);
            ADD_FAILURE() << "defragmented a bad index";
        } catch (const EMulError &e) {
            // A refusal must say that nothing was changed, and both streams are then compared byte
            // for byte.
            EXPECT_TRUE(e.message().contains(QStringLiteral("nothing was changed")));
        }
        EXPECT_EQ(index.bytes(), records);
        EXPECT_EQ(statics.bytes(), data);
    }
}

// A memory stream that fails after a number of writes or on resizing.
class FailingStream : public TMemoryStream
{
public:
    using TMemoryStream::TMemoryStream;
    // -1 never fails. n >= 0 allows n more writes, then throws on the next. So 0 fails the very
    // first write.
    int writesLeft = -1;
    // Fails one setSize call, then behaves normally.
    bool failResize = false;
    qint64 write(const void *buffer, qint64 count) override
    {
        if (writesLeft == 0) {
            writesLeft = -1; // the restore may write again
            throw EMulError(QStringLiteral("disk full"));
        }
        if (writesLeft > 0)
            --writesLeft;
        return TMemoryStream::write(buffer, count);
    }
    void setSize(qint64 size) override
    {
        if (failResize) {
            failResize = false;
            throw EMulError(QStringLiteral("cannot resize"));
        }
        TMemoryStream::setSize(size);
    }
};

TEST(DefragmentStatics, FailureHalfWayRestoresBothFiles)
{
    Fixture f;
    struct Case
    {
        const char *what;
        int staticsWrites;
        int indexWrites;
        bool resize;
    };
    // The three cases fail the first statics write, the first index write, or the final resize of
    // the statics file.
    const Case cases[] = {
        {"writing the packed data", 0, -1, false},
        {"writing the index", -1, 0, false},
        {"cutting the statics file", -1, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FailingStream index(f.index);
        FailingStream statics(f.data);
        statics.writesLeft = c.staticsWrites;
        index.writesLeft = c.indexWrites;
        statics.failResize = c.resize;
        EXPECT_THROW(DefragmentStatics(index, statics), EMulError);
        // Whatever step failed, both streams must hold their original bytes.
        EXPECT_EQ(index.bytes(), f.index);
        EXPECT_EQ(statics.bytes(), f.data);
    }
}

// A statics pair in a folder of its own: `blocks` index records, two of them
// used, and optionally a map file of `mapBytes` bytes beside it.
struct StaticsOnDisk
{
    QTemporaryDir dir;
    QString index, statics;
    StaticsOnDisk(const char *indexName, qint64 blocks, const QByteArray &records = {}, qint64 mapBytes = -1)
    {
        index = dir.filePath(QString::fromLatin1(indexName));
        statics = dir.filePath(QStringLiteral("statics.mul"));
        QByteArray bytes = records;
        // A default-constructed QByteArray is null, while QByteArray("") is empty but not null.
        // Only the null default builds the generated pair, so the empty-index case reaches the
        // check as an empty file.
        if (bytes.isNull()) {
            // Exactly two blocks are used, block 1 and the last block, behind 3 bytes of filler.
            Statics s{int(blocks)};
            s.data = QByteArray(3, 'g');
            s.put(1, run(1, 2));
            s.put(int(blocks - 1), run(2, 1));
            bytes = s.index;
            TestFiles::writeAll(statics, s.data);
        } else {
            // Custom records are checked against a 28-byte statics file of four records.
            TestFiles::writeAll(statics, run(1, 4));
        }
        TestFiles::writeAll(index, bytes);
        if (mapBytes >= 0) {
            QString map = QString::fromLatin1(indexName);
            // The map file's name replaces "staidx" case-insensitively with "map", so STAIDX2.MUL
            // becomes map2.MUL.
            map.replace(map.indexOf(QStringLiteral("staidx"), 0, Qt::CaseInsensitive), 6, QStringLiteral("map"));
            QFile f(dir.filePath(map));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(mapBytes));
        }
    }
    // The message of the refusal, or empty when the pair passes.
    QString check(const std::optional<TMapDimensions> &size = std::nullopt, TMapBeside beside = TMapBeside::Compare) const
    {
        TFileStream i(index, TFileStream::Mode::ReadOnlyShared);
        TFileStream s(statics, TFileStream::Mode::ReadOnlyShared);
        try {
            // CheckStaticsIndex reports a refusal only by throwing, so an empty string here means
            // the pair passed.
            CheckStaticsIndex(i, s, size, beside);
        } catch (const EMulError &e) {
            return e.message();
        }
        return {};
    }
};

TEST(CheckStaticsIndex, PassesAFacetOfAnySize)
{
    struct Case
    {
        const char *what;
        const char *name;
        qint64 blocks;
        qint64 mapBytes;
    };
    // Each block count must pass without a matching map. With the map beside, 16384 blocks match
    // 16384 * 196 bytes.
    const Case cases[] = {
        {"custom size", "staidx1.mul", 6144, -1},
        {"Malas or Ter Mur, named", "staidx3.mul", 81920, -1},
        {"Malas or Ter Mur, unnamed", "staidx.mul", 81920, -1},
        {"a few blocks", "staidx7.mul", 16, -1},
        {"with the map beside", "STAIDX2.MUL", 16384, 16384 * 196},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StaticsOnDisk pair(c.name, c.blocks, {}, c.mapBytes);
        EXPECT_EQ(pair.check(), QString());
    }
    // A facet opened with its map: the size given is the map's, whatever lies beside.
    const StaticsOnDisk pair("staidx0.mul", 4, {}, 9 * 196);
    EXPECT_EQ(pair.check(TMapDimensions{16, 16}, TMapBeside::Ignore), QString());
}

TEST(CheckStaticsIndex, RefusesAnIndexThatCannotBeTheStatics)
{
    struct Case
    {
        const char *what;
        QByteArray records;
        qint64 mapBytes;
        std::optional<TMapDimensions> size;
        const char *message;
    };
    // Two records make 24 bytes: a 7-byte run at offset 0 and an unused entry.
    const QByteArray two = indexRecord(0, 7) + indexRecord(-1, 0);
    // The cases rest on this arithmetic: chopping 5 bytes leaves 19; 10 bytes is not a multiple of
    // 7; 21 + 14 runs past the 28-byte statics; 3 blocks and 2 * 196 + 1 bytes both differ from 2
    // whole blocks; and 16 x 16 cells need 4 blocks.
    const Case cases[] = {
        {"empty index", QByteArray(""), -1, std::nullopt, "the index is empty"},
        {"cut inside a record", two.chopped(5), -1, std::nullopt, "19 bytes are not a whole number of 12-byte index records"},
        // An art index: runs of any length.
        {"foreign index", indexRecord(0, 10) + indexRecord(10, 12), -1, std::nullopt,
         "block 0 holds 10 bytes, not a whole number of 7-byte"},
        {"record outside the statics file", two + indexRecord(21, 14), -1, std::nullopt, "block 2 points at 14 bytes at offset 21"},
        {"negative size", indexRecord(0, -7), -1, std::nullopt, "block 0 points at -7 bytes"},
        {"map beside of another count", two, 3 * 196, std::nullopt, "2 blocks, but the map file"},
        {"map beside of partial blocks", two, 2 * 196 + 1, std::nullopt, "2 blocks, but the map file"},
        {"size given of another count", two, -1, TMapDimensions{16, 16}, "do not fit a map of 16 x 16 cells"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StaticsOnDisk pair("staidx0.mul", 2, c.records, c.mapBytes);
        const QString message = pair.check(c.size);
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.message))) << message.toStdString();
        // Every refusal must name both file paths.
        EXPECT_TRUE(message.contains(pair.index) && message.contains(pair.statics)) << message.toStdString();
    }
}

} // namespace
