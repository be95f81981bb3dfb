// TSkerrow: applying a payload to the files of a client directory.
#include "UMulError.h"
#include "USkerrow.h"
#include "UStream.h"
#include "UVerdataPositions.h"
#include "VerdataFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/file.h>

using namespace TestFiles;
using namespace VerdataFixtures;

namespace {

class SkerrowTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    void put(const char *name, const QByteArray &bytes) { writeAll(path(name), bytes); }
    QByteArray get(const char *name) const { return readAll(path(name)); }

    // Applies `payload` lying behind 1000 bytes of program image, as in a
    // patch program, so that every Lookup must be taken from block start.
    QStringList apply(const QByteArray &payload, const QString &directory = {})
    {
        TMemoryStream source(QByteArray(1000, '\x7F') + payload + le32(1000));
        source.seek(1000, TSeekOrigin::Begin);
        TSkerrow patcher(&source, directory.isEmpty() ? dir.path() : directory, 1000 + payload.size());
        QStringList log;
        patcher.OnEntry = [&](const TVerdataIndex &h, bool applied, const QString &file) {
            log << QStringLiteral("%1 %2 %3 %4")
                       .arg(applied ? QStringLiteral("applied") : QStringLiteral("skipped"))
                       .arg(h.FileID)
                       .arg(h.BlockID)
                       .arg(QFileInfo(file).fileName());
        };
        patcher.Apply();
        return log;
    }
};

} // namespace

TEST_F(SkerrowTest, IndexedEntriesGoInPlaceWhenTheyFitAndAreAppendedOtherwise)
{
    // art 0: 8 bytes at 0; art 1: 4 bytes at 8; art 2 unused.
    put("artidx.mul", index({{0, 8, 100}, {8, 4, 101}, {-1, 0, -1}}));
    put("art.mul", pattern(12, 0));
    const QStringList log = apply(block({
        {4, 0, pattern(6, 50), 7},   // smaller: over the old bytes, rest left as it was
        {4, 1, pattern(5, 80), 8},   // larger: appended at the old end (12)
        {4, 2, pattern(2, 90), 9},   // unused before: appended
        {4, 5, pattern(3, 120), 10}, // beyond the index: appended, index grows with zero records
    }));
    EXPECT_EQ(log, QStringList({"applied 4 0 art.mul", "applied 4 1 art.mul", "applied 4 2 art.mul", "applied 4 5 art.mul"}));
    EXPECT_EQ(get("art.mul"), pattern(6, 50) + pattern(12, 0).mid(6) + pattern(5, 80) + pattern(2, 90) + pattern(3, 120));
    EXPECT_EQ(get("artidx.mul"), index({{0, 6, 7}, {12, 5, 8}, {17, 2, 9}, {0, 0, 0}, {0, 0, 0}, {19, 3, 10}}));
}

TEST_F(SkerrowTest, EntriesWithoutDataOrWithSizeZero)
{
    put("staidx0.mul", index({{0, 7, 1}, {7, 14, 2}}));
    put("statics0.mul", pattern(21, 3));
    put("tiledata.mul", QByteArray(100, '\0'));
    const QStringList log = apply(block({
        {2, 0, QByteArray(7, 'x'), 55, true},  // removed block: Lookup -1, Size and Extra kept
        {2, 1, {}, 66},                        // size 0 with data position: written where it would go
        {30, 1, QByteArray(26, 't'), 0, true}, // direct without data: skipped
    }));
    EXPECT_EQ(log, QStringList({"applied 2 0 statics0.mul", "applied 2 1 statics0.mul", "skipped 30 1 tiledata.mul"}));
    EXPECT_EQ(get("statics0.mul"), pattern(21, 3));
    EXPECT_EQ(get("staidx0.mul"), index({{-1, 7, 55}, {7, 0, 66}}));
    EXPECT_EQ(get("tiledata.mul"), QByteArray(100, '\0'));
}

TEST_F(SkerrowTest, DirectEntriesLandAtTheirRecordPositions)
{
    put("tiledata.mul", QByteArray(428300, '\0'));
    put("map0.mul", QByteArray(400, '\0'));
    put("animdata.mul", QByteArray(10, '\0'));
    apply(block({{30, 0x4005, pattern(37, 1)}, {0, 65, pattern(6, 2)}, {31, 9, pattern(68, 3)}}));

    QByteArray tiles(428300, '\0');
    tiles.replace(428221, 37, pattern(37, 1));
    EXPECT_EQ(get("tiledata.mul"), tiles);
    QByteArray map(400, '\0');
    map.replace(203, 6, pattern(6, 2));
    EXPECT_EQ(get("map0.mul"), map);
    // Past the end the file grows; the gap reads as zeros.
    QByteArray anim(552 + 68 + 68, '\0');
    anim.replace(552 + 68, 68, pattern(68, 3));
    EXPECT_EQ(get("animdata.mul"), anim);
}

TEST_F(SkerrowTest, LaterEntryForTheSameRecordWinsAndUnknownKindsAreSkipped)
{
    put("gumpidx.mul", index({{-1, 0, 0}}));
    put("gumpart.mul", {});
    const QStringList log = apply(block({{12, 0, pattern(4, 1), 0x10001}, {1, 0, pattern(4, 9)}, {12, 0, pattern(8, 2), 0x20002}}));
    EXPECT_EQ(log, QStringList({"applied 12 0 gumpart.mul", "skipped 1 0 ", "applied 12 0 gumpart.mul"}));
    EXPECT_EQ(get("gumpidx.mul"), index({{4, 8, 0x20002}}));
    EXPECT_EQ(get("gumpart.mul"), pattern(4, 1) + pattern(8, 2));
}

