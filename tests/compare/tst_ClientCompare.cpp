// Comparing two clients: known edits give exactly those differences, kind by kind, and bad input is reported.
#include "CompareFixture.h"
#include "TestFiles.h"
#include "UEntryTransaction.h"
#include "ULocalization.h"
#include "UMulError.h"
#include "URawProvider.h"
#include "UTileDataProvider.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <numeric>
#include <random>

using namespace ClientCompare;
using namespace CompareFixture;
using namespace TestFiles;

namespace {

// Gives each test two separate copies, a and b, of the same demo client inside a temporary folder
// that QTemporaryDir removes afterwards, so every test starts from identical clients and may edit
// either side freely.
struct ClientCompareTest : ::testing::Test
{
    QTemporaryDir work;
    QString a, b;

    void SetUp() override
    {
        a = work.filePath(QStringLiteral("a"));
        b = work.filePath(QStringLiteral("b"));
        CopyClient(DemoClient(), a);
        CopyClient(DemoClient(), b);
    }
};

// Every kind compared and nothing different, but for the keys listed.
void expectOnlyDifferencesIn(const TResult &result, const QStringList &keys)
{
    // Only kinds that appear in result.Kinds are checked, and the listed keys are not checked at
    // all; callers assert those themselves.
    for (const TKindDiff &d : result.Kinds) {
        if (!keys.contains(d.Key)) {
            EXPECT_TRUE(d.IsEmpty()) << d.Key.toStdString() << " differs";
        }
    }
}

TEST_F(ClientCompareTest, IdenticalClientsDifferNowhere)
{
    const TResult result = Compare(a, b);
    QStringList keys;
    for (const TKindDiff &d : result.Kinds) {
        keys << d.Key;
        EXPECT_TRUE(d.IsEmpty()) << d.Key.toStdString();
    }
    // The keys come back in a fixed order, which the problem list of the damaged-file test also
    // follows.
    EXPECT_EQ(keys, (QStringList{"art", "gump", "texture", "tiledata", "hue", "multi", "animdata", "sound", "cliloc.enu", "map0"}));
    EXPECT_TRUE(result.Problems.isEmpty());
    EXPECT_TRUE(result.Notes.isEmpty());
    EXPECT_FALSE(result.Cancelled);
}

// In place, appended, made unused, added, Extra only, moved without change,
// then the whole data file defragmented: exactly the edits show, per kind.
TEST_F(ClientCompareTest, KnownEditsOfIndexedKindsGiveExactlyThoseDifferences)
{
    for (const TIndexedCase &k : kIndexedCases) {
        SCOPED_TRACE(k.Name);
        // For art the search for used IDs starts at 0x4000, for the other kinds at 0. Each of the
        // six IDs takes exactly one edit role, so no ID carries two edits.
        const QList<int> ids = UsedIds(a, k.Kind, k.Kind == TKind::Art ? 0x4000 : 0, 6);
        ASSERT_EQ(ids.size(), 6);
        const int inPlace = ids[0], appended = ids[1], removed = ids[2], added = ids[3], extra = ids[4], moved = ids[5];
        EditInPlace(b, k.Kind, inPlace);
        // The appended entry gets its first byte flipped and is stored behind the end. The second
        // EntryBytes call only fetches the current Extra, so the stored copy differs in its bytes
        // alone.
        QByteArray bytes = EntryBytes(b, k.Kind, appended);
        bytes[0] = char(bytes[0] ^ 1);
        qint32 oldExtra = 0;
        EntryBytes(b, k.Kind, appended, &oldExtra);
        Store(b, k.Kind, appended, bytes, oldExtra);
        MakeUnused(b, k.Kind, removed);
        // Unused in A, used in B.
        MakeUnused(a, k.Kind, added);
        qint32 e = 0;
        // The bytes are stored again unchanged with Extra raised by one, so this ID must count as
        // changed through Extra alone.
        const QByteArray same = EntryBytes(b, k.Kind, extra, &e);
        Store(b, k.Kind, extra, same, e + 1);
        // A different offset with the same bytes and Extra must not show up, because the
        // comparison goes by entry content, not position.
        MoveUnchanged(b, k.Kind, moved);

        TOptions options;
        options.Kinds = {k.Kind};
        // Round 0 compares the files as edited. Defragment at the end of that round rewrites B's
        // data file, and round 1 must give the same three lists, so no result may depend on where
        // entries lie.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "as edited" : "defragmented");
            const TResult result = Compare(a, b, options);
            ASSERT_EQ(result.Kinds.size(), 1);
            const TKindDiff &d = DiffOf(result, QString::fromLatin1(k.Name));
            // The inPlace, appended and extra IDs are sorted because Changed is compared as an
            // ascending list.
            QList<int> changed{inPlace, appended, extra};
            std::sort(changed.begin(), changed.end());
            EXPECT_EQ(d.Changed, changed);
            EXPECT_EQ(d.Added, QList<int>{added});
            EXPECT_EQ(d.Removed, QList<int>{removed});
            EXPECT_TRUE(result.Problems.isEmpty());
            Defragment(b, k.Kind);
        }
    }
    // A full comparison afterwards must show differences only in the five indexed kinds the loop
    // edited. Tile data, hues, animation data, localization and the map stay equal.
    const TResult all = Compare(a, b);
    expectOnlyDifferencesIn(all, {"art", "gump", "texture", "sound", "multi"});
}

