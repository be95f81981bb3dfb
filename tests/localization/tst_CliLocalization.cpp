// tessarine-cli cliloc and multimap commands, run as the built program.
#include "TestFiles.h"
#include "UMultiMap.h"
#include "UStream.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Outcome of one run of the built program, with its stdout kept as raw bytes and its stderr
// decoded as UTF-8.
struct Result
{
    // Stays -1 when the program timed out or did not exit normally, so a crash can never pass as
    // exit code 0.
    int status = -1;
    QByteArray out;
    QString err;
};

// Starts the program at TESS_CLI_PATH with the given arguments and waits up to 60 seconds. On a
// timeout it records a test failure, kills the process and returns a Result with status -1 and no
// output.
Result runCli(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(TESS_CLI_PATH), args);
    Result r;
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "tessarine-cli did not finish: " << process.errorString().toStdString();
        process.kill();
        // Waits once more after kill() so the process has ended before QProcess is destroyed.
        process.waitForFinished();
        return r;
    }
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// Builds one entry the way the tests expect it on disk: le32 of the number, one flag byte, le16 of
// the text length, then the text. For example, entryBytes(7, 0, "seven") is 4 + 1 + 2 + 5 = 12
// bytes.
QByteArray entryBytes(qint32 number, quint8 flag, const QByteArray &text)
{
    return le32(number) + QByteArray(1, char(flag)) + le16(quint16(text.size())) + text;
}

// The 6 bytes that every expected file starts with, so the first entry sits at offset 6.
const QByteArray Header = QByteArray::fromHex("020000000100");

// Each test gets a fresh temporary directory. files() lists only regular files, so a failure case
// can check that no file was created or removed.
class CliLocalization : public testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
    QTemporaryDir dir;
};

} // namespace

// A dump prints compact JSON in file order, and building from that JSON must give back the input
// bytes exactly.
TEST_F(CliLocalization, DumpThenBuildGivesTheSameFile)
{
    // Mixes 2-, 3- and 4-byte UTF-8 characters with quotes and a newline, so both JSON escaping
    // and the byte-length field are exercised.
    const QString text = QStringLiteral("\u00C6sir \u2192 \u041C\u0438\u0440 \U0001F30D \"quoted\"\n");
    // The last entry uses a negative number, the top flag value and empty text, which covers the
    // signed 32-bit range and the full flag byte.
    const QByteArray file = Header + entryBytes(500000, 0, "abc") + entryBytes(1060000, 3, text.toUtf8()) + entryBytes(-2, 255, {});
    writeAll(path(QStringLiteral("Cliloc.enu")), file);

    const Result dump = runCli({QStringLiteral("cliloc"), QStringLiteral("dump"), path(QStringLiteral("Cliloc.enu"))});
    ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.err.isEmpty()) << dump.err.toStdString();
    // Compares the raw text rather than only the parsed JSON, which fixes both the key order and
    // the lack of whitespace.
    EXPECT_TRUE(dump.out.startsWith(R"([{"number":500000,"flag":0,"text":"abc"},)")) << dump.out.left(80).toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(dump.out).array();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(
        entries[0].toObject(),
        (QJsonObject{{QStringLiteral("number"), 500000}, {QStringLiteral("flag"), 0}, {QStringLiteral("text"), QStringLiteral("abc")}}));
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("text")).toString(), text);
    EXPECT_EQ(entries[2].toObject().value(QStringLiteral("number")).toInt(), -2);
    EXPECT_EQ(entries[2].toObject().value(QStringLiteral("flag")).toInt(), 255);

    writeAll(path(QStringLiteral("list.json")), dump.out);
    const Result build =
        runCli({QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("Cliloc.new"))});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    // A successful build writes nothing to stdout.
    EXPECT_TRUE(build.out.isEmpty());
    EXPECT_EQ(readAll(path(QStringLiteral("Cliloc.new"))), file);
}

