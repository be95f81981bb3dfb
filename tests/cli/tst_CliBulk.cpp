// tessarine-cli bulk work on the demo client: import-all, import-list, free, tiledata export-csv/import-csv.
#include "CliRunner.h"
#include "DemoClientSuite.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

struct CliBulk : DemoClientSuite
{
    QString client;

    // Each test works on its own copy of the demo client at work/client. Commands run through
    // run() always target that folder.
    void SetUp() override { client = copyOfDemo(QStringLiteral("client")); }
    CliResult run(const QString &line) const
    {
        // The line is split on spaces, with empty pieces dropped. A path or value containing a
        // space therefore cannot pass through this helper.
        return runCli(QStringList{QStringLiteral("--client"), client} + line.split(u' ', Qt::SkipEmptyParts));
    }
    QByteArray hash() const
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        // The hash covers the name and then the contents of every file in the folder, hidden ones
        // included, in name order. Any write, new file or rename there changes it; subfolders are
        // not covered.
        for (const QString &name : QDir(client).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            h.addData(name.toUtf8() + readAll(client + u'/' + name));
        return h.result();
    }
    QString path(const QString &name) const { return work.filePath(name); }
};
QImage picture(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, (x * 8 + seed) % 256 << 16 | (y * 4) % 256 << 8 | 0x40);
    return image;
}

} // namespace

TEST_F(CliBulk, ImportAllAndImportListStoreWhatImportStores)
{
    const QString folder = path(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    // Three names carry an ID: 7, 0x4001 and 0x7000. reagent.bmp has none, so the test expects it
    // listed as skipped and the other three imported.
    picture(44, 44, 1).save(folder + QStringLiteral("/7.png"));
    picture(30, 60, 2).save(folder + QStringLiteral("/art-0x4001.png"));
    picture(20, 20, 3).save(folder + QStringLiteral("/0x7000.bmp"));
    picture(20, 20, 4).save(folder + QStringLiteral("/reagent.bmp"));

    // A dry run checks and writes nothing, also under --readonly.
    const QByteArray before = hash();
    CliResult r = run(QStringLiteral("--readonly art import-all ") + folder + QStringLiteral(" --dry-run"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"imported\":3,\"skipped\":[\"reagent.bmp\"]}\n"));
    EXPECT_EQ(hash(), before);
    // The same command without --dry-run must fail with status 2 and leave the hash unchanged.
    r = run(QStringLiteral("--readonly art import-all ") + folder);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(hash(), before);

    // Of IDs 7, 0x4001 and 0x7000, two are imported. 7 lies below 0x4000, so 0x7000 must be inside
    // the range, which makes the upper end inclusive. An out-of-range file is not listed as
    // skipped.
    r = run(QStringLiteral("art import-all ") + folder + QStringLiteral(" --ids 0x4000-0x7000"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"imported\":2,\"skipped\":[\"reagent.bmp\"]}\n"));

    // The list form into a fresh copy, then single imports into another: the same entries.
    QDir().mkpath(path(QStringLiteral("lists")));
    // The list allows a # comment line, space or tab separators and trailing comments. Its paths
    // are relative to the list's own folder (lists/../pictures).
    writeAll(path(QStringLiteral("lists/art.txt")), "# ID picture\n0x4001 ../pictures/art-0x4001.png\n7\t../pictures/7.png # land\n");
    SetUp();
    r = run(QStringLiteral("art import-list ") + path(QStringLiteral("lists/art.txt")));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"imported\":2,\"skipped\":[]}\n"));
    const QString listed = work.filePath(QStringLiteral("listed"));
    // Keeps the list-imported client as "listed" so the client path is free for a second copy.
    ASSERT_TRUE(QDir().rename(client, listed));
    // With the listed client moved away, SetUp copies the demo into client again for the single
    // imports.
    SetUp();
    ASSERT_EQ(run(QStringLiteral("art import 0x4001 ") + folder + QStringLiteral("/art-0x4001.png")).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("art import 7 ") + folder + QStringLiteral("/7.png")).exitCode, 0);
    for (const char *id : {"7", "0x4001"}) {
        SCOPED_TRACE(id);
        // The same two output files are overwritten on each pass of the loop.
        const QString a = path(QStringLiteral("single.bin")), b = path(QStringLiteral("listed.bin"));
        // raw get writes the stored entry bytes to a file and prints JSON that includes its extra
        // value. The entry is compared between both clients by bytes and by extra.
        const CliResult single = run(QStringLiteral("raw get %1/artidx.mul %1/art.mul %2 %3").arg(client, QLatin1String(id), a));
        const CliResult list = run(QStringLiteral("raw get %1/artidx.mul %1/art.mul %2 %3").arg(listed, QLatin1String(id), b));
        ASSERT_EQ(single.exitCode, 0);
        EXPECT_EQ(readAll(a), readAll(b));
        EXPECT_EQ(single.json().object().value(QStringLiteral("extra")), list.json().object().value(QStringLiteral("extra")));
    }
}

