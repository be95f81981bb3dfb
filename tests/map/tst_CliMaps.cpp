// tessarine-cli map commands, run as a separate process on synthetic facets.
#include "MapFixture.h"
#include "TestFiles.h"
#include "UDiffFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace MapFixture;
using TestFiles::readAll;
using TestFiles::writeAll;

namespace {

// Result of one run of the command-line tool: the exit code, the raw standard output bytes and the
// standard error decoded as local 8-bit text.
struct CliRun
{
    int status = -1;
    QByteArray out;
    QString err;
    // Parses the whole standard output as one JSON document; output that is not JSON gives a null
    // document, whose array() is empty, so the size checks after it fail rather than crash.
    QJsonDocument json() const { return QJsonDocument::fromJson(out); }
};

// Starts the tool built into the test as TESS_CLI with the given arguments, waits at most 60 000
// ms for it and collects both output channels only after it has finished.
CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TESS_CLI), args);
    p.waitForFinished(60000);
    return CliRun{p.exitCode(), p.readAllStandardOutput(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// A 16 x 16 facet (2 x 2 blocks) with statics in block (1, 0) = 2.
struct Facet
{
    // Each Facet owns its own temporary directory, so the three files vanish with the object and
    // cases never share files.
    QTemporaryDir dir;
    QString map, staidx, statics;
    Facet()
    {
        map = dir.filePath(QStringLiteral("map1.mul"));
        staidx = dir.filePath(QStringLiteral("staidx1.mul"));
        statics = dir.filePath(QStringLiteral("statics1.mul"));
        // Two by two blocks make a 16 x 16 cell map where tile = x + 16 y and z = x - y; for
        // example cell (9, 3) holds tile 57 and z 6, as the cells test expects.
        writeAll(map, mapBytes(2, 2, [](int x, int y) { return Cell{quint16(x + 16 * y), qint8(x - y)}; }));
        // Ten filler bytes go before any record, so block 2's two 7-byte records sit at offsets 10
        // to 23 and the statics file is 24 bytes long; defragmenting drops the filler and leaves
        // 14.
        Statics s(4);
        s.data = QByteArray(10, 'g');
        // Blocks are numbered column by column (block x times the height in blocks, plus block y),
        // so block 2 of a 2 x 2 map is block (1, 0); its first record, local (1, 0), is reported
        // at world x 9.
        s.put(2, staticRecord(0x30, 1, 0, 5, 2) + staticRecord(0x20, 0, 3, -4, 0));
        writeAll(staidx, s.index);
        writeAll(statics, s.data);
    }
    // The order map, index, statics is the order in which apply-diff and radar take their file
    // arguments.
    QStringList files() const { return {map, staidx, statics}; }
};

// An explicit 16 x 16 size, needed because the tool refuses to guess the size of a facet it does
// not know from the file length.
const QStringList sizeArgs{QStringLiteral("--width"), QStringLiteral("16"), QStringLiteral("--height"), QStringLiteral("16")};

TEST(CliMaps, GenerateAndReadCells)
{
    QTemporaryDir dir;
    // Generating with suffix 2 names the files map2.mul and staidx2.mul.
    CliRun r =
        cli(QStringList{QStringLiteral("map"), QStringLiteral("generate"), dir.path(), QStringLiteral("--suffix"), QStringLiteral("2")} +
            sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString map = dir.filePath(QStringLiteral("map2.mul"));
    // 16 x 16 cells are 4 blocks: 196 bytes each in the map (a 4-byte header and 64 cells of 3
    // bytes) and 12 bytes each in the statics index.
    EXPECT_EQ(readAll(map).size(), 4 * 196);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("staidx2.mul"))).size(), 4 * 12);

    // The corners (7, 9) and (8, 10) span 2 x 2 cells, listed row by row with x fastest: (7, 9),
    // (8, 9), (7, 10), (8, 10), which is why entry 1 is (8, 9) and entry 2 has x 7.
    r = cli(QStringList{QStringLiteral("map"), QStringLiteral("cells"), map, QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("8"),
                        QStringLiteral("10")} +
            sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray cells = r.json().array();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[1].toObject()[QStringLiteral("x")].toInt(), 8);
    EXPECT_EQ(cells[1].toObject()[QStringLiteral("y")].toInt(), 9);
    EXPECT_EQ(cells[2].toObject()[QStringLiteral("x")].toInt(), 7);
    for (const QJsonValue &c : cells) {
        // A map generated without a height map holds only tiles 3 to 6, all at z 0.
        EXPECT_GE(c.toObject()[QStringLiteral("tile")].toInt(), 3);
        EXPECT_LE(c.toObject()[QStringLiteral("tile")].toInt(), 6);
        EXPECT_EQ(c.toObject()[QStringLiteral("z")].toInt(), 0);
    }
    // Size of an unknown facet cannot be told from the file.
    r = cli({QStringLiteral("map"), QStringLiteral("cells"), map, QStringLiteral("0"), QStringLiteral("0")});
    // A missing size is a usage error with status 1, apart from the status 2 that file errors give
    // elsewhere in these tests.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--width"))) << r.err.toStdString();
}

