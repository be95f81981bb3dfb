// The flag table, tile data names and the new wearable's pieces.
#include "TestFiles.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTileDataFlags.h"
#include "UTileDataName.h"
#include "UWearable.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using namespace Wearable;

namespace {

// Runs the block's own Write into a memory stream and returns the bytes, so the tests can compare
// records byte for byte instead of field by field.
QByteArray bytesOf(const TMulBlock &block)
{
    TMemoryStream stream;
    block.Write(stream);
    return stream.bytes();
}

// Only the size of these pictures is checked later, for example the 40×70 male gump index and the
// 3×5 art copy.
QImage picture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB555);
    image.fill(colour);
    return image;
}

// A selection as a drag source hands it out: events bound to a "provider".
TSelectedItem artItem(int id, bool &released)
{
    TSelectedItem item;
    item.ID = id;
    auto *art = new TArt(nullptr, nullptr, atStatic);
    art->Graphic = picture(3, 5, qRgb(255, 0, 0));
    art->ID = id;
    // OnFinished sets `released` and frees the block. The final check in
    // DroppedArtIsOwnedAndLinesHandOutFreshCopies expects `released` to stay false, which holds
    // only if the pieces never hand this block back to its provider.
    art->OnFinished = TMulBlockEvent(&released, &released, [&released](TMulBlock *block) {
        released = true;
        delete block;
    });
    // Fails the test if the art's OnChanged still reaches this provider after the pieces have
    // taken the art; DroppedArtIsOwnedAndLinesHandOutFreshCopies calls Changed() on it for that
    // reason.
    art->OnChanged = TMulBlockEvent(&released, &released, [](TMulBlock *) { FAIL() << "a dropped copy reached its provider"; });
    item.Block = art;
    auto *index = new TGenericIndex;
    // These index values come back on the art line's copy: that test reads Lookup 0x1234 from it.
    index->Lookup = 0x1234;
    index->Size = 99;
    item.Index = index;
    return item;
}

} // namespace

TEST(TileDataFlags, EveryBitNamedOnceInOrder)
{
    // The classic table has one row per bit of a 32-bit flag word. Row i carries Bit i and the
    // mask 1 << i, so the loop below checks the order and that no bit is named twice.
    const auto flags = TileDataFlags::ForLayout(TTileDataLayout::Classic);
    ASSERT_EQ(flags.size(), 32u);
    for (size_t i = 0; i < flags.size(); ++i) {
        SCOPED_TRACE(flags[i].Key);
        EXPECT_EQ(flags[i].Bit, int(i));
        EXPECT_EQ(flags[i].Mask(), quint64(1) << i);
    }
    EXPECT_STREQ(flags[11].Caption, "Generic/Stackable");
    EXPECT_STREQ(flags[16].Caption, "Internal (Hair, Mount, etc.)");
    EXPECT_STREQ(flags[31].Key, "StairRight");
}

TEST(TileDataFlags, EachBitTogglesOnlyItself)
{
    for (const TTileDataFlagInfo &info : TileDataFlags::ForLayout(TTileDataLayout::Classic)) {
        SCOPED_TRACE(info.Key);
        // Each bit is checked against an empty word and a full 32-bit word: setting it yields only
        // its mask, and clearing it leaves every other bit of 0xFFFFFFFF set.
        EXPECT_EQ(TileDataFlags::With(0, info.Bit, true), info.Mask());
        EXPECT_EQ(TileDataFlags::With(0xFFFFFFFFu, info.Bit, false), 0xFFFFFFFFu & ~info.Mask());
        EXPECT_TRUE(TileDataFlags::IsSet(info.Mask(), info.Bit));
        EXPECT_FALSE(TileDataFlags::IsSet(~info.Mask(), info.Bit));
        EXPECT_EQ(TileDataFlags::FromBits(0, {info.Bit}, TTileDataLayout::Classic), info.Mask());
    }
    // Bits the table does not list survive a rebuild from check boxes.
    const quint64 upper = quint64(1) << 40;
    // Classic FromBits rebuilds the 32 table bits from the checked list and keeps all others. Here
    // bit 0 is set but not listed, so it is cleared; bit 31 is listed and kept; bit 40 lies
    // outside the table and survives. Result: upper | 0x80000000.
    EXPECT_EQ(TileDataFlags::FromBits(upper | 0x80000001u, {31}, TTileDataLayout::Classic), upper | 0x80000000u);
}

