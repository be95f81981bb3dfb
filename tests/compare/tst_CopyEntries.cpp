// Copying entries between clients: the copied entries compare equal, nothing else changes, and a failure changes nothing.
#include "CompareFixture.h"
#include "TestFiles.h"
#include "UMulError.h"
#include "UTileDataProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

using namespace ClientCompare;
using namespace CompareFixture;
using namespace TestFiles;

namespace {

struct CopyEntriesTest : ::testing::Test
{
    QTemporaryDir work;
    QString target, source, original;

    void SetUp() override
    {
        target = work.filePath(QStringLiteral("target"));
        source = work.filePath(QStringLiteral("source"));
        original = work.filePath(QStringLiteral("original"));
        CopyClient(DemoClient(), target);
        CopyClient(DemoClient(), source);
        CopyClient(DemoClient(), original);
    }
};

// Edits of the source, one of each sort per index/data kind; returns the items naming them.
QList<TCopyItem> editSource(const QString &source, QMap<TKind, QList<int>> &edited)
{
    QList<TCopyItem> items;
    for (const TIndexedCase &k : kIndexedCases) {
        const QList<int> ids = UsedIds(source, k.Kind, k.Kind == TKind::Art ? 0x4000 : 0, 3);
        EditInPlace(source, k.Kind, ids[0]);
        QByteArray bytes = EntryBytes(source, k.Kind, ids[1]);
        bytes[1] = char(bytes[1] ^ 0x11);
        Store(source, k.Kind, ids[1], bytes, 77);
        MakeUnused(source, k.Kind, ids[2]);
        edited[k.Kind] = ids;
        items.append({k.Kind, ids[0], ids[0], {}});
        // A range: the changed entry and the cleared one (and what lies between, equal on both sides).
        items.append({k.Kind, std::min(ids[1], ids[2]), std::max(ids[1], ids[2]), {}});
    }
    FlipByte(source + QStringLiteral("/tiledata.mul"), TTileDataProvider::StaticSectionStart + 4 + 9 * 37 + 1);
    FlipByte(source + QStringLiteral("/hues.mul"), 4 + 88 * 5);
    FlipByte(source + QStringLiteral("/animdata.mul"), 4 + 68 * 2);
    items.append({TKind::TileData, 0x4000 + 9, 0x4000 + 9, {}});
    items.append({TKind::Hue, 5, 5, {}});
    items.append({TKind::AnimData, 2, 2, {}});
    return items;
}

TEST_F(CopyEntriesTest, CopiedEntriesCompareEqualAndNothingElseChanges)
{
    QMap<TKind, QList<int>> edited;
    const QList<TCopyItem> items = editSource(source, edited);
    // Something the copy leaves alone: it must still differ afterwards.
    FlipByte(source + QStringLiteral("/hues.mul"), 4 + 88 * 6);
    const TResult before = Compare(target, source);
    ASSERT_FALSE(DiffOf(before, QStringLiteral("art")).IsEmpty());

    const TCopyResult copied = CopyEntries(source, target, items);
    EXPECT_FALSE(copied.Cancelled);

    const TResult after = Compare(target, source);
    for (const TKindDiff &d : after.Kinds) {
        if (d.Key == QLatin1String("hue"))
            EXPECT_EQ(d.Changed, QList<int>{6});
        else
            EXPECT_TRUE(d.IsEmpty()) << d.Key.toStdString();
    }
    // Against the untouched original, only the copied entries differ.
    const TResult changed = Compare(original, target);
    for (const TIndexedCase &k : kIndexedCases) {
        SCOPED_TRACE(k.Name);
        const QList<int> &ids = edited[k.Kind];
        const TKindDiff &d = DiffOf(changed, QString::fromLatin1(k.Name));
        QList<int> expected{ids[0], ids[1]};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(d.Changed, expected);
        EXPECT_EQ(d.Removed, QList<int>{ids[2]});
        EXPECT_TRUE(d.Added.isEmpty());
        qint32 extra = 0;
        EntryBytes(target, k.Kind, ids[1], &extra);
        EXPECT_EQ(extra, 77);
    }
    EXPECT_EQ(DiffOf(changed, QStringLiteral("tiledata")).Changed, QList<int>{0x4000 + 9});
    EXPECT_EQ(DiffOf(changed, QStringLiteral("hue")).Changed, QList<int>{5});
    EXPECT_EQ(DiffOf(changed, QStringLiteral("animdata")).Changed, QList<int>{2});
    // Files of kinds not copied keep their bytes.
    const auto hashesBefore = Hashes(original), hashesAfter = Hashes(target);
    for (const char *name : {"map0.mul", "staidx0.mul", "statics0.mul", "cliloc.enu", "radarcol.mul", "verdata.mul", "multimap.rle"})
        EXPECT_EQ(hashesBefore.value(QLatin1String(name)), hashesAfter.value(QLatin1String(name))) << name;
}

TEST_F(CopyEntriesTest, OneFailingEntryLeavesEveryFileAsItWas)
{
    QMap<TKind, QList<int>> edited;
    QList<TCopyItem> items = editSource(source, edited);
    const auto before = Hashes(target);
    const struct
    {
        TCopyItem Bad;
        const char *Says;
    } cases[] = {
        // Past the last record of the target's file.
        {{TKind::Hue, 100000, 100000, {}}, "hues.mul"},
        // An entry of the source that lies outside its data file.
        {{TKind::Sound, 0, 0, {}}, "sound.mul"},
        {{TKind::Art, 0x7FFFFF00, 0x7FFFFF00, {}}, "artidx.mul"},
    };
    // Sound entry 0 of the source points past its data file's end.
    QFile soundIdx(source + QStringLiteral("/soundidx.mul"));
    ASSERT_TRUE(soundIdx.open(QIODevice::ReadWrite));
    soundIdx.write(indexRecord(1 << 20, 64, 0));
    soundIdx.close();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Says);
        QList<TCopyItem> all = items;
        all.append(c.Bad);
        try {
            CopyEntries(source, target, all);
            ADD_FAILURE() << "no error";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.Says))) << e.message().toStdString();
        }
        EXPECT_EQ(Hashes(target), before);
    }
    // Cancelled before writing: nothing changes either.
    const TCopyResult cancelled = CopyEntries(source, target, items, [](qint64 done, qint64) { return done < 3; });
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(Hashes(target), before);
}

