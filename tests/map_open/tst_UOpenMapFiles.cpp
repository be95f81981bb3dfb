// The file rules of opening a map: implied names, facet numbers and the size check.
#include "UOpenMapFiles.h"

#include "TestFiles.h"
#include "UMulError.h"
#include "UUopFile.h"
#include "UUopPairs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Creates or truncates `path` and fills it with `size` zero bytes. The tests in this file depend
// only on whether a file exists and how long it is, never on what it holds.
void writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, '\0'));
}

// One row of the ImpliedByMapFile test: a trace name, the files to create, and the statics and
// index names expected beside the map.
struct TImpliedCase
{
    const char *Name;
    QStringList Files; // written into the folder; the first is the map file chosen
    QString Statics;   // expected, empty for no implication
    // Expected index name. It is left empty whenever Statics is empty, because only Statics
    // decides whether any result is expected.
    QString StaIdx;
};

} // namespace

TEST(OpenMapFiles, ImpliedByMapFile)
{
    const TImpliedCase cases[] = {
        {"lower case", {"map2.mul", "statics2.mul", "staidx2.mul"}, "statics2.mul", "staidx2.mul"},
        // Without regard to case: never the map file itself.
        {"capital map", {"Map0.mul", "statics0.mul", "staidx0.mul"}, "statics0.mul", "staidx0.mul"},
        {"folder spelling", {"MAP1.MUL", "Statics1.mul", "StaIdx1.mul"}, "Statics1.mul", "StaIdx1.mul"},
        {"index missing", {"map3.mul", "statics3.mul"}, "", ""},
        {"statics missing", {"map4.mul", "staidx4.mul"}, "", ""},
        {"no map in name", {"facet.mul", "statics.mul", "staidx.mul"}, "", ""},
        {"every map replaced", {"mapmap.mul", "staticsstatics.mul", "staidxstaidx.mul"}, "staticsstatics.mul", "staidxstaidx.mul"},
        // A container's statics stay classic files of its facet.
        {"container", {"map0LegacyMUL.uop", "statics0.mul", "staidx0.mul"}, "statics0.mul", "staidx0.mul"},
        {"container, folder spelling", {"MAP2legacymul.UOP", "Statics2.MUL", "StaIdx2.mul"}, "Statics2.MUL", "StaIdx2.mul"},
        {"container, two digits",
         {"map12LegacyMUL.uop", "statics12.mul", "staidx12.mul", "statics2.mul", "staidx2.mul"},
         "statics12.mul",
         "staidx12.mul"},
        {"container, other facet only", {"map1LegacyMUL.uop", "statics0.mul", "staidx0.mul"}, "", ""},
        {"container, index missing", {"map3LegacyMUL.uop", "statics3.mul"}, "", ""},
        // Replacing "map" in a container's name would imply these; they are no statics of it.
        {"container, replaced names", {"map4LegacyMUL.uop", "statics4LegacyMUL.uop", "staidx4LegacyMUL.uop"}, "", ""},
    };
    for (const TImpliedCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets a fresh folder, so files written for one row can never satisfy another.
        QTemporaryDir root;
        // The folder's own "map" must stay: only the file name is rewritten.
        const QDir dir(root.filePath(QStringLiteral("maps")));
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        for (const QString &f : c.Files)
            writeFile(dir.filePath(f), 1);
        // The full path is passed, and the folder name "maps" itself contains "map".
        const std::optional<TFacetFiles> implied = ImpliedByMapFile(dir.filePath(c.Files.first()));
        // An empty expected Statics means the call must return nullopt.
        if (c.Statics.isEmpty()) {
            EXPECT_FALSE(implied.has_value());
            continue;
        }
        ASSERT_TRUE(implied.has_value());
        // The map path comes back unchanged. The implied paths keep the spelling found on disk, so
        // the result is Statics1.mul, not statics1.mul.
        EXPECT_EQ(implied->Map, dir.filePath(c.Files.first()));
        EXPECT_EQ(implied->Statics, dir.filePath(c.Statics));
        EXPECT_EQ(implied->StaIdx, dir.filePath(c.StaIdx));
    }
}

TEST(OpenMapFiles, ImpliedByStaticsFile)
{
    QTemporaryDir root;
    const QDir dir(root.filePath(QStringLiteral("statics")));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    writeFile(dir.filePath(QStringLiteral("Statics2.mul")), 1);
    writeFile(dir.filePath(QStringLiteral("staidx2.mul")), 1);
    writeFile(dir.filePath(QStringLiteral("statics5.mul")), 1);
    EXPECT_EQ(ImpliedByStaticsFile(dir.filePath(QStringLiteral("Statics2.mul"))), dir.filePath(QStringLiteral("staidx2.mul")));
    EXPECT_FALSE(ImpliedByStaticsFile(dir.filePath(QStringLiteral("statics5.mul"))).has_value());
}

