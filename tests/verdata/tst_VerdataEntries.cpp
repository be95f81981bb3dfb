// The verdata editor's entry list: drops, lines, save and load, delete, export.
#include "UArt.h"
#include "UGump.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTexture.h"
#include "UTiledata.h"
#include "UVerdataEntries.h"
#include "VerdataFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace TestFiles;
using namespace VerdataFixtures;

namespace {

// Builds a static art entry whose 5×3 picture comes from the fixture, so its written bytes can be
// compared after a save and load.
TMulBlock *staticArt(int seed)
{
    auto *art = new TArt(nullptr, nullptr, atStatic);
    art->Graphic = picture(5, 3, seed);
    return art;
}

// Land tile data with three fields set; entry 0 in the saved block, whose 26 written bytes put
// entry 1's lookup at 150.
TMulBlock *landTile()
{
    auto *t = new TLandTileData;
    t->Flags = 0x40;
    t->TextureID = 7;
    t->TileName = "grass";
    return t;
}

// Static tile data with weight, height and name set; its 37 written bytes are the Size that the
// round trip checks.
TMulBlock *staticTile()
{
    auto *t = new TStaticTileData;
    t->Weight = 3;
    t->Height = 9;
    t->TileName = "barrel";
    return t;
}

// A gump whose picture is 3 wide and 2 high; the list keeps the selection's extra of 0x00030002,
// i.e. (3 << 16) | 2, until the entry is edited.
TMulBlock *gump()
{
    auto *g = new TGump(2, 3);
    g->Graphic = picture(3, 2, 5);
    return g;
}

// A 64×64 texture, dropped with extra 0, so its header keeps 0.
TMulBlock *texture()
{
    auto *t = new TTexture(0);
    t->Graphic = picture(64, 64, 1);
    return t;
}

// A selection as a drag source hands it over: ID, index copy, entry copy.
TSelectedItem selection(int id, TMulBlock *block, std::optional<qint32> extra)
{
    // Both the item and its block carry the ID; an index is built only when `extra` is given, so
    // tile data drops arrive with no index and get extra 0.
    TSelectedItem item;
    item.ID = id;
    block->ID = id;
    item.Block = block;
    if (extra) {
        item.Index = new TGenericIndex;
        item.Index->Extra = *extra;
    }
    return item;
}

// A block kind the list has no case for: zero size and nothing written, so AddSelectedItem must
// refuse it.
class TOtherBlock : public TMulBlock
{
public:
    TOtherBlock *Clone() const override { return new TOtherBlock; }
    int GetSize() const override { return 0; }
    void Write(TStream &) const override {}
};

// The list after dropping one entry of every handled kind.
void fill(TVerdataEntryList &list)
{
    // Six drops: land tile 0x1A, static tile 0x4005, static art 0x4001 (extra 77), land art 0x10,
    // gump 0xAB and texture 3, in that row order.
    std::vector<TSelectedItem> items = {selection(0x1A, landTile(), {}),     selection(0x4005, staticTile(), {}),
                                        selection(0x4001, staticArt(1), 77), selection(0x10, new TArt(nullptr, nullptr, atLand), 0),
                                        selection(0xAB, gump(), 0x00030002), selection(3, texture(), 0)};
    // The land art is created without a picture, so one of 44×44 is set after the fact.
    static_cast<TArt *>(items[3].Block)->Graphic = picture(44, 44, 4);
    // ASSERT_TRUE in this void helper returns only from fill; the calling test goes on with a
    // shorter list.
    for (TSelectedItem &item : items)
        ASSERT_TRUE(list.AddSelectedItem(item));
}

} // namespace