// While it lives, no file of the process may grow past `limit` bytes: a
// write there fails as on a full disk.
struct TFileSizeLimit
{
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved;
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved{};
};

TEST_F(CopyEntriesTest, AWriteFailingHalfWayPutsBackWhatWasWritten)
{
    // Art is written before sounds; a sound too large for the disk fails
    // after the art entry is in, which must then be taken out again.
    const int art = UsedIds(source, TKind::Art, 0x4000, 1).value(0);
    EditInPlace(source, TKind::Art, art);
    Store(source, TKind::Sound, 0, QByteArray(2 << 20, '\x11'), 0);
    const auto before = Hashes(target);
    {
        const TFileSizeLimit limit(rlim_t(QFileInfo(target + QStringLiteral("/art.mul")).size() + (1 << 20)));
        EXPECT_THROW(CopyEntries(source, target, {{TKind::Art, art, art, {}}, {TKind::Sound, 0, 0, {}}}), EMulError);
    }
    EXPECT_EQ(Hashes(target), before);
    CopyEntries(source, target, {{TKind::Art, art, art, {}}, {TKind::Sound, 0, 0, {}}});
    EXPECT_NE(Hashes(target), before);
}

TEST_F(CopyEntriesTest, TileDataBetweenLayouts)
{
    // A wide source: the classic target takes a record whose upper flags are
    // zero, and refuses one that would lose them.
    const QString wideDir = work.filePath(QStringLiteral("wide"));
    CopyClient(DemoClient(), wideDir);
    QByteArray classic = readAll(wideDir + QStringLiteral("/tiledata.mul"));
    QByteArray wide;
    const auto section = [&](qint64 start, int recordSize) {
        for (int g = 0; g < 512; ++g) {
            const qint64 group = start + qint64(g) * (4 + 32 * recordSize);
            wide += classic.mid(group, 4);
            for (int r = 0; r < 32; ++r) {
                const QByteArray rec = classic.mid(group + 4 + r * recordSize, recordSize);
                wide += rec.left(4) + QByteArray(4, '\0') + rec.mid(4);
            }
        }
    };
    section(0, 26);
    section(TTileDataProvider::StaticSectionStart, 37);
    const qint64 static3 = TTileDataProvider::WideStaticSectionStart + 4 + 3 * 41;
    wide[static3 + 20] = 'Z';      // in the name
    wide[4 + 8 * 30 + 5] = '\x02'; // upper flags of land record 8
    writeAll(wideDir + QStringLiteral("/tiledata.mul"), wide);

    const auto before = Hashes(target);
    EXPECT_THROW(CopyEntries(wideDir, target, {{TKind::TileData, 8, 8, {}}, {TKind::TileData, 0x4003, 0x4003, {}}}), EMulError);
    EXPECT_EQ(Hashes(target), before);
    CopyEntries(wideDir, target, {{TKind::TileData, 0x4003, 0x4003, {}}});
    // Record 8 differs in the upper flags only, which the classic file lacks.
    EXPECT_TRUE(DiffOf(Compare(target, wideDir, TOptions{{TKind::TileData}}), QStringLiteral("tiledata")).IsEmpty());
    EXPECT_EQ(readAll(target + QStringLiteral("/tiledata.mul")).at(TTileDataProvider::StaticSectionStart + 4 + 3 * 37 + 16), 'Z');
    // Back into the wide file, a classic record widens with zero upper flags.
    CopyEntries(target, wideDir, {{TKind::TileData, 8, 8, {}}});
    EXPECT_EQ(readAll(wideDir + QStringLiteral("/tiledata.mul")).at(4 + 8 * 30 + 5), '\0');
}

