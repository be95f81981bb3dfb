// tessarine-cli demo: the synthetic client directory, its repeatability and what the project's readers make of it.
#include "CliRunner.h"
#include "TestFiles.h"
#include "UArtProvider.h"
#include "UGenericIndex.h"
#include "UMap.h"
#include "UMultiMap.h"
#include "UStatics.h"
#include "UStream.h"
#include "UTileDataProvider.h"
#include "UVerdataEntries.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace TestFiles;

namespace {

// The files demo writes, in the order its summary lists them.
const QStringList expectedFiles = {
    QStringLiteral("art.mul"),      QStringLiteral("artidx.mul"), QStringLiteral("gumpart.mul"),  QStringLiteral("gumpidx.mul"),
    QStringLiteral("texmaps.mul"),  QStringLiteral("texidx.mul"), QStringLiteral("tiledata.mul"), QStringLiteral("hues.mul"),
    QStringLiteral("radarcol.mul"), QStringLiteral("map0.mul"),   QStringLiteral("staidx0.mul"),  QStringLiteral("statics0.mul"),
    QStringLiteral("verdata.mul"),  QStringLiteral("cliloc.enu"), QStringLiteral("multimap.rle"),
};

QStringList args(const char *text)
{
    // Splits on single spaces only, so an argument built this way cannot contain a space; paths
    // are appended separately.
    return QString::fromLatin1(text).split(u' ');
}

// One demo directory for the read-back tests; writing it takes a moment.
class CliDemo : public ::testing::Test
{
protected:
    // Runs demo once for every CliDemo test; dir and summary are heap statics, so they outlast
    // each test and are freed in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const CliResult r = runCli({QStringLiteral("demo"), dir->path()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        summary = new QJsonObject(r.json().object());
    }
    static void TearDownTestSuite()
    {
        delete summary;
        delete dir;
    }
    static QString file(const QString &name) { return QDir(dir->path()).filePath(name); }
    static QString file(const char *name) { return file(QString::fromLatin1(name)); }
    // Prepends --client and the demo folder, for commands that read the client folder rather than
    // a named file.
    static CliResult client(const QStringList &a) { return runCli(QStringList{QStringLiteral("--client"), dir->path()} + a); }
    // Records a non-fatal failure on a non-zero exit, then returns the output as an array or an
    // object, whichever the top-level JSON is.
    static QJsonValue json(const CliResult &r)
    {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonDocument d = r.json();
        return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
    }

    static QTemporaryDir *dir;
    static QJsonObject *summary;
};

QTemporaryDir *CliDemo::dir = nullptr;
QJsonObject *CliDemo::summary = nullptr;

// Extracts one 5-bit channel from a 16-bit colour: 0x7C00 gives 31 with shift 10 and 0 with shift
// 5 or 0.
int channel(quint16 c, int shift)
{
    return (c >> shift) & 31;
}

} // namespace

TEST(CliDemoRepeat, TwoRunsWriteTheSameBytes)
{
    QTemporaryDir root;
    // The second target does not exist yet, two levels deep.
    const QString first = root.filePath(QStringLiteral("one"));
    const QString second = root.filePath(QStringLiteral("two/deeper"));
    const CliResult a = runCli({QStringLiteral("demo"), first});
    const CliResult b = runCli({QStringLiteral("demo"), second});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();

    const QJsonObject summary = a.json().object();
    // The summary reports the target as an absolute path.
    EXPECT_EQ(summary.value(QStringLiteral("dir")).toString(), QDir(first).absolutePath());
    QStringList listed;
    for (const QJsonValue &v : summary.value(QStringLiteral("files")).toArray())
        listed << v.toString();
    // Listed in exactly the order of expectedFiles.
    EXPECT_EQ(listed, expectedFiles);

    // Nothing but the listed files: no temporary leftovers.
    QStringList present = QDir(first).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // present comes sorted by name, so it is compared with a sorted copy; any extra file, such as
    // a temporary one, makes it differ.
    QStringList sorted = expectedFiles;
    sorted.sort();
    EXPECT_EQ(present, sorted);

    for (const QString &name : expectedFiles) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray one = readAll(QDir(first).filePath(name));
        EXPECT_FALSE(one.isEmpty());
        // Runs into different folders give identical bytes, so the content does not depend on the
        // target path.
        EXPECT_TRUE(one == readAll(QDir(second).filePath(name)));
    }

    // Run over an existing demo: the files are replaced by the same bytes.
    const QByteArray statics = readAll(QDir(first).filePath(QStringLiteral("statics0.mul")));
    // A run over a folder that already holds a demo must succeed and rewrite the same bytes.
    ASSERT_EQ(runCli({QStringLiteral("demo"), first}).exitCode, 0);
    EXPECT_TRUE(statics == readAll(QDir(first).filePath(QStringLiteral("statics0.mul"))));
}

