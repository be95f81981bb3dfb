// tessarine-cli on newer clients: the wide tile data layout, entry counts from the files, stated layouts.
#include "CliRunner.h"
#include "TestFiles.h"
#include "UTileDataProvider.h"
#include "UUopFile.h"
#include "UUopPairs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace TestFiles;

namespace {

QStringList args(const char *text)
{
    // Splits on single spaces, so it suits only fixed command text without paths.
    return QString::fromLatin1(text).split(u' ');
}

// One wide demo client (as `demo --layout wide` writes it) for the suite.
class CliWideClient : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The wide demo is written once for the whole suite by the CLI's own `demo --layout wide`.
        // Every test reads from it, and one test changes tiledata.mul in place.
        dir = new QTemporaryDir;
        const CliResult r = runCli({QStringLiteral("demo"), dir->path(), QStringLiteral("--layout"), QStringLiteral("wide")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    static void TearDownTestSuite() { delete dir; }
    static QString file(const char *name) { return QDir(dir->path()).filePath(QString::fromLatin1(name)); }
    // Puts --client and the wide demo's path in front of the arguments.
    static CliResult client(const QStringList &a) { return runCli(QStringList{QStringLiteral("--client"), dir->path()} + a); }
    // Checks exit code 0 without a fatal assertion and still returns the parsed object, so the
    // caller's comparisons run even after a failure.
    static QJsonObject object(const CliResult &r)
    {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.json().object();
    }

    static QTemporaryDir *dir;
};

QTemporaryDir *CliWideClient::dir = nullptr;

} // namespace

TEST_F(CliWideClient, FilesHaveTheNewerSizes)
{
    // 3188736 = 512 land groups of 964 bytes (a 4-byte header plus 32 records of 30) = 493568,
    // plus 2048 static groups of 1316 bytes (4 + 32 × 41). That is 0x4000 land and 0x10000 static
    // entries.
    EXPECT_EQ(QFileInfo(file("tiledata.mul")).size(), 3188736);
    // 0x14000 entries, each with a 12-byte index record: the same 0x4000 + 0x10000 entries as the
    // tile data.
    EXPECT_EQ(QFileInfo(file("artidx.mul")).size(), 0x14000 * 12);
    // Two bytes per colour for 0x4000 land and 0x10000 static entries.
    EXPECT_EQ(QFileInfo(file("radarcol.mul")).size(), 2 * (0x4000 + 0x10000));
    TTileDataProvider tiles(file("tiledata.mul"), true);
    EXPECT_TRUE(tiles.IsWide());
    // The provider reads the file directly and must agree with the sizes above: a wide layout with
    // 0x14000 entries.
    EXPECT_EQ(tiles.Count(), 0x14000);
}

TEST_F(CliWideClient, StaticsPast0x3FFFAreListedAndRead)
{
    // The twin of static 1 is static 0x8001: art 0xC001, tile data 0xC001.
    const QJsonArray art = client(args("art list")).json().array();
    ASSERT_FALSE(art.isEmpty());
    // Art ids here put statics after 0x4000, so static 0x8001 is art 0x8001 + 0x4000 = 0xC001.
    EXPECT_TRUE(art.contains(0xC001));
    EXPECT_GT(art.last().toInt(), 0xC000);

    // Tiledata ids use the same numbering as art ids, so 0x4001 is static 1 and 0xC001 is its
    // twin.
    const QJsonObject oak = object(client(args("tiledata get 0x4001")));
    const QJsonObject twin = object(client(args("tiledata get 0xC001")));
    EXPECT_EQ(twin.value(QStringLiteral("name")), oak.value(QStringLiteral("name")));
    EXPECT_EQ(twin.value(QStringLiteral("height")), oak.value(QStringLiteral("height")));
    // The twin carries "Art Used", bit 36.
    EXPECT_EQ(qint64(twin.value(QStringLiteral("flags")).toDouble()),
              qint64(oak.value(QStringLiteral("flags")).toDouble()) | (qint64(1) << 36));

    const QJsonObject radar = object(client(args("radar get 0xC001")));
    EXPECT_EQ(radar.value(QStringLiteral("color")), object(client(args("radar get 0x4001"))).value(QStringLiteral("color")));
    EXPECT_NE(radar.value(QStringLiteral("color")).toInt(), 0);

    // The last valid id is 0x14000 - 1 = 0x13FFF, and the error for the first id past it names
    // that bound.
    const CliResult past = client(args("tiledata get 0x14000"));
    EXPECT_EQ(past.exitCode, 2);
    EXPECT_TRUE(past.err.contains("0x13FFF")) << past.err.toStdString();
}

TEST_F(CliWideClient, SixtyFourBitFlagsAreSetInPlace)
{
    const QByteArray before = readAll(file("tiledata.mul"));
    // All 64 flag bits and the name are set in one call.
    const CliResult set = client(args("tiledata set 0xC002 flags=0xFFFFFFFFFFFFFFFF name=wide"));
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // Exact also above the range of a double.
    EXPECT_TRUE(set.out.contains("\"flags\":18446744073709551615,")) << set.out.toStdString();
    const QByteArray after = readAll(file("tiledata.mul"));
    ASSERT_EQ(after.size(), before.size());
    // Static 0x8002: group 0x400, slot 2 of 41-byte records.
    const qint64 at = 493568 + qint64(0x400) * 1316 + 4 + 2 * 41;
    // Only the 8 flag bytes and the 20-byte name field changed. The 13 bytes between them and
    // everything outside the record are as before.
    EXPECT_EQ(after.left(at), before.left(at));
    EXPECT_EQ(after.mid(at, 8), QByteArray(8, char(0xFF)));
    EXPECT_EQ(after.mid(at + 8, 13), before.mid(at + 8, 13));
    EXPECT_EQ(after.mid(at + 21, 20), QByteArray("wide").leftJustified(20, '\0'));
    EXPECT_EQ(after.mid(at + 41), before.mid(at + 41));

    // 0x100000001 = 4294967297 has bits on both sides of the 32-bit boundary, so both halves of
    // the flags are written.
    const CliResult back = client(args("tiledata set 0xC002 flags=0x100000001"));
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_TRUE(back.out.contains("\"flags\":4294967297,")) << back.out.toStdString();
}

TEST_F(CliWideClient, VerdataRefusesWideTileDataButTakesArt)
{
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("verdata.mul"));
    const CliResult tile = client(
        {QStringLiteral("verdata"), QStringLiteral("build"), target, QStringLiteral("art:0xC001"), QStringLiteral("tiledata:0x4001")});
    EXPECT_EQ(tile.exitCode, 2);
    EXPECT_TRUE(tile.err.contains("64-bit flags")) << tile.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    const CliResult art =
        client({QStringLiteral("verdata"), QStringLiteral("build"), target, QStringLiteral("art:0xC001"), QStringLiteral("gump:0x20")});
    ASSERT_EQ(art.exitCode, 0) << art.err.toStdString();
    const QJsonArray listed = runCli({QStringLiteral("verdata"), QStringLiteral("list"), target}).json().array();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).toObject().value(QStringLiteral("block_id")).toInt(), 0xC001);
}