TEST_F(CliBulk, AnyBadPictureFailsTheWholeImport)
{
    const QString folder = path(QStringLiteral("bad"));
    QDir().mkpath(folder);
    picture(64, 64, 1).save(folder + QStringLiteral("/0x10.png"));
    picture(64, 64, 2).save(folder + QStringLiteral("/0x11.png"));
    // Only 0x12.png has a rejected size (64x32). The whole import must fail, naming it, even
    // though 0x10 and 0x11 are valid.
    picture(64, 32, 3).save(folder + QStringLiteral("/0x12.png"));
    const QByteArray before = hash();
    // Each case holds a command line and a text that stderr must contain. Every case must leave
    // the client's hash unchanged.
    struct Case
    {
        QString line;
        const char *message;
    } cases[] = {
        {QStringLiteral("texture import-all ") + folder,
         "\"0x12.png\": Textures must either be 128x128 or 64x64 in size!; nothing was imported"},
        {QStringLiteral("texture import-list ") + folder + QStringLiteral("/none.txt"), "Cannot read list"},
        {QStringLiteral("texture import-all ") + folder + QStringLiteral("/none"), "does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const CliResult r = run(c.line);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(hash(), before);
    }
    writeAll(folder + QStringLiteral("/list.txt"), "0x10 0x10.png\n0x10 0x11.png\n");
    const CliResult r = run(QStringLiteral("texture import-list ") + folder + QStringLiteral("/list.txt"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("(line 1): two pictures for ID 0x10")) << r.err.toStdString();
    EXPECT_EQ(hash(), before);
}

TEST_F(CliBulk, FreeListsTheLowestUnusedIds)
{
    CliResult r = run(QStringLiteral("art free --count 3"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray ids = r.json().array();
    ASSERT_EQ(ids.size(), 3);
    const QJsonArray used = run(QStringLiteral("art list")).json().array();
    EXPECT_GE(ids[0].toInt(), 0x4000);
    for (const QJsonValue &id : ids)
        EXPECT_FALSE(used.contains(id)) << id.toInt();
    // Every ID from 0x4000 up to the first one returned is in use. This makes the first returned
    // ID the lowest unused ID at or above 0x4000.
    for (int id = 0x4000; id < ids[0].toInt(); ++id)
        EXPECT_TRUE(used.contains(id)) << id;
    // Five IDs are asked for from 0xFFF but only 4095 comes back, so no texture ID above 0xFFF is
    // offered.
    EXPECT_EQ(run(QStringLiteral("texture free --from 0xFFF --count 5")).out, QByteArray("[4095]\n"));
    // A zero count is a usage error (status 1). Failures in the work itself use status 2.
    EXPECT_EQ(run(QStringLiteral("gump free --count 0")).exitCode, 1);
}

TEST_F(CliBulk, TileDataCsvRoundTripIsANoOpAndErrorsNameTheCell)
{
    const QString csv = path(QStringLiteral("tiles.csv"));
    const QByteArray before = hash();
    CliResult r = run(QStringLiteral("tiledata export-csv ") + csv);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"rows\":32768}\n"));
    r = run(QStringLiteral("tiledata import-csv ") + csv);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Importing the unedited export reports no changed rows and leaves every file byte-identical.
    EXPECT_EQ(r.out, QByteArray("{\"rows\":32768,\"changed\":0}\n"));
    EXPECT_EQ(hash(), before);

    r = run(QStringLiteral("tiledata export-csv ") + csv + QStringLiteral(" --static --ids 0x4001-0x4002"));
    EXPECT_EQ(r.out, QByteArray("{\"rows\":2}\n"));
    EXPECT_TRUE(readAll(csv).startsWith("id,kind,flags,texture_id,"));
    // IDs are written in decimal (0x4001 = 16385), while flags are written in hex.
    EXPECT_TRUE(readAll(csv).contains("\n16385,static,0x"));

    writeAll(csv, "id,weight\n16385,3\n16386,300\n");
    r = run(QStringLiteral("tiledata import-csv ") + csv);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("tiles.csv: line 3, column 2 (weight): 300 does not fit the field (0 to 255)")) << r.err.toStdString();
    EXPECT_EQ(hash(), before);

    // With only the valid row, one tile changes and tiledata get shows the new weight.
    writeAll(csv, "id,weight\n16385,3\n");
    r = run(QStringLiteral("tiledata import-csv ") + csv);
    EXPECT_EQ(r.out, QByteArray("{\"rows\":1,\"changed\":1}\n"));
    EXPECT_TRUE(run(QStringLiteral("tiledata get 16385")).out.contains("\"weight\":3,"));
    // --land and --static together are refused as a usage error.
    EXPECT_EQ(run(QStringLiteral("tiledata export-csv ") + csv + QStringLiteral(" --land --static")).exitCode, 1);
}