TEST(TileDataFlags, WideLayoutAddsTheUpperBitsWithTheirNames)
{
    const auto classic = TileDataFlags::ForLayout(TTileDataLayout::Classic);
    const auto wide = TileDataFlags::ForLayout(TTileDataLayout::Wide);
    ASSERT_EQ(wide.size(), 64u);
    // One table: the classic rows are the wide table's first rows.
    EXPECT_EQ(wide.data(), classic.data());
    QSet<QByteArray> keys;
    for (size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(wide[i].Key);
        EXPECT_EQ(wide[i].Bit, int(i));
        // The table caption must match TileDataFlagName for its bit, so the check boxes and any
        // other use of the name show the same text.
        EXPECT_EQ(QString::fromLatin1(wide[i].Caption), TileDataFlagName(wide[i].Bit));
        keys.insert(QByteArray(wide[i].Key));
    }
    // Check box names must not collide, also where two captions do ("No Diagonal").
    EXPECT_EQ(keys.size(), 64);
    EXPECT_STREQ(wide[32].Caption, "Article The");
    EXPECT_STREQ(wide[34].Caption, "No Diagonal");
    // Unnamed upper bits get a one-based placeholder: bit 37 is captioned "Flag 38", and the key
    // of bit 63 is "Flag64".
    EXPECT_STREQ(wide[37].Caption, "Flag 38");
    EXPECT_STREQ(wide[63].Key, "Flag64");
}

TEST(TileDataFlags, WideBitsToggleOnlyThemselves)
{
    const quint64 all = ~quint64(0);
    for (const TTileDataFlagInfo &info : TileDataFlags::ForLayout(TTileDataLayout::Wide)) {
        SCOPED_TRACE(info.Key);
        EXPECT_EQ(TileDataFlags::With(0, info.Bit, true), info.Mask());
        EXPECT_EQ(TileDataFlags::With(all, info.Bit, false), all & ~info.Mask());
        EXPECT_EQ(TileDataFlags::FromBits(0, {info.Bit}, TTileDataLayout::Wide), info.Mask());
        // In the wide layout every stored bit has a row, so FromBits on an all-ones word keeps
        // only the listed bit and nothing survives outside the list.
        EXPECT_EQ(TileDataFlags::FromBits(all, {info.Bit}, TTileDataLayout::Wide), info.Mask());
    }
    // The wide layout rebuilds all 64 bits from the boxes; the classic one keeps the upper bits.
    const quint64 stored = 0x8000010000000001ull;
    // Stored bits are 63, 40 and 0. The wide layout discards them all and sets only the listed
    // bits 0 and 33, giving 0x0000000200000001.
    EXPECT_EQ(TileDataFlags::FromBits(stored, {0, 33}, TTileDataLayout::Wide), 0x0000000200000001ull);
    // The classic layout rebuilds only the low 32 bits from {5}: bit 0 is dropped and 0x20 is set.
    // Bits 63 and 40 lie above the table and are kept, giving 0x8000010000000020.
    EXPECT_EQ(TileDataFlags::FromBits(stored, {5}, TTileDataLayout::Classic), 0x8000010000000020ull);
}

TEST(TileDataName, TextAndStoredBytes)
{
    // A 20-byte stored name, "lamp", NUL, "post", then NUL padding. ToText stops at the first NUL,
    // so the text is "lamp".
    const QByteArray innerNul = QByteArray("lamp\0post", 9).leftJustified(20, '\0');
    EXPECT_EQ(TileDataName::ToText(innerNul), QStringLiteral("lamp"));
    // Unchanged text keeps every stored byte, also those after the inner NUL.
    EXPECT_EQ(TileDataName::FromText(QStringLiteral("lamp"), innerNul), innerNul);
    // Changed text is stored as its Latin-1 bytes; the writer pads them.
    EXPECT_EQ(TileDataName::FromText(QStringLiteral("lamp2"), innerNul), QByteArray("lamp2"));
    // Text maps to Latin-1 bytes one for one: é is the single byte 0xE9, and reading that byte
    // back gives é again.
    EXPECT_EQ(TileDataName::FromText(QStringLiteral("caf\u00e9"), {}), QByteArray("caf\xe9"));
    EXPECT_EQ(TileDataName::ToText(QByteArray("caf\xe9")), QStringLiteral("caf\u00e9"));

    // A storable name has at most 20 characters, all Latin-1, and no NUL. "exactly twenty chars"
    // is 20 characters and passes, "twenty-one characters" is 21 and fails, and the euro sign is
    // outside Latin-1.
    EXPECT_TRUE(TileDataName::IsStorable(QStringLiteral("exactly twenty chars")));
    EXPECT_FALSE(TileDataName::IsStorable(QStringLiteral("twenty-one characters")));
    EXPECT_FALSE(TileDataName::IsStorable(QStringLiteral("\u20ac sign")));
    EXPECT_FALSE(TileDataName::IsStorable(QString(QChar(0))));
    // FromText refuses text it cannot store, with EMulError, rather than mangling it.
    EXPECT_THROW(TileDataName::FromText(QStringLiteral("\u20ac sign"), {}), EMulError);
}