TEST_F(CliWideClient, RecordsPastTheEndOfAShortFileAreErrors)
{
    // The wide tile data cut after its land part, and an empty file.
    QTemporaryDir scratch;
    const QString cut = scratch.filePath(QStringLiteral("cut.mul"));
    const QString empty = scratch.filePath(QStringLiteral("empty.mul"));
    // 493568 bytes are exactly the wide land part (512 groups of 964), so every static record is
    // past the end of this file.
    writeAll(cut, readAll(file("tiledata.mul")).left(493568));
    writeAll(empty, QByteArray());
    struct Case
    {
        const QString *path;
        const char *command;
        int status;
        const char *id; // named in the error
    };
    // Land 0x3FFF lies inside the cut file and reads with exit 0. Every static id, and every id of
    // the empty file, is an error with exit 2 that names the id in hex.
    const Case cases[] = {
        {&cut, "tiledata get 0x3FFF", 0, nullptr},
        {&cut, "tiledata get 0x4000", 2, "0x4000"},
        {&cut, "tiledata set 0x4000 name=x", 2, "0x4000"},
        {&cut, "tiledata set 0x4001 flags=1", 2, "0x4001"},
        {&empty, "tiledata get 0", 2, "0x0"},
        {&empty, "tiledata get 0x4000", 2, "0x4000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const QByteArray before = readAll(*c.path);
        // No --client: --set points TiledataMul straight at the scratch file.
        const CliResult r = runCli(QStringList{QStringLiteral("--set"), QStringLiteral("TiledataMul=") + *c.path} + args(c.command));
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        // Each error names both the file and the id, and nothing goes to stdout.
        if (c.id) {
            EXPECT_TRUE(r.err.contains(c.path->toUtf8())) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.id)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
        // Checked for every case, the successful get included: no command may change the file.
        EXPECT_EQ(readAll(*c.path), before);
    }
}

TEST(CliTileDataLayout, UndecidedLengthIsReadButNotWrittenUntilStated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiledata.mul"));
    // 601,480 bytes read as 146 classic or 82 wide static groups.
    QByteArray bytes(601480, '\0');
    // In the classic layout, land record 3 starts after the 4-byte group header and three 26-byte
    // records. Its name sits 6 bytes into the record.
    bytes.replace(4 + 3 * 26 + 6, 5, "grass");
    writeAll(path, bytes);
    const QString set = QStringLiteral("TiledataMul=") + path;

    const CliResult get = runCli({QStringLiteral("--set"), set, QStringLiteral("tiledata"), QStringLiteral("get"), QStringLiteral("3")});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.json().object().value(QStringLiteral("name")).toString(), QStringLiteral("grass"));
    // An undecided length is still read, classic here since "grass" is found at its classic
    // position, but a warning naming the file goes to stderr.
    EXPECT_TRUE(get.err.contains("warning")) << get.err.toStdString();
    EXPECT_TRUE(get.err.contains(path.toUtf8())) << get.err.toStdString();

    const QStringList change = {QStringLiteral("tiledata"), QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("name=changed")};
    const CliResult refused = runCli(QStringList{QStringLiteral("--set"), set} + change);
    // Writing is refused while the layout is undecided. The message gives both readings and the
    // file keeps every byte.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("146 static groups")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("82 static groups")) << refused.err.toStdString();
    EXPECT_EQ(readAll(path), bytes);

    // An unknown layout name is a usage error with exit code 1, and the file is left alone.
    EXPECT_EQ(runCli(QStringList{QStringLiteral("--tiledata-layout"), QStringLiteral("sideways"), QStringLiteral("--set"), set} + change)
                  .exitCode,
              1);
    EXPECT_EQ(readAll(path), bytes);

    const CliResult stated =
        runCli(QStringList{QStringLiteral("--tiledata-layout"), QStringLiteral("classic"), QStringLiteral("--set"), set} + change);
    ASSERT_EQ(stated.exitCode, 0) << stated.err.toStdString();
    QByteArray expected = bytes;
    // Once classic is stated, the write lands at the classic name position, zero-padded to 20
    // bytes.
    expected.replace(4 + 3 * 26 + 6, 20, QByteArray("changed").leftJustified(20, '\0'));
    EXPECT_EQ(readAll(path), expected);
}

