// The settings file: record layout, matching rules, rewrites and guarded reads.
#include "DataFile.h"
#include "TestFiles.h"
#include "UMulError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Builds an 80-byte record header: the value 274 as a little-endian 32-bit integer, section and
// name each cut or NUL-padded to 36 bytes, then the value length. header("S","a",6) followed by
// the 6 value bytes is 86 bytes.
QByteArray header(const QByteArray &section, const QByteArray &name, qint32 n)
{
    QByteArray s = section.leftJustified(36, '\0', true), v = name.leftJustified(36, '\0', true);
    return le32(274) + s + v + le32(n);
}

// Each test gets a new temporary folder, so the settings file starts out missing.
struct DataFileTest : ::testing::Test
{
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("tessarine.dat")); }
};

} // namespace

TEST_F(DataFileTest, MissingFileIsCreatedEmptyAndRecordsAreWrittenByteForByte)
{
    {
        // The inner scope ends f before the bytes are compared.
        TDataFile f(path());
        EXPECT_FALSE(f.SectionExists(QStringLiteral("Paths")));
        f.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), QStringLiteral("D:\\UO\\Art.mul"));
        f.WriteInteger(QStringLiteral("frmMain"), QStringLiteral("Left"), -2);
        f.WriteBool(QStringLiteral("frmMain"), QStringLiteral("Navigator.Visible"), true);
        f.WritePoint(QStringLiteral("frmMain"), QStringLiteral("MulFiles.FloatingPos"), QPoint(5, -6));
    }
    // Strings are stored with their NUL: "D:\UO\Art.mul" is 13 characters plus 1 byte. A bool
    // takes 1 byte and a point takes two 32-bit values.
    const QByteArray expected = header("Paths", "ArtMul", 14) + QByteArray("D:\\UO\\Art.mul", 14) + header("frmMain", "Left", 4) +
                                le32(-2) + header("frmMain", "Navigator.Visible", 1) + QByteArray(1, '\1') +
                                header("frmMain", "MulFiles.FloatingPos", 8) + le32(5) + le32(-6);
    EXPECT_EQ(readAll(path()), expected);
}

TEST_F(DataFileTest, NamesMatchIgnoringCaseAndTestIsASectionWildcard)
{
    TDataFile f(path());
    f.WriteString(QStringLiteral("Paths"), QStringLiteral("ArtMul"), QStringLiteral("a"));
    EXPECT_EQ(f.ReadString(QStringLiteral("paths"), QStringLiteral("artmul")), QStringLiteral("a"));
    EXPECT_TRUE(f.SectionExists(QStringLiteral("PATHS")));
    // Unlike section and record names, "$test" matches only in lower case.
    EXPECT_TRUE(f.FindRecord(QStringLiteral("Paths"), QStringLiteral("$test")));
    EXPECT_FALSE(f.FindRecord(QStringLiteral("Paths"), QStringLiteral("$TEST")));
    EXPECT_EQ(f.ReadString(QStringLiteral("Paths"), QStringLiteral("GumpArtMul")), QString());
    EXPECT_EQ(f.ReadString(QStringLiteral("Paths"), QStringLiteral("GumpArtMul"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(DataFileTest, RewritingMovesTheRecordToTheEndAndDeleteClosesTheGap)
{
    TDataFile f(path());
    f.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("one"));
    f.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("two"));
    const qint64 sizeBefore = readAll(path()).size();
    // "three" with its NUL is 6 bytes against "one"'s 4, so the file grows by 2. The old "A"
    // record is removed and a new one is added at the end.
    f.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("three"));
    EXPECT_EQ(readAll(path()).size(), sizeBefore + 2);
    const auto records = f.Records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, QStringLiteral("B"));
    EXPECT_EQ(records[1].name, QStringLiteral("a")); // written under the new spelling

    f.DeleteKey(QStringLiteral("S"), QStringLiteral("B"));
    // Only one record is left: 80 header bytes plus 6 value bytes, the 86 that the later size
    // check expects after deleting a key that is not there.
    EXPECT_EQ(readAll(path()), header("S", "a", 6) + QByteArray("three", 6));
    f.DeleteKey(QStringLiteral("S"), QStringLiteral("missing"));
    EXPECT_EQ(readAll(path()).size(), 86);
}

TEST_F(DataFileTest, TypedReadsTakeTheirBytesOrTheDefaultAndNeverOverrun)
{
    writeAll(path(), header("W", "Flag", 1) + QByteArray(1, '\7') + header("W", "Int", 4) + le32(0x1234) + header("W", "Long", 2000) +
                         QByteArray(2000, '\x11') + header("W", "Empty", 0));
    TDataFile f(path());
    // A 1-byte value is too short for an integer and gives the default. The 2000-byte value yields
    // its first four bytes, yet a point read from that same value gives the default.
    EXPECT_EQ(f.ReadInteger(QStringLiteral("W"), QStringLiteral("Flag"), 99), 99);
    EXPECT_TRUE(f.ReadBool(QStringLiteral("W"), QStringLiteral("Flag"), false));
    EXPECT_TRUE(f.ReadBool(QStringLiteral("W"), QStringLiteral("Int"), false)); // lowest byte 0x34
    EXPECT_EQ(f.ReadInteger(QStringLiteral("W"), QStringLiteral("Long"), 0), 0x11111111);
    EXPECT_EQ(f.ReadPoint(QStringLiteral("W"), QStringLiteral("Long"), QPoint(1, 2)), QPoint(1, 2));
    EXPECT_FALSE(f.ReadBool(QStringLiteral("W"), QStringLiteral("Empty"), false));
    char small[3] = {'x', 'x', 'x'};
    // Returns the value's full length, 2000, but copies only 2 bytes; small[2] stays 'x'.
    EXPECT_EQ(f.ReadBuffer(QStringLiteral("W"), QStringLiteral("Long"), small, 2), 2000);
    EXPECT_EQ(small[2], 'x');
    EXPECT_EQ(f.ReadString(QStringLiteral("W"), QStringLiteral("Long")).size(), 2000); // no terminator: whole value
}

TEST_F(DataFileTest, BadMagicAndBrokenLengthsAreErrorsAndCutHeadersEndTheSearch)
{
    // 275 instead of 274 makes the first read fail with a format error.
    writeAll(path(), le32(275) + QByteArray(76, '\0'));
    {
        TDataFile f(path());
        try {
            f.ReadString(QStringLiteral("Paths"), QStringLiteral("ArtMul"));
            FAIL();
        } catch (const EMulError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid file format."));
        }
    }
    // The search must step past a record with length -80, and that throws.
    writeAll(path(), header("S", "A", -80) + header("S", "B", 0));
    {
        TDataFile f(path());
        EXPECT_THROW(f.FindRecord(QStringLiteral("S"), QStringLiteral("B")), EMulError);
    }
    // The second header is cut to 40 of its 80 bytes, so the search ends with "not found" and no
    // error.
    writeAll(path(), header("S", "A", 1) + "x" + header("S", "B", 1).left(40));
    TDataFile f(path());
    EXPECT_FALSE(f.FindRecord(QStringLiteral("S"), QStringLiteral("B")));
}