TEST(Wearable, FlagArithmetic)
{
    struct Case
    {
        TArticle article;
        TKind kind;
        quint32 flags;
    };
    // Traced from the table: Weapon alone is 0x00400002 and Armor alone 0x08400000. An adds 0x8000
    // (bit 15) and A adds 0x4000 (bit 14), so An+Weapon is 0x00408002.
    const Case cases[] = {
        {TArticle::An, TKind::Weapon, 0x00408002},
        {TArticle::A, TKind::Armor, 0x08404000},
        {TArticle::None, TKind::Armor, 0x08400000},
        {TArticle::None, TKind::Weapon, 0x00400002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Flags(c.article, c.kind), c.flags);
    }
}

TEST(Wearable, IdRulesAndTexts)
{
    // The gump bases follow from these numbers: 0xC738 - 0x3E8 = 50000 for the male gump and
    // 0xEE48 - 0x3E8 = 60000 for the female one. HexText writes '$' and upper-case hex.
    EXPECT_EQ(HexText(0x3E8 + MaleGumpBase), QStringLiteral("$C738"));
    EXPECT_EQ(HexText(0x3E8 + FemaleGumpBase), QStringLiteral("$EE48"));
    // The item number drops the 0x4000 static offset, so 0x4123 shows as $123; a negative id shows
    // as $0.
    EXPECT_EQ(ItemNumberText(0x4123), QStringLiteral("$123"));
    EXPECT_EQ(ItemNumberText(-1), QStringLiteral("$0"));
    EXPECT_EQ(BodyDefLine(1000, 400), QStringLiteral("1000 {400} 0"));
    // The inverse of the male base: 50400 - 50000 = 400 = 0x190.
    EXPECT_EQ(AnimIDOfGump(50400), 0x190);
    EXPECT_TRUE(IsAnimID(0xFFF));
    EXPECT_FALSE(IsAnimID(0x1000));
    EXPECT_STREQ(Layers()[DefaultLayerIndex()].Text, "Torso");

    struct Drop
    {
        int type, id;
        bool art, replacement;
    };
    // Art is accepted only from the art source with ids from 0x4000 up. A replacement comes from
    // tile data at 0x4000 and up, or from gumps in [50000, 60000). The boundaries 0x3FFF/0x4000,
    // 49999/50000 and 59999/60000 are each tested on both sides; textures are accepted for
    // neither.
    const Drop drops[] = {
        {stArt, 0x0123, false, false},     {stArt, 0x3FFF, false, false},  {stArt, 0x4000, true, false},
        {stArt, 0x4123, true, false},      {stGump, 0x4123, false, false}, {stTileData, 0x3FFF, false, false},
        {stTileData, 0x4000, false, true}, {stGump, 49999, false, false},  {stGump, 50000, false, true},
        {stGump, 59999, false, true},      {stGump, 60000, false, false},  {stTexture, 50400, false, false},
    };
    for (const Drop &d : drops) {
        SCOPED_TRACE(QStringLiteral("type %1 id %2").arg(d.type).arg(d.id).toStdString());
        EXPECT_EQ(AcceptsArt(d.type, d.id), d.art);
        EXPECT_EQ(AcceptsReplacement(d.type, d.id), d.replacement);
    }
    EXPECT_TRUE(AcceptsGump(stGump));
    EXPECT_FALSE(AcceptsGump(stArt));
}