TEST(VerdataEntries, DropsGiveTheirLinesAndHeaders)
{
    TVerdataEntryList list;
    fill(list);
    // File IDs are 30 for tile data, 4 for art, 12 for gumps and 10 for textures. Static IDs show
    // with 0x4000 taken off, so 0x4005 reads "$5". Lookup stays 0 until a save.
    struct Row
    {
        const char *line;
        int fileId;
        int blockId;
        qint32 extra;
        int type;
    } rows[] = {
        {"LandTileData: $1A", 30, 0x1A, 0, stTileData}, {"StaticTileData: $5", 30, 0x4005, 0, stTileData},
        {"Staticart: $1", 4, 0x4001, 77, stArt},        {"Landart: $10", 4, 0x10, 0, stArt},
        {"Gump: $AB", 12, 0xAB, 0x00030002, stGump},    {"Texture: $3", 10, 3, 0, stTexture},
    };
    ASSERT_EQ(list.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].line);
        EXPECT_EQ(list.Line(i), QLatin1String(rows[i].line));
        EXPECT_EQ(list.Header(i).FileID, rows[i].fileId);
        EXPECT_EQ(list.Header(i).BlockID, rows[i].blockId);
        EXPECT_EQ(list.Header(i).Extra, rows[i].extra);
        EXPECT_EQ(list.Header(i).Lookup, 0);
        EXPECT_EQ(list.Entry(i).ID, rows[i].blockId);
        EXPECT_EQ(list.SelectedType(i), rows[i].type);
        EXPECT_EQ(list.SelectedBlock(i), rows[i].blockId);
    }
    // Row -1 means no selection: no type and block -1.
    EXPECT_EQ(list.SelectedType(-1), stNone);
    EXPECT_EQ(list.SelectedBlock(-1), -1);

    // Anything else is freed and not added; a bound copy is detached first.
    bool released = false;
    // Extra 0 gives this item an index as well, so the check below sees both pointers cleared.
    TSelectedItem other = selection(1, new TOtherBlock, 0);
    other.Block->OnFinished = TMulBlockEvent(nullptr, &released, [&](TMulBlock *) { released = true; });
    EXPECT_FALSE(list.AddSelectedItem(other));
    EXPECT_EQ(other.Block, nullptr);
    EXPECT_EQ(other.Index, nullptr);
    EXPECT_FALSE(released);
    EXPECT_EQ(list.Count(), 6);
}

TEST(VerdataEntries, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verdata.mul"));
    TVerdataEntryList list;
    fill(list);
    list.Save(path);

    std::vector<Entry> expected;
    for (int i = 0; i < list.Count(); ++i)
        expected.push_back({list.Header(i).FileID, list.Header(i).BlockID, bytesOf(list.Entry(i)), list.Header(i).Extra});
    EXPECT_EQ(readAll(path), block(expected));
    // Entry 1 starts after the 4-byte count, six 20-byte headers and entry 0's 26 bytes: 4 + 120 +
    // 26 = 150.
    EXPECT_EQ(list.Header(1).Lookup, 4 + 6 * 20 + 26);
    EXPECT_EQ(list.Header(1).Size, 37);

    TVerdataEntryList loaded;
    std::vector<std::pair<qint64, qint64>> steps;
    // Load returns how many entries it skipped (none here). The last progress call reports 6 of 6.
    EXPECT_EQ(loaded.Load(path, [&](qint64 m, qint64 p) { steps.push_back({m, p}); }), 0);
    ASSERT_EQ(loaded.Count(), 6);
    EXPECT_EQ(steps.back(), std::make_pair(qint64(6), qint64(6)));
    // Only the loaded land tile data line ends in a blank.
    EXPECT_EQ(loaded.Line(0), QStringLiteral("LandTileData: $1A "));
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(loaded.Line(i), list.Line(i));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytesOf(loaded.Entry(i)), bytesOf(list.Entry(i)));
        // A loaded entry takes its ID from the header's block ID.
        EXPECT_EQ(loaded.Entry(i).ID, list.Header(i).BlockID);
        EXPECT_EQ(loaded.Header(i).Extra, list.Header(i).Extra);
    }

    // An empty list still writes a block: just a zero count.
    TVerdataEntryList empty;
    empty.Save(path);
    EXPECT_EQ(readAll(path), le32(0));
}