TEST_F(CopyEntriesTest, MapBlocksCopyCellsAndStatics)
{
    FlipByte(source + QStringLiteral("/map0.mul"), 196 * 12 + 9);
    const TResult differs = Compare(target, source, TOptions{{TKind::Map}});
    ASSERT_EQ(DiffOf(differs, QStringLiteral("map0")).MapBlocks, QList<int>{12});
    // Statics of a block moved into the source's: copying a range of blocks.
    CopyEntries(source, target, {{TKind::Map, 10, 14, QStringLiteral("map0")}});
    EXPECT_TRUE(DiffOf(Compare(target, source, TOptions{{TKind::Map}}), QStringLiteral("map0")).IsEmpty());
}

TEST_F(CopyEntriesTest, IntoUopContainersIsRefused)
{
    const QString uop = work.filePath(QStringLiteral("uop"));
    CopyClient(UopDemoClient(), uop);
    const auto before = Hashes(uop);
    try {
        CopyEntries(source, uop, {{TKind::Art, 0x4000, 0x4000, {}}});
        ADD_FAILURE() << "no error";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("UOP container"))) << e.message().toStdString();
    }
    EXPECT_EQ(Hashes(uop), before);
    // Out of a container works: entries compare, not files.
    const int id = UsedIds(target, TKind::Art, 0x4000, 1).value(0);
    EditInPlace(target, TKind::Art, id);
    CopyEntries(uop, target, {{TKind::Art, id, id, {}}});
    EXPECT_TRUE(DiffOf(Compare(uop, target, TOptions{{TKind::Art}}), QStringLiteral("art")).IsEmpty());
}

} // namespace
