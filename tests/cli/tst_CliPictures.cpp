// tessarine-cli art, gump, texture, tiledata, hue and radar commands, run as a user runs them.
#include "CliRunner.h"
#include "TestFiles.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

QByteArray words(const QList<quint16> &values)
{
    QByteArray out;
    for (quint16 v : values)
        out += le16(v);
    return out;
}

// Expected RGB of a 15-bit colour, as exported.
QRgb rgbOf(quint16 c)
{
    return qRgb(((c >> 10) & 31) * 8, ((c >> 5) & 31) * 8, (c & 31) * 8);
}

// A small client: land art 1, static art 0x4002 (3 x 2), a broken static
// 0x4003, gump 0 (2 x 1), texture 0 (64 x 64), tile data, two hue groups
// and radar colours.
struct CliPictures : ::testing::Test
{
    QTemporaryDir dir;
    QByteArray land, item, tiledata;
    void SetUp() override
    {
        // Row r of the 44-row land diamond holds 2(r+1) pixels for r < 22 and 2(44 - r) after, so
        // 2 + 4 + ... + 44 twice gives 1012 pixels, the 2024 bytes that the index gives entry 1.
        for (int r = 0; r < 44; ++r)
            for (int j = 0; j < (r < 22 ? 2 * (r + 1) : 2 * (44 - r)); ++j)
                land += le16(quint16(0x8000 | 0x03E0)); // green, bit 15 set
        // Row 0: gap 1, run (0x7C00, 0x4210); row 1: run (0x001F) at column 0.
        item = le32(0x55) + le16(3) + le16(2) + le16(0) + le16(6) + words({1, 2, 0x7C00, 0x4210, 0, 0, 0, 1, 0x001F, 0, 0});
        // Land entry 1 fills bytes 0..2023 and the static entry starts at 2024. In the static, the
        // two words after the 3 x 2 size are row starts counted in words: row 0 at word 0 and row
        // 1 at word 6, where the words list reaches 0x001F's run.
        QByteArray art = land + item;
        QByteArray artIdx;
        // Each index record is 12 bytes. Every ID up to 0x4003 starts unused (lookup -1) before
        // three records are overwritten below.
        for (int id = 0; id < 0x4004; ++id)
            artIdx += indexRecord(-1, 0, -1);
        artIdx.replace(1 * 12, 12, indexRecord(0, 2024, 0));
        artIdx.replace(0x4002 * 12, 12, indexRecord(2024, qint32(item.size()), 0));
        // The four bytes at 2024 point into the land data, and the record is too short for a
        // static header, which is what the export-failure and import tests rely on.
        artIdx.replace(0x4003 * 12, 12, indexRecord(2024, 4, 0)); // shorter than a header
        writeAll(file("art.mul"), art);
        writeAll(file("ArtIdx.MUL"), artIdx); // letter case ignored

        // The index record's extra packs the width in its high 16 bits and the height in its low
        // 16 bits. Here 2 << 16 | 1 means 2 x 1, matching 327683 = 5 << 16 | 3 for the 5 x 3
        // import later.
        writeAll(file("gumpart.mul"), le32(1) + le16(0x0123) + le16(2));
        writeAll(file("gumpidx.mul"), indexRecord(0, 8, 2 << 16 | 1) + indexRecord(-1, 0, -1));
        QByteArray tex;
        // 64 x 64 pixels of two bytes each are 8192 bytes, the size in texidx.mul's only used
        // record. The pixel value is its index kept to 15 bits.
        for (int i = 0; i < 64 * 64; ++i)
            tex += le16(quint16(i & 0x7FFF));
        writeAll(file("texmaps.mul"), tex);
        writeAll(file("texidx.mul"), indexRecord(0, 8192, 0) + indexRecord(-1, 0, -1));

        tiledata = QByteArray(1036288, '\0');
        // The land record that "tiledata get 1" reads starts at byte 4 + 26: flags 0x40 (64 in
        // JSON), texture 12, then a 20-byte name.
        tiledata.replace(4 + 26, 26, le32(0x40) + le16(12) + QByteArray("sand").leftJustified(20, '\0'));
        // This 37-byte record is the one "tiledata get 0x4001" reads. Height 13 sits at byte 16
        // and the name at byte 17, as the set test relies on. The NUL inside "lamp\0post" checks
        // that name stops at the first NUL while name_hex keeps all 20 bytes.
        tiledata.replace(428036 + 37, 37,
                         le32(0x00040001) + QByteArray("\x05\x06") + le16(7) + QByteArray("\x08\x09") + le16(0x4000) +
                             QByteArray("\x0A\x0B") + le16(12) + QByteArray("\x0D") + QByteArray("lamp\0post", 9).leftJustified(20, '\0'));
        writeAll(file("tiledata.mul"), tiledata);

        // Each of the two groups is a 4-byte header and eight entries, giving the 16 hues the hue
        // tests count. Colour c of hue n is 0x8000 | n << 5 | c, followed by two words and a
        // 20-byte name "hue n".
        QByteArray hues;
        for (int g = 0; g < 2; ++g) {
            hues += le32(0);
            for (int s = 0; s < 8; ++s) {
                for (int c = 0; c < 32; ++c)
                    hues += le16(quint16(0x8000 | ((g * 8 + s) << 5) | c));
                hues += le16(1) + le16(2) + QByteArray("hue ").append(QByteArray::number(g * 8 + s)).leftJustified(20, '\0');
            }
        }
        writeAll(file("hues.mul"), hues);
        QByteArray radar;
        // Values wrap at 16 bits, so entry 65535 holds 65535 * 3 = 196605, less 131072, which is
        // 65533.
        for (int i = 0; i < 65536; ++i)
            radar += le16(quint16(i * 3));
        writeAll(file("radarcol.mul"), radar);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Every command is pointed at the temporary directory holding the fixture files.
    CliResult run(QStringList args) const { return runCli(QStringList{QStringLiteral("--client"), dir.path()} + args); }
};

// Splits on single spaces only. File paths are appended as separate items so a space in the
// temporary path does not split them.
QStringList args(const char *text)
{
    return QString::fromLatin1(text).split(u' ');
}

} // namespace