TEST(CliDemoRepeat, RefusesWhatItCannotDo)
{
    QTemporaryDir root;
    const QString blocker = root.filePath(QStringLiteral("file"));
    writeAll(blocker, "not a folder");
    struct Case
    {
        const char *what;
        QStringList arguments;
        int status;
    };
    // Status 1 for a wrong number of directories, 2 when the target cannot be created or would be
    // written under --readonly.
    const Case cases[] = {
        {"no directory", {QStringLiteral("demo")}, 1},
        {"two directories", {QStringLiteral("demo"), root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("b"))}, 1},
        {"a file in the way", {QStringLiteral("demo"), blocker + QStringLiteral("/sub")}, 2},
        {"into the client folder under --readonly",
         {QStringLiteral("--readonly"), QStringLiteral("--client"), root.path(), QStringLiteral("demo"),
          root.filePath(QStringLiteral("ro"))},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(c.arguments);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: ")) << r.err.toStdString();
    }
    // The file in the way is untouched, and neither the read-only target nor the first of the two
    // directories was created.
    EXPECT_EQ(readAll(blocker), QByteArray("not a folder"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("ro"))));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("a"))));
}

TEST_F(CliDemo, PicturesDecodeAndAreListed)
{
    const QJsonArray art = json(client(args("art list"))).toArray();
    // The art listing must hold exactly the land and static tiles the summary counted.
    EXPECT_EQ(art.size(), summary->value(QStringLiteral("land_tiles")).toInt() + summary->value(QStringLiteral("static_tiles")).toInt());
    EXPECT_GE(art.size(), 200);
    std::set<int> ids;
    for (const QJsonValue &v : art)
        ids.insert(v.toInt());
    // The map generator's grass tiles must be there.
    for (int id = 3; id <= 6; ++id)
        EXPECT_TRUE(ids.count(id)) << id;

    // Every entry decodes; land is 44 x 44 and statics show something.
    TArtProvider provider(file("art.mul"), true, file("artidx.mul"));
    for (int id : ids) {
        SCOPED_TRACE(id);
        // GetBlock's result is owned by a unique_ptr, so each decoded entry is freed before the
        // next one.
        std::unique_ptr<TArt> a(static_cast<TArt *>(provider.GetBlock(id)));
        a->ClearEvents();
        // Ids below TArt::StaticBase are land tiles.
        if (id < TArt::StaticBase) {
            EXPECT_EQ(a->Graphic.size(), QSize(44, 44));
        } else {
            ASSERT_FALSE(a->Graphic.isNull());
            bool visible = false;
            for (int y = 0; y < a->Graphic.height() && !visible; ++y)
                for (int x = 0; x < a->Graphic.width() && !visible; ++x)
                    visible = (reinterpret_cast<const quint16 *>(a->Graphic.constScanLine(y))[x] & 0x7FFF) != 0;
            EXPECT_TRUE(visible);
        }
    }

    const QJsonArray gumps = json(client(args("gump list"))).toArray();
    EXPECT_EQ(gumps.size(), summary->value(QStringLiteral("gumps")).toInt());
    CliResult r = client(args("gump export 0") << file("gump0.png"));
    // The export prints the picture's width, and the PNG written must have the same size.
    EXPECT_EQ(json(r).toObject().value(QStringLiteral("width")).toInt(), 300);
    EXPECT_EQ(QImage(file("gump0.png")).size(), QSize(300, 200));

    const QJsonArray textures = json(client(args("texture list"))).toArray();
    EXPECT_EQ(textures.size(), summary->value(QStringLiteral("textures")).toInt());
    ASSERT_EQ(client(args("texture export 1") << file("t64.png")).exitCode, 0);
    // The texture id may also be given in hex.
    ASSERT_EQ(client(args("texture export 0x21") << file("t128.png")).exitCode, 0);
    EXPECT_EQ(QImage(file("t64.png")).size(), QSize(64, 64));
    EXPECT_EQ(QImage(file("t128.png")).size(), QSize(128, 128));
}