// Digits right after "map", followed by the extension, by nothing, or by "LegacyMUL" in any case,
// give the facet number. Having no digits or other trailing characters gives -1. For example,
// map1x.mul gives -1, map4 gives 4 and map11LegacyMUL.uop gives 11.
TEST(OpenMapFiles, FacetNumberOfFile)
{
    const std::pair<QString, int> cases[] = {
        {"/c/map0.mul", 0},          {"/c/Map2.MUL", 2},          {"/c/map5.mul", 5},
        {"/c/map.mul", -1},          {"/c/map1x.mul", -1},        {"/c/map4", 4},
        {"/c/map0LegacyMUL.uop", 0}, {"/c/MAP3LEGACYMUL.UOP", 3}, {"/c/map11LegacyMUL.uop", 11},
        {"/c/artLegacyMUL.uop", -1}, {"/c/mapLegacyMUL.uop", -1},
    };
    for (const auto &[path, facet] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FacetNumberOfFile(path), facet);
    }
}

// CheckFacetFiles(files, 2, 3) describes 6 blocks. The map must be exactly 1176 bytes and the
// index exactly 72 bytes, while the statics length is not checked. If any of the three files is
// absent, the result is Missing, even when the other lengths fit.
TEST(OpenMapFiles, CheckFacetFiles)
{
    struct TCase
    {
        const char *Name;
        qint64 MapSize, StaticsSize, IndexSize; // -1: file missing
        TFacetFilesCheck Expected;
    };
    // 2 x 3 blocks: 6 * 196 map bytes, 6 * 12 index bytes.
    const TCase cases[] = {
        {"fits", 1176, 0, 72, TFacetFilesCheck::Ok},
        {"statics length is free", 1176, 7, 72, TFacetFilesCheck::Ok},
        {"map one byte too long", 1177, 0, 72, TFacetFilesCheck::Mismatch},
        {"index one byte short", 1176, 0, 71, TFacetFilesCheck::Mismatch},
        {"statics missing", 1176, -1, 72, TFacetFilesCheck::Missing},
        {"map missing", -1, 0, 72, TFacetFilesCheck::Missing},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row has its own folder, so a file left out of a row really is absent.
        QTemporaryDir dir;
        const TFacetFiles files{dir.filePath(QStringLiteral("map0.mul")), dir.filePath(QStringLiteral("statics0.mul")),
                                dir.filePath(QStringLiteral("staidx0.mul"))};
        if (c.MapSize >= 0)
            writeFile(files.Map, c.MapSize);
        if (c.StaticsSize >= 0)
            writeFile(files.Statics, c.StaticsSize);
        if (c.IndexSize >= 0)
            writeFile(files.StaIdx, c.IndexSize);
        EXPECT_EQ(CheckFacetFiles(files, 2, 3), c.Expected);
    }
    // Empty paths also report Missing; they do not throw.
    EXPECT_EQ(CheckFacetFiles({}, 1, 1), TFacetFilesCheck::Missing);
}

namespace {

// `blocks` blocks of map bytes that differ from block to block.
QByteArray mapOfBlocks(int blocks)
{
    // Byte i is set to (i / 196) * 31 + i % 7, so every block has its own values. For example,
    // byte 200 lies in block 1 and gets 31 + 4 = 35.
    QByteArray map(blocks * 196, '\0');
    for (qsizetype i = 0; i < map.size(); ++i)
        map[i] = char(i / 196 * 31 + i % 7);
    return map;
}

// A facet-0 container of the given parts, numbered in order.
void writeContainer(const QString &path, const QList<QByteArray> &parts)
{
    // The index n is both the part's position and the number that gets hashed, so the parts stay
    // in the order of `parts`.
    std::vector<TUopNewEntry> entries;
    for (int n = 0; n < parts.size(); ++n)
        entries.push_back({UopEntryHash(TUopKind::Map, n, 0), parts[n], 0});
    WriteUopFile(path, entries, 4);
}

} // namespace

