// tessarine-cli multi list/get/export/import/render on the demo client with multi files made here.
#include "CliRunner.h"
#include "DemoClientSuite.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// One multi component as the tests write it. x, y and z are signed but are written through quint16
// casts, so -1 is stored as 0xFFFF.
struct Component
{
    quint16 tile;
    qint16 x, y, z;
    quint32 flags, extra;
};

// Builds the raw records of one entry in little-endian: tile, x, y and z as 16 bits and flags as
// 32 bits, which is 12 bytes. With size 16, extra is added as 4 more bytes; any other size gives
// 12-byte records. For example, two components at size 16 give 32 bytes.
QByteArray records(std::initializer_list<Component> components, int size)
{
    QByteArray out;
    for (const Component &c : components) {
        out += le16(c.tile) + le16(quint16(c.x)) + le16(quint16(c.y)) + le16(quint16(c.z)) + le32(qint32(c.flags));
        if (size == 16)
            out += le32(qint32(c.extra));
    }
    return out;
}

// SetUp stores the directory from copyOfDemo in `client` before each test. writeMultis, multiFiles
// and run all build their paths from it.
struct CliMulti : DemoClientSuite
{
    QString client;

    void SetUp() override { client = copyOfDemo(QStringLiteral("client")); }
    // The pair under names in another letter case: --client finds them anyway.
    void writeMultis(const QList<QByteArray> &entries)
    {
        // Entries go into the data file back to back. Each index record holds the entry's offset,
        // its length and 0. An empty entry gets the record (-1, -1, -1) and adds no data, so later
        // offsets do not move.
        QByteArray data, index;
        for (const QByteArray &e : entries) {
            if (e.isEmpty()) {
                index += indexRecord(-1, -1, -1);
                continue;
            }
            // Worked example: entries of 32 bytes and then an empty one give the index records (0,
            // 32, 0) and (-1, -1, -1), and a data file of 32 bytes.
            index += indexRecord(qint32(data.size()), qint32(e.size()), 0);
            data += e;
        }
        // Both files are replaced whole, so any multi data the demo copy had before is gone.
        writeAll(client + QStringLiteral("/MULTI.MUL"), data);
        writeAll(client + QStringLiteral("/Multi.idx"), index);
    }
    QByteArray multiFiles() const
    {
        // The two files are joined so that one comparison detects a change to either of them.
        return readAll(client + QStringLiteral("/MULTI.MUL")) + readAll(client + QStringLiteral("/Multi.idx"));
    }
    CliResult run(const QString &line) const
    {
        // The line is split on spaces, so arguments that hold spaces cannot pass through here. The
        // calls with file paths below use runCli with a list instead.
        return runCli(QStringList{QStringLiteral("--client"), client} + line.split(u' ', Qt::SkipEmptyParts));
    }
    QString path(const char *name) const { return work.filePath(QString::fromLatin1(name)); }
};
} // namespace