TEST_F(CliDemo, TileDataHuesAndRadarColoursFitThePictures)
{
    QJsonObject grass = json(client(args("tiledata get 3"))).toObject();
    EXPECT_EQ(grass.value(QStringLiteral("kind")).toString(), QStringLiteral("land"));
    EXPECT_EQ(grass.value(QStringLiteral("name")).toString(), QStringLiteral("grass"));
    EXPECT_EQ(grass.value(QStringLiteral("texture_id")).toInt(), 1);
    QJsonObject water = json(client(args("tiledata get 0x20"))).toObject();
    // Both bits of 0xC0 must be set, not just one.
    EXPECT_EQ(water.value(QStringLiteral("flags")).toInt() & 0xC0, 0xC0); // wet and impassable
    QJsonObject oak = json(client(args("tiledata get 0x4001"))).toObject();
    EXPECT_EQ(oak.value(QStringLiteral("kind")).toString(), QStringLiteral("static"));
    EXPECT_EQ(oak.value(QStringLiteral("name")).toString(), QStringLiteral("oak tree"));
    EXPECT_EQ(oak.value(QStringLiteral("height")).toInt(), 20);

    // Every record exists, named exactly where there is art.
    TTileDataProvider tiles(file("tiledata.mul"), true);
    // tiledata.mul must have exactly the provider's fixed size.
    EXPECT_EQ(QFileInfo(file("tiledata.mul")).size(), TTileDataProvider::FileSize);
    TArtProvider art(file("art.mul"), true, file("artidx.mul"));
    // For each of the TileCount ids, the name is non-empty exactly when art exists; this fails
    // both for unnamed art and for names without art.
    for (int id = 0; id < TTileDataProvider::TileCount; ++id)
        ASSERT_EQ(!tiles.TileData(id)->NameText().isEmpty(), art.Exists(id)) << id;

    EXPECT_EQ(client(args("hue count")).out, QByteArray("3000\n"));
    const QJsonObject hue = json(client(args("hue get 0"))).toObject();
    EXPECT_EQ(hue.value(QStringLiteral("name")).toString(), QStringLiteral("red 1"));
    const QJsonArray ramp = hue.value(QStringLiteral("colors")).toArray();
    ASSERT_EQ(ramp.size(), 32);
    // Compares the 15-bit values of the first and last colour of the ramp.
    EXPECT_LT(ramp.at(0).toInt() & 0x7FFF, ramp.at(31).toInt() & 0x7FFF); // dark to light

    // Radar colours follow the pictures: the dominant channel of each kind.
    struct Case
    {
        const char *id;
        int dominantShift; // 10 red, 5 green, 0 blue
    };
    // For each id, the dominant channel must be strictly greater than both other channels.
    for (const Case &c : {Case{"3", 5}, Case{"0x20", 0}, Case{"0x24", 0}, Case{"0x48", 10}, Case{"0x4001", 5}}) {
        SCOPED_TRACE(c.id);
        const int colour = json(client(args("radar get") << QString::fromLatin1(c.id))).toObject().value(QStringLiteral("color")).toInt();
        for (int other : {0, 5, 10}) {
            if (other != c.dominantShift) {
                EXPECT_GT(channel(quint16(colour), c.dominantShift), channel(quint16(colour), other));
            }
        }
    }
    // Id 1 has no art, so its radar colour is 0.
    EXPECT_EQ(json(client(args("radar get 1"))).toObject().value(QStringLiteral("color")).toInt(), 0); // no art, no colour
}

