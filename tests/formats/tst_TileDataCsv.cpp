// Tile data as CSV: an unchanged export imports as a no-op, records move between layouts, errors name line and column.
#include "TestFiles.h"
#include "UDemoClient.h"
#include "UMulError.h"
#include "UTileDataCsv.h"
#include "UTileDataProvider.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace TestFiles;

namespace {

// Each test gets a classic and a wide demo client in separate temporary directories, plus the
// paths of their tiledata.mul files.
struct TileDataCsvTest : ::testing::Test
{
    QTemporaryDir classicDir;
    QTemporaryDir wideDir;
    QString classic, wide;

    void SetUp() override
    {
        WriteDemoClient(classicDir.path());
        TDemoClientOptions o;
        o.Wide = true;
        WriteDemoClient(wideDir.path(), o);
        classic = classicDir.filePath(QStringLiteral("tiledata.mul"));
        wide = wideDir.filePath(QStringLiteral("tiledata.mul"));
    }

    // Stores raw name bytes as real files hold them.
    static void setName(TTileDataProvider &p, int id, const QByteArray &stored)
    {
        // The record is cloned and the clone stored, so the provider's own record is replaced only
        // through SetBlock; the name bytes may hold NULs or run past 20 bytes.
        std::unique_ptr<TTileData> t(static_cast<TTileData *>(p.TileData(id)->Clone()));
        t->TileName = stored;
        p.SetBlock(id, t.get());
    }
};

} // namespace

TEST_F(TileDataCsvTest, AnUnchangedExportImportsAsANoOpByteForByte)
{
    // Both layouts must round-trip. The names cover an embedded NUL, edge spaces, a comma and
    // quotes, CR, LF, bytes above 0x7F and a full 20-byte name.
    for (const QString &path : {classic, wide}) {
        SCOPED_TRACE(path.toStdString());
        {
            TTileDataProvider p(path, false);
            setName(p, 2, QByteArray("lamp\0post", 9));
            setName(p, 0x4001, QByteArray(" spaced  "));
            setName(p, 0x4002, QByteArray("a,\"b\"\0zz", 8));
            setName(p, 0x4003, QByteArray("x\ry"));
            setName(p, 0x4004, QByteArray("line\nbreak \xE9t\xE9"));
            setName(p, 0x4005, QByteArray(20, 'n'));
        }
        const QByteArray before = readAll(path);
        TTileDataProvider p(path, false);
        int rows = 0;
        // Both kinds over IDs 0 to 0x7FFFFFFF export every record, so the row count equals Count.
        const QByteArray csv = TileDataCsv::Export(p, TileDataCsv::TKinds::Both, 0, 0x7FFFFFFF, &rows);
        EXPECT_EQ(rows, p.Count());
        EXPECT_TRUE(csv.startsWith(
            "id,kind,flags,texture_id,weight,quality,unknown1,unknown2,quantity,anim_id,unknown3,hue,unknown4,height,name\n"));
        // Names are cut at the first NUL, so lamp\0post shows as lamp; flags are written in hex.
        EXPECT_TRUE(csv.contains("\n2,land,0x") && csv.contains(",lamp\n"));
        // Leading and trailing spaces stay unquoted, while a comma, quote, CR or LF forces quoting
        // with doubled quotes; the a,"b" name also loses the zz after its NUL.
        EXPECT_TRUE(csv.contains(", spaced  \n"));
        EXPECT_TRUE(csv.contains(",\"a,\"\"b\"\"\"\n"));
        EXPECT_TRUE(csv.contains(",\"x\ry\"\n"));
        EXPECT_TRUE(csv.contains(",\"line\nbreak \xE9t\xE9\"\n"));
        // Bytes after a NUL never reach the CSV, yet the import changes nothing, so a cell equal
        // to the shown name must leave those hidden bytes alone.
        const TileDataCsv::TImportResult r = TileDataCsv::Import(p, csv, QStringLiteral("all.csv"));
        EXPECT_EQ(r.Rows, p.Count());
        EXPECT_EQ(r.Changed, 0);
        EXPECT_EQ(readAll(path), before);
    }
}

TEST_F(TileDataCsvTest, OnlyThePresentColumnsAndDifferingCellsAreWritten)
{
    const QByteArray before = readAll(classic);
    {
        TTileDataProvider p(classic, false);
        ASSERT_NE(p.StaticTiles(2)->Height, 7);
        // The header names only three columns, in any order. IDs may be decimal or hex with 0x or
        // $, empty cells leave a field as it is, quoted numbers parse, CRLF ends a row and a
        // trailing blank line is no row. The three rows set static 1's height to 200, land 5's
        // texture to 65535 and static 2's height to 7.
        const QByteArray csv = "height,id,texture_id\n"
                               "200,0x4001,\n"
                               ",5,65535\n"
                               "\"7\",$4002,\r\n"
                               "\n";
        const TileDataCsv::TImportResult r = TileDataCsv::Import(p, csv, QStringLiteral("some.csv"));
        EXPECT_EQ(r.Rows, 3);
        EXPECT_EQ(r.Changed, 3);
    }
    {
        // Reopened with true, since only reads follow.
        TTileDataProvider reread(classic, true);
        EXPECT_EQ(reread.StaticTiles(1)->Height, 200);
        EXPECT_EQ(reread.StaticTiles(2)->Height, 7);
        EXPECT_EQ(reread.LandTiles(5)->TextureID, 65535);
    }
    // Nothing else moved: every other byte is as before.
    QByteArray after = readAll(classic);
    // Only the two height bytes and the two bytes of texture_id may differ, hence at most 4.
    int differing = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    EXPECT_LE(differing, 4);

    // A name cell is the whole name; an empty one clears it.
    for (const QByteArray &name : {QByteArray("grass"), QByteArray()}) {
        {
            TTileDataProvider p(classic, false);
            TileDataCsv::Import(p, "id,name\n2," + name + "\n", QStringLiteral("names.csv"));
        }
        EXPECT_EQ(TTileDataProvider(classic, true).LandTiles(2)->NameText(), name);
    }
}