TEST(CliMaps, CellsAndStaticsOfAFacet)
{
    Facet f;
    // With a single corner, exactly one cell is listed.
    CliRun r = cli(QStringList{QStringLiteral("map"), QStringLiteral("cells"), f.map, QStringLiteral("9"), QStringLiteral("3")} + sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(
        r.json().array()[0].toObject(),
        (QJsonObject{{QStringLiteral("x"), 9}, {QStringLiteral("y"), 3}, {QStringLiteral("tile"), 9 + 48}, {QStringLiteral("z"), 6}}));

    // The block is given in block coordinates (1, 0), while the static's x comes back in world
    // coordinates: 8 * 1 + 1 = 9.
    r = cli(QStringList{QStringLiteral("map"), QStringLiteral("statics"), f.staidx, f.statics, QStringLiteral("1"), QStringLiteral("0")} +
            sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray items = r.json().array();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject(), (QJsonObject{{QStringLiteral("tile"), 0x30},
                                                {QStringLiteral("x"), 9},
                                                {QStringLiteral("y"), 0},
                                                {QStringLiteral("z"), 5},
                                                {QStringLiteral("hue"), 2}}));
    // A negative z is kept signed in the JSON.
    EXPECT_EQ(items[1].toObject()[QStringLiteral("z")].toInt(), -4);

    // 700 bytes hold only three whole blocks (588 bytes) of the four needed, so even cell (0, 0),
    // whose block is complete, is refused with status 2 and the error names the file.
    writeAll(f.map, readAll(f.map).left(700));
    r = cli(QStringList{QStringLiteral("map"), QStringLiteral("cells"), f.map, QStringLiteral("0"), QStringLiteral("0")} + sizeArgs);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(f.map)) << r.err.toStdString();
}

TEST(CliMaps, CellsOfARectangleComeRowByRow)
{
    Facet f;
    // Corners given in any order; rows top to bottom, x fastest, across block edges.
    const CliRun r = cli(QStringList{QStringLiteral("map"), QStringLiteral("cells"), f.map, QStringLiteral("9"), QStringLiteral("8"),
                                     QStringLiteral("6"), QStringLiteral("5")} +
                         sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The expected output is built as exact text, so the test also pins compact JSON, the key
    // order x, y, tile, z and a final newline.
    QByteArray expected = "[";
    for (int y = 5; y <= 8; ++y)
        for (int x = 6; x <= 9; ++x)
            expected += QStringLiteral("%1{\"x\":%2,\"y\":%3,\"tile\":%4,\"z\":%5}")
                            .arg(expected.size() > 1 ? QStringLiteral(",") : QString())
                            .arg(x)
                            .arg(y)
                            .arg(x + 16 * y)
                            .arg(x - y)
                            .toLatin1();
    EXPECT_EQ(r.out, expected + "]\n");
}

TEST(CliMaps, CellsOfALargeMapKeepTheirMemoryFlat)
{
    // 2048 x 1024 cells: two million cells, about 70 MB of JSON.
    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("map9.mul"));
    // 256 x 128 blocks are 2048 x 1024 cells; the tile is masked to 14 bits and z stays in 0 to
    // 63.
    writeAll(map, mapBytes(256, 128, [](int x, int y) { return Cell{quint16((x * 7 + y) & 0x3FFF), qint8(y & 0x3F)}; }));
    const QByteArray program = QByteArrayLiteral(TESS_CLI);
    // The byte arrays stay alive until exec, because argv only points into them.
    const QList<QByteArray> args = {program, "map",     "cells", map.toLocal8Bit(), "0",   "0", "2047",
                                    "1023",  "--width", "2048",  "--height",        "1024"};
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    // fork and exec are used instead of QProcess, so that wait4 can report the child's own peak
    // resident memory.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Standard output goes to /dev/null so the JSON is neither kept nor buffered by the test;
        // execv returns only on failure, and _exit then leaves without running the copied test
        // process's exit handlers.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    // wait4 fills usage with the resources of this child alone.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Holding the cells (or the JSON) would take hundreds of megabytes.
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "peak memory in KiB";
}

