// TSkerrow: applying a payload to the files of a client directory.
#include "UMulError.h"
#include "USkerrow.h"
#include "USkerrowJournal.h"
#include "UStream.h"
#include "UVerdataPositions.h"
#include "VerdataFixtures.h"

#include <QDir>
#include <QFile>
#include <QMap>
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
        {4, 5, pattern(3, 120), 10}, // beyond the index: appended, index grows with unused records
    }));
    EXPECT_EQ(log, QStringList({"applied 4 0 art.mul", "applied 4 1 art.mul", "applied 4 2 art.mul", "applied 4 5 art.mul"}));
    EXPECT_EQ(get("art.mul"), pattern(6, 50) + pattern(12, 0).mid(6) + pattern(5, 80) + pattern(2, 90) + pattern(3, 120));
    EXPECT_EQ(get("artidx.mul"), index({{0, 6, 7}, {12, 5, 8}, {17, 2, 9}, {-1, 0, 0}, {-1, 0, 0}, {19, 3, 10}}));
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
    put("animdata.mul", QByteArray(620, '\0'));
    apply(block({{30, 0x4005, pattern(37, 1)}, {0, 65, pattern(6, 2)}, {31, 9, pattern(68, 3)}}));

    QByteArray tiles(428300, '\0');
    tiles.replace(428221, 37, pattern(37, 1));
    EXPECT_EQ(get("tiledata.mul"), tiles);
    QByteArray map(400, '\0');
    map.replace(203, 6, pattern(6, 2));
    EXPECT_EQ(get("map0.mul"), map);
    // A record starting right at the end grows the file.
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

TEST_F(SkerrowTest, CountZeroDoesNothingAndAnUnreadableOrNegativeCountFails)
{
    EXPECT_TRUE(apply(le32(0)).isEmpty());
    // Count 0xFFFFFFFF used to end the run as if it had succeeded.
    for (const QByteArray &payload : {QByteArray(), QByteArray("\1\0", 2), le32(-1), le32(-3)}) {
        SCOPED_TRACE(payload.toHex().toStdString());
        EXPECT_THROW(apply(payload), EMulError);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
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

// Every client file as bytes, the journal included when there is one.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QString &f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files.insert(f, readAll(QDir(dir).filePath(f)));
    return files;
}

TEST_F(SkerrowTest, AFailingEntryLeavesEveryClientFileAsItWas)
{
    put("artidx.mul", index({{0, 4, 1}, {-1, 0, 0}}));
    put("art.mul", pattern(4, 0));
    put("gumpidx.mul", index({{-1, 0, 0}}));
    put("gumpart.mul", {});
    put("tiledata.mul", QByteArray(900, '\0'));
    put("staidx0.mul", index({{-1, 0, 0}, {-1, 0, 0}}));
    put("statics0.mul", {});
    const std::vector<Entry> good = {{4, 0, pattern(3, 1)}, {30, 3, pattern(26, 7)}, {4, 1, pattern(9, 2)}};
    struct Case
    {
        const char *what;
        Entry bad;
        const char *named;
    } cases[] = {
        {"missing texidx.mul", {10, 0, pattern(64, 3)}, "texidx.mul"},
        {"art ID putting its record at 12 GB", {4, 0x40000000, pattern(3, 4)}, "artidx.mul"},
        {"art ID past the art range", {4, 0x14000, pattern(3, 4)}, "artidx.mul"},
        {"gump ID past the gump range", {12, 0x10000, pattern(3, 4)}, "gumpidx.mul"},
        {"statics block outside the map", {2, 2, pattern(7, 4)}, "staidx0.mul"},
        {"tile data record past the end of the file", {30, 0x4000, pattern(37, 4)}, "tiledata.mul"},
    };
    const auto before = snapshot(dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries = good;
        entries.push_back(c.bad);
        try {
            apply(block(entries));
            ADD_FAILURE() << "no error";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.named))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("entry 3"))) << e.message().toStdString();
        }
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    // The same entries without the bad one apply.
    apply(block(good));
    EXPECT_EQ(get("artidx.mul"), index({{0, 3, 0}, {4, 9, 0}}));
}

TEST_F(SkerrowTest, AWriteErrorPartWayIsUndoneThroughTheJournal)
{
    put("artidx.mul", index({{0, 4, 1}}));
    put("art.mul", pattern(4, 0));
    put("tiledata.mul", QByteArray(900, '\0'));
    const auto before = snapshot(dir.path());
    // The payload's last entry claims more data than the source holds when
    // it is copied: the stream ends early, after the other writes happened.
    QByteArray payload = block({{4, 0, pattern(3, 1)}, {30, 3, pattern(26, 7)}, {4, 1, pattern(40, 2)}});
    TMemoryStream source(QByteArray(1000, '\x7F') + payload + le32(1000));
    source.seek(1000, TSeekOrigin::Begin);
    TSkerrow patcher(&source, dir.path(), 1000 + payload.size());
    // Cut the source after the pre-flight, when two entries are written:
    // the copy of the last entry then fails.
    struct Cut
    {
        TMemoryStream *source;
        qint64 at;
    } cut{&source, 1000 + 4 + 3 * 20 + 3 + 26 + 10};
    EXPECT_THROW(patcher.Apply(
                     [](void *user, int, int done) {
                         auto *c = static_cast<Cut *>(user);
                         if (done == 2)
                             c->source->setSize(c->at);
                     },
                     &cut),
                 EMulError);
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(SkerrowTest, AJournalLeftByAKilledRunIsPlayedBackFirst)
{
    put("artidx.mul", index({{0, 4, 1}}));
    put("art.mul", pattern(4, 0));
    const auto before = snapshot(dir.path());
    {
        // A run that wrote the art data and its record, then died.
        TPatchJournal journal(dir.path());
        TJournaledStream art(std::make_unique<TFileStream>(path("art.mul"), TFileStream::Mode::ReadWriteShared), "art.mul", journal);
        art.seek(2, TSeekOrigin::Begin);
        art.writeBytes(pattern(10, 9));
        TJournaledStream idx(std::make_unique<TFileStream>(path("artidx.mul"), TFileStream::Mode::ReadWriteShared), "artidx.mul", journal);
        idx.seek(0, TSeekOrigin::Begin);
        idx.writeBytes(index({{4, 10, 3}, {-1, 0, 0}}));
    }
    ASSERT_NE(get("art.mul"), pattern(4, 0));
    ASSERT_TRUE(QFile::exists(path(".skerrow-journal")));

    TMemoryStream source(le32(0));
    TSkerrow patcher(&source, dir.path());
    QStringList notices;
    patcher.OnNotice = [&](const QString &text) { notices << text; };
    patcher.Apply();
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(SkerrowTest, ARecordPointingOutsideItsDataFileGetsItsDataAppended)
{
    put("texidx.mul", index({{1000, 64, 0}}));
    put("texmaps.mul", pattern(8, 0));
    apply(block({{10, 0, pattern(4, 1)}}));
    EXPECT_EQ(get("texmaps.mul"), pattern(8, 0) + pattern(4, 1));
    EXPECT_EQ(get("texidx.mul"), index({{8, 4, 0}}));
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
