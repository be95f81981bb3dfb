// tessarine-cli raw and settings commands, run as a user runs them.
#include "CliRunner.h"
#include "TestFiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Fixture with a three-entry sound index over a ten-byte data file, rebuilt in a new temporary
// folder for each test.
struct CliCore : ::testing::Test
{
    QTemporaryDir dir;
    QString idx, data;
    void SetUp() override
    {
        idx = dir.filePath(QStringLiteral("soundidx.mul"));
        data = dir.filePath(QStringLiteral("sound.mul"));
        // "AAAA" sits at offset 2 and "BB" at offset 8; the dots are filler that no entry points
        // at.
        writeAll(data, QByteArray("..AAAA..BB"));
        // Entry 0 maps to AAAA with Extra 11, entry 1 is unused (lookup -1), and entry 2 maps to
        // BB with Extra 22; the arguments go lookup, size, Extra, as the listing below shows.
        writeAll(idx, indexRecord(2, 4, 11) + indexRecord(-1, 0, -1) + indexRecord(8, 2, 22));
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Expected JSON for one index record, as raw list and raw put print it.
QJsonObject record(int id, int lookup, int size, int extra)
{
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("lookup"), lookup}, {QStringLiteral("size"), size}, {QStringLiteral("extra"), extra}};
}

} // namespace