TEST(CliMaps, DefragStatics)
{
    Facet f;
    const QStringList args{QStringLiteral("map"), QStringLiteral("defrag-statics"), f.staidx, f.statics};
    // --readonly goes before the subcommand; the defrag is refused with status 2 and the statics
    // file keeps its 24 bytes.
    CliRun r = cli(QStringList{QStringLiteral("--readonly")} + args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(readAll(f.statics).size(), 24);

    r = cli(args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The JSON gives the statics file length before and after: 24 bytes with the filler, 14
    // without.
    EXPECT_EQ(r.json().object(), (QJsonObject{{QStringLiteral("before"), 24}, {QStringLiteral("after"), 14}}));
    EXPECT_EQ(readAll(f.statics), staticRecord(0x30, 1, 0, 5, 2) + staticRecord(0x20, 0, 3, -4, 0));
    // Block 2's offset field is at byte 2 * 12 = 24 of the index and now points at the start of
    // the file.
    EXPECT_EQ(int32At(readAll(f.staidx), 24), 0);
}

TEST(CliMaps, DestructiveCommandsRefuseAnIndexThatDoesNotFit)
{
    struct Case
    {
        const char *what;
        QByteArray index;
        QStringList extra;
        const char *message;
    };
    // A four-block index whose block 1 holds one 7-byte record at offset 0.
    Statics outside(4);
    outside.put(1, staticRecord(1, 0, 0, 0, 0));
    QByteArray pointsOutside = outside.index;
    // Bytes 12 to 15 are block 1's offset; 1000 points far past the 7-byte data file.
    pointsOutside.replace(12, 4, TestFiles::le32(1000));
    // Each case gives the index bytes, any extra arguments and a fragment of the expected error; a
    // 10-byte run is not whole 7-byte records, and a four-block index does not fit the 2 blocks of
    // 16 x 8.
    const Case cases[] = {
        {"empty index", {}, {}, "the index is empty"},
        // An art index: runs of any length.
        {"foreign index", indexRecord(0, 10) + indexRecord(10, 12), {}, "block 0 holds 10 bytes, not a whole number of 7-byte"},
        {"index not of the given size",
         Statics(4).index,
         {QStringLiteral("--width"), QStringLiteral("16"), QStringLiteral("--height"), QStringLiteral("8")},
         "do not fit a map of 16 x 8 cells"},
        {"record outside the statics file", pointsOutside, sizeArgs, "block 1 points at 7 bytes at offset 1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Facet f;
        writeAll(f.staidx, c.index);
        // With the map gone and no size arguments, only the index itself can tell how many blocks
        // there are.
        QFile::remove(f.map); // no map beside to tell the size
        const QByteArray staticsBefore = readAll(f.statics);
        const CliRun r = cli(QStringList{QStringLiteral("map"), QStringLiteral("defrag-statics"), f.staidx, f.statics} + c.extra);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        // The error names both files of the pair.
        EXPECT_TRUE(r.err.contains(f.staidx) && r.err.contains(f.statics)) << r.err.toStdString();
        // A refused command changes neither file.
        EXPECT_EQ(readAll(f.statics), staticsBefore);
        EXPECT_EQ(readAll(f.staidx), c.index);
    }

    // A map beside the index with another number of blocks.
    Facet m;
    // Three by two blocks are 6 blocks against the index's 4; the map beside the index is found
    // and, because its count differs, the defrag is refused.
    writeAll(m.map, mapBytes(3, 2, [](int, int) { return Cell{}; }));
    const QByteArray staticsBefore = readAll(m.statics);
    CliRun r = cli({QStringLiteral("map"), QStringLiteral("defrag-statics"), m.staidx, m.statics});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("4 blocks, but the map file %1").arg(m.map))) << r.err.toStdString();
    EXPECT_EQ(readAll(m.statics), staticsBefore);

    // With the map beside it, or --width/--height, the index is known.
    Facet f;
    // The untouched facet has a 4-block map beside its index, so the defrag succeeds without size
    // arguments.
    EXPECT_EQ(cli({QStringLiteral("map"), QStringLiteral("defrag-statics"), f.staidx, f.statics}).status, 0);
    Facet g;
    QFile::remove(g.map);
    EXPECT_EQ(cli(QStringList{QStringLiteral("map"), QStringLiteral("defrag-statics"), g.staidx, g.statics} + sizeArgs).status, 0);

    // Applying diffs onto a facet whose index points outside its statics file.
    Facet h;
    writeAll(h.staidx, pointsOutside);
    QTemporaryDir diffs;
    // Diff set 0 lists one block, with an index run of 7 bytes at offset 0 and one static record
    // as its data.
    writeAll(DiffFileName(TDiffFile::StaticsList, diffs.path(), 0), TestFiles::le32(1));
    writeAll(DiffFileName(TDiffFile::StaticsIndex, diffs.path(), 0), indexRecord(0, 7));
    writeAll(DiffFileName(TDiffFile::StaticsData, diffs.path(), 0), staticRecord(0x77, 2, 2, 1, 0));
    const QByteArray hStaticsBefore = readAll(h.statics);
    // A diff set is given as directory:number.
    r = cli(QStringList{QStringLiteral("map"), QStringLiteral("apply-diff")} + h.files() +
            QStringList{QStringLiteral("--statics-diff"), diffs.path() + QStringLiteral(":0")} + sizeArgs);
    EXPECT_EQ(r.status, 2);
    // apply-diff checks the existing index too and refuses, naming the bad offset, before writing
    // anything.
    EXPECT_TRUE(r.err.contains(QStringLiteral("offset 1000"))) << r.err.toStdString();
    EXPECT_EQ(readAll(h.statics), hStaticsBefore);
    EXPECT_EQ(readAll(h.staidx), pointsOutside);
}

// Shards make facets of their own sizes, and two known facets share one
// length: statics of any number of blocks are defragmented and compared.
TEST(CliMaps, StaticsOfAnyNumberOfBlocksAreRewrittenAndCompared)
{
    struct Case
    {
        // Each case gives an index name, a statics name and the number of blocks to write.
        const char *index, *statics;
        int blocks;
    };
    const Case cases[] = {
        {"staidx1.mul", "statics1.mul", 6144},
        {"staidx3.mul", "statics3.mul", 81920},
        {"staidx.mul", "statics.mul", 81920},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("orig"));
        const auto at = [&](const QString &sub, const char *name) { return dir.filePath(sub + QString::fromLatin1(name)); };
        Statics s(c.blocks);
        // Five filler bytes go first, with records in the first and last blocks only, so both ends
        // of the index are used.
        s.data = QByteArray(5, 'g');
        s.put(0, staticRecord(0x30, 1, 0, 5, 2));
        s.put(c.blocks - 1, staticRecord(0x20, 7, 7, -4, 0) + staticRecord(0x21, 0, 3, 0, 0));
        // The same pair is written twice; the copy in orig/ stays as it was, for comparison after
        // the defrag.
        for (const QString &sub : {QString(), QStringLiteral("orig/")}) {
            writeAll(at(sub, c.index), s.index);
            writeAll(at(sub, c.statics), s.data);
        }

        const CliRun defrag = cli({QStringLiteral("map"), QStringLiteral("defrag-statics"), at({}, c.index), at({}, c.statics)});
        ASSERT_EQ(defrag.status, 0) << defrag.err.toStdString();
        // After the defrag the statics file is the records alone, in block order, without the
        // filler.
        EXPECT_EQ(readAll(at({}, c.statics)), s.data.mid(5));

        // The defragmented pair holds the same statics as the original.
        const QString out = dir.filePath(QStringLiteral("out.mul"));
        const CliRun compare = cli(
            {QStringLiteral("verdata"), QStringLiteral("from-statics"), at(QStringLiteral("orig/"), c.statics), at({}, c.statics), out});
        ASSERT_EQ(compare.status, 0) << compare.err.toStdString();
        // When the original and the defragmented pair hold the same statics, the output file is
        // expected to be a single little-endian 32-bit zero.
        EXPECT_EQ(readAll(out), TestFiles::le32(0));
    }
}

