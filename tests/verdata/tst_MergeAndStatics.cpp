// Verdata merge and statics-to-verdata.
#include "UMulError.h"
#include "UStaticsToVerdata.h"
#include "UVerdataMerge.h"
#include "VerdataFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

using namespace TestFiles;
using namespace VerdataFixtures;

namespace {

// Fixture for the merge tests: each test gets its own temporary directory, `file` writes bytes
// under a name there and returns the full path, and `out` is the shared target path that every
// merge writes to.
class MergeTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString p = dir.filePath(name);
        writeAll(p, bytes);
        return p;
    }
    QString out() const { return dir.filePath(QStringLiteral("out.mul")); }
};

// Shared entries. x and x2 share their first two fields, so they address the same record; that is
// what the precedence cases below depend on.
const Entry x{4, 0x4010, pattern(5, 1), 1};
const Entry y{12, 3, pattern(3, 2), 2};
const Entry z{2, 9, pattern(2, 3), 3};

} // namespace

// Traces each option pair through the sources {x, y, noData} and {x2, z}. Overwrite plus sort
// drops x for the later x2 and orders by the first field, then the second, giving noData, z, x2,
// y. Overwrite without sort leaves the survivor x2 at its place in b, giving y, noData, x2, z.
// Keep-all without sort simply concatenates both sources.
TEST_F(MergeTest, PrecedenceAndOrderFollowTheOptions)
{
    const Entry x2{4, 0x4010, pattern(7, 9), 5};
    const Entry noData{2, 1, pattern(4, 0), 6, true};
    const QString a = file(QStringLiteral("a.mul"), block({x, y, noData}));
    const QString b = file(QStringLiteral("b.mul"), block({x2, z}));
    struct Case
    {
        const char *what;
        TVerdataMergeOptions options;
        std::vector<Entry> expected;
    } cases[] = {
        {"overwrite, sorted", {true, true}, {noData, z, x2, y}},
        {"overwrite, unsorted: the survivor takes the later place", {true, false}, {y, noData, x2, z}},
        {"keep all, unsorted", {false, false}, {x, y, noData, x2, z}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The return value is the number of entries written, so each case compares it with the
        // length of its expected list.
        EXPECT_EQ(MergeVerdata({a, b}, out(), c.options), int(c.expected.size()));
        EXPECT_EQ(readAll(out()), block(c.expected));
    }

    // Within one file a later header beats an earlier one too; one file
    // merged without options is rewritten unchanged.
    const QString twice = file(QStringLiteral("twice.mul"), block({x, y, x2}));
    // Within one file {x, y, x2}, overwrite drops the earlier x, leaving y, x2.
    MergeVerdata({twice}, out(), {true, false});
    EXPECT_EQ(readAll(out()), block({y, x2}));
    MergeVerdata({twice}, out(), {false, false});
    EXPECT_EQ(readAll(out()), block({x, y, x2}));
}

// Kind 77 is not dropped. With default options x (first field 4) is written before odd (77), so
// the default output is sorted.
TEST_F(MergeTest, KeepsUnknownKindsAndReportsProgress)
{
    const Entry odd{77, 1, pattern(3, 4)};
    const QString a = file(QStringLiteral("a.mul"), block({odd, x}));
    std::vector<std::pair<qint64, qint64>> overall;
    TVerdataMergeProgress progress;
    progress.Overall = [&](qint64 max, qint64 pos) { overall.push_back({max, pos}); };
    MergeVerdata({a}, out(), {}, progress);
    EXPECT_EQ(readAll(out()), block({x, odd}));
    ASSERT_FALSE(overall.empty());
    // Only the last report is checked: its position must equal its maximum, 3.
    EXPECT_EQ(overall.back(), std::make_pair(qint64(3), qint64(3)));
}

// Truncating b's last byte makes it invalid. The error must name that file, a missing source must
// throw too, and the earlier "previous" bytes in the target must survive both failures.
TEST_F(MergeTest, BadSourceLeavesTheTargetAsItWas)
{
    const QString good = file(QStringLiteral("good.mul"), block({x}));
    const QString bad = file(QStringLiteral("bad.mul"), block({y}).chopped(1));
    writeAll(out(), "previous");
    try {
        MergeVerdata({good, bad}, out());
        ADD_FAILURE() << "no error";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(bad)) << e.message().toStdString();
    }
    EXPECT_THROW(MergeVerdata({good, dir.filePath(QStringLiteral("missing.mul"))}, out()), EMulError);
    EXPECT_EQ(readAll(out()), QByteArray("previous"));
}