TEST_F(CliPictures, ListsUsedIds)
{
    // IDs are printed in decimal: 0x4002 is 16386. The broken 0x4003 is listed because its index
    // record is in use, and gump and texture ID 1 are left out because their records have lookup
    // -1.
    EXPECT_EQ(run(args("art list")).out, QByteArray("[1,16386,16387]\n"));
    EXPECT_EQ(run(args("gump list")).out, QByteArray("[0]\n"));
    EXPECT_EQ(run(args("texture list")).out, QByteArray("[0]\n"));
}

TEST_F(CliPictures, ExportsArtAsRGB)
{
    CliResult r = run(args("art export 0x4002") << file("item.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("{\"id\":16386,\"width\":3,\"height\":2}\n"));
    QImage img(file("item.png"));
    ASSERT_EQ(img.size(), QSize(3, 2));
    // Column 0 of row 0 is the one-pixel gap, which exports as black.
    EXPECT_EQ(img.pixel(0, 0), rgbOf(0));
    EXPECT_EQ(img.pixel(1, 0), rgbOf(0x7C00));
    EXPECT_EQ(img.pixel(2, 0), rgbOf(0x4210));
    EXPECT_EQ(img.pixel(0, 1), rgbOf(0x001F));

    // Hue 3 on items is hue entry 2: colour r of it is 0x8000 | 2 << 5 | r.
    r = run(args("art export $4002 --hue 3 --partial") << file("hued.bmp"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // "$4002" is accepted as hex, the same as "0x4002".
    img = QImage(file("hued.bmp"));
    EXPECT_EQ(img.pixel(1, 0), rgbOf(0x7C00)); // not grey: kept
    // 0x4210 has 16 in each of its three 5-bit channels, so it is grey and is replaced by colour
    // 16 of hue entry 2.
    EXPECT_EQ(img.pixel(2, 0), rgbOf(0x8000 | 2 << 5 | 16));

    r = run(args("art export 1 --background FF0000") << file("land.bmp"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    img = QImage(file("land.bmp"));
    EXPECT_EQ(img.size(), QSize(44, 44));
    // FF0000 comes out as 248, 0, 0 because each channel keeps only 5 bits: 0xFF >> 3 is 31, times
    // 8.
    EXPECT_EQ(img.pixel(0, 0), qRgb(248, 0, 0));
    // Row 0 of the diamond is two pixels wide, at columns 21 and 22.
    EXPECT_EQ(img.pixel(21, 0), rgbOf(0x03E0));

    r = run(args("art export 1 --flat") << file("flat.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // With --flat the corner takes the land colour instead of a background.
    EXPECT_EQ(QImage(file("flat.png")).pixel(0, 0), rgbOf(0x03E0));
}

TEST_F(CliPictures, ExportFailures)
{
    struct Case
    {
        QStringList a;
        int status;
        const char *message;
    };
    // Status 1 goes with the argument errors here (the .gif name, --flat with a hue) and 2 with
    // IDs, hues and entry contents. The "--" lets -2 be read as a value, not an option.
    const Case cases[] = {
        {args("art export 0x4003") << file("x.png"), 2, "art entry 16387 (0x4003): a static picture needs an 8-byte header"},
        {args("art export 0x4001") << file("x.png"), 2, "art entry 16385 (0x4001) is unused"},
        {args("art export 1") << file("x.gif"), 1, "pictures are written as .bmp or .png"},
        {args("art export 0x4002 --hue -- -2") << file("x.png"), 2, "there is no hue -2 (the file holds 16 hues)"},
        {args("art export 0x4002 --hue 17") << file("x.png"), 2, "there is no hue 17 (the file holds 16 hues)"},
        {args("art export 1 --flat --hue 2") << file("x.png"), 1, "--flat pictures take no hue"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.join(u' ').toStdString());
        const CliResult r = run(c.a);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // No case may leave a picture behind.
        EXPECT_FALSE(QFile::exists(file("x.png")));
    }
}

TEST_F(CliPictures, ImportsAndClearsArt)
{
    // White becomes a gap on import, so the expected row 0 is a one-pixel gap then blue, and row 1
    // is red at column 0.
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(qRgb(255, 255, 255));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    picture.setPixel(0, 1, qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(file("in.png")));
    CliResult r = run(args("art import 0x4002") << file("in.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Fits the old entry: written in place; the stored header is kept.
    const QByteArray expected = le32(0x55) + le16(2) + le16(2) + le16(0) + le16(5) + words({1, 1, 0x001F, 0, 0, 0, 1, 0x7C00, 0, 0});
    // The new entry is 32 bytes and the old one 34 (a 12-byte header and eleven words), so it fits
    // and the lookup stays 2024.
    EXPECT_EQ(r.out, QStringLiteral("{\"id\":16386,\"lookup\":2024,\"size\":%1,\"extra\":0}\n").arg(expected.size()).toLatin1());
    EXPECT_EQ(readAll(file("art.mul")).mid(2024, expected.size()), expected);

    // A broken entry is replaced as a new one, with header 1.
    r = run(args("art import 0x4003") << file("in.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning")) << r.err.toStdString();
    // The replacement is appended at the end of art.mul.
    EXPECT_EQ(readAll(file("art.mul")).right(expected.size()), le32(1) + expected.mid(4));

    const QByteArray before = readAll(file("art.mul"));
    r = run(args("art import 1") << file("in.png"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, QByteArray("tessarine-cli: Land art must be 44x44 in size!\n"));
    // A rejected size must leave art.mul byte for byte as it was.
    EXPECT_EQ(readAll(file("art.mul")), before);

    // --readonly refuses a change with status 2.
    r = run(args("--readonly art clear 1"));
    EXPECT_EQ(r.exitCode, 2);
    r = run(args("art clear 1"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A cleared art record reads lookup -1, size 0, extra -1.
    EXPECT_EQ(r.out, QByteArray("{\"id\":1,\"lookup\":-1,\"size\":0,\"extra\":-1}\n"));
    EXPECT_EQ(run(args("art list")).out, QByteArray("[16386,16387]\n"));
}

TEST_F(CliPictures, GumpsAndTextures)
{
    CliResult r = run(args("gump export 0") << file("g.bmp"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(file("g.bmp")).pixel(1, 0), rgbOf(0x0123));

    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(8, 16, 24));
    ASSERT_TRUE(picture.save(file("g.png")));
    r = run(args("gump import 1") << file("g.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The new gump is stored at lookup 8, just after the existing 8 bytes of gumpart.mul, with
    // extra 327683 = 5 << 16 | 3 for 5 x 3.
    EXPECT_EQ(r.out, QByteArray("{\"id\":1,\"lookup\":8,\"size\":24,\"extra\":327683}\n"));
    r = run(args("gump clear 0"));
    // A cleared gump record keeps extra 0, unlike art's -1.
    EXPECT_EQ(r.out, QByteArray("{\"id\":0,\"lookup\":-1,\"size\":0,\"extra\":0}\n"));

    r = run(args("texture import 0") << file("g.png"));
    EXPECT_EQ(r.exitCode, 2);
    // A 5 x 3 picture is neither allowed texture size.
    EXPECT_EQ(r.err, QByteArray("tessarine-cli: Textures must either be 128x128 or 64x64 in size!\n"));
    QImage big(128, 128, QImage::Format_RGB32);
    big.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(big.save(file("t.png")));
    r = run(args("texture import 0") << file("t.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Saved 128 x 128: Extra follows the size, so it reads back whole.
    EXPECT_EQ(r.out, QByteArray("{\"id\":0,\"lookup\":8192,\"size\":32768,\"extra\":1}\n"));
    r = run(args("texture export 0") << file("t.bmp"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(file("t.bmp")).size(), QSize(128, 128));
    // Blue 255 comes back as 248 after the 5-bit round trip.
    EXPECT_EQ(QImage(file("t.bmp")).pixel(127, 127), qRgb(0, 0, 248));
}

TEST_F(CliPictures, ABrokenPictureGivesOneLineOnStderr)
{
    // A PNG cut after its header chunk: the decoder's own complaints
    // ("libpng error: ...", "qt.gui.imageio: ...") are not printed.
    QImage picture(44, 44, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(picture.save(file("whole.png")));
    // Forty bytes keep the PNG signature and header chunk but none of the image data.
    writeAll(file("cut.png"), readAll(file("whole.png")).left(40));
    QByteArray corrupt = readAll(file("whole.png"));
    // Flipping bits in one middle byte damages the compressed data.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    writeAll(file("corrupt.png"), corrupt);
    // A BMP whose last rows are missing, which Qt would read as black.
    ASSERT_TRUE(picture.save(file("whole.bmp")));
    // Dropping the last 132 bytes leaves the BMP short of its final pixels.
    writeAll(file("cut.bmp"), readAll(file("whole.bmp")).chopped(44 * 3));
    const QByteArray artBefore = readAll(file("art.mul"));
    for (const char *name : {"cut.png", "corrupt.png", "cut.bmp"}) {
        SCOPED_TRACE(name);
        const CliResult r = run(args("art import 1") << file(name));
        EXPECT_EQ(r.exitCode, 2);
        // A single line on stderr means no messages from the image decoder get through.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: Cannot read picture")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(file(name).toUtf8())) << r.err.toStdString();
        EXPECT_EQ(readAll(file("art.mul")), artBefore);
    }
}

TEST_F(CliPictures, StoresOutsideTheRangeChangeNothingAndGrownRecordsAreUnused)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(8, 16, 24));
    ASSERT_TRUE(picture.save(file("g.png")));
    ASSERT_TRUE(picture.scaled(64, 64).save(file("t.png")));
    const QStringList files = {"art.mul", "ArtIdx.MUL", "gumpart.mul", "gumpidx.mul", "texmaps.mul", "texidx.mul"};
    auto snapshot = [&] {
        QList<QByteArray> bytes;
        for (const QString &f : files)
            bytes << readAll(file(f.toLatin1().constData()));
        return bytes;
    };
    const auto before = snapshot();
    // Each ID lies past what its index can hold, and art is tried both far out and just past the
    // range. The error must name the idx.mul file, and none of the six files may change.
    for (const char *command : {"art import 99999999", "art import 0x14000", "gump import 0x10000", "texture import 0x1000"}) {
        SCOPED_TRACE(command);
        const CliResult r = run(args(command) << file(QByteArray(command).startsWith("texture") ? "t.png" : "g.png"));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.toLower().contains("idx.mul")) << r.err.toStdString();
        EXPECT_EQ(snapshot(), before);
    }
    // Clearing past the end does not grow the index either.
    EXPECT_EQ(run(args("gump clear 0x30")).exitCode, 0);
    EXPECT_EQ(snapshot(), before);

    // An index grown by a store holds unused records: the list shows one new ID.
    CliResult r = run(args("gump import 0x20") << file("g.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Storing 0x20 grows the index from 2 to 33 records. The records added to fill the gap are
    // unused, so only 32 joins 0 in the list.
    EXPECT_EQ(run(args("gump list")).out, QByteArray("[0,32]\n"));
    // A filler record reads lookup -1, size 0, extra 0.
    EXPECT_EQ(readAll(file("gumpidx.mul")).mid(2 * 12, 12), indexRecord(-1, 0, 0));
}

TEST_F(CliPictures, TileData)
{
    CliResult r = run(args("tiledata get 1"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // name_hex shows all 20 name bytes, including the NUL padding.
    EXPECT_EQ(r.out, QByteArray("{\"id\":1,\"kind\":\"land\",\"flags\":64,\"texture_id\":12,\"name\":\"sand\",\"name_hex\":"
                                "\"73616e6400000000000000000000000000000000\"}\n"));
    r = run(args("tiledata get 0x4001"));
    EXPECT_EQ(r.out,
              QByteArray("{\"id\":16385,\"kind\":\"static\",\"flags\":262145,\"weight\":5,\"quality\":6,\"unknown1\":7,\"unknown2\":8,"
                         "\"quantity\":9,\"anim_id\":16384,\"unknown3\":10,\"hue\":11,\"unknown4\":12,\"height\":13,\"name\":\"lamp\","
                         "\"name_hex\":\"6c616d7000706f73740000000000000000000000\"}\n"));

    // Fields are set as name=value pairs, and the reply echoes the whole record.
    r = run(args("tiledata set 0x4001 height=200 name=lantern"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\"height\":200,\"name\":\"lantern\""));
    QByteArray expected = tiledata;
    // Only the height byte and the 20-byte name change, so every other byte of the file must still
    // match the fixture.
    expected[428036 + 37 + 16] = char(200);
    expected.replace(428036 + 37 + 17, 20, QByteArray("lantern").leftJustified(20, '\0'));
    EXPECT_EQ(readAll(file("tiledata.mul")), expected);

    struct Case
    {
        const char *a;
        int status;
        const char *message;
    };
    // Bad values exit with 1, and an ID past the static range exits with 2.
    const Case cases[] = {
        {"tiledata set 1 height=3", 1, "land tile data has no field \"height\""},
        {"tiledata set 0x4001 weight=256", 1, "weight takes 0..255, not 256"},
        {"tiledata set 1 texture_id=65536", 1, "texture_id takes 0..65535"},
        {"tiledata set 1 name=abcdefghijklmnopqrstu", 1, "up to 20 characters"},
        {"tiledata get 32768", 2, "out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        r = run(args(c.a));
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // None of the failed sets may change the file.
    EXPECT_EQ(readAll(file("tiledata.mul")), expected);

    // Land records of real clients name texture IDs past the texture file's 4096.
    r = run(args("tiledata set 1 texture_id=0xFFFF"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // texture_id is the little-endian word just after the 4-byte flags of land record 1.
    expected[4 + 26 + 4] = char(0xFF);
    expected[4 + 26 + 5] = char(0xFF);
    EXPECT_EQ(readAll(file("tiledata.mul")), expected);
}

TEST_F(CliPictures, HuesAndRadar)
{
    // Two groups of eight entries give 16 hues.
    EXPECT_EQ(run(args("hue count")).out, QByteArray("16\n"));
    CliResult r = run(args("hue get 9"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject hue = r.json().object();
    // The hue object has exactly five keys, and the raw output must start with id then colors.
    EXPECT_EQ(hue.keys().size(), 5);
    EXPECT_EQ(hue.value(QStringLiteral("colors")).toArray().size(), 32);
    // Colour 31 of hue 9 is 0x8000 | 9 << 5 | 31, as the fixture built it.
    EXPECT_EQ(hue.value(QStringLiteral("colors")).toArray().at(31).toInt(), 0x8000 | 9 << 5 | 31);
    EXPECT_EQ(hue.value(QStringLiteral("name")).toString(), QStringLiteral("hue 9"));
    EXPECT_TRUE(r.out.startsWith("{\"id\":9,\"colors\":["));
    EXPECT_EQ(run(args("radar get 65535")).out, QByteArray("{\"id\":65535,\"color\":65533}\n"));

    // IDs the files do not hold: 16 hues, 65,536 radar colours.
    for (const char *query :
         {"hue get -- -1", "hue get 16", "hue get 0x100000000", "radar get -- -1", "radar get 65536", "radar get 0x100000000"}) {
        SCOPED_TRACE(query);
        r = run(args(query));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(query).contains(QStringLiteral("hue")) ? "hues.mul" : "radarcol.mul"))
            << r.err.toStdString();
    }
}