TEST(CliMaps, ApplyDiff)
{
    Facet f;
    QTemporaryDir diffs;
    // Map block 3 all at Z 9; statics of block 2 replaced by one static.
    writeAll(DiffFileName(TDiffFile::MapList, diffs.path(), 4), TestFiles::le32(3));
    writeAll(DiffFileName(TDiffFile::MapData, diffs.path(), 4), mapBytes(1, 1, [](int, int) { return Cell{7, 9}; }));
    writeAll(DiffFileName(TDiffFile::StaticsList, diffs.path(), 4), TestFiles::le32(2));
    writeAll(DiffFileName(TDiffFile::StaticsIndex, diffs.path(), 4), indexRecord(0, 7));
    writeAll(DiffFileName(TDiffFile::StaticsData, diffs.path(), 4), staticRecord(0x77, 2, 2, 1, 0));
    const QString set = diffs.path() + QStringLiteral(":4");

    // A statics list naming a block beyond the map refuses the whole set.
    const QByteArray list = readAll(DiffFileName(TDiffFile::StaticsList, diffs.path(), 4));
    // Block 4 lies past the map's blocks 0 to 3.
    writeAll(DiffFileName(TDiffFile::StaticsList, diffs.path(), 4), TestFiles::le32(4));
    const QByteArray mapBefore = readAll(f.map);
    CliRun r = cli(QStringList{QStringLiteral("map"), QStringLiteral("apply-diff")} + f.files() +
                   QStringList{QStringLiteral("--map-diff"), set, QStringLiteral("--statics-diff"), set} + sizeArgs);
    // The whole set is refused with status 2, naming the statics list file, and the valid map part
    // is not written either.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("stadifl4.mul"))) << r.err.toStdString();
    EXPECT_EQ(readAll(f.map), mapBefore);
    writeAll(DiffFileName(TDiffFile::StaticsList, diffs.path(), 4), list);

    r = cli(QStringList{QStringLiteral("map"), QStringLiteral("apply-diff")} + f.files() +
            QStringList{QStringLiteral("--map-diff"), set, QStringLiteral("--statics-diff"), set} + sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QByteArray map = readAll(f.map);
    // Blocks 0 to 2 are unchanged; block 3 starts at 3 * 196, and its first cell, after the 4-byte
    // header, reads 07 00 09: tile 7 little-endian, then z 9.
    EXPECT_EQ(map.left(3 * 196), mapBefore.left(3 * 196));
    EXPECT_EQ(map.mid(3 * 196 + 4, 3), QByteArray::fromHex("070009"));
    const QByteArray index = readAll(f.staidx);
    // The new 7 bytes fit in block 2's old 14-byte run at offset 10, so they are written there,
    // not appended.
    EXPECT_EQ(int32At(index, 24), 10); // shrank: in place
    EXPECT_EQ(int32At(index, 28), 7);
    EXPECT_EQ(readAll(f.statics).mid(10, 7), staticRecord(0x77, 2, 2, 1, 0));
}

TEST(CliMaps, Radar)
{
    Facet f;
    QTemporaryDir dir;
    // The colour table has 0x10000 16-bit little-endian entries; the test sets land tiles at their
    // own id and static tile 0x30 at 0x4030.
    QByteArray radar(0x10000 * 2, '\0');
    auto setColor = [&](int id, quint16 c) { qToLittleEndian<quint16>(c, radar.data() + 2 * id); };
    for (int t = 0; t < 256; ++t)
        setColor(t, 0x03E0);  // land: green
    // The static with tile 0x30 stands at (9, 0).
    setColor(0x4030, 0x7C00); // the static at (9, 0): red
    const QString radarcol = dir.filePath(QStringLiteral("radarcol.mul"));
    writeAll(radarcol, radar);
    const QString out = dir.filePath(QStringLiteral("radar.png"));
    CliRun r = cli(QStringList{QStringLiteral("map"), QStringLiteral("radar")} + f.files() + QStringList{radarcol, out} + sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QImage image(out);
    ASSERT_EQ(image.size(), QSize(16, 16));
    // The land at (9, 0) lies at Z 9, above the static at Z 5; tile 0 is black.
    EXPECT_GT(qGreen(image.pixel(9, 0)), 200);
    EXPECT_GT(qGreen(image.pixel(1, 0)), 200);
    // Cell (0, 0) holds tile 0 and comes out black, although entry 0 of the table was set green.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u);

    // With --no-map the land is left out: (9, 0) shows the red static, and (1, 0), which has no
    // static, is black.
    r = cli(QStringList{QStringLiteral("map"), QStringLiteral("radar")} + f.files() +
            QStringList{radarcol, out, QStringLiteral("--no-map")} + sizeArgs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    image = QImage(out);
    EXPECT_GT(qRed(image.pixel(9, 0)), 200);
    EXPECT_LT(qGreen(image.pixel(9, 0)), 10);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0u);
}

} // namespace