TEST(VerdataEntries, LoadCountsOtherKindsAndEntriesWithoutData)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.mul"));
    std::unique_ptr<TMulBlock> a(staticArt(1)), b(staticArt(2)), c(staticArt(3));
    // Two kind-2 entries sit between the art. The last art has no data, which the reader shows as
    // lookup -1 and size 0.
    writeAll(path, block({{4, 0x4000, bytesOf(*a)},
                          {2, 5, pattern(14, 0)},
                          {4, 0x4001, bytesOf(*b)},
                          {2, 6, pattern(7, 0)},
                          {4, 0x4002, bytesOf(*c)},
                          {4, 0x4003, {}, 0, true}}));
    TVerdataEntryList list;
    QList<TVerdataSkippedEntry> withoutData;
    // The return of 3 counts the two kind-2 entries and the dataless art together; only the three
    // art entries with data become rows.
    EXPECT_EQ(list.Load(path, {}, &withoutData), 3);
    EXPECT_EQ(list.Lines(), QList<QString>({"Staticart: $0", "Staticart: $1", "Staticart: $2"}));
    // Only the handled kind without data is named; other kinds are just counted.
    ASSERT_EQ(withoutData.size(), 1);
    EXPECT_EQ(withoutData[0].FileID, 4);
    EXPECT_EQ(withoutData[0].BlockID, 0x4003);
}

TEST(VerdataEntries, FailedLoadKeepsTheList)
{
    QTemporaryDir dir;
    TVerdataEntryList list;
    fill(list);
    struct Case
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"gump height half out of range", block({{12, 1, pattern(8, 0), 0x00028000}})},
        {"gump width half out of range", block({{12, 1, pattern(8, 0), qint32(0x80000002)}})},
        {"data past the end", block({{30, 1, pattern(26, 0)}}).chopped(2)},
        {"not a verdata file", QByteArray("xy")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("bad.mul"));
        writeAll(path, c.bytes);
        try {
            list.Load(path);
            ADD_FAILURE() << "accepted";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        // Each failed load leaves the six rows from fill in place, so the error is raised before
        // the list is touched.
        EXPECT_EQ(list.Count(), 6);
    }
}

TEST(VerdataEntries, DeleteSelectAndCopyBetweenLists)
{
    TVerdataEntryList list;
    fill(list);
    // An empty row set deletes nothing.
    list.Delete({});
    EXPECT_EQ(list.Count(), 6);
    // The duplicate 4 is removed once, and the rows need no order. Rows 0, 2 and 4 go, leaving the
    // old rows 1, 3 and 5.
    list.Delete({4, 0, 4, 2});
    EXPECT_EQ(list.Lines(), QList<QString>({"StaticTileData: $5", "Landart: $10", "Texture: $3"}));
    EXPECT_EQ(list.Header(2).FileID, 10);

    // What a second editor receives when this list is dragged into it.
    list.Header(0).Size = 37;
    TSelectedItem item;
    list.SelectedItem(0, item);
    ASSERT_NE(item.Index, nullptr);
    EXPECT_EQ(item.ID, 0x4005);
    EXPECT_EQ(item.Index->Lookup, -1);
    EXPECT_EQ(item.Index->Size, 37);
    TVerdataEntryList other;
    ASSERT_TRUE(other.AddSelectedItem(item));
    EXPECT_EQ(other.Header(0).FileID, 30);
    EXPECT_EQ(other.Header(0).BlockID, 0x4005);
    EXPECT_EQ(bytesOf(other.Entry(0)), bytesOf(list.Entry(0)));
    // The second list holds its own copy, not the first list's block.
    EXPECT_NE(&other.Entry(0), &list.Entry(0));

    TSelectedItem none;
    // An out-of-range row leaves the item untouched: ID 0 and no block.
    list.SelectedItem(-1, none);
    EXPECT_EQ(none.ID, 0);
    EXPECT_EQ(none.Block, nullptr);
}

TEST(VerdataEntries, EditedGumpAndTextureKeepTheirHeaderExtraTrue)
{
    TVerdataEntryList list;
    fill(list);
    static_cast<TGump &>(list.Entry(4)).Graphic = picture(300, 20, 0);
    list.EntryEdited(4);
    // EntryEdited recomputes the extra from the new 300×20 picture: (300 << 16) | 20 = 0x012C0014.
    EXPECT_EQ(list.Header(4).Extra, (300 << 16) | 20);
    static_cast<TTexture &>(list.Entry(5)).Graphic = picture(128, 128, 0);
    list.EntryEdited(5);
    // A texture's extra follows its side, here 128.
    EXPECT_EQ(list.Header(5).Extra, TTexture::ExtraForSide(128));
}