TEST_F(CliMulti, StoreThenListGetAndExportGiveTheEntryBack)
{
    // 16-byte records (32 bytes is no multiple of 12).
    writeMultis({records({{5, 0, 0, 0, 1, 0}, {6, 1, -1, 3, 0, 7}}, 16), {}});
    // 32 bytes divide by 16 but not by 12, so the record size is reported as 16 and the extra
    // field 7 is shown.
    CliResult r = run(QStringLiteral("multi get 0"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"id\":0,\"record_size\":16,\"components\":[{\"tile\":5,\"x\":0,\"y\":0,\"z\":0,\"flags\":1,\"extra\":0},"
                                "{\"tile\":6,\"x\":1,\"y\":-1,\"z\":3,\"flags\":0,\"extra\":7}]}\n"));

    // Rows end in CRLF and mix hex and decimal (0x10 = 16, 0x11 = 17, and flags 0x1 = 1). Size
    // [5,4] follows from x running from -2 to 2 (5 cells) and y from 0 to 3 (4 cells).
    writeAll(path("house.csv"), "tile,x,y,z,flags\r\n0x10,-2,0,0,1\r\n0x11,2,3,-5,0x1\r\n17,0,0,20,0\r\n");
    r = runCli(
        {QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("import"), QStringLiteral("3"), path("house.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"id\":3,\"components\":3,\"size\":[5,4]}\n"));

    r = run(QStringLiteral("multi list"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the entries in use are listed: 0 and 3. Entry 1 has the empty index record, and import
    // added entry 3. Entry 0 measures [2,2], from x 0..1 and y -1..0.
    EXPECT_EQ(r.out, QByteArray("[{\"id\":0,\"components\":2,\"size\":[2,2]},{\"id\":3,\"components\":3,\"size\":[5,4]}]\n"));
    r = run(QStringLiteral("multi get 3"));
    // components[1] is the second CSV row, tile 0x11 read as 17. The CSV has no extra column, so
    // extra comes back as 0.
    const QJsonArray components = r.json().object().value(QStringLiteral("components")).toArray();
    ASSERT_EQ(components.size(), 3);
    EXPECT_EQ(components[1].toObject(), (QJsonObject{{QStringLiteral("tile"), 17},
                                                     {QStringLiteral("x"), 2},
                                                     {QStringLiteral("y"), 3},
                                                     {QStringLiteral("z"), -5},
                                                     {QStringLiteral("flags"), 1},
                                                     {QStringLiteral("extra"), 0}}));

    // Export then import of every entry changes no byte of either file.
    const QByteArray before = multiFiles();
    // Each entry is exported to the same CSV and imported straight back, so out.csv finally holds
    // entry 3.
    for (const char *id : {"0", "3"}) {
        r = runCli({QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("export"), QString::fromLatin1(id),
                    path("out.csv")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = runCli({QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("import"), QString::fromLatin1(id),
                    path("out.csv")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The export always writes an extra column and decimal numbers, so the hex of house.csv does
    // not come back.
    EXPECT_EQ(readAll(path("out.csv")), QByteArray("tile,x,y,z,flags,extra\n16,-2,0,0,1,0\n17,2,3,-5,1,0\n17,0,0,20,0,0\n"));
    // No byte of either file changed, including entry 0's 16-byte records, so import wrote each
    // entry back in its stored form.
    EXPECT_EQ(multiFiles(), before);
}

TEST_F(CliMulti, AFileThatCannotTellItsRecordSizeFollowsTheOptionElseTheTileData)
{
    // 48 bytes: four 12-byte or three 16-byte records; the demo's tile data is classic.
    writeMultis({QByteArray(48, '\x02')});
    // With no option, the size follows the tile data, which is classic in the demo, so it is 12.
    EXPECT_EQ(run(QStringLiteral("multi get 0")).json().object().value(QStringLiteral("record_size")).toInt(), 12);
    CliResult r = run(QStringLiteral("--multi-layout 16 multi get 0"));
    EXPECT_EQ(r.json().object().value(QStringLiteral("record_size")).toInt(), 16);
    EXPECT_EQ(r.json().object().value(QStringLiteral("components")).toArray().size(), 3);
    // Only 12 and 16 are accepted. Any other layout is a usage error with exit code 1, and the
    // message names both values.
    r = run(QStringLiteral("--multi-layout 14 multi list"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("12 or 16")) << r.err.toStdString();

    // A CSV with extras cannot go into 12-byte records; into 16-byte ones it can.
    writeAll(path("extra.csv"), "tile,x,y,z,flags,extra\n1,0,0,0,1,0\n2,0,0,0,1,9\n");
    const QByteArray before = multiFiles();
    r = runCli(
        {QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("import"), QStringLiteral("0"), path("extra.csv")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("extra.csv: line 3")) << r.err.toStdString();
    // The refused import left both files unchanged.
    EXPECT_EQ(multiFiles(), before);
    r = runCli({QStringLiteral("--client"), client, QStringLiteral("--multi-layout"), QStringLiteral("16"), QStringLiteral("multi"),
                QStringLiteral("import"), QStringLiteral("0"), path("extra.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 32 bytes now: the file tells its record size itself.
    r = run(QStringLiteral("multi get 0"));
    EXPECT_EQ(r.json().object().value(QStringLiteral("record_size")).toInt(), 16);
    EXPECT_EQ(r.json().object().value(QStringLiteral("components")).toArray()[1].toObject().value(QStringLiteral("extra")).toInt(), 9);
}

TEST_F(CliMulti, BadInputNamesTheFileAndEntryAndChangesNothing)
{
    // Three 12-byte records make 36 bytes, so this entry reads cleanly.
    const QByteArray sound = records({{5, 0, 0, 0, 1, 0}, {6, 1, 1, 0, 1, 0}, {7, 2, 2, 0, 1, 0}}, 12); // 36 bytes
    // 30 bytes are two whole 12-byte records and 6 bytes over. `multi get 1` later returns just
    // the two whole ones.
    const QByteArray partial = sound.left(30);
    // Extreme coordinates (x 32767, z -32767). The list warning names component 0 of this entry,
    // and render later draws only 1 of its 3 components.
    const QByteArray far = records({{5, 32767, 0, 0, 1, 0}, {6, 0, 0, -32767, 1, 0}, {7, 0, 0, 0, 1, 0}}, 12);
    writeMultis({sound, partial, far});
    // Entry 3 points past the end of the data file.
    writeAll(client + QStringLiteral("/Multi.idx"), readAll(client + QStringLiteral("/Multi.idx")) + indexRecord(100, 36, 0));
    const QByteArray before = multiFiles();

    // Damaged entries do not stop `list`: it exits 0 with three entries and writes a warning to
    // stderr for each of entries 1, 2 and 3.
    CliResult r = run(QStringLiteral("multi list"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().array().size(), 3);
    EXPECT_TRUE(r.err.contains("MULTI.MUL: multi 1 (0x1): 30 bytes")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("multi 2 (0x2): component 0")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("multi 3 (0x3) points outside")) << r.err.toStdString();

    r = run(QStringLiteral("multi get 1"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.json().object().value(QStringLiteral("components")).toArray().size(), 2);

    writeAll(path("bad.csv"), "tile,x,y,z,flags\n1,0,0,0,1\n1,0,40000,0,1\n");
    struct Case
    {
        QStringList a;
        int status;
        const char *mentions;
    };
    // Each case exits with 2 and names the entry or file at fault: an entry outside the data, id 9
    // beyond the four index records, a bad CSV line, a missing CSV, an import under --readonly,
    // and a MultiMul path to a file that does not exist.
    const Case failures[] = {
        {{QStringLiteral("multi"), QStringLiteral("get"), QStringLiteral("3")}, 2, "entry 3 (0x3) points outside"},
        {{QStringLiteral("multi"), QStringLiteral("get"), QStringLiteral("9")}, 2, "multi 9 (0x9) is unused"},
        {{QStringLiteral("multi"), QStringLiteral("import"), QStringLiteral("0"), path("bad.csv")}, 2, "bad.csv: line 3: y 40000"},
        {{QStringLiteral("multi"), QStringLiteral("import"), QStringLiteral("0"), path("missing.csv")}, 2, "missing.csv"},
        {{QStringLiteral("--readonly"), QStringLiteral("multi"), QStringLiteral("import"), QStringLiteral("0"), path("bad.csv")},
         2,
         "--readonly"},
        {{QStringLiteral("--set"), QStringLiteral("MultiMul=") + path("nowhere.mul"), QStringLiteral("multi"), QStringLiteral("list")},
         2,
         "nowhere.mul"},
    };
    for (const Case &c : failures) {
        r = runCli(QStringList{QStringLiteral("--client"), client} + c.a);
        EXPECT_EQ(r.exitCode, c.status) << c.a.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.mentions)) << r.err.toStdString();
        // Checked after every case, so no failing command may have written either multi file.
        EXPECT_EQ(multiFiles(), before);
    }

    // The picture shows what can be drawn: the far components are left out with a warning.
    r = runCli(
        {QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("render"), QStringLiteral("2"), path("far.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only one of entry 2's three components is drawn, yet the run still exits 0 with a warning
    // that names the entry.
    EXPECT_EQ(r.json().object().value(QStringLiteral("drawn")).toInt(), 1);
    EXPECT_TRUE(r.err.contains("multi 2")) << r.err.toStdString();
}

TEST_F(CliMulti, RenderDrawsBackToFrontCroppedToTheArt)
{
    // Two statics of the demo, the second one cell in front of the first.
    writeMultis({records({{2, 1, 1, 0, 1, 0}, {1, 0, 0, 0, 1, 0}, {3, 0, 0, 0, 0, 0}}, 12)});
    CliResult r =
        runCli({QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("render"), QStringLiteral("0"), path("m.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage picture(path("m.png"));
    ASSERT_FALSE(picture.isNull());
    const QJsonObject printed = r.json().object();
    EXPECT_EQ(printed.value(QStringLiteral("drawn")).toInt(), 2) << "the hidden helper is not drawn";
    // The picture file and the printed width and height must agree.
    EXPECT_EQ(picture.width(), printed.value(QStringLiteral("width")).toInt());
    EXPECT_EQ(picture.height(), printed.value(QStringLiteral("height")).toInt());

    // Both arts as the editor exports them; the front one (cell 1,1) is
    // drawn over the back one (cell 0,0), each standing on its cell's bottom
    // corner, centred: every pixel of the front art shows unchanged.
    QImage art[2];
    for (int i = 0; i < 2; ++i) {
        const QString file = path(i == 0 ? "back.png" : "front.png");
        r = runCli(
            {QStringLiteral("--client"), client, QStringLiteral("art"), QStringLiteral("export"), QString::number(0x4001 + i), file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        art[i] = QImage(file);
    }
    // Both cells sit at horizontal offset 0 and each art is centred there, so the left edge is the
    // smaller -width/2. The cell bottoms are at 44 for (0,0) and 88 for (1,1), so each top is
    // bottom minus height. Example: widths 44 and 60 give extentLeft min(-22, -30) = -30 and a
    // width of max(22, 30) + 30 = 60.
    const int extentLeft = std::min(-art[0].width() / 2, -art[1].width() / 2);
    const int extentTop = std::min(44 - art[0].height(), 88 - art[1].height());
    EXPECT_EQ(picture.width(), std::max(art[0].width() - art[0].width() / 2, art[1].width() - art[1].width() / 2) - extentLeft);
    EXPECT_EQ(picture.height(), std::max(44, 88) - extentTop);
    const QImage &front = art[1];
    int compared = 0;
    // Pixels whose RGB part is 0 are skipped. Only the others are compared against the rendered
    // picture.
    for (int y = 0; y < front.height(); ++y)
        for (int x = 0; x < front.width(); ++x) {
            if ((front.pixel(x, y) & 0xFFFFFF) == 0)
                continue;
            ++compared;
            // The views widen 5-bit colours as Qt does, the exports as the
            // editor does: they may differ by half a 5-bit step.
            const QRgb drawn = picture.pixel(x - front.width() / 2 - extentLeft, 88 - front.height() + y - extentTop);
            const QRgb stored = front.pixel(x, y);
            // A 5-bit step is about 8 in 8-bit terms, so a tolerance of 4 allows half a step per
            // channel.
            ASSERT_LE(std::max({std::abs(qRed(drawn) - qRed(stored)), std::abs(qGreen(drawn) - qGreen(stored)),
                                std::abs(qBlue(drawn) - qBlue(stored))}),
                      4)
                << x << "," << y;
        }
    // Makes sure enough non-black pixels were compared for the check to mean something.
    EXPECT_GT(compared, 100);

    // GIF is not an accepted output format for render, so the run is a usage error with exit code
    // 1.
    r = runCli({QStringLiteral("--client"), client, QStringLiteral("multi"), QStringLiteral("render"), QStringLiteral("0"), path("m.gif")});
    EXPECT_EQ(r.exitCode, 1);
}