TEST_F(ClientCompareTest, RecordKindsCompareRecordByRecord)
{
    // Land record 5 and static record 7 of the tile data, hue 3, animation record 9.
    FlipByte(b + QStringLiteral("/tiledata.mul"), 4 + 5 * 26 + 8);
    FlipByte(b + QStringLiteral("/tiledata.mul"), TTileDataProvider::StaticSectionStart + 4 + 7 * 37 + 5);
    // A hue record is 88 bytes behind a 4-byte group header, so byte 2 of hue 3 lies at 4 + 264 +
    // 2 = 270.
    FlipByte(b + QStringLiteral("/hues.mul"), 4 + 3 * 88 + 2);
    // 548 = 4 + 8 × 68 is one animation group, so record 9 is the second record of group 1: 548 +
    // 4 + 68 + 3 = 623.
    FlipByte(b + QStringLiteral("/animdata.mul"), 548 + 4 + 68 + 3);
    // A group header belongs to no record.
    FlipByte(b + QStringLiteral("/hues.mul"), 708);
    // One more group of animation data: records 16..23 added.
    QFile anim(b + QStringLiteral("/animdata.mul"));
    ASSERT_TRUE(anim.open(QIODevice::Append));
    // Exactly one whole 548-byte group is appended; with two groups already present its eight
    // records are numbered 16 to 23.
    anim.write(QByteArray(548, '\x07'));
    anim.close();

    const TResult result = Compare(a, b);
    const TKindDiff &tiles = DiffOf(result, QStringLiteral("tiledata"));
    EXPECT_EQ(tiles.Changed, (QList<int>{5, 0x4000 + 7}));
    EXPECT_TRUE(tiles.Added.isEmpty() && tiles.Removed.isEmpty());
    EXPECT_EQ(DiffOf(result, QStringLiteral("hue")).Changed, QList<int>{3});
    const TKindDiff &animDiff = DiffOf(result, QStringLiteral("animdata"));
    EXPECT_EQ(animDiff.Changed, QList<int>{9});
    EXPECT_EQ(animDiff.Added, (QList<int>{16, 17, 18, 19, 20, 21, 22, 23}));
    expectOnlyDifferencesIn(result, {"tiledata", "hue", "animdata"});

    // The other way round the added records are removed ones.
    const TResult back = Compare(b, a, TOptions{{TKind::AnimData}});
    EXPECT_EQ(DiffOf(back, QStringLiteral("animdata")).Removed.size(), 8);
}