namespace {

// One statics pair: block records and the statics bytes they point into.
struct StaticsPair
{
    // Each record is offset, size and extra. An offset of -1 marks a block with no statics data.
    std::vector<std::array<qint32, 3>> records;
    QByteArray statics;
};

class StaticsTest : public MergeTest
{
protected:
    // The index is written as STAIDX0.MUL, while StaticsIndexPath yields lower-case "staidx". The
    // runs below therefore expect the index to be found regardless of letter case. The map gets
    // 196 zero bytes per index record.
    QString pair(const QString &sub, const StaticsPair &p)
    {
        QDir(dir.path()).mkpath(sub);
        writeAll(dir.filePath(sub + QStringLiteral("/STAIDX0.MUL")), index(p.records));
        // The map beside the index tells its size.
        writeAll(dir.filePath(sub + QStringLiteral("/map0.mul")), QByteArray(qsizetype(p.records.size()) * 196, '\0'));
        return file(sub + QStringLiteral("/Statics0.mul"), p.statics);
    }
};

} // namespace

TEST_F(StaticsTest, EmitsExactlyTheChangedBlocksInBlockOrder)
{
    // Items of 7 bytes; block 3 reordered, same size.
    const QByteArray i1 = pattern(7, 1), i2 = pattern(7, 2), i3 = pattern(7, 3);
    // Original offsets are i1@0 i2@7 i1@14 i2@21 i3@28 i1@35. Modified offsets are i1@0 i3@7 i2@14
    // i1@21 i3@28 i1@35. Blocks 1 to 5 differ and block 0 does not, which gives the count of 5
    // below.
    const StaticsPair original{{{0, 7, 0}, {7, 7, 5}, {-1, 0, 0}, {14, 14, 0}, {28, 7, 0}, {35, 7, 0}, {-1, 9, 1}},
                               i1 + i2 + i1 + i2 + i3 + i1};
    const StaticsPair modified{{{0, 7, 0},   // same
                                {0, 7, 6},   // Extra alone changed: emitted with the modified data
                                {7, 7, 0},   // new
                                {14, 14, 0}, // reordered items
                                {28, 14, 0}, // grown
                                {-1, 3, 0},  // removed: no data, Size and Extra from the modified record
                                {-1, 2, 1}}, // unused in both (sizes differ, ignored)
                               i1 + i3 + i2 + i1 + i3 + i1};
    const QString o = pair(QStringLiteral("orig"), original);
    const QString m = pair(QStringLiteral("mod"), modified);
    // Block 5 becomes an entry flagged as having no data, carrying 3 zero bytes and extra 0 from
    // the modified record {-1, 3, 0}.
    EXPECT_EQ(StaticsToVerdata(o, m, out()), 5);
    EXPECT_EQ(readAll(out()),
              block({{2, 1, i1, 6}, {2, 2, i3, 0}, {2, 3, i2 + i1, 0}, {2, 4, i3 + i1, 0}, {2, 5, QByteArray(3, '\0'), 0, true}}));

    // Comparing a pair with itself emits nothing; the output is only a zero 32-bit count.
    EXPECT_EQ(StaticsToVerdata(o, o, out()), 0);
    EXPECT_EQ(readAll(out()), le32(0));
}

TEST_F(StaticsTest, IndexFilesOfDifferentLength)
{
    const QByteArray i1 = pattern(7, 1), i2 = pattern(7, 2);
    const QString o = pair(QStringLiteral("orig"), {{{0, 7, 0}, {7, 7, 0}}, i1 + i2});
    // Longer modified index: block 2 is new, block 3 is unused and ignored.
    const QString m = pair(QStringLiteral("mod"), {{{0, 7, 0}, {7, 7, 0}, {7, 7, 9}, {-1, 0, 0}}, i1 + i2});
    // Only block 2 is emitted, as i2 (offset 7) with extra 9. Block 3 has offset -1 and is
    // skipped.
    EXPECT_EQ(StaticsToVerdata(o, m, out()), 1);
    EXPECT_EQ(readAll(out()), block({{2, 2, i2, 9}}));
    // Shorter modified index: only the common blocks are compared.
    const QString s = pair(QStringLiteral("short"), {{{0, 7, 1}}, i1});
    // The short index has one record, so only block 0 is compared. Its extra changed from 0 to 1,
    // so it is emitted with i1.
    EXPECT_EQ(StaticsToVerdata(o, s, out()), 1);
    EXPECT_EQ(readAll(out()), block({{2, 0, i1, 1}}));
}