// Entries are written in list order, not sorted by number. A missing "flag" becomes 0, and empty
// text gives a zero length with no text bytes.
TEST_F(CliLocalization, BuildWritesListOrderAndFlagZeroWhenLeftOut)
{
    writeAll(path(QStringLiteral("list.json")), R"([{"number": 3, "text": "c"}, {"number": 1, "flag": 9, "text": ""}])");
    const Result build =
        runCli({QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))});
    ASSERT_EQ(build.status, 0) << build.err.toStdString();
    EXPECT_EQ(readAll(path(QStringLiteral("out.enu"))), Header + entryBytes(3, 0, "c") + entryBytes(1, 9, {}));
}

// The second entry is cut to 9 of its 12 bytes. The dump still exits with 0, warns on stderr at
// offset 6 + 12 = 18 about the last 9 bytes, and prints only the complete entry.
TEST_F(CliLocalization, DumpWarnsAboutAnIncompleteLastEntryOnStderr)
{
    const QByteArray complete = Header + entryBytes(7, 0, "seven");
    writeAll(path(QStringLiteral("Cliloc.deu")), complete + entryBytes(8, 0, "eight").left(9));
    const Result dump = runCli({QStringLiteral("cliloc"), QStringLiteral("dump"), path(QStringLiteral("Cliloc.deu"))});
    EXPECT_EQ(dump.status, 0);
    EXPECT_TRUE(dump.err.startsWith(QStringLiteral("tessarine-cli: warning: "))) << dump.err.toStdString();
    EXPECT_TRUE(dump.err.contains(QStringLiteral("offset %1").arg(complete.size()))) << dump.err.toStdString();
    EXPECT_TRUE(dump.err.contains(QStringLiteral("last 9 bytes"))) << dump.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(dump.out).array().size(), 1);
}

// For each case, the test checks the exit status, the stderr prefix and message, an empty stdout,
// an unchanged directory listing and an untouched existing.enu.
TEST_F(CliLocalization, FailuresNameTheFileAndWriteNothing)
{
    // An entry whose length field is 0x8000; the case name expects this to be read as a negative
    // length. Entries are counted from 1 in the message.
    writeAll(path(QStringLiteral("bad.enu")), Header + le32(1) + QByteArray(1, '\0') + le16(0x8000));
    writeAll(path(QStringLiteral("existing.enu")), Header + entryBytes(1, 0, "old"));
    // 40000 'x' characters encode to 40000 UTF-8 bytes, which the message must report. The build
    // targets existing.enu, so the loop's last check confirms that a failed build left the old
    // file intact.
    const QString longText = QString(40000, u'x');
    struct Case
    {
        const char *name;
        QStringList args;
        QByteArray json; // written to list.json first when not empty
        int status;
        QString says;
    };
    // Cases share list.json. Cases with empty json leave whatever the previous case wrote, and the
    // first two cases do not read it.
    const Case cases[] = {
        {"negative text length",
         {QStringLiteral("cliloc"), QStringLiteral("dump"), path(QStringLiteral("bad.enu"))},
         {},
         2,
         QStringLiteral("entry 1 at offset 6")},
        {"missing file",
         {QStringLiteral("cliloc"), QStringLiteral("dump"), path(QStringLiteral("none.enu"))},
         {},
         2,
         QStringLiteral("none.enu")},
        {"text too long",
         {QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("existing.enu"))},
         QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("number"), 1}, {QStringLiteral("text"), longText}}}).toJson(),
         2,
         QStringLiteral("40000 bytes")},
        {"misspelt field",
         {QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))},
         R"([{"number": 1, "txet": "a"}])",
         2,
         QStringLiteral("element 0 has the unknown field \"txet\"")},
        {"fractional number",
         {QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))},
         R"([{"number": 1, "text": "a"}, {"number": 1.5, "text": "b"}])",
         2,
         QStringLiteral("element 1: \"number\"")},
        {"flag out of range",
         {QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))},
         R"([{"number": 1, "flag": 256, "text": "a"}])",
         2,
         QStringLiteral("\"flag\" must be a whole number from 0 to 255")},
        {"number beyond 32 bits",
         {QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))},
         R"([{"number": 4294967296, "text": "a"}])",
         2,
         QStringLiteral("\"number\" must be")},
        {"not a list",
         {QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))},
         R"({"number": 1, "text": "a"})",
         2,
         QStringLiteral("expected a JSON array")},
        // Into the client folder: --readonly keeps it unchanged.
        {"read-only",
         {QStringLiteral("--readonly"), QStringLiteral("--client"), QFileInfo(path(QStringLiteral("out.enu"))).absolutePath(),
          QStringLiteral("cliloc"), QStringLiteral("build"), path(QStringLiteral("list.json")), path(QStringLiteral("out.enu"))},
         R"([])",
         2,
         QStringLiteral("--readonly")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.json.isEmpty())
            writeAll(path(QStringLiteral("list.json")), c.json);
        // The listing is taken after list.json is written, so that write does not count as output
        // of the run.
        const QStringList before = files();
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tessarine-cli: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(files(), before);
        // This is checked after every case, not only the one that builds into existing.enu.
        EXPECT_EQ(readAll(path(QStringLiteral("existing.enu"))), Header + entryBytes(1, 0, "old"));
    }
}