// A map0LegacyMUL.uop container is checked against 2 x 3 blocks. Its map part must hold exactly
// 1176 bytes. Every row also checks that the check leaves the container's bytes untouched.
TEST(OpenMapFiles, CheckFacetFilesOfAContainer)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const QString &)> Write; // the container
        qint64 IndexSize;
        TFacetFilesCheck Expected;
    };
    const QByteArray map = mapOfBlocks(6);
    const TCase cases[] = {
        {"fits", [&](const QString &p) { writeContainer(p, {map}); }, 72, TFacetFilesCheck::Ok},
        {"written by the pair packer",
         [&](const QString &p) {
             // The map is written as a plain file next to the container path and then packed into
             // the container, so a file produced by PackUop is checked as well.
             TestFiles::writeAll(p + QStringLiteral(".mul"), map);
             PackUop({}, p + QStringLiteral(".mul"), p, TUopKind::Map, 0);
         },
         72, TFacetFilesCheck::Ok},
        // The block some containers carry behind the map is no part of it.
        {"extra block",
         [&](const QString &p) {
             // Together with the trailing 196-byte part, the container holds 7 blocks, and the
             // result is still Ok.
             writeContainer(p, {map, QByteArray(196, 'x')});
         },
         72, TFacetFilesCheck::Ok},
        {"one block short", [&](const QString &p) { writeContainer(p, {map.left(5 * 196)}); }, 72, TFacetFilesCheck::Mismatch},
        {"two blocks long", [&](const QString &p) { writeContainer(p, {mapOfBlocks(8)}); }, 72, TFacetFilesCheck::Mismatch},
        {"index short", [&](const QString &p) { writeContainer(p, {map}); }, 60, TFacetFilesCheck::Mismatch},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const TFacetFiles files{dir.filePath(QStringLiteral("map0LegacyMUL.uop")), dir.filePath(QStringLiteral("statics0.mul")),
                                dir.filePath(QStringLiteral("staidx0.mul"))};
        c.Write(files.Map);
        writeFile(files.Statics, 0);
        writeFile(files.StaIdx, c.IndexSize);
        // This copy is compared after the check, to prove that checking never rewrites the file.
        const QByteArray before = TestFiles::readAll(files.Map);
        EXPECT_EQ(CheckFacetFiles(files, 2, 3), c.Expected);
        EXPECT_EQ(TestFiles::readAll(files.Map), before);
    }
}

// Each damaged container must make CheckFacetFiles throw an EMulError whose message contains the
// map path, and the file must remain byte for byte as it was written. The name sound.uop matters
// nowhere: only its bytes are copied under the facet's name.
TEST(OpenMapFiles, DamagedContainerIsAnErrorNamingTheFile)
{
    const QByteArray map = mapOfBlocks(6);
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("sound.uop"));
    writeContainer(sound, {map});
    const QByteArray good = TestFiles::readAll(sound);
    // The 64-bit little-endian value at byte 12 of the good container is read as the first table's
    // position. Only the copy is patched, so `good` stays intact for the other rows.
    const qint64 firstTable = qFromLittleEndian<qint64>(good.constData() + 12);
    QByteArray compressed = good;
    compressed.replace(firstTable + 12 + 32, 2, TestFiles::le16(1)); // the first record's compression
    QByteArray twoParts;
    {
        // Parts 0 and 2: part 1 is missing.
        const QString path = dir.filePath(QStringLiteral("gap.uop"));
        // Each of the two parts holds 3 blocks, so together they have the right length, but their
        // numbering skips 1.
        std::vector<TUopNewEntry> entries{{UopEntryHash(TUopKind::Map, 0, 0), map.left(3 * 196), 0},
                                          {UopEntryHash(TUopKind::Map, 2, 0), map.mid(3 * 196), 0}};
        WriteUopFile(path, entries, 4);
        twoParts = TestFiles::readAll(path);
    }

    // The "not a container" row is 1176 bytes long, the length a classic 2 x 3 map would need. It
    // must still fail under the container's name.
    const std::pair<const char *, QByteArray> cases[] = {
        {"not a container", QByteArray(map.size(), 'x')},
        {"header only", good.left(40)},
        {"last part cut short", good.left(good.size() - 10)},
        {"part missing", twoParts},
        {"part compressed", compressed},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir facet;
        const TFacetFiles files{facet.filePath(QStringLiteral("map0LegacyMUL.uop")), facet.filePath(QStringLiteral("statics0.mul")),
                                facet.filePath(QStringLiteral("staidx0.mul"))};
        TestFiles::writeAll(files.Map, bytes);
        writeFile(files.Statics, 0);
        writeFile(files.StaIdx, 72);
        // If no exception is thrown, the row fails. An exception of another type escapes, and
        // gtest fails the test.
        try {
            CheckFacetFiles(files, 2, 3);
            ADD_FAILURE() << "no error";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(files.Map)) << e.message().toStdString();
        }
        EXPECT_EQ(TestFiles::readAll(files.Map), bytes);
    }
}