TEST_F(TileDataCsvTest, ClassicRecordsMoveIntoAWideFileAndBack)
{
    int classicCount = 0;
    QByteArray classicCsv;
    {
        TTileDataProvider p(classic, true);
        classicCount = p.Count();
        classicCsv = TileDataCsv::Export(p);
        // In the classic export, land rows start at ID 0 and static rows at 16384.
        EXPECT_TRUE(classicCsv.contains("\n0,land,0x") && classicCsv.contains(QByteArray("\n16384,static,0x")));
    }
    // The wide file first gets different values, so the import has something to change.
    {
        TTileDataProvider w(wide, false);
        // Static 1 first gets weight 99 and another name, so the classic import has real
        // differences to write.
        TileDataCsv::Import(w, "id,weight,name\n16385,99,other\n", QStringLiteral("x.csv"));
        const TileDataCsv::TImportResult r = TileDataCsv::Import(w, classicCsv, QStringLiteral("classic.csv"));
        EXPECT_EQ(r.Rows, classicCount);
        EXPECT_GT(r.Changed, 0);
    }
    auto c = std::make_unique<TTileDataProvider>(classic, true);
    TTileDataProvider w(wide, false);
    ASSERT_TRUE(w.IsWide());
    // Every seventh record of the classic range is compared for flags and name.
    for (int id = 0; id < classicCount; id += 7) {
        const TTileData &a = *c->TileData(id);
        const TTileData &b = *w.TileData(id);
        ASSERT_EQ(a.Flags, b.Flags) << id;
        ASSERT_EQ(a.NameText(), b.NameText()) << id;
    }
    EXPECT_EQ(w.StaticTiles(1)->Weight, c->StaticTiles(1)->Weight);
    // The classic provider is closed before the file is opened again for writing below.
    c.reset();

    // Back: the wide file's records of the classic range go into a fresh
    // classic file as a no-op, since every value now fits and equals.
    const QByteArray wideCsv = TileDataCsv::Export(w, TileDataCsv::TKinds::Both, 0, classicCount - 1);
    // Zero flags may print as 16 or 8 hex digits.
    EXPECT_TRUE(wideCsv.contains(",0x0000000000000000,") || wideCsv.contains(",0x00000000"));
    const QByteArray classicBefore = readAll(classic);
    {
        TTileDataProvider back(classic, false);
        EXPECT_EQ(TileDataCsv::Import(back, wideCsv, QStringLiteral("wide.csv")).Changed, 0);
    }
    EXPECT_EQ(readAll(classic), classicBefore);

    // Upper flag bits do not fit a classic record: refused naming the cell.
    TileDataCsv::Import(w, "id,flags\n16386,0x0000000100000001\n", QStringLiteral("w.csv"));
    const QByteArray upper = TileDataCsv::Export(w, TileDataCsv::TKinds::Static, 16386, 16386);
    TTileDataProvider back(classic, false);
    try {
        TileDataCsv::Import(back, upper, QStringLiteral("upper.csv"));
        ADD_FAILURE() << "upper flag bits went into a classic file";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("upper.csv: line 2, column 3 (flags)"))) << e.message().toStdString();
    }
    EXPECT_EQ(readAll(classic), classicBefore);
}

TEST_F(TileDataCsvTest, ErrorsNameTheLineAndColumnAndChangeNothing)
{
    struct TCase
    {
        const char *Csv;
        const char *Message;
    };
    const TCase cases[] = {
        {"id,weight,colour\n16385,1,red\n", "line 1, column 3 (colour): unknown column"},
        {"weight\n1\n", "line 1: the header has no id column"},
        {"id,id\n1,1\n", "line 1, column 2 (id): the column is named twice"},
        {"id,weight\n16385,2\n32768,1\n", "line 3, column 1 (id): tile data ID 32768 is outside the file"},
        {"id,weight\n16385,256\n", "line 2, column 2 (weight): 256 does not fit the field (0 to 255)"},
        {"id,texture_id\n1,65536\n", "line 2, column 2 (texture_id): 65536 does not fit the field (0 to 65535)"},
        {"id,weight\n16385,-1\n", "line 2, column 2 (weight): \"-1\" is not a number"},
        {"id,texture_id\n16385,3\n", "line 2, column 2 (texture_id): static tile data has no field texture_id"},
        {"id,height\n1,3\n", "line 2, column 2 (height): land tile data has no field height"},
        {"id,kind\n1,static\n", "line 2, column 2 (kind): ID 1 is a land record"},
        {"id,name\n1,\"multi\nline\"\n2,twenty-one characters\n", "line 4, column 2 (name): names take at most 20 bytes, not 21"},
        {"id,name\n1,\"open\n", "line 2, column 2: the quoted cell is never closed"},
        {"id,weight\n16385\n", "line 2: 1 cells, but the header names 2 columns"},
        {"id,weight\n16385,1\n0x4001,2\n", "line 3, column 1 (id): ID 16385 was already given on line 2"},
    };
    const QByteArray before = readAll(classic);
    TTileDataProvider p(classic, false);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Csv);
        try {
            TileDataCsv::Import(p, c.Csv, QStringLiteral("bad.csv"));
            ADD_FAILURE() << "no error";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("bad.csv: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.Message))) << e.message().toStdString();
        }
        EXPECT_EQ(readAll(classic), before);
    }
}