// Encodes a picture with TMultiMap, converts it to BMP and to PNG with the CLI, compares every
// pixel, then converts each picture back. The result must match the original encoding byte for
// byte.
TEST_F(CliLocalization, MultimapToBitmapAndBackIsExact)
{
    // A picture with runs of many lengths, 77 pixels wide so that rows do not end on a byte.
    QImage picture = TMultiMap::createPicture(77, 23);
    // This formula gives irregular runs of set and clear pixels along each row.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 77; ++x)
            picture.setPixel(x, y, ((x * x + 3 * y * y) / 37 + y) % 3 == 0 ? 1 : 0);
    TMultiMap map;
    map.setBitmap(picture);
    TMemoryStream stream;
    map.write(stream);
    const QByteArray rle = stream.bytes();
    writeAll(path(QStringLiteral("Multimap.rle")), rle);

    // The output type follows the extension, and ".PNG" in capitals is accepted as well.
    for (const QString &name : {QStringLiteral("out.bmp"), QStringLiteral("out.PNG")}) {
        SCOPED_TRACE(name.toStdString());
        const Result toBmp =
            runCli({QStringLiteral("multimap"), QStringLiteral("to-bmp"), path(QStringLiteral("Multimap.rle")), path(name)});
        ASSERT_EQ(toBmp.status, 0) << toBmp.err.toStdString();
        const QImage written(path(name));
        // The written picture must stay at one bit per pixel rather than being widened to colour.
        EXPECT_EQ(written.depth(), 1);
        ASSERT_EQ(written.size(), picture.size());
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 77; ++x)
                ASSERT_EQ(written.pixel(x, y), picture.pixel(x, y)) << x << "," << y;

        const Result fromBmp =
            runCli({QStringLiteral("multimap"), QStringLiteral("from-bmp"), path(name), path(QStringLiteral("back.rle"))});
        ASSERT_EQ(fromBmp.status, 0) << fromBmp.err.toStdString();
        // The result is compared byte for byte, so from-bmp must choose the same runs that
        // TMultiMap::write produced.
        EXPECT_EQ(readAll(path(QStringLiteral("back.rle"))), rle);
    }
    // The BMP itself is 1 bit per pixel.
    const QByteArray bmp = readAll(path(QStringLiteral("out.bmp")));
    // The size check makes sure the two bytes read at offset 28 exist.
    ASSERT_GT(bmp.size(), 30);
    // In the BMP layout, offset 28 holds the bits-per-pixel field of the info header.
    EXPECT_EQ(bmp.mid(28, 2), le16(1));
}

