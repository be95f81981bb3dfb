// Patch program files: the chunked copy, creation from a verdata file, the embedded image.
#include "UMulError.h"
#include "UPatchProgram.h"
#include "UStream.h"
#include "VerdataFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;
using namespace VerdataFixtures;

// Starting at offset 10 and copying 140000 bytes in chunks of at most 61440 gives progress at
// 61440, 122880 and finally 140000. The maximum passed is always the requested length.
TEST(CopyStreamWithProgress, CopiesInChunksOfAtMost61440Bytes)
{
    TMemoryStream source(pattern(150000, 3));
    source.seek(10, TSeekOrigin::Begin);
    TMemoryStream target;
    std::vector<std::pair<qint64, qint64>> calls;
    EXPECT_EQ(CopyStreamWithProgress(
                  source, target,
                  [&](qint64 max, qint64 done) {
                      calls.push_back({max, done});
                  },
                  140000),
              140000);
    EXPECT_EQ(target.bytes(), pattern(150000, 3).mid(10, 140000));
    const std::vector<std::pair<qint64, qint64>> expected = {{140000, 61440}, {140000, 122880}, {140000, 140000}};
    EXPECT_EQ(calls, expected);

    // Fewer bytes than promised is an error, not a silent short copy.
    TMemoryStream shortSource(pattern(100, 0));
    TMemoryStream sink;
    // The source holds 100 bytes but 101 are asked for.
    EXPECT_THROW(CopyStreamWithProgress(shortSource, sink, {}, 101), EMulError);
}

TEST(PatchProgram, IsImageThenVerdataThenTrailerAndExecutable)
{
    QTemporaryDir dir;
    const QString verdata = dir.filePath(QStringLiteral("v.mul"));
    // The second entry's fourth field is set explicitly, unlike the other two.
    const QByteArray v = block({{4, 1, pattern(10, 1)}, {12, 2, pattern(20, 2), 0x00050006}, {30, 3, pattern(26, 3)}});
    writeAll(verdata, v);
    const QByteArray image = pattern(52224, 9);
    const QString exe = dir.filePath(QStringLiteral("Patcher.exe"));
    qint64 lastMax = 0, lastPos = 0;
    CreatePatchProgram(
        verdata, exe, [&](qint64 max, qint64 pos) { lastMax = max, lastPos = pos; }, image);

    const QByteArray written = readAll(exe);
    // The program is laid out as image, then the verdata bytes unchanged, then the image length as
    // a 32-bit value. 52224 is 0xCC00, so the last four bytes read 00 cc 00 00.
    EXPECT_EQ(written, image + v + le32(52224));
    EXPECT_EQ(written.right(4), QByteArray::fromHex("00cc0000"));
    // Progress covers the image and the verdata; the 4-byte trailer is not counted.
    EXPECT_EQ(lastMax, image.size() + v.size());
    EXPECT_EQ(lastPos, lastMax);
    EXPECT_TRUE(QFile::permissions(exe) & QFileDevice::ExeOwner);
}

TEST(PatchProgram, InvalidVerdataIsRefusedAndTheTargetKept)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("Patcher.exe"));
    writeAll(exe, "old program");
    const QByteArray good = block({{4, 1, pattern(10, 1)}});
    // The three cases are an empty file, a file missing its last byte, and a count raised to 2
    // with only one entry's bytes behind it. Each must be refused, naming the verdata path, before
    // the existing program is replaced.
    for (const QByteArray &bad : {QByteArray(), good.left(good.size() - 1), le32(2) + good.mid(4)}) {
        SCOPED_TRACE(bad.toHex().toStdString());
        const QString verdata = dir.filePath(QStringLiteral("bad.mul"));
        writeAll(verdata, bad);
        try {
            CreatePatchProgram(verdata, exe, {}, pattern(100, 0));
            ADD_FAILURE() << "accepted";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(verdata)) << e.message().toStdString();
        }
        EXPECT_EQ(readAll(exe), QByteArray("old program"));
    }
    EXPECT_THROW(CreatePatchProgram(dir.filePath(QStringLiteral("missing.mul")), exe, {}, pattern(100, 0)), EMulError);
    EXPECT_THROW(ValidateVerdataFile(dir.filePath(QStringLiteral("missing.mul"))), EMulError);
    EXPECT_EQ(readAll(exe), QByteArray("old program"));
}

TEST(PatchProgram, EmbeddedImageIsTheBuiltSkerrow)
{
    const QByteArray image = SkerrowImage();
    ASSERT_GT(image.size(), 1000);
    // The embedded image must be an ELF executable of a plausible size.
    EXPECT_TRUE(image.startsWith("\x7F"
                                 "ELF"));
}