TEST(CliTileDataLayout, ACurrentClientsFileIsWrittenAtItsOwnPositions)
{
    // The case that once rewrote bytes 88-107 of such a file: record 3 of a
    // 3,188,736-byte file is 30 bytes at 94, its name at 104.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiledata.mul"));
    // Filled with (i × 7) % 251 so nearby bytes differ, and a write at any other offset would show
    // in the comparison.
    QByteArray bytes(3188736, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7) % 251);
    writeAll(path, bytes);
    const CliResult r = runCli({QStringLiteral("--set"), QStringLiteral("TiledataMul=") + path, QStringLiteral("tiledata"),
                                QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("name=changed")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray expected = bytes;
    // 94 = the 4-byte group header + 3 × 30, and the name starts 10 bytes into the record, at 104.
    // Nothing outside these 20 bytes may change.
    expected.replace(104, 20, QByteArray("changed").leftJustified(20, '\0'));
    EXPECT_EQ(readAll(path), expected);
}

TEST(CliUop, PairToContainerToPairLosesNothing)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_EQ(runCli({QStringLiteral("demo"), dir.path()}).exitCode, 0);
    for (const char *pair : {"artidx.mul art.mul", "gumpidx.mul gumpart.mul"}) {
        const QStringList files = QString::fromLatin1(pair).split(u' ');
        // Each pair is defragmented before packing. The back.mul comparison below is made against
        // these defragmented files.
        ASSERT_EQ(runCli({QStringLiteral("raw"), QStringLiteral("defrag"), dir.filePath(files[0]), dir.filePath(files[1])}).exitCode, 0);
    }

    struct Case
    {
        const char *kind, *index, *data, *uop;
    };
    const Case cases[] = {{"art", "artidx.mul", "art.mul", "artLegacyMUL.uop"},
                          {"gump", "gumpidx.mul", "gumpart.mul", "gumpartLegacyMUL.uop"},
                          {"map", "-", "map0.mul", "map0LegacyMUL.uop"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // A map has no index file, and "-" takes its place in both pack and unpack.
        const bool map = QByteArray(c.kind) == "map";
        const QString index = map ? QStringLiteral("-") : at(c.index);
        const CliResult pack = runCli({QStringLiteral("uop"), QStringLiteral("pack"), index, at(c.data), at(c.uop),
                                       QStringLiteral("--kind"), QString::fromLatin1(c.kind)});
        ASSERT_EQ(pack.exitCode, 0) << pack.err.toStdString();
        const QString index2 = map ? QStringLiteral("-") : at("back.idx");
        const CliResult unpack = runCli({QStringLiteral("uop"), QStringLiteral("unpack"), at(c.uop), index2, at("back.mul")});
        ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
        // Pack and unpack must report the same number of entries.
        EXPECT_EQ(unpack.json().object().value(QStringLiteral("entries")), pack.json().object().value(QStringLiteral("entries")));
        EXPECT_EQ(readAll(at("back.mul")), readAll(at(c.data)));
        if (map)
            continue;
        const QByteArray before = readAll(at(c.index)), after = readAll(at("back.idx"));
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype r = 0; r < before.size(); r += 12) {
            // Art Extra is not held by the container: it unpacks as 0.
            const bool artUsed = QByteArray(c.kind) == "art" && before.mid(r, 4) != QByteArray(4, char(0xFF));
            ASSERT_EQ(after.mid(r, artUsed ? 8 : 12), before.mid(r, artUsed ? 8 : 12)) << r / 12;
            if (artUsed)
                ASSERT_EQ(after.mid(r + 8, 4), QByteArray(4, '\0'));
        }
        // And back again: the same container, slot for slot.
        ASSERT_EQ(runCli({QStringLiteral("uop"), QStringLiteral("pack"), index2, at("back.mul"), at("again.uop"), QStringLiteral("--kind"),
                          QString::fromLatin1(c.kind)})
                      .exitCode,
                  0);
        // Packing the unpacked pair must rebuild the container byte for byte.
        EXPECT_EQ(readAll(at("again.uop")), readAll(at(c.uop)));
    }

    const QJsonArray listed = runCli({QStringLiteral("uop"), QStringLiteral("list"), at("map0LegacyMUL.uop")}).json().array();
    ASSERT_EQ(listed.size(), 1);
    const QJsonObject part = listed.at(0).toObject();
    EXPECT_EQ(part.value(QStringLiteral("name")).toString(), QStringLiteral("build/map0legacymul/00000000.dat"));
    // 512 / 8 × 512 / 8 × 196 = 64 × 64 × 196 = 802816 bytes: every 196-byte block of a 512 by 512
    // map.
    EXPECT_EQ(part.value(QStringLiteral("size")).toInt(), 512 / 8 * 512 / 8 * 196);
    EXPECT_EQ(part.value(QStringLiteral("header_length")).toInt(), 12);
    // The hash is printed as 16 hex digits, which is 64 bits.
    EXPECT_EQ(part.value(QStringLiteral("hash")).toString().size(), 16);

    // A container of another kind is refused, nothing written.
    const CliResult wrong = runCli({QStringLiteral("uop"), QStringLiteral("unpack"), at("artLegacyMUL.uop"), at("x.idx"), at("x.mul"),
                                    QStringLiteral("--kind"), QStringLiteral("gump")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(at("x.idx")));
    EXPECT_FALSE(QFileInfo::exists(at("x.mul")));
}

TEST(CliUop, UnpackTellsTheKindFromTheEntriesOfAContainerNamedOtherwise)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_EQ(runCli({QStringLiteral("demo"), dir.path()}).exitCode, 0);
    struct Case
    {
        const char *kind, *index, *data;
        QStringList packOptions;
    };
    const Case cases[] = {{"art", "artidx.mul", "art.mul", {}},
                          {"gump", "gumpidx.mul", "gumpart.mul", {}},
                          {"map", "-", "map0.mul", {QStringLiteral("--facet"), QStringLiteral("3")}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const bool map = QByteArray(c.kind) == "map";
        const QString index = map ? QStringLiteral("-") : at(c.index);
        const CliResult pack = runCli(QStringList{QStringLiteral("uop"), QStringLiteral("pack"), index, at(c.data), at("packed.uop"),
                                                  QStringLiteral("--kind"), QString::fromLatin1(c.kind)} +
                                      c.packOptions);
        ASSERT_EQ(pack.exitCode, 0) << pack.err.toStdString();
        // A map of facet 3 unpacks only when the facet, too, is told by the names.
        const QString index2 = map ? QStringLiteral("-") : at("back.idx");
        const CliResult unpack = runCli({QStringLiteral("uop"), QStringLiteral("unpack"), at("packed.uop"), index2, at("back.mul")});
        ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
        EXPECT_EQ(unpack.json().object().value(QStringLiteral("entries")), pack.json().object().value(QStringLiteral("entries")));
        EXPECT_EQ(readAll(at("back.mul")), readAll(at(c.data)));
    }

    struct Undecided
    {
        const char *what;
        std::vector<TUopNewEntry> entries;
    };
    // None of these settles one kind: no entries, a hash matching no known name, art mixed with
    // gumps, and maps of two facets.
    const Undecided undecided[] = {
        {"no entries", {}},
        {"no name known", {{0x0123456789ABCDEFull, "x", 0}}},
        {"art and gumps", {{UopEntryHash(TUopKind::Art, 1), "x", 0}, {UopEntryHash(TUopKind::Gump, 1), "y", 0}}},
        {"two facets", {{UopEntryHash(TUopKind::Map, 0, 1), "x", 0}, {UopEntryHash(TUopKind::Map, 1, 2), "y", 0}}},
    };
    for (const Undecided &c : undecided) {
        SCOPED_TRACE(c.what);
        // Each case overwrites packed.uop before the unpack is tried.
        WriteUopFile(at("packed.uop"), c.entries);
        const CliResult r = runCli({QStringLiteral("uop"), QStringLiteral("unpack"), at("packed.uop"), at("x.idx"), at("x.mul")});
        // An undecided kind is a usage error with exit code 1 that asks for --kind, and no data
        // file is written.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("give --kind")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(at("x.mul")));
    }
}

TEST(CliUop, CountsAndMapFilesAContainerCannotHoldAreRefused)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    // One art entry and one gump; a map of two blocks.
    writeAll(at("artidx.mul"), QByteArray::fromHex("000000000a00000000000000"));
    // The art data file holds 10 bytes and the gump data 4. The map is two 196-byte blocks, and
    // empty.mul has no bytes.
    writeAll(at("art.mul"), QByteArray(10, 'a'));
    writeAll(at("gumpidx.mul"), QByteArray::fromHex("000000000400000001000100"));
    writeAll(at("gumpart.mul"), QByteArray(4, 'g'));
    writeAll(at("map0.mul"), QByteArray(2 * 196, 'm'));
    writeAll(at("empty.mul"), QByteArray());
    const auto uop = [](const QStringList &a) { return runCli(QStringList{QStringLiteral("uop")} + a); };
    ASSERT_EQ(uop({QStringLiteral("pack"), at("artidx.mul"), at("art.mul"), at("artLegacyMUL.uop"), QStringLiteral("--kind"),
                   QStringLiteral("art")})
                  .exitCode,
              0);
    ASSERT_EQ(uop({QStringLiteral("pack"), at("gumpidx.mul"), at("gumpart.mul"), at("gumpartLegacyMUL.uop"), QStringLiteral("--kind"),
                   QStringLiteral("gump")})
                  .exitCode,
              0);
    // Packing a map is a usage error until --kind says it is a map.
    ASSERT_EQ(uop({QStringLiteral("pack"), QStringLiteral("-"), at("map0.mul"), at("map0LegacyMUL.uop")}).exitCode, 1); // no --kind
    ASSERT_EQ(uop({QStringLiteral("pack"), QStringLiteral("-"), at("map0.mul"), at("map0LegacyMUL.uop"), QStringLiteral("--kind"),
                   QStringLiteral("map")})
                  .exitCode,
              0);

    struct Case
    {
        QStringList args;
        int status;
        const char *message;
    };
    const QString count = QStringLiteral("--count");
    const QStringList art = {QStringLiteral("unpack"), at("artLegacyMUL.uop"), at("out.idx"), at("out.mul")};
    const QStringList gump = {QStringLiteral("unpack"), at("gumpartLegacyMUL.uop"), at("out.idx"), at("out.mul")};
    const QStringList map = {QStringLiteral("pack"), QStringLiteral("-"),      QStringLiteral("MAP"),
                             at("out.uop"),          QStringLiteral("--kind"), QStringLiteral("map")};
    // Copies the map pack command and replaces its index argument and data file, so one case can
    // pass an index for a map and others can pass a data file of the wrong size.
    const auto mapOf = [&](const QString &idx, const char *file) {
        QStringList a = map;
        a[1] = idx;
        a[2] = at(file);
        return a;
    };
    // --count must fall within the kind's largest count: 0x14000 for art, 0x20000 for gumps. The
    // values past it exit 1, and one over names the bound. A map unpack takes no count. A map file
    // that is not a whole number of 196-byte blocks, or that is empty, exits 2. An index given for
    // a map is a usage error.
    const Case cases[] = {
        {art + QStringList{count, QStringLiteral("0x100000000")}, 1, "--count"},
        {art + QStringList{count, QStringLiteral("4294967295")}, 1, "--count"},
        {art + QStringList{count, QStringLiteral("0x80000000")}, 1, "--count"},
        {art + QStringList{count, QStringLiteral("-1")}, 1, "--count"},
        {art + QStringList{count, QStringLiteral("0x20000000")}, 1, "--count"},
        {art + QStringList{count, QStringLiteral("0x7fffffff")}, 1, "--count"},
        {art + QStringList{count, QStringLiteral("0x14001")}, 1, "0x14000"},
        {gump + QStringList{count, QStringLiteral("0x20001")}, 1, "0x20000"},
        {QStringList{QStringLiteral("unpack"), at("map0LegacyMUL.uop"), QStringLiteral("-"), at("out.mul"), count, QStringLiteral("1")}, 1,
         "--count"},
        {mapOf(QStringLiteral("-"), "art.mul"), 2, "196"},
        {mapOf(QStringLiteral("-"), "empty.mul"), 2, "empty"},
        {mapOf(at("artidx.mul"), "map0.mul"), 1, "as IDX"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = uop(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // No failing command may leave any output file behind, so the cases cannot affect one
        // another.
        for (const char *name : {"out.idx", "out.mul", "out.uop"})
            EXPECT_FALSE(QFileInfo::exists(at(name))) << name;
    }

    // The largest counts are taken.
    for (const auto &[container, most] : {std::pair{"artLegacyMUL.uop", 0x14000}, std::pair{"gumpartLegacyMUL.uop", 0x20000}}) {
        SCOPED_TRACE(container);
        const CliResult r = uop({QStringLiteral("unpack"), at(container), at("out.idx"), at("out.mul"), count, QString::number(most)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(QFileInfo(at("out.idx")).size(), qint64(most) * 12);
    }
}

TEST(CliUop, DemoWithContainersHoldsTheSameEntriesAsThePairs)
{
    QTemporaryDir pairs, containers;
    ASSERT_EQ(runCli({QStringLiteral("demo"), pairs.path()}).exitCode, 0);
    const CliResult r = runCli({QStringLiteral("demo"), containers.path(), QStringLiteral("--uop")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto in = [](const QTemporaryDir &d, const char *name) { return d.filePath(QString::fromLatin1(name)); };
    // With --uop, the containers replace the art and gump pairs and map0.mul, so none of those
    // files exists.
    for (const char *gone : {"art.mul", "artidx.mul", "gumpart.mul", "gumpidx.mul", "map0.mul"})
        EXPECT_FALSE(QFileInfo::exists(in(containers, gone))) << gone;
    EXPECT_TRUE(r.json().object().value(QStringLiteral("files")).toArray().contains(QStringLiteral("map0LegacyMUL.uop")));

    struct Case
    {
        const char *uop, *index, *data;
    };
    for (const Case &c : {Case{"artLegacyMUL.uop", "artidx.mul", "art.mul"}, Case{"gumpartLegacyMUL.uop", "gumpidx.mul", "gumpart.mul"},
                          Case{"map0LegacyMUL.uop", nullptr, "map0.mul"}}) {
        SCOPED_TRACE(c.uop);
        // Only the map container has no index, so "-" is passed for it.
        const QString index = c.index ? in(containers, "back.idx") : QStringLiteral("-");
        ASSERT_EQ(
            runCli({QStringLiteral("uop"), QStringLiteral("unpack"), in(containers, c.uop), index, in(containers, "back.mul")}).exitCode,
            0);
        EXPECT_EQ(readAll(in(containers, "back.mul")), readAll(in(pairs, c.data)));
    }
    // Everything else is the classic demo's, byte for byte.
    for (const char *same : {"tiledata.mul", "radarcol.mul", "staidx0.mul", "statics0.mul", "texmaps.mul", "verdata.mul"})
        EXPECT_EQ(readAll(in(containers, same)), readAll(in(pairs, same))) << same;
}

TEST(CliUop, ClientWithContainersWorksAsWithThePairs)
{
    QTemporaryDir pairs, containers;
    ASSERT_EQ(runCli({QStringLiteral("demo"), pairs.path()}).exitCode, 0);
    ASSERT_EQ(runCli({QStringLiteral("demo"), containers.path(), QStringLiteral("--uop")}).exitCode, 0);
    const auto on = [](const QTemporaryDir &d, QStringList args) {
        args.prepend(d.path());
        args.prepend(QStringLiteral("--client"));
        return runCli(args);
    };
    for (const char *kind : {"art", "gump"}) {
        SCOPED_TRACE(kind);
        const QString k = QString::fromLatin1(kind);
        // Listing and exporting through --client give the same output whether the client has pairs
        // or containers.
        const CliResult a = on(pairs, {k, QStringLiteral("list")}), b = on(containers, {k, QStringLiteral("list")});
        ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
        EXPECT_EQ(b.out, a.out);
        // Art 0x4001 and gump 1 are exported from each client into its own directory, then
        // compared.
        const QString id = k == QStringLiteral("art") ? QStringLiteral("0x4001") : QStringLiteral("1");
        ASSERT_EQ(on(pairs, {k, QStringLiteral("export"), id, pairs.filePath("a.png")}).exitCode, 0);
        ASSERT_EQ(on(containers, {k, QStringLiteral("export"), id, containers.filePath("a.png")}).exitCode, 0);
        EXPECT_EQ(readAll(containers.filePath("a.png")), readAll(pairs.filePath("a.png")));
    }
    // Verdata built from a container's entries equals verdata built from the pair's (gumps: art
    // Extra is not held by the container).
    const QStringList items = {QStringLiteral("gump:1"), QStringLiteral("gump:0x10")};
    ASSERT_EQ(on(pairs, QStringList{QStringLiteral("verdata"), QStringLiteral("build"), pairs.filePath("v.mul")} + items).exitCode, 0);
    const CliResult built =
        on(containers, QStringList{QStringLiteral("verdata"), QStringLiteral("build"), containers.filePath("v.mul")} + items);
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    EXPECT_EQ(readAll(containers.filePath("v.mul")), readAll(pairs.filePath("v.mul")));

    // Storing into the containers: an imported gump and static art read back.
    const CliResult imported =
        on(containers, {QStringLiteral("gump"), QStringLiteral("import"), QStringLiteral("1"), pairs.filePath("a.png")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    ASSERT_EQ(
        on(containers, {QStringLiteral("gump"), QStringLiteral("export"), QStringLiteral("1"), containers.filePath("b.png")}).exitCode, 0);
    EXPECT_EQ(readAll(containers.filePath("b.png")), readAll(pairs.filePath("a.png")));
    EXPECT_EQ(on(containers, {QStringLiteral("gump"), QStringLiteral("list")}).out,
              on(pairs, {QStringLiteral("gump"), QStringLiteral("list")}).out);

    // The map container reads the same cells as the classic map file.
    const QStringList area = {QStringLiteral("100"),     QStringLiteral("100"), QStringLiteral("120"),      QStringLiteral("104"),
                              QStringLiteral("--width"), QStringLiteral("512"), QStringLiteral("--height"), QStringLiteral("512")};
    const CliResult classic = runCli(QStringList{QStringLiteral("map"), QStringLiteral("cells"), pairs.filePath("map0.mul")} + area);
    const CliResult uop =
        runCli(QStringList{QStringLiteral("map"), QStringLiteral("cells"), containers.filePath("map0LegacyMUL.uop")} + area);
    ASSERT_EQ(uop.exitCode, 0) << uop.err.toStdString();
    EXPECT_EQ(uop.out, classic.out);
    EXPECT_EQ(uop.json().array().size(), 21 * 5);
}

TEST(CliUop, DefragPacksAContainerAndKeepsEveryEntry)
{
    QTemporaryDir dir;
    ASSERT_EQ(runCli({QStringLiteral("demo"), dir.path(), QStringLiteral("--uop")}).exitCode, 0);
    const QString uop = dir.filePath(QStringLiteral("gumpartLegacyMUL.uop"));
    const auto client = [&](const QStringList &a) { return runCli(QStringList{QStringLiteral("--client"), dir.path()} + a); };
    // A bigger picture than the stored one goes to the end and leaves a gap.
    QImage big(120, 90, QImage::Format_RGB32);
    big.fill(qRgb(200, 40, 8));
    ASSERT_TRUE(big.save(dir.filePath(QStringLiteral("big.bmp"))));
    // The first used gump id is read from `list`, so the test does not depend on which ids the
    // demo holds.
    const QString first = QString::number(client({QStringLiteral("gump"), QStringLiteral("list")}).json().array().at(0).toInt());
    ASSERT_EQ(client({QStringLiteral("gump"), QStringLiteral("import"), first, dir.filePath(QStringLiteral("big.bmp"))}).exitCode, 0);
    // The list, the size and an unpacked copy are taken after the import but before defrag, as the
    // baseline.
    const QJsonArray listBefore = runCli({QStringLiteral("uop"), QStringLiteral("list"), uop}).json().array();
    const qint64 sizeBefore = QFileInfo(uop).size();
    ASSERT_EQ(runCli({QStringLiteral("uop"), QStringLiteral("unpack"), uop, dir.filePath(QStringLiteral("a.idx")),
                      dir.filePath(QStringLiteral("a.mul"))})
                  .exitCode,
              0);

    const CliResult r = runCli({QStringLiteral("uop"), QStringLiteral("defrag"), uop});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = r.json().object();
    // The printed before and after sizes must match the real file sizes, and the file must have
    // shrunk.
    EXPECT_EQ(o.value(QStringLiteral("before")).toInteger(), sizeBefore);
    EXPECT_EQ(o.value(QStringLiteral("after")).toInteger(), QFileInfo(uop).size());
    EXPECT_LT(QFileInfo(uop).size(), sizeBefore);
    EXPECT_EQ(o.value(QStringLiteral("entries")).toInt(), listBefore.size());

    // The same slots, names and sizes; the same entries unpacked.
    const QJsonArray listAfter = runCli({QStringLiteral("uop"), QStringLiteral("list"), uop}).json().array();
    ASSERT_EQ(listAfter.size(), listBefore.size());
    // Entries keep their slots, names and sizes. Only the offset may move.
    for (qsizetype i = 0; i < listAfter.size(); ++i) {
        QJsonObject a = listAfter.at(i).toObject(), b = listBefore.at(i).toObject();
        a.remove(QStringLiteral("offset"));
        b.remove(QStringLiteral("offset"));
        ASSERT_EQ(a, b) << i;
    }
    ASSERT_EQ(runCli({QStringLiteral("uop"), QStringLiteral("unpack"), uop, dir.filePath(QStringLiteral("b.idx")),
                      dir.filePath(QStringLiteral("b.mul"))})
                  .exitCode,
              0);
    // Unpacking after defrag gives the same index and data files as before.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("b.idx"))), readAll(dir.filePath(QStringLiteral("a.idx"))));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("b.mul"))), readAll(dir.filePath(QStringLiteral("a.mul"))));

    // Not a container: exit 2, the file untouched.
    const QString notUop = dir.filePath(QStringLiteral("hues.mul"));
    const QByteArray hues = readAll(notUop);
    // A file that is not a container gives exit code 2 and keeps every byte.
    EXPECT_EQ(runCli({QStringLiteral("uop"), QStringLiteral("defrag"), notUop}).exitCode, 2);
    EXPECT_EQ(readAll(notUop), hues);
}