TEST_F(ClientCompareTest, LocalizationByNumberTextAndFlag)
{
    const QString path = b + QStringLiteral("/cliloc.enu");
    QList<TLocalizationEntry> entries = loadLocalizationFile(path).entries;
    ASSERT_GE(entries.size(), 4);
    // The numbers are taken before removeAt and move shift the list positions.
    const qint32 textChanged = entries[0].Number, flagChanged = entries[1].Number, removed = entries[2].Number;
    entries[0].setText(entries[0].text() + QStringLiteral("!"));
    entries[1].Flag = quint8(entries[1].Flag ^ 1);
    entries.removeAt(2);
    // Moving a message elsewhere in the file changes nothing.
    entries.move(0, entries.size() - 1);
    qint32 top = 0;
    for (const TLocalizationEntry &e : entries)
        top = std::max(top, e.Number);
    // top + 1 is above every number in the file, so neither side had it before and it must appear
    // in Added.
    entries.append(TLocalizationEntry(top + 1, 0, QStringLiteral("new")));
    saveLocalizationFile(path, entries);
    // A language only B has is reported, not compared.
    QFile::copy(path, b + QStringLiteral("/cliloc.deu"));

    const TResult result = Compare(a, b);
    const TKindDiff &d = DiffOf(result, QStringLiteral("cliloc.enu"));
    QList<int> changed{textChanged, flagChanged};
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(d.Changed, changed);
    EXPECT_EQ(d.Added, QList<int>{top + 1});
    EXPECT_EQ(d.Removed, QList<int>{removed});
    // Exactly one problem is allowed: the extra language file, with nothing else reported.
    ASSERT_EQ(result.Problems.size(), 1);
    EXPECT_EQ(result.Problems[0].Key, QStringLiteral("cliloc.deu"));
    expectOnlyDifferencesIn(result, {"cliloc.enu"});
}

TEST_F(ClientCompareTest, MapsByBlockAndStaticsByRecords)
{
    // Map blocks are 196 bytes apart, so offset 10 × 196 + 5 = 1965 falls in block 10.
    FlipByte(b + QStringLiteral("/map0.mul"), 10 * 196 + 5);
    const QString statics = b + QStringLiteral("/statics0.mul"), staidx = b + QStringLiteral("/staidx0.mul");
    QList<int> blocks;
    {
        // This provider only reads index entries; the one opened below with false is the one the
        // transaction writes through.
        TRawIndexedProvider p(statics, true, staidx);
        // Picks the first three blocks with a valid lookup and a nonzero size, so each one has
        // records to copy or move.
        for (int n = 0; n < p.IndexCount() && blocks.size() < 3; ++n)
            if (p.ReadIndexEntry(n).Lookup >= 0 && p.ReadIndexEntry(n).Size > 0)
                blocks << n;
    }
    ASSERT_EQ(blocks.size(), 3);
    {
        TRawIndexedProvider p(statics, false, staidx);
        const TGenericIndex changed = p.ReadIndexEntry(blocks[0]);
        TEntryTransaction t(p);
        // A record more in the first block; the second moves unchanged, the
        // third keeps its records under another Extra.
        p.Data()->setPosition(changed.Lookup);
        QByteArray more = p.Data()->readBytes(changed.Size);
        // The first 7 bytes are appended again, which gives the first block one more record.
        more += more.left(7);
        t.Put(blocks[0], more, changed.Extra);
        const TGenericIndex moved = p.ReadIndexEntry(blocks[1]);
        p.Data()->setPosition(moved.Lookup);
        // Block 1 is stored again with the same bytes and Extra, so it only moves.
        t.Put(blocks[1], p.Data()->readBytes(moved.Size), moved.Extra);
        const TGenericIndex extra = p.ReadIndexEntry(blocks[2]);
        p.Data()->setPosition(extra.Lookup);
        // Block 2 keeps its records but gets Extra + 5. It is expected to stay out of
        // StaticsBlocks, so statics are compared by records and not by Extra.
        t.Put(blocks[2], p.Data()->readBytes(extra.Size), extra.Extra + 5);
        // Commit applies the three Puts. The block scope ends the transaction and provider before
        // Compare opens the files.
        t.Commit();
    }
    const TResult result = Compare(a, b, TOptions{{TKind::Map}});
    const TKindDiff &d = DiffOf(result, QStringLiteral("map0"));
    EXPECT_EQ(d.MapBlocks, QList<int>{10});
    EXPECT_EQ(d.StaticsBlocks, QList<int>{blocks[0]});
    EXPECT_TRUE(result.Problems.isEmpty());
}