TEST_F(CliCore, RawListGetAndPutFollowTheStoreRule)
{
    CliResult r = runCli({QStringLiteral("raw"), QStringLiteral("list"), idx});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The unused entry 1 is left out of the listing.
    EXPECT_EQ(r.out, QByteArray("[{\"id\":0,\"lookup\":2,\"size\":4,\"extra\":11},{\"id\":2,\"lookup\":8,\"size\":2,\"extra\":22}]\n"));

    // "$2" here and "0x2" below both name entry 2.
    r = runCli({QStringLiteral("raw"), QStringLiteral("get"), idx, data, QStringLiteral("$2"), file("out.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(file("out.bin")), QByteArray("BB"));

    writeAll(file("in.bin"), QByteArray("CCC"));
    // CCC is 3 bytes and entry 2 holds only 2, so the new bytes go at the end of the data (offset
    // 10) and the record becomes lookup 10, size 3.
    r = runCli({QStringLiteral("raw"), QStringLiteral("put"), idx, data, QStringLiteral("0x2"), file("in.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), record(2, 10, 3, 22)); // larger: appended, Extra kept
    EXPECT_EQ(readAll(data), QByteArray("..AAAA..BBCCC"));

    // Entry 0 holds 4 bytes, so the 3 new ones are written at its old offset 2, over AAA, leaving
    // one A; --extra replaces 11 with 5.
    r = runCli({QStringLiteral("raw"), QStringLiteral("put"), idx, data, QStringLiteral("0"), file("in.bin"), QStringLiteral("--extra"),
                QStringLiteral("5")});
    EXPECT_EQ(r.json().object(), record(0, 2, 3, 5)); // fits: in place
    EXPECT_EQ(readAll(data), QByteArray("..CCCA..BBCCC"));

    // Defrag keeps only the bytes the entries point at, 3 for entry 0 and 3 for entry 2, so 13
    // bytes become 6 and the stray A and the filler are dropped.
    r = runCli({QStringLiteral("raw"), QStringLiteral("defrag"), idx, data});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), (QJsonObject{{QStringLiteral("before"), 13}, {QStringLiteral("after"), 6}}));
    EXPECT_EQ(readAll(data), QByteArray("CCCCCC"));
}

TEST_F(CliCore, FailuresUseTheDocumentedStatusesAndLeaveFilesAlone)
{
    // Snapshot taken so the end of the test can show that no failing run changed either file.
    const QByteArray dataBefore = readAll(data), idxBefore = readAll(idx);
    writeAll(file("in.bin"), QByteArray("Z"));
    struct Case
    {
        const char *what;
        QStringList args;
        int status;
    };
    // Status 1 for arguments that cannot be parsed, 2 for a parsed command that cannot be carried
    // out. 178956970 × 12 = 2147483640, so that record would end at 2147483652, past 2^31 − 1;
    // 4294967296 is 2^32, one above the largest 32-bit value.
    const Case cases[] = {
        {"unused entry", {QStringLiteral("raw"), QStringLiteral("get"), idx, data, QStringLiteral("1"), file("o")}, 2},
        {"not a number", {QStringLiteral("raw"), QStringLiteral("get"), idx, data, QStringLiteral("x1"), file("o")}, 1},
        {"unknown command", {QStringLiteral("raw"), QStringLiteral("frobnicate")}, 1},
        {"write under --readonly",
         {QStringLiteral("--readonly"), QStringLiteral("raw"), QStringLiteral("put"), idx, data, QStringLiteral("0"), file("in.bin")},
         2},
        {"missing data file", {QStringLiteral("raw"), QStringLiteral("defrag"), idx, file("nope.mul")}, 2},
        {"Extra that does not fit 32 bits",
         {QStringLiteral("raw"), QStringLiteral("put"), idx, data, QStringLiteral("0"), file("in.bin"), QStringLiteral("--extra"),
          QStringLiteral("4294967296")},
         1},
        {"record past 2 GB", {QStringLiteral("raw"), QStringLiteral("put"), idx, data, QStringLiteral("178956970"), file("in.bin")}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        // Every error message starts with the program name.
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: ")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(readAll(data), dataBefore);
    EXPECT_EQ(readAll(idx), idxBefore);
}

TEST_F(CliCore, SettingsSetGetDumpAndDelete)
{
    const QString dat = file("t.dat");
    // The first set creates t.dat.
    ASSERT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("set"), dat, QStringLiteral("Paths"), QStringLiteral("ArtMul"),
                      QStringLiteral("--string"), QStringLiteral("/c/Art.mul")})
                  .exitCode,
              0);
    // "--" ends option parsing, so -5 is taken as the value and not as an option.
    ASSERT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("set"), dat, QStringLiteral("frmMain"), QStringLiteral("Left"),
                      QStringLiteral("--int"), QStringLiteral("--"), QStringLiteral("-5")})
                  .exitCode,
              0);
    ASSERT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("set"), dat, QStringLiteral("frmMain"),
                      QStringLiteral("Navigator.Visible"), QStringLiteral("--bool"), QStringLiteral("1")})
                  .exitCode,
              0);

    // Section and name are written in a different case from the set call and still match; the
    // string is printed as a JSON string.
    EXPECT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("get"), dat, QStringLiteral("paths"), QStringLiteral("ARTMUL"),
                      QStringLiteral("--string")})
                  .out,
              QByteArray("\"/c/Art.mul\"\n"));
    EXPECT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("get"), dat, QStringLiteral("frmMain"), QStringLiteral("Left"),
                      QStringLiteral("--int")})
                  .out,
              QByteArray("-5\n"));
    EXPECT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("get"), dat, QStringLiteral("frmMain"),
                      QStringLiteral("Navigator.Visible"), QStringLiteral("--bool")})
                  .out,
              QByteArray("true\n"));
    // Reading a value that was never set gives status 2.
    EXPECT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("get"), dat, QStringLiteral("frmMain"), QStringLiteral("Top"),
                      QStringLiteral("--int")})
                  .exitCode,
              2);

    CliResult dump = runCli({QStringLiteral("settings"), QStringLiteral("dump"), dat});
    const QJsonArray records = dump.json().array();
    ASSERT_EQ(records.size(), 3);
    // Records come back in the order they were set; Left's 4 bytes are -5 as a little-endian
    // 32-bit value, 0xFFFFFFFB stored as fb ff ff ff.
    EXPECT_EQ(records[1].toObject(), (QJsonObject{{QStringLiteral("section"), QStringLiteral("frmMain")},
                                                  {QStringLiteral("name"), QStringLiteral("Left")},
                                                  {QStringLiteral("size"), 4},
                                                  {QStringLiteral("hex"), QStringLiteral("fbffffff")}}));

    ASSERT_EQ(
        runCli({QStringLiteral("settings"), QStringLiteral("delete"), dat, QStringLiteral("frmMain"), QStringLiteral("left")}).exitCode, 0);
    EXPECT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("dump"), dat}).json().array().size(), 2);
}

TEST_F(CliCore, ABrokenSettingsFileIsNamedWithTheOffsetOfTheBadRecord)
{
    const QString dat = file("broken.dat");
    ASSERT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("set"), dat, QStringLiteral("Paths"), QStringLiteral("ArtMul"),
                      QStringLiteral("--string"), QStringLiteral("/c/Art.mul")})
                  .exitCode,
              0);
    // The file size after one valid record is where the appended junk starts, and that is the
    // offset the error must name.
    const qint64 firstRecord = readAll(dat).size();
    writeAll(dat, readAll(dat) + QByteArray(100, '\x07'));
    const CliResult r = runCli({QStringLiteral("settings"), QStringLiteral("dump"), dat});
    EXPECT_EQ(r.exitCode, 2);
    // The whole stderr is compared exactly, including the path and the offset.
    EXPECT_EQ(QString::fromLocal8Bit(r.err), QStringLiteral("tessarine-cli: %1: Invalid file format. (the record at offset %2 does not "
                                                            "start with the marker 274)\n")
                                                 .arg(dat)
                                                 .arg(firstRecord));
}