TEST_F(StaticsTest, ErrorsNameTheProblemAndLeaveTheOutputAlone)
{
    const QString o = pair(QStringLiteral("orig"), {{{0, 7, 0}}, pattern(7, 1)});
    // Offset 3 plus size 7 reaches byte 10 of a 7-byte statics file, which must be reported as the
    // quoted message.
    const QString broken = pair(QStringLiteral("broken"), {{{3, 7, 0}}, pattern(7, 1)});
    writeAll(out(), "previous");
    const auto message = [&](const QString &a, const QString &b) {
        try {
            StaticsToVerdata(a, b, out());
        } catch (const EMulError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message(dir.filePath(QStringLiteral("none/statics0.mul")), o), QStringLiteral("The source file could not be found!"));
    EXPECT_EQ(message(o, dir.filePath(QStringLiteral("none/statics0.mul"))), QStringLiteral("The target file could not be found!"));
    EXPECT_TRUE(message(o, broken).contains(broken)) << message(o, broken).toStdString();
    EXPECT_TRUE(message(o, broken).contains(QStringLiteral("block 0 points at 7 bytes at offset 3"))) << message(o, broken).toStdString();
    // An empty index is refused, not read as a facet without statics.
    const QString empty = pair(QStringLiteral("empty"), {{}, pattern(7, 1)});
    EXPECT_TRUE(message(o, empty).contains(QStringLiteral("the index is empty"))) << message(o, empty).toStdString();
    QFile::remove(dir.filePath(QStringLiteral("orig/STAIDX0.MUL")));
    // With orig's index deleted, the error must name its path, matched without regard to case.
    EXPECT_TRUE(message(o, broken).contains(QStringLiteral("orig/staidx0.mul"), Qt::CaseInsensitive));
    EXPECT_EQ(readAll(out()), QByteArray("previous"));
}

TEST_F(StaticsTest, FacetsOfAnySizeWithoutAMapBeside)
{
    // Malas and Ter Mur share 81,920 blocks, and shards make sizes of their own.
    const QByteArray i1 = pattern(7, 1), i2 = pattern(7, 2);
    // No map file is written here, so the block count must come from the index length. Only the
    // last block differs between the pairs, so exactly one entry with BlockID blocks - 1 results.
    for (const auto &[staticsName, indexName, blocks] :
         {std::tuple{"statics.mul", "staidx.mul", 81920}, std::tuple{"statics3.mul", "staidx3.mul", 81920},
          std::tuple{"statics9.mul", "staidx9.mul", 6144}}) {
        SCOPED_TRACE(indexName);
        const auto make = [&](const QString &sub, const QByteArray &last) {
            QDir(dir.path()).mkpath(sub);
            std::vector<std::array<qint32, 3>> records(size_t(blocks), {-1, 0, 0});
            records.front() = {0, 7, 0};
            records.back() = {7, 7, 0};
            writeAll(dir.filePath(sub + QStringLiteral("/") + QString::fromLatin1(indexName)), index(records));
            return file(sub + QStringLiteral("/") + QString::fromLatin1(staticsName), i1 + last);
        };
        EXPECT_EQ(StaticsToVerdata(make(QStringLiteral("orig"), i1), make(QStringLiteral("mod"), i2), out()), 1);
        EXPECT_EQ(readAll(out()), block({{2, blocks - 1, i2, 0}}));
    }
}

// Only the first "statics" in the file name is replaced, matched regardless of case; the directory
// is never touched. The replacement is always lower-case "staidx", and the rest of the name keeps
// its case. A name without "statics" throws.
TEST(StaticsIndexPath, ReplacesTheFirstStaticsOfTheFileNameOnly)
{
    EXPECT_EQ(StaticsIndexPath(QStringLiteral("/c/statics/statics0.mul")), QStringLiteral("/c/statics/staidx0.mul"));
    EXPECT_EQ(StaticsIndexPath(QStringLiteral("/c/STATICS2.MUL")), QStringLiteral("/c/staidx2.MUL"));
    EXPECT_EQ(StaticsIndexPath(QStringLiteral("my_statics_statics0.mul")), QStringLiteral("my_staidx_statics0.mul"));
    EXPECT_THROW(StaticsIndexPath(QStringLiteral("/c/statics/map0.mul")), EMulError);
}