TEST_F(CliDemo, FacetHasHillsWaterAndStatics)
{
    constexpr int Blocks = 64;
    const QByteArray map = readAll(file("map0.mul"));
    // The map file holds exactly 64 × 64 blocks, with no bytes before or after.
    ASSERT_EQ(map.size(), Blocks * Blocks * TMapBlock::BlockSize);
    TTileDataProvider tiles(file("tiledata.mul"), true);
    TMemoryStream mapStream(map);
    // Starting at the opposite ends of the signed 8-bit range means the first cell's Z replaces
    // both.
    int lowest = 127, highest = -128;
    std::set<int> landTiles;
    for (int n = 0; n < Blocks * Blocks; ++n) {
        // Each block is read from its own offset, n × BlockSize.
        mapStream.setPosition(qint64(n) * TMapBlock::BlockSize);
        // Block n is taken as column n / 64, row n % 64.
        TMapBlock block(&mapStream, qint16(n / Blocks), qint16(n % Blocks));
        for (const TMapCell &cell : block.Cells) {
            landTiles.insert(cell.TileID());
            lowest = std::min<int>(lowest, cell.Z());
            highest = std::max<int>(highest, cell.Z());
        }
    }
    // The lowest point must be exactly -5, the sea level the corner check below also expects.
    EXPECT_EQ(lowest, -5);  // the sea
    EXPECT_GE(highest, 50); // the mountain
    EXPECT_GE(landTiles.size(), 40u);
    for (int tile : landTiles)
        EXPECT_FALSE(tiles.TileData(tile)->NameText().isEmpty()) << tile;

    // The corner is open sea, as the CLI reads it.
    const QJsonArray corner = json(runCli(args("map cells") << file("map0.mul") << args("0 0 1 0 --width 512 --height 512"))).toArray();
    // The arguments 0 0 1 0 on a 512 × 512 map must return 2 cells, and the first is deep water at
    // z -5.
    ASSERT_EQ(corner.size(), 2);
    EXPECT_EQ(corner.at(0).toObject().value(QStringLiteral("z")).toInt(), -5);
    EXPECT_EQ(tiles.TileData(corner.at(0).toObject().value(QStringLiteral("tile")).toInt())->NameText(), QByteArray("deep water"));

    // Every static: inside its block, a named tile, and all of them counted.
    const QByteArray staIdx = readAll(file("staidx0.mul"));
    // 12 index bytes per block, 64 × 64 blocks.
    ASSERT_EQ(staIdx.size(), Blocks * Blocks * 12);
    TFileStream statics(file("statics0.mul"), TFileStream::Mode::ReadOnlyShared);
    TMemoryStream index(staIdx);
    int count = 0;
    int busiest = 0, busiestCount = 0;
    std::set<QByteArray> names;
    for (int n = 0; n < Blocks * Blocks; ++n) {
        // The index stream is never repositioned, so the loop relies on each TGenericIndex reading
        // the next record, which pairs record n with block n.
        TGenericIndex entry(index);
        const qint16 bx = qint16(n / Blocks), by = qint16(n % Blocks);
        TStaticBlock block(&statics, bx, by, &entry);
        for (const TStaticItem *item : block.Items) {
            // Dividing by 8 must give the block's own coordinates, so every static lies inside the
            // block it is stored under.
            ASSERT_EQ(item->X() / 8, bx);
            ASSERT_EQ(item->Y() / 8, by);
            // Static tile ids are offset by LandCount to find their tiledata record.
            const QByteArray name = tiles.TileData(TTileDataProvider::LandCount + item->TileID())->NameText();
            ASSERT_FALSE(name.isEmpty()) << item->TileID();
            names.insert(name);
        }
        count += int(block.Items.size());
        // The strict comparison keeps the first of several equally busy blocks.
        if (int(block.Items.size()) > busiestCount) {
            busiestCount = int(block.Items.size());
            busiest = n;
        }
    }
    EXPECT_EQ(count, summary->value(QStringLiteral("map_statics")).toInt());
    EXPECT_GT(count, 5000);
    for (const char *kind : {"oak tree", "pine tree", "stone wall", "wooden door", "well", "boulder", "reeds"})
        EXPECT_TRUE(names.count(QByteArray(kind))) << kind;

    // The CLI's view of the busiest block must hold as many statics as the direct read found.
    const QJsonArray block =
        json(runCli(args("map statics") << file("staidx0.mul") << file("statics0.mul") << QString::number(busiest / Blocks)
                                        << QString::number(busiest % Blocks) << args("--width 512 --height 512")))
            .toArray();
    EXPECT_EQ(block.size(), busiestCount);
}