TEST(WearablePieces, BuildFillsRecordAndGumpIndexes)
{
    TWearablePieces pieces;
    TSelectedItem male;
    male.ID = 123;
    auto *gump = new TGump(0, 0);
    gump->Graphic = picture(40, 70, qRgb(0, 255, 0));
    male.Block = gump;
    male.Index = new TGumpIndex;
    // TakeGump takes ownership: on success it nulls the item's Block and Index so the caller does
    // not free them. With false the gump fills the male slot, as the 40×70 MaleGumpIndex below
    // shows.
    ASSERT_TRUE(pieces.TakeGump(false, male));
    EXPECT_EQ(male.Block, nullptr);
    EXPECT_EQ(male.Index, nullptr);

    TWearableChoice choice;
    choice.Article = TArticle::An;
    choice.Name = QStringLiteral("axe");
    choice.Kind = TKind::Weapon;
    choice.Layer = 2;
    choice.AnimID = 0x3E8;
    pieces.Build(choice);

    const TStaticTileData &record = pieces.TileData();
    EXPECT_EQ(record.Flags, 0x00408002u);
    // The quality byte carries the chosen layer, 2.
    EXPECT_EQ(record.Quality, 2);
    EXPECT_EQ(record.AnimID, 0x3E8);
    // Everything else stays 0; the article is a flag, not part of the name.
    QByteArray expected(37, '\0');
    // Byte layout of the 37-byte record as traced here: flags little-endian at 0..3 (0x00408002 is
    // 02 80 40 00), quality at 5, and anim id 0x03E8 little-endian at 10..11. The name starts at
    // 17 and is padded with NULs to the end.
    expected[0] = char(0x02);
    expected[1] = char(0x80);
    expected[2] = char(0x40);
    expected[5] = char(2);
    expected[10] = char(0xE8);
    expected[11] = char(0x03);
    expected.replace(17, 3, "axe");
    EXPECT_EQ(bytesOf(record), expected);

    // Gump ids are the anim id plus the bases: 0x3E8 + 50000 = 0xC738 and 0x3E8 + 60000 = 0xEE48.
    EXPECT_EQ(pieces.MaleGumpID(), 0xC738);
    EXPECT_EQ(pieces.FemaleGumpID(), 0xEE48);
    EXPECT_EQ(pieces.MaleGumpIndex().Width(), 40);
    EXPECT_EQ(pieces.MaleGumpIndex().Height(), 70);
    // The new gump's index carries the dropped picture's dimensions but no lookup, -1.
    EXPECT_EQ(pieces.MaleGumpIndex().Lookup, -1);
    EXPECT_EQ(pieces.FemaleGumpIndex().Extra, 0);
    EXPECT_EQ(pieces.FinishLines(), (QStringList{QStringLiteral("Art"), QStringLiteral("Tiledata"), QStringLiteral("Gump")}));

    choice.UseFemaleGump = true;
    choice.Name = QStringLiteral("robe");
    pieces.Build(choice);
    // With UseFemaleGump the single Gump line splits into separate male and female lines, so there
    // are four instead of three.
    EXPECT_EQ(pieces.FinishLines().size(), 4);
    EXPECT_EQ(pieces.FinishLines().at(2), QStringLiteral("Gump (male)"));
    EXPECT_EQ(pieces.FinishLines().at(3), QStringLiteral("Gump (female)"));
    // Rebuilding replaces the name; the article is never prefixed to it.
    EXPECT_EQ(pieces.TileData().NameText(), QByteArray("robe"));
}

TEST(WearablePieces, WideLayoutRecordCarriesAllFlagBytes)
{
    TWearableChoice choice;
    choice.Article = TArticle::An;
    choice.Name = QStringLiteral("axe");
    choice.Kind = TKind::Weapon;
    choice.Layer = 2;
    choice.AnimID = 0x3E8;
    TWearablePieces classic;
    classic.Build(choice);
    choice.TileDataLayout = TTileDataLayout::Wide;
    TWearablePieces wide;
    wide.Build(choice);

    const TStaticTileData &record = wide.TileData();
    EXPECT_EQ(record.Layout, TTileDataLayout::Wide);
    EXPECT_EQ(record.Flags, 0x00408002ull);
    // The wide record is the classic 37 bytes plus four flag bytes, so it is 41 bytes.
    EXPECT_EQ(record.GetSize(), TStaticTileData::WideRecordSize);
    // The same record with four more flag bytes, all 0, after the low four.
    QByteArray expected = bytesOf(classic.TileData());
    ASSERT_EQ(expected.size(), 37);
    // The flags widen to eight little-endian bytes. 0x00408002 fits in the low four, so the
    // inserted high four are zero and everything after them shifts by four.
    expected.insert(4, QByteArray(4, '\0'));
    EXPECT_EQ(bytesOf(record), expected);

    // The finish line (offered once there is art) hands the layout on with every copy.
    TSelectedItem art;
    art.ID = 0x8123;
    art.Block = new TArt(nullptr, nullptr, atStatic);
    wide.TakeArt(art);
    wide.Build(choice);
    TSelectedItem item;
    wide.SelectedItem(1, item);
    const auto *copy = dynamic_cast<const TStaticTileData *>(item.Block);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ID, 0x8123);
    EXPECT_EQ(copy->Layout, TTileDataLayout::Wide);
    EXPECT_EQ(bytesOf(*copy), expected);
    // Copies handed out by SelectedItem belong to the caller, who frees them here.
    item.Release();
}