TEST_F(ClientCompareTest, FoldersThatCannotBeCompared)
{
    const QString empty = work.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // The symbolic link resolves to a, so comparing a with it must still be caught as the same
    // folder.
    QFile::link(a, work.filePath(QStringLiteral("link")));
    const struct
    {
        QString A, B;
        const char *Says;
    } cases[] = {
        {a, a, "same folder"},
        {a, work.filePath(QStringLiteral("link")), "same folder"},
        {a, empty, "not a client folder"},
        {empty, b, "not a client folder"},
        {a, work.filePath(QStringLiteral("missing")), "no such folder"},
        {a, a + QStringLiteral("/art.mul"), "not a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.B.toStdString());
        try {
            Compare(c.A, c.B);
            // Reached only when Compare returns instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const EMulError &e) {
            // Each case is matched by a substring of the error message, not by the full text.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.Says))) << e.message().toStdString();
        }
    }
}

TEST_F(ClientCompareTest, DamagedFileIsReportedAndTheOtherKindsStillCompare)
{
    // Texture entries past the cut lie outside their file; the tile data's
    // length fits neither layout; a kind B lacks altogether.
    const QString texmaps = b + QStringLiteral("/texmaps.mul");
    // Halving texmaps.mul leaves later texture entries pointing past its end. The texture kind is
    // then dropped from Kinds, which is why Find returns nullptr below.
    QFile::resize(texmaps, QFileInfo(texmaps).size() / 2);
    QFile::resize(b + QStringLiteral("/tiledata.mul"), 1000);
    QFile::remove(b + QStringLiteral("/sound.mul"));
    // Hue 2 is still changed, which shows that the kinds without problems are still compared.
    FlipByte(b + QStringLiteral("/hues.mul"), 4 + 88 * 2 + 1);

    const TResult result = Compare(a, b);
    QStringList problemKeys;
    for (const TProblem &p : result.Problems)
        problemKeys << p.Key;
    // Problems follow the same kind order as the result keys: texture, then tiledata, then sound.
    EXPECT_EQ(problemKeys, (QStringList{"texture", "tiledata", "sound"}));
    EXPECT_TRUE(result.Problems[0].Message.contains(QLatin1String("texmaps.mul"))) << result.Problems[0].Message.toStdString();
    EXPECT_TRUE(result.Problems[2].File.endsWith(QLatin1String("sound.mul")));
    EXPECT_EQ(result.Find(QStringLiteral("texture")), nullptr);
    EXPECT_EQ(DiffOf(result, QStringLiteral("hue")).Changed, QList<int>{2});
    EXPECT_NE(result.Find(QStringLiteral("art")), nullptr);
    EXPECT_NE(result.Find(QStringLiteral("map0")), nullptr);
}

// Empty files cannot be mapped: they are read instead, with the same results.
TEST_F(ClientCompareTest, EmptyFilesAreReadAndJudgedLikeAnyOther)
{
    // B's gump data file is empty while its index still has entries, so they lie outside the file
    // and gump becomes a problem.
    QFile::resize(b + QStringLiteral("/gumpart.mul"), 0);
    // A's art index is empty, so A has no art entries and every used art entry of B lands in
    // Added, none in Changed or Removed.
    QFile::resize(a + QStringLiteral("/artidx.mul"), 0);

    const TResult result = Compare(a, b);
    ASSERT_EQ(result.Problems.size(), 1);
    EXPECT_EQ(result.Problems[0].Key, QStringLiteral("gump"));
    EXPECT_TRUE(result.Problems[0].Message.contains(QLatin1String("gumpart.mul"))) << result.Problems[0].Message.toStdString();
    EXPECT_TRUE(result.Problems[0].Message.contains(QLatin1String("outside the file"))) << result.Problems[0].Message.toStdString();
    const TKindDiff &art = DiffOf(result, QStringLiteral("art"));
    EXPECT_FALSE(art.Added.isEmpty());
    EXPECT_TRUE(art.Changed.isEmpty());
    EXPECT_TRUE(art.Removed.isEmpty());
    expectOnlyDifferencesIn(result, {QStringLiteral("art")});
}

// A wide copy of a classic file: 64-bit flags, the rest byte for byte.
QByteArray widen(const QByteArray &classic)
{
    // Each record keeps its first 4 bytes, then gets 4 zero bytes, then the rest. A land record
    // grows from 26 to 30 bytes and a static record from 37 to 41. Group headers are copied as
    // they are.
    QByteArray wide;
    const auto section = [&](qint64 start, int groups, int recordSize) {
        for (int g = 0; g < groups; ++g) {
            // Classic group start: for land group 1 that is 0 + 1 × (4 + 32 × 26) = 836.
            const qint64 group = start + qint64(g) * (4 + 32 * recordSize);
            wide += classic.mid(group, 4);
            for (int r = 0; r < 32; ++r) {
                const QByteArray rec = classic.mid(group + 4 + r * recordSize, recordSize);
                wide += rec.left(4) + QByteArray(4, '\0') + rec.mid(4);
            }
        }
    };
    section(0, 512, 26);
    section(TTileDataProvider::StaticSectionStart, 512, 37);
    return wide;
}

TEST_F(ClientCompareTest, ClassicAgainstWideTileDataComparesTheFieldsBothHave)
{
    const QString path = b + QStringLiteral("/tiledata.mul");
    QByteArray wide = widen(readAll(path));
    // The widened file must have exactly the wide layout's length, otherwise the offsets below
    // would be wrong.
    ASSERT_EQ(wide.size(), TTileDataProvider::WideStaticSectionStart + 512 * TTileDataProvider::WideStaticGroupSize);
    // Upper flags of land record 3 (the classic file has none), the name of static record 4.
    wide[4 + 3 * 30 + 6] = '\x01';
    // Byte 25 of wide static record 4 is expected to show as changed static 0x4000 + 4.
    wide[TTileDataProvider::WideStaticSectionStart + 4 + 4 * 41 + 25] = 'Q';
    writeAll(path, wide);

    // Runs in both directions, and the single note must name whichever client holds the classic
    // layout.
    for (bool aIsClassic : {true, false}) {
        const TResult result = aIsClassic ? Compare(a, b) : Compare(b, a);
        const TKindDiff &d = DiffOf(result, QStringLiteral("tiledata"));
        EXPECT_EQ(d.Changed, QList<int>{0x4000 + 4});
        EXPECT_TRUE(d.Added.isEmpty() && d.Removed.isEmpty());
        ASSERT_EQ(result.Notes.size(), 1);
        EXPECT_TRUE(result.Notes[0].contains(QStringLiteral("client %1 has the classic layout").arg(QChar(aIsClassic ? u'A' : u'B'))))
            << result.Notes[0].toStdString();
        EXPECT_TRUE(result.Notes[0].contains(QLatin1String("fields both have")));
    }
}

TEST_F(ClientCompareTest, UopClientAgainstPairClientComparesEntries)
{
    TOptions options;
    options.Kinds = {TKind::Art, TKind::Gump, TKind::Map};
    // The container client holds the same content, so art, gump and map must all be empty diffs,
    // with only notes about the differing storage.
    const TResult same = Compare(a, UopDemoClient(), options);
    ASSERT_EQ(same.Kinds.size(), 3);
    for (const TKindDiff &d : same.Kinds)
        EXPECT_TRUE(d.IsEmpty()) << d.Key.toStdString();
    EXPECT_TRUE(same.Problems.isEmpty());
    EXPECT_EQ(same.Notes.size(), 3); // art and gump each a container, art without Extra

    // value(0) yields 0 if no used ID is found, so the test never indexes an empty list.
    const int art = UsedIds(a, TKind::Art, 0x4000, 1).value(0);
    const int gump = UsedIds(a, TKind::Gump, 0, 3).value(2);
    EditInPlace(a, TKind::Art, art);
    // A moved gump is expected to give no difference against the container client.
    MoveUnchanged(a, TKind::Gump, gump);
    // Offset 196 × 7 + 100 = 1472 falls in map block 7.
    FlipByte(a + QStringLiteral("/map0.mul"), 196 * 7 + 100);
    const TResult edited = Compare(UopDemoClient(), a, options);
    EXPECT_EQ(DiffOf(edited, QStringLiteral("art")).Changed, QList<int>{art});
    EXPECT_TRUE(DiffOf(edited, QStringLiteral("gump")).IsEmpty());
    EXPECT_EQ(DiffOf(edited, QStringLiteral("map0")).MapBlocks, QList<int>{7});
}

// An art pair large enough that entries and runs of entries cross the
// reading steps: the logical entries of each side, stored in some order.
struct TStoredPair
{
    // Index records are 12 bytes, built by indexRecord from lookup, size and Extra; an empty Bytes
    // entry is written as lookup -1.
    struct TEntry
    {
        QByteArray Bytes; // empty: unused
        qint32 Extra = 0;
    };
    QList<TEntry> Entries;

    // Stores the entries in `order`, then `behindEnd` (IDs), with gaps of
    // `gap` bytes after every entry and a far one now and then; an ID in
    // `shares` (ID to ID) points at the other's bytes instead of its own.
    void Write(const QString &dir, const QList<int> &order, const QList<int> &behindEnd, int gap, const QMap<int, int> &shares = {}) const
    {
        QDir().mkpath(dir);
        QByteArray index, data;
        for (qsizetype id = 0; id < Entries.size(); ++id)
            index += indexRecord(-1, 0, 0);
        QMap<int, qint32> at;
        for (const int id : order + behindEnd) {
            if (Entries[id].Bytes.isEmpty() || shares.contains(id))
                continue;
            at[id] = qint32(data.size());
            data += Entries[id].Bytes;
            // After every 500th stored entry the gap is 100 KiB instead of `gap` bytes, so some
            // runs of entries lie far apart.
            data += QByteArray(at.size() % 500 == 0 ? 100 * 1024 : gap, '\x55');
        }
        for (auto it = at.cbegin(); it != at.cend(); ++it)
            index.replace(qsizetype(it.key()) * 12, 12, indexRecord(*it, qint32(Entries[it.key()].Bytes.size()), Entries[it.key()].Extra));
        for (auto it = shares.cbegin(); it != shares.cend(); ++it)
            index.replace(qsizetype(it.key()) * 12, 12, indexRecord(at[*it], qint32(Entries[*it].Bytes.size()), Entries[*it].Extra));
        writeAll(dir + QStringLiteral("/art.mul"), data);
        writeAll(dir + QStringLiteral("/artidx.mul"), index);
    }
};

// Whatever order each side stores its entries in, and however the entries
// fall across the reading steps, the entries that differ are exactly those
// whose bytes or Extra differ.
TEST_F(ClientCompareTest, LargeFilesCompareExactlyInAnyStoredOrder)
{
    // The fixed seed makes the sizes, contents and shuffles the same on every run.
    std::mt19937 rng(28);
    TStoredPair sideA;
    for (int id = 0; id < 3000; ++id) {
        QByteArray bytes;
        // IDs with id % 7 == 3 stay unused except 500, 1500 and 2500. Those become the large
        // entries, for example 300 × 1024 + 500 = 307700 bytes for ID 500.
        if (id % 7 != 3 || id % 1000 == 500) {
            // A few entries bigger than several reading steps.
            const int size = id % 1000 == 500 ? 300 * 1024 + id : 1 + int(rng() % 4000);
            bytes.resize(size);
            for (char &c : bytes)
                c = char(rng());
        }
        sideA.Entries.append({bytes, qint32(id % 5)});
    }
    // Two IDs sharing one entry in A: the same bytes read twice.
    sideA.Entries[13] = sideA.Entries[12];
    const QMap<int, int> sharedInA{{13, 12}};

    TStoredPair sideB = sideA;
    QList<int> changed, added, removed;
    const auto flip = [&](int id, qsizetype pos) {
        QByteArray &bytes = sideB.Entries[id].Bytes;
        bytes[pos] = char(bytes[pos] ^ 0x40);
        changed << id;
    };
    // Every 97th ID from 20 is edited, skipping unused ones. id % 4 picks the first byte, the last
    // byte, the middle byte or only Extra.
    for (int id = 20; id < 3000; id += 97) {
        if (sideA.Entries[id].Bytes.isEmpty())
            continue;
        const qsizetype size = sideA.Entries[id].Bytes.size();
        switch (id % 4) {
        case 0:
            flip(id, 0);
            break;
        case 1:
            flip(id, size - 1);
            break;
        case 2:
            flip(id, size / 2);
            break;
        default:
            sideB.Entries[id].Extra += 1;
            changed << id;
            break;
        }
    }
    // Inside the big entries: in a later reading step, and at a step's edge.
    flip(500, 256 * 1024);
    flip(1500, 300 * 1024 - 1);
    flip(13, 5);
    // One byte less means a size difference, which must count as changed, not as removed.
    sideB.Entries[2602].Bytes.chop(1);
    changed << 2602;
    sideB.Entries[2603].Bytes.clear();
    removed << 2603;
    // ID 3 is unused in A (3 % 7 == 3), so giving it bytes in B makes it added.
    sideB.Entries[3].Bytes = "added";
    added << 3;
    std::sort(changed.begin(), changed.end());
    // Duplicates are removed so that each changed ID appears once, as it does in Changed.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    QList<int> ids(3000);
    std::iota(ids.begin(), ids.end(), 0);
    QList<int> shuffled = ids;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    // B as the editor leaves it: every entry where A has it, the changed
    // ones stored anew behind the end.
    QList<int> unchanged;
    for (const int id : ids)
        if (!changed.contains(id))
            unchanged << id;

    const struct
    {
        const char *Name;
        QList<int> OrderA;
        QList<int> OrderB, BehindEndB;
        int GapB;
    } cases[] = {
        {"edited in place", ids, ids, {}, 0},
        {"edited entries behind the end", ids, unchanged, changed, 3},
        {"B in another order", ids, shuffled, {}, 0},
        {"A in another order, B in A's", shuffled, shuffled, {}, 1},
        {"A in another order, B in ID order", shuffled, ids, {}, 0},
    };
    // Both folders are rewritten for each case, so every case compares freshly written files.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString dirA = work.filePath(QStringLiteral("large-a"));
        const QString dirB = work.filePath(QStringLiteral("large-b"));
        sideA.Write(dirA, c.OrderA, {}, 2, sharedInA);
        sideB.Write(dirB, c.OrderB, c.BehindEndB, c.GapB);
        const TResult result = Compare(dirA, dirB, TOptions{{TKind::Art}});
        // value(0) gives an empty problem when there is none, which keeps the message streaming
        // valid when the assertion holds.
        ASSERT_TRUE(result.Problems.isEmpty()) << result.Problems.value(0).Message.toStdString();
        const TKindDiff &d = DiffOf(result, QStringLiteral("art"));
        EXPECT_EQ(d.Changed, changed);
        EXPECT_EQ(d.Added, added);
        EXPECT_EQ(d.Removed, removed);
    }
}

TEST_F(ClientCompareTest, ProgressReportsAndCancels)
{
    QList<qint64> seen;
    qint64 lastTotal = 0;
    // The callback returns true to keep going. The done values it sees must never decrease, and
    // the last one must equal the total.
    const TResult full = Compare(a, b, {}, [&](qint64 done, qint64 total) {
        seen << done;
        lastTotal = total;
        return true;
    });
    EXPECT_FALSE(full.Cancelled);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), lastTotal);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Returning false on the first report must stop the comparison, marked Cancelled, with fewer
    // kinds compared than in the full run.
    const TResult cancelled = Compare(a, b, {}, [](qint64, qint64) { return false; });
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_LT(cancelled.Kinds.size(), full.Kinds.size());
}

} // namespace