// Near-white pixels (250,250,250) and (255,255,254) and a blue pixel must all count as set. Only
// exact white stays clear.
TEST_F(CliLocalization, MultimapFromColourBitmapSetsEveryPixelNotPureWhite)
{
    QImage colour(4, 2, QImage::Format_RGB888);
    colour.fill(Qt::white);
    colour.setPixel(1, 0, qRgb(250, 250, 250));
    colour.setPixel(2, 0, qRgb(0, 0, 255));
    colour.setPixel(3, 1, qRgb(255, 255, 254));
    ASSERT_TRUE(colour.save(path(QStringLiteral("colour.bmp"))));
    const Result r = runCli(
        {QStringLiteral("multimap"), QStringLiteral("from-bmp"), path(QStringLiteral("colour.bmp")), path(QStringLiteral("out.rle"))});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The expected output is width 4 and height 2 as le32 values, followed by the run bytes for
    // set pixels (1,0), (2,0) and (3,1).
    EXPECT_EQ(readAll(path(QStringLiteral("out.rle"))), le32(4) + le32(2) + QByteArray::fromHex("01820481"));
}

TEST_F(CliLocalization, MultimapFailuresWriteNothing)
{
    // The header claims 100000 x 100000 pixels but holds only 10 data bytes. The message reports
    // the least amount of data such a picture needs.
    writeAll(path(QStringLiteral("huge.rle")), le32(100000) + le32(100000) + QByteArray(10, '\x7F'));
    // A valid 1 x 1 map, so that in its case only the .txt extension is wrong. That case expects
    // status 1 instead of 2.
    writeAll(path(QStringLiteral("ok.rle")), le32(1) + le32(1) + QByteArray(1, '\x01'));
    writeAll(path(QStringLiteral("notapicture.bmp")), "BM but not really");
    QImage whole(16, 16, QImage::Format_Mono);
    whole.fill(0);
    ASSERT_TRUE(whole.save(path(QStringLiteral("whole.bmp"))));
    // Dropping the last 8 bytes leaves a header that promises more pixel data than the file holds.
    writeAll(path(QStringLiteral("cut.bmp")), readAll(path(QStringLiteral("whole.bmp"))).chopped(8));
    struct Case
    {
        const char *name;
        QStringList args;
        int status;
        QString says;
    };
    // In the read-only case x.bmp does not exist, yet the expected message names --readonly.
    const Case cases[] = {
        {"absurd size",
         {QStringLiteral("multimap"), QStringLiteral("to-bmp"), path(QStringLiteral("huge.rle")), path(QStringLiteral("out.bmp"))},
         2,
         QStringLiteral("huge.rle: a 100000 x 100000 picture needs at least")},
        {"unknown picture type",
         {QStringLiteral("multimap"), QStringLiteral("to-bmp"), path(QStringLiteral("ok.rle")), path(QStringLiteral("out.txt"))},
         1,
         QStringLiteral(".bmp or .png")},
        {"unreadable picture",
         {QStringLiteral("multimap"), QStringLiteral("from-bmp"), path(QStringLiteral("notapicture.bmp")), path(QStringLiteral("out.rle"))},
         2,
         QStringLiteral("notapicture.bmp")},
        {"bitmap cut short",
         {QStringLiteral("multimap"), QStringLiteral("from-bmp"), path(QStringLiteral("cut.bmp")), path(QStringLiteral("out.rle"))},
         2,
         QStringLiteral("cut.bmp\": its pixel data is")},
        {"read-only",
         {QStringLiteral("--readonly"), QStringLiteral("--client"), QFileInfo(path(QStringLiteral("out.rle"))).absolutePath(),
          QStringLiteral("multimap"), QStringLiteral("from-bmp"), path(QStringLiteral("x.bmp")), path(QStringLiteral("out.rle"))},
         2,
         QStringLiteral("--readonly")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = files();
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tessarine-cli: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // Also confirms that no partial output file is left behind when a run fails.
        EXPECT_EQ(files(), before);
    }
}