TEST(WearablePieces, DroppedArtIsOwnedAndLinesHandOutFreshCopies)
{
    bool released = false;
    {
        TWearablePieces pieces;
        TSelectedItem notArt;
        notArt.ID = 0x4001;
        notArt.Block = new TStaticTileData;
        // A block that is not TArt is refused with EMulError and left in the item, so the caller
        // still owns it and must release it.
        EXPECT_THROW(pieces.TakeArt(notArt), EMulError);
        EXPECT_FALSE(pieces.HasArt());
        ASSERT_NE(notArt.Block, nullptr);
        notArt.Release();

        TSelectedItem item = artItem(0x4123, released);
        pieces.TakeArt(item);
        // Taking the art moves it into the pieces: the item's Block is nulled and ArtID reports
        // its id.
        EXPECT_EQ(item.Block, nullptr);
        EXPECT_EQ(pieces.ArtID(), 0x4123);
        // Raises a change on the pieces' own art. If TakeArt had kept the provider's OnChanged
        // from artItem, the test would fail here.
        pieces.Art()->Changed();
        // A default choice: the gump line's 50000 is MaleGumpBase plus an anim id of 0.
        pieces.Build({});

        struct Line
        {
            int type, id;
            bool index;
        };
        // Expected lines: 0 is art with an index, 1 is tile data without one, and 2 is the male
        // gump with an index.
        const Line lines[] = {{stArt, 0x4123, true}, {stTileData, 0x4123, false}, {stGump, 50000, true}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pieces.SelectedType(i), lines[i].type);
            EXPECT_EQ(pieces.SelectedBlock(i), lines[i].id);
            TSelectedItem first, second;
            // Each line is asked for twice. The two copies must be distinct objects with equal
            // bytes, so a consumer may keep or free one without touching the other or the pieces.
            pieces.SelectedItem(i, first);
            pieces.SelectedItem(i, second);
            EXPECT_EQ(first.ID, lines[i].id);
            ASSERT_NE(first.Block, nullptr);
            EXPECT_NE(first.Block, second.Block);
            EXPECT_EQ(first.Block->ID, lines[i].id);
            // Copies carry no events, so whatever receives them cannot call back into the pieces
            // or the original provider.
            EXPECT_FALSE(first.Block->OnChanged);
            EXPECT_FALSE(first.Block->OnFinished);
            EXPECT_EQ(bytesOf(*first.Block), bytesOf(*second.Block));
            EXPECT_EQ(first.Index != nullptr, lines[i].index);
            if (first.Index) {
                EXPECT_NE(first.Index, second.Index);
                EXPECT_EQ(first.Index->ID, lines[i].id);
            }
            first.Release();
            second.Release();
        }
        TSelectedItem art;
        pieces.SelectedItem(0, art);
        // The art line's index copy keeps the dropped index's Lookup 0x1234, and its block keeps
        // the 3×5 graphic.
        EXPECT_EQ(art.Index->Lookup, 0x1234);
        EXPECT_EQ(static_cast<TArt *>(art.Block)->Graphic.size(), QSize(3, 5));
        art.Release();

        TSelectedItem none;
        // Out-of-range lines (3 and -1) give type 0, id -1 and an empty item rather than failing.
        pieces.SelectedItem(3, none);
        EXPECT_EQ(pieces.SelectedType(3), 0);
        EXPECT_EQ(pieces.SelectedBlock(-1), -1);
        EXPECT_EQ(none.ID, -1);
        EXPECT_EQ(none.Block, nullptr);
        EXPECT_EQ(none.Index, nullptr);
    }
    // The dropped copy was the wizard's own: its provider never heard of it again.
    EXPECT_FALSE(released);
}