TEST(VerdataEntries, ReplaceEntryStoresAnEditedCopyOfTheSameKind)
{
    TVerdataEntryList list;
    fill(list);
    const TMulBlock *before = &list.Entry(4);
    EXPECT_EQ(list.RowOf(before), 4);

    std::unique_ptr<TMulBlock> edited(list.Entry(4).Clone());
    static_cast<TGump &>(*edited).Graphic = picture(9, 7, 2);
    bool told = false;
    edited->OnChanged = TMulBlockEvent(nullptr, &told, [&](TMulBlock *) { told = true; });
    const QByteArray expected = bytesOf(*edited);
    // ReplaceEntry stores the new block in place of the old one. It returns the stored block,
    // keeps the row's ID 0xAB, recomputes the extra to (9 << 16) | 7 and clears OnChanged. After
    // that the old pointer no longer maps to a row.
    TMulBlock &stored = list.ReplaceEntry(4, std::move(edited));
    EXPECT_EQ(&stored, &list.Entry(4));
    EXPECT_EQ(list.RowOf(before), -1);
    EXPECT_EQ(list.RowOf(&stored), 4);
    EXPECT_EQ(bytesOf(list.Entry(4)), expected);
    EXPECT_EQ(list.Entry(4).ID, 0xAB);
    EXPECT_EQ(list.Header(4).Extra, (9 << 16) | 7);
    EXPECT_FALSE(list.Entry(4).OnChanged);

    // A copy of another class (land record for a static one) is refused.
    const QByteArray staticBytes = bytesOf(list.Entry(1));
    // A land record cannot replace a static one, and row 9 is past the six rows. Both throw, and
    // the row and count stay unchanged.
    EXPECT_THROW(list.ReplaceEntry(1, std::unique_ptr<TMulBlock>(landTile())), EMulError);
    EXPECT_THROW(list.ReplaceEntry(9, std::unique_ptr<TMulBlock>(landTile())), EMulError);
    EXPECT_EQ(bytesOf(list.Entry(1)), staticBytes);
    EXPECT_EQ(list.Count(), 6);
}

TEST(VerdataEntries, ExportedProgramHoldsTheSavedBlockBehindTheImage)
{
    QTemporaryDir dir;
    TVerdataEntryList list;
    fill(list);
    // Only the land tile data in row 0 is left, so the block count is 1.
    list.Delete({1, 2, 3, 4, 5});
    list.Save(dir.filePath(QStringLiteral("v.mul")));
    const QByteArray image = pattern(52224, 7);
    list.ExportPatchProgram(dir.filePath(QStringLiteral("Patcher.exe")), {}, image);
    const QByteArray exe = readAll(dir.filePath(QStringLiteral("Patcher.exe")));
    // The program is the image, then the saved block exactly as in v.mul, then the image length as
    // a little-endian 32-bit value, from which the block can be found.
    EXPECT_EQ(exe, image + readAll(dir.filePath(QStringLiteral("v.mul"))) + le32(52224));
    EXPECT_EQ(exe.mid(52224, 4), le32(1));
}

TEST(VerdataEntries, WideTileDataRecordsAreRefused)
{
    TVerdataEntryList list;
    for (bool land : {true, false}) {
        SCOPED_TRACE(land);
        TSelectedItem item;
        // 0xC123 is a static ID, so the static tile class is used for it.
        item.ID = land ? 5 : 0xC123;
        if (land)
            item.Block = new TLandTileData(TTileDataLayout::Wide);
        else
            item.Block = new TStaticTileData(TTileDataLayout::Wide);
        try {
            list.AddSelectedItem(item);
            ADD_FAILURE() << "a wide tile data record was added";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("64-bit flags"))) << e.message().toStdString();
        }
        // Consumed either way: nothing leaks, nothing stays in the item.
        EXPECT_EQ(item.Block, nullptr);
    }
    EXPECT_EQ(list.Count(), 0);
    // Classic records and art of any number still go in.
    TSelectedItem classic;
    classic.ID = 5;
    classic.Block = landTile();
    EXPECT_TRUE(list.AddSelectedItem(classic));
    TSelectedItem art;
    art.ID = 0xC123;
    art.Block = staticArt(1);
    EXPECT_TRUE(list.AddSelectedItem(art));
    // Static art 0xC123 shows as $8123 with 0x4000 taken off; only the tile data layout is
    // refused.
    EXPECT_EQ(list.Line(1), QStringLiteral("Staticart: $8123"));
}