TEST_F(CliDemo, VerdataLocalizationAndMultimapReadBack)
{
    const QJsonArray entries = json(runCli(args("verdata list") << file("verdata.mul"))).toArray();
    ASSERT_EQ(entries.size(), summary->value(QStringLiteral("verdata_entries")).toInt());
    std::multiset<int> kinds;
    for (const QJsonValue &e : entries)
        kinds.insert(e.toObject().value(QStringLiteral("file_id")).toInt());
    // The file_id values expected for the six patches, duplicates included.
    EXPECT_EQ(kinds, (std::multiset<int>{4, 4, 10, 12, 30, 30}));

    // The patch differs from what it patches: autumn grass over green grass.
    TVerdataEntryList list;
    // Load returns 0 here, as the check expects for a successful load.
    EXPECT_EQ(list.Load(file("verdata.mul")), 0);
    ASSERT_EQ(list.Count(), 6);
    TArtProvider art(file("art.mul"), true, file("artidx.mul"));
    // Header(0).BlockID is the art id that the first patch replaces.
    const int patched = list.Header(0).BlockID;
    std::unique_ptr<TArt> original(static_cast<TArt *>(art.GetBlock(patched)));
    original->ClearEvents();
    // dynamic_cast checks that the first patch was decoded as art.
    auto *autumn = dynamic_cast<TArt *>(&list.Entry(0));
    ASSERT_NE(autumn, nullptr);
    EXPECT_EQ(autumn->Graphic.size(), original->Graphic.size());
    // The patch has the same size as the art it replaces but different pixels.
    EXPECT_NE(autumn->Graphic, original->Graphic);

    const QJsonArray messages = json(runCli(args("cliloc dump") << file("cliloc.enu"))).toArray();
    ASSERT_EQ(messages.size(), summary->value(QStringLiteral("cliloc_entries")).toInt());
    // Messages are expected to start at 500000.
    EXPECT_EQ(messages.at(0).toObject().value(QStringLiteral("number")).toInt(), 500000);
    bool accented = false, oakName = false;
    int previous = 0;
    for (const QJsonValue &v : messages) {
        const QJsonObject m = v.toObject();
        const int number = m.value(QStringLiteral("number")).toInt();
        // Numbers must rise strictly, so the dump is sorted and has no duplicates.
        EXPECT_GT(number, previous);
        previous = number;
        // The accented message checks that non-ASCII characters come through.
        accented |= m.value(QStringLiteral("text")).toString() == QStringLiteral("Ça fait plaisir de vous voir !");
        oakName |= number == 1020001 && m.value(QStringLiteral("text")).toString() == QStringLiteral("oak tree");
    }
    EXPECT_TRUE(accented);
    EXPECT_TRUE(oakName);

    const TMultiMap chart = TMultiMap::loadFromFile(file("multimap.rle"));
    ASSERT_EQ(chart.bitmap().size(), QSize(512, 512));
    // Sums the palette index of every pixel.
    int set = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            set += chart.bitmap().pixelIndex(x, y);
    // Bounds: more than 1000 and fewer than 512 × 512 / 10 = 26214.
    EXPECT_GT(set, 1000);           // a coastline at least
    EXPECT_LT(set, 512 * 512 / 10); // but a chart, not a blot
}