TEST_F(SkerrowTest, DirectoryFormsAndLetterCaseAddressTheSameFiles)
{
    put("TEXIDX.MUL", index({{-1, 0, 0}}));
    put("TexMaps.mul", {});
    apply(block({{10, 0, pattern(4, 1), 1}}), dir.path());
    apply(block({{10, 0, pattern(4, 2), 0}}), dir.path() + u'/');
    EXPECT_EQ(get("TEXIDX.MUL"), index({{0, 4, 0}}));
    EXPECT_EQ(get("TexMaps.mul"), pattern(4, 2));
    EXPECT_FALSE(QFile::exists(path("texidx.mul")));
}

TEST_F(SkerrowTest, NothingHappensForAnEmptyOrUnreadableCount)
{
    for (const QByteArray &payload : {QByteArray(), QByteArray("\1\0", 2), le32(0), le32(-3)}) {
        SCOPED_TRACE(payload.toHex().toStdString());
        EXPECT_TRUE(apply(payload).isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SkerrowTest, DamagedPayloadIsRefusedBeforeAnyFileIsTouched)
{
    put("artidx.mul", index({{0, 4, 0}}));
    put("art.mul", pattern(4, 0));
    const QByteArray good = block({{4, 0, pattern(2, 1)}, {4, 1, pattern(3, 2)}});
    struct Case
    {
        const char *what;
        QByteArray payload;
    } cases[] = {
        {"header table cut", good.left(30)},
        {"last entry's data cut", good.left(good.size() - 1)},
        {"negative block ID", block({{4, 0, pattern(2, 1)}, {4, -2, pattern(3, 2)}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(apply(c.payload), EMulError);
        EXPECT_EQ(get("artidx.mul"), index({{0, 4, 0}}));
        EXPECT_EQ(get("art.mul"), pattern(4, 0));
    }
}

TEST_F(SkerrowTest, OpenErrorStopsTheRunAtThatEntryAndNamesTheFile)
{
    put("artidx.mul", index({{-1, 0, 0}}));
    put("art.mul", {});
    put("gumpidx.mul", index({{-1, 0, 0}}));
    put("gumpart.mul", {});
    put("tiledata.mul", QByteArray(40, '\0'));
    // Held by another program (the game client, say).
    QFile held(path("gumpart.mul"));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    QStringList log;
    try {
        log = apply(block({{4, 0, pattern(3, 1)}, {12, 0, pattern(3, 2)}, {30, 0, pattern(26, 3)}}));
        ADD_FAILURE() << "no error";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(path("gumpart.mul"))) << e.message().toStdString();
    }
    EXPECT_EQ(get("artidx.mul"), index({{0, 3, 0}}));
    EXPECT_EQ(get("gumpidx.mul"), index({{-1, 0, 0}}));
    EXPECT_EQ(get("tiledata.mul"), QByteArray(40, '\0'));

    // A missing file is reported the same way.
    held.close();
    QFile::remove(path("tiledata.mul"));
    try {
        apply(block({{30, 0, pattern(26, 3)}}));
        ADD_FAILURE() << "no error";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tiledata.mul"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("tiledata.mul")));
}

TEST_F(SkerrowTest, TileDataEntriesAreRefusedForANewerClientsFile)
{
    // A current client's tiledata.mul (64-bit flags) and an art pair.
    put("tiledata.mul", QByteArray(3188736, '\0'));
    put("artidx.mul", index({{0, 8, 100}}));
    put("art.mul", pattern(8, 0));
    const QByteArray payload = block({{4, 0, pattern(8, 50), 7}, {30, 0x4005, pattern(37, 1)}});
    try {
        apply(payload);
        ADD_FAILURE() << "tile data was patched into a wide file";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("64-bit flags"))) << e.message().toStdString();
    }
    // Refused before anything was written, the art entry included.
    EXPECT_EQ(get("tiledata.mul"), QByteArray(3188736, '\0'));
    EXPECT_EQ(get("art.mul"), pattern(8, 0));

    EXPECT_TRUE(IsWideTileDataLength(3188736));
    EXPECT_TRUE(IsWideTileDataLength(601480)); // fits both layouts
    EXPECT_FALSE(IsWideTileDataLength(1036288));
    EXPECT_FALSE(IsWideTileDataLength(428300));
}

TEST_F(SkerrowTest, AClientWithUopContainersIsRefusedBeforeAnyWrite)
{
    // Art held in a container; tile data classic. The tile data entry comes
    // first in the payload and must not be written either.
    put("tiledata.mul", QByteArray(1036288, '\0'));
    put("ArtLegacyMUL.uop", QByteArray("MYP\0", 4));
    const QByteArray payload = block({{30, 0x4005, pattern(37, 1)}, {4, 0, pattern(8, 50), 7}});
    try {
        apply(payload);
        ADD_FAILURE() << "verdata was applied to a client with UOP files";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("the client uses UOP files; verdata does not apply to them")))
            << e.message().toStdString();
    }
    EXPECT_EQ(get("tiledata.mul"), QByteArray(1036288, '\0'));
    EXPECT_FALSE(QFileInfo::exists(path("art.mul")));
    EXPECT_FALSE(QFileInfo::exists(path("artidx.mul")));

    // With the pair present as well, the pair is patched as always.
    put("artidx.mul", index({{0, 8, 100}}));
    put("art.mul", pattern(8, 0));
    EXPECT_EQ(apply(payload).size(), 2);
    EXPECT_EQ(get("art.mul"), pattern(8, 50));
}
