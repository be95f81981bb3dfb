// Tile data records and the tile data provider.
#include "TestFiles.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTileDataProvider.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

using namespace TestFiles;

namespace {

// A full-size file whose every byte is (position * 7) mod 251: any record
// read from the wrong place shows.
QByteArray patternFile(qint64 size = TTileDataProvider::FileSize)
{
    // Each byte is set from its position, per the comment above.
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 7) % 251);
    return out;
}

quint32 le32At(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

// Classic layout: groups of 32 records, each group behind a 4-byte header. Land records are 26
// bytes (836 per group, 512 groups ending at 428032) and static records 37 (1188 per group). ID 31
// lies at 4 + 31*26 = 810, and ID 32 at 836 + 4 = 840.
TEST(TileData, RecordPositions)
{
    TMemoryStream file(patternFile());
    TTileDataProvider p(&file, true);
    struct Case
    {
        int id;
        qint64 offset;
    };
    // 16383 is land group 511, slot 31: 511*836 + 4 + 31*26 = 428006. 32767 is the last static,
    // group 511 slot 31 of the static area.
    const Case cases[] = {{0, 4},
                          {31, 810},
                          {32, 840},
                          {16383, 428006},
                          {16384, 428036},
                          {16415, 428036 + 31 * 37},
                          {16416, 428036 + 1188},
                          {32767, 428032 + 511 * 1188 + 4 + 31 * 37}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(p.CalculateOffset(c.id), c.offset);
        // The pattern makes a read from any other position give different flags.
        EXPECT_EQ(p.TileData(c.id)->Flags, le32At(file.bytes(), c.offset));
        EXPECT_EQ(p.TileData(c.id)->ID, c.id);
    }
    // The last record ends exactly at FileSize: 428032 + 512*1188 = 1036288.
    EXPECT_EQ(p.CalculateOffset(32767) + 37, TTileDataProvider::FileSize);
}

// Fills land 32 and static 0 with distinct bytes so each field's position and width show. A land
// record is flags 4, texture 2 and name 20; a static record is flags 4, then fields of
// 1,1,2,1,1,2,1,1,2,1 bytes and a 20-byte name, 37 in all.
TEST(TileData, FieldsInFileOrder)
{
    QByteArray file(TTileDataProvider::FileSize, '\0');
    const QByteArray land = le32(0x80000001) + le16(0x0FFF) + QByteArray("grass").leftJustified(20, '\0');
    file.replace(840, 26, land);
    const QByteArray item = le32(0x00040000) + QByteArray("\x0A\x0B") + le16(0x0C0D) + QByteArray("\x0E\x0F") + le16(0x1011) +
                            QByteArray("\x12\x13") + le16(0x1415) + QByteArray("\x16") + QByteArray("exactly twenty chars");
    ASSERT_EQ(item.size(), 37);
    file.replace(428036, 37, item);
    TMemoryStream stream(file);
    TTileDataProvider p(&stream, false);

    const TLandTileData *l = p.LandTiles(32);
    EXPECT_EQ(l->Flags, 0x80000001u);
    EXPECT_EQ(l->TextureID, 0x0FFF);
    EXPECT_EQ(l->NameText(), QByteArray("grass"));
    EXPECT_EQ(l->TileName.size(), 20);

    const TStaticTileData *s = p.StaticTiles(0);
    EXPECT_EQ(s->Flags, 0x00040000u);
    EXPECT_EQ(s->Weight, 0x0A);
    EXPECT_EQ(s->Quality, 0x0B);
    EXPECT_EQ(s->Unknown1, 0x0C0D);
    EXPECT_EQ(s->Unknown2, 0x0E);
    EXPECT_EQ(s->Quantity, 0x0F);
    EXPECT_EQ(s->AnimID, 0x1011);
    EXPECT_EQ(s->Unknown3, 0x12);
    EXPECT_EQ(s->Hue, 0x13);
    EXPECT_EQ(s->Unknown4, 0x1415);
    EXPECT_EQ(s->Height, 0x16);
    EXPECT_EQ(s->NameText(), QByteArray("exactly twenty chars"));
    // TileData and StaticTiles hand out the same object; statics are numbered from ID 0x4000.
    EXPECT_EQ(p.TileData(16384), s);
}

TEST(TileData, SetBlockWritesOneRecordInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiledata.mul"));
    const QByteArray original = patternFile();
    writeAll(path, original);
    auto provider = std::make_unique<TTileDataProvider>(path, false);
    TTileDataProvider &p = *provider;

    struct Case
    {
        int id;
        QByteArray name;
        QByteArray stored;
    };
    // Names shorter than 20 bytes are padded with NULs, longer ones are cut to 20, and embedded
    // NULs are kept; in memory the name stays as given.
    const Case cases[] = {
        {31, "short", QByteArray("short").leftJustified(20, '\0')},
        {16384, "exactly twenty chars", "exactly twenty chars"},
        {16415, "a name longer than twenty bytes", "a name longer than t"},
        {32, QByteArray("ab\0cd", 5), QByteArray("ab\0cd", 5).leftJustified(20, '\0')},
    };
    QByteArray expected = original;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<TMulBlock> block(p.GetBlock(c.id));
        auto *tile = dynamic_cast<TTileData *>(block.get());
        ASSERT_NE(tile, nullptr);
        tile->Flags = 0xDEADBEEF;
        tile->TileName = c.name;
        block->Changed();
        const qint64 at = p.CalculateOffset(c.id);
        // The name is the last 20 bytes of a record, so it starts at size - 20 from the record's
        // offset.
        const int size = c.id < 0x4000 ? 26 : 37;
        expected.replace(at, 4, le32(qint32(0xDEADBEEF)));
        expected.replace(at + size - 20, 20, c.stored);
        EXPECT_EQ(p.TileData(c.id)->TileName, c.name);
        block.release()->Finished();
    }
    // Exactly the records changed; group headers and neighbours kept.
    EXPECT_EQ(readAll(path), expected);
    // The provider is closed before the file is loaded again.
    provider.reset();

    TTileDataProvider reloaded(path, true);
    // Stored bytes come back padded, while NameText stops at the first NUL.
    EXPECT_EQ(reloaded.TileData(32)->TileName, QByteArray("ab\0cd", 5).leftJustified(20, '\0'));
    EXPECT_EQ(reloaded.TileData(32)->NameText(), QByteArray("ab"));
}

// GetBlock hands out independent copies, and SetBlock stores its own copy rather than the pointer
// passed in.
TEST(TileData, CopiesAreIndependent)
{
    TMemoryStream file(patternFile());
    TTileDataProvider p(&file, false);
    std::unique_ptr<TMulBlock> a(p.GetBlock(16390));
    std::unique_ptr<TMulBlock> b(p.GetBlock(16390));
    a->ClearEvents();
    b->ClearEvents();
    // Static 6 is ID 16390.
    const quint8 loaded = p.StaticTiles(6)->Height;
    static_cast<TStaticTileData *>(a.get())->Height = quint8(loaded + 1);
    EXPECT_EQ(static_cast<TStaticTileData *>(b.get())->Height, loaded);
    EXPECT_EQ(p.StaticTiles(6)->Height, loaded);
    p.SetBlock(16390, a.get());
    EXPECT_EQ(p.StaticTiles(6)->Height, quint8(loaded + 1));
    EXPECT_NE(p.TileData(16390), a.get());
    // Storing the loaded record itself is safe (it is replaced by a copy).
    p.SetBlock(16390, p.TileData(16390));
    EXPECT_EQ(p.StaticTiles(6)->Height, quint8(loaded + 1));
}

// IDs -1 and 32768 lie outside the classic file for all three calls. A land record for a static
// ID, or the reverse, is refused without touching the bytes.
TEST(TileData, RangeAndKindErrors)
{
    TMemoryStream file(patternFile());
    TTileDataProvider p(&file, false);
    TLandTileData land;
    TStaticTileData item;
    for (int id : {-1, 32768}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(p.GetBlock(id), EMulError);
        EXPECT_THROW(p.TileData(id), EMulError);
        EXPECT_THROW(p.SetData(id, 0, &land), EMulError);
    }
    const QByteArray before = file.bytes();
    EXPECT_THROW(p.SetBlock(5, &item), EMulError);
    EXPECT_THROW(p.SetBlock(16384, &land), EMulError);
    EXPECT_EQ(file.bytes(), before);
}

TEST(TileData, ShortFileLoadsBlankRecords)
{
    // Ends inside the flags of land record 40 (at 836 + 4 + 8 * 26 = 1048).
    QByteArray bytes = patternFile(1050);
    TMemoryStream file(bytes);
    TTileDataProvider p(&file, false);
    EXPECT_EQ(p.LandTiles(39)->Flags, le32At(bytes, p.CalculateOffset(39)));
    // Only the first two flag bytes of record 40 exist, so they form the low half and the rest
    // reads as zero.
    EXPECT_EQ(p.LandTiles(40)->Flags, quint32(quint8(bytes[1048])) | quint32(quint8(bytes[1049])) << 8);
    // Records wholly past the end load blank: zero flags and a 20-NUL name.
    for (int id : {41, 16383, 16384, 32767}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(p.TileData(id)->Flags, 0u);
        EXPECT_EQ(p.TileData(id)->TileName, QByteArray(20, '\0'));
        EXPECT_TRUE(p.TileData(id)->NameText().isEmpty());
    }
    EXPECT_EQ(p.StaticTiles(100)->Height, 0);

    // An empty stream gives only blank records.
    TMemoryStream empty;
    TTileDataProvider q(&empty, false);
    EXPECT_EQ(q.LandTiles(0)->TextureID, 0);
}

TEST(TileData, RecordsNotInTheFileAreNeitherHandedOutNorWritten)
{
    // Ends inside land record 40, as above; then a wide file cut after its land part.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TTileDataLayout layout; // stated, so that stores are not refused for an undecided layout
        int inside;             // the last whole record
        QList<int> outside;     // partly or wholly past the end
    };
    // The wide cut file is 512 land groups of 4 + 32*30 = 964 bytes, so static 16384 and all later
    // records are absent.
    const Case cases[] = {
        {"classic cut in a record", patternFile(1050), TTileDataLayout::Classic, 39, {40, 41, 16383, 16384}},
        {"wide land part only", patternFile(TTileDataProvider::WideStaticSectionStart), TTileDataLayout::Wide, 16383, {16384, 32767}},
        {"empty", QByteArray(), TTileDataLayout::Classic, -1, {0, 16384}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tiledata.mul"));
        writeAll(path, c.bytes);
        {
            TTileDataProvider p(path, false, c.layout);
            ASSERT_TRUE(p.LayoutDecided());
            // The file's layout is read once so the refused record can be built in it.
            const bool wide = p.IsWide();
            if (c.inside >= 0) {
                EXPECT_TRUE(p.InFile(c.inside));
                std::unique_ptr<TMulBlock> block(p.GetBlock(c.inside));
                // A record inside the file is handed out with the same flags as the loaded one.
                EXPECT_EQ(static_cast<TTileData *>(block.get())->Flags, p.TileData(c.inside)->Flags);
            }
            for (int id : c.outside) {
                SCOPED_TRACE(id);
                EXPECT_FALSE(p.InFile(id));
                // Loaded blank for the views that walk every record...
                EXPECT_EQ(p.TileData(id)->TileName, QByteArray(20, '\0'));
                // ...but refused to whoever asks for the record itself.
                try {
                    std::unique_ptr<TMulBlock>(p.GetBlock(id));
                    ADD_FAILURE() << "a record past the end was handed out";
                } catch (const EMulError &e) {
                    // Refusals name the file path and the ID in uppercase hex.
                    EXPECT_TRUE(e.message().startsWith(path)) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(QStringLiteral("0x%1").arg(QString::number(id, 16).toUpper())))
                        << e.message().toStdString();
                }
                std::unique_ptr<TTileData> record;
                // The record's type follows the land/static boundary and its Layout matches the
                // file, so any refusal comes from the position alone.
                if (id < TTileDataProvider::LandCount)
                    record = std::make_unique<TLandTileData>();
                else
                    record = std::make_unique<TStaticTileData>();
                record->ID = id;
                record->Layout = wide ? TTileDataLayout::Wide : TTileDataLayout::Classic;
                record->TileName = "x";
                EXPECT_THROW(p.SetBlock(id, record.get()), EMulError);
                // A refused store also leaves the loaded record untouched.
                EXPECT_NE(p.TileData(id)->TileName, QByteArray("x"));
            }
        }
        // After the provider closes, the file must equal what was written.
        EXPECT_EQ(readAll(path), c.bytes);
    }
}

// Opened read-only: SetBlock changes neither the loaded record nor the file, while SetData updates
// only the loaded record, and the stream's bytes stay as they were.
TEST(TileData, ReadOnlyProviderWritesNothing)
{
    const QByteArray original = patternFile();
    TMemoryStream file(original);
    TTileDataProvider p(&file, true);
    TLandTileData land;
    land.TextureID = 77;
    p.SetBlock(3, &land);
    EXPECT_NE(p.LandTiles(3)->TextureID, 77);
    p.SetData(3, p.CalculateOffset(3), &land);
    EXPECT_EQ(p.LandTiles(3)->TextureID, 77);
    EXPECT_EQ(file.bytes(), original);
}

// ---- the wide layout of newer clients (64-bit flags) and layout detection

TEST(TileDataLayout, DetectedFromTheLength)
{
    using L = TTileDataLayout;
    struct Case
    {
        qint64 length;
        bool decided;
        L layout;
        int statics;
    };
    // Classic lengths are 428032 + n*1188 and wide ones 493568 + n*1316, with 32 statics per
    // group. 601480 fits both, (601480 - 428032)/1188 = 146 and (601480 - 493568)/1316 = 82
    // groups, so it stays undecided. 3188736 is 2048 wide groups, 0x10000 statics, and 4096 groups
    // are capped there. A land-only classic file still counts 0x4000 statics, and undecided
    // lengths report Classic with 0x4000.
    const Case cases[] = {
        {1036288, true, L::Classic, 0x4000},              // the classic file
        {428032 + 1024 * 1188, true, L::Classic, 0x8000}, // classic records, 1024 static groups
        {428032, true, L::Classic, 0x4000},               // land only: the classic statics still exist
        {493568 + 512 * 1316, true, L::Wide, 0x4000},     // wide, 512 groups
        {3188736, true, L::Wide, 0x10000},                // a current client's file
        {493568 + 4096 * 1316, true, L::Wide, 0x10000},   // more groups than TileIDs can name
        {601480, false, L::Classic, 0x4000},              // fits both (146 and 82 groups)
        {1050, false, L::Classic, 0x4000},                // fits neither: a truncated file
        {0, false, L::Classic, 0x4000},                   // empty
        {1036289, false, L::Classic, 0x4000},             // one byte too many
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // With no stated layout the length decides alone; an undecided result must explain itself
        // with the path and both readings.
        const TTileDataShape s = TTileDataProvider::DetectLayout(c.length, {}, QStringLiteral("x/tiledata.mul"));
        EXPECT_EQ(s.Decided, c.decided);
        EXPECT_EQ(s.Layout, c.layout);
        EXPECT_EQ(s.StaticCount, c.statics);
        EXPECT_EQ(s.Problem.isEmpty(), c.decided);
        if (!c.decided) {
            EXPECT_TRUE(s.Problem.startsWith(QStringLiteral("x/tiledata.mul: "))) << s.Problem.toStdString();
            EXPECT_TRUE(s.Problem.contains(QStringLiteral("classic"))) << s.Problem.toStdString();
            EXPECT_TRUE(s.Problem.contains(QStringLiteral("64-bit"))) << s.Problem.toStdString();
        }
    }
    EXPECT_TRUE(TTileDataProvider::DetectLayout(601480).Problem.contains(QStringLiteral("146 static groups")));
    EXPECT_TRUE(TTileDataProvider::DetectLayout(601480).Problem.contains(QStringLiteral("82 static groups")));

    // A stated layout decides only what the length leaves open.
    const TTileDataShape stated = TTileDataProvider::DetectLayout(601480, L::Wide);
    EXPECT_TRUE(stated.Decided);
    EXPECT_EQ(stated.Layout, L::Wide);
    EXPECT_EQ(TTileDataProvider::DetectLayout(1036288, L::Wide).Layout, L::Classic);
    EXPECT_EQ(TTileDataProvider::DetectLayout(3188736, L::Classic).Layout, L::Wide);
    // FileSizeFor reverses the length formula: 493568 + 2048*1316 = 3188736.
    EXPECT_EQ(TTileDataProvider::FileSizeFor(L::Wide, 0x10000), 3188736);
    EXPECT_EQ(TTileDataProvider::FileSizeFor(L::Classic, 0x4000), TTileDataProvider::FileSize);
}

TEST(TileDataLayout, UndecidedFileIsReadButNeverWritten)
{
    // The lengths fit neither layout, fit both, or are one byte over the classic size.
    for (const qint64 length : {qint64(1050), qint64(601480), qint64(1036289)}) {
        SCOPED_TRACE(length);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tiledata.mul"));
        const QByteArray original = patternFile(length);
        writeAll(path, original);
        {
            TTileDataProvider p(path, false);
            EXPECT_FALSE(p.LayoutDecided());
            // Reading still works, with land 0's flags at byte 4.
            EXPECT_EQ(p.LandTiles(0)->Flags, le32At(original, 4));
            std::unique_ptr<TMulBlock> block(p.GetBlock(3));
            static_cast<TTileData *>(block.get())->TileName = "changed";
            try {
                block->Changed();
                ADD_FAILURE() << "a store into an undecided layout went through";
            } catch (const EMulError &e) {
                EXPECT_TRUE(e.message().startsWith(path)) << e.message().toStdString();
            }
            // Finished is still called on the block after the refused store.
            block.release()->Finished();
            EXPECT_NE(p.TileData(3)->NameText(), QByteArray("changed"));
        }
        EXPECT_EQ(readAll(path), original);

        // Once stated, the layout is known and records are written at its positions.
        TTileDataProvider wide(path, false, TTileDataLayout::Wide);
        EXPECT_TRUE(wide.LayoutDecided());
        EXPECT_TRUE(wide.IsWide());
        // With the layout stated, land 3 lies at 4 + 3*30 = 94, because wide land records take 30
        // bytes.
        EXPECT_EQ(wide.CalculateOffset(3), 4 + 3 * 30);
    }
}

namespace {

// A wide record's bytes: flags 64-bit, then the classic fields.
QByteArray wideStaticRecord(quint64 flags, quint8 height, const QByteArray &name)
{
    // Flags go low 32 bits first, then high. The middle fields get the fixed values 1 to 9,
    // followed by height and a 20-byte name: 8 + 12 + 1 + 20 = 41 bytes.
    QByteArray r = le32(qint32(quint32(flags))) + le32(qint32(quint32(flags >> 32)));
    r += QByteArray("\x01\x02", 2) + le16(3) + QByteArray("\x04\x05", 2) + le16(6) + QByteArray("\x07\x08", 2) + le16(9);
    r += char(height);
    r += name.leftJustified(20, '\0');
    return r;
}

} // namespace

TEST(TileDataLayout, WideRecordsReadAndWrittenInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiledata.mul"));
    QByteArray original = patternFile(TTileDataProvider::WideFileSize);
    // Land 33: flags with bit 40 set, texture, name.
    const qint64 land33 = 964 + 4 + 1 * 30;
    // Land 33 is group 1, slot 1: 964 + 4 + 30 = 998. Its high flag word 0x100 sets bit 40.
    original.replace(land33, 30, le32(0x11) + le32(0x100) + le16(0x0123) + QByteArray("sand").leftJustified(20, '\0'));
    // Static 0x8123 (ID 0xC123): item 0x8123 lies in group 0x409, slot 3.
    const qint64 item = 493568 + qint64(0x8123 / 32) * 1316 + 4 + (0x8123 % 32) * 41;
    original.replace(item, 41, wideStaticRecord(0x0000004000000201ull, 17, "lantern"));
    writeAll(path, original);

    auto provider = std::make_unique<TTileDataProvider>(path, false);
    TTileDataProvider &p = *provider;
    ASSERT_TRUE(p.LayoutDecided());
    ASSERT_TRUE(p.IsWide());
    // Count is 0x4000 land records plus 0x10000 statics, and the last record ends at WideFileSize.
    EXPECT_EQ(p.Count(), 0x14000);
    EXPECT_EQ(p.StaticTileCount(), 0x10000);
    EXPECT_EQ(p.CalculateOffset(0x13FFF) + 41, TTileDataProvider::WideFileSize);
    EXPECT_EQ(p.CalculateOffset(0x4000), 493572);

    const auto *sand = p.LandTiles(33);
    EXPECT_EQ(sand->Flags, 0x0000010000000011ull);
    EXPECT_EQ(sand->TextureID, 0x0123);
    EXPECT_EQ(sand->NameText(), QByteArray("sand"));
    EXPECT_EQ(sand->GetSize(), 30);
    const auto *lantern = p.StaticTiles(0x8123);
    EXPECT_EQ(lantern->Flags, 0x0000004000000201ull);
    EXPECT_EQ(lantern->Height, 17);
    EXPECT_EQ(lantern->AnimID, 6);
    EXPECT_EQ(lantern->Unknown4, 9);
    EXPECT_EQ(lantern->NameText(), QByteArray("lantern"));
    EXPECT_THROW(p.TileData(0x14000), EMulError);

    // Storing unchanged records rewrites the same bytes.
    for (int id : {0, 33, 0x3FFF, 0x4000, 0x4000 + 0x8123, 0x13FFF}) {
        std::unique_ptr<TMulBlock> block(p.GetBlock(id));
        block->Changed();
        block.release()->Finished();
    }
    EXPECT_EQ(readAll(path), original);

    // Upper flags set and a name changed: exactly that record's 41 bytes change.
    std::unique_ptr<TMulBlock> block(p.GetBlock(0x4000 + 0x8123));
    auto *tile = static_cast<TStaticTileData *>(block.get());
    // MultiMovable adds bit 44 (0x100000000000); besides the name, this is the only change to the
    // record.
    tile->Flags |= TileDataFlag::MultiMovable;
    tile->TileName = "lamp";
    block->Changed();
    block.release()->Finished();
    QByteArray expected = original;
    expected.replace(item, 41, wideStaticRecord(0x0000104000000201ull, 17, "lamp"));
    EXPECT_EQ(readAll(path), expected);

    // A record made in the classic layout is stored in the file's wide one.
    TLandTileData fresh;
    fresh.Flags = 0x0000000200000001ull;
    fresh.TileName = "new";
    p.SetBlock(40, &fresh);
    expected.replace(964 + 4 + 8 * 30, 30, le32(1) + le32(2) + le16(0) + QByteArray("new").leftJustified(20, '\0'));
    EXPECT_EQ(readAll(path), expected);
    provider.reset();

    TTileDataProvider reloaded(path, true);
    EXPECT_EQ(reloaded.StaticTiles(0x8123)->Flags, 0x0000104000000201ull);
    EXPECT_EQ(reloaded.LandTiles(40)->Flags, 0x0000000200000001ull);
}

// Bit 38, NoShadow, has no room in a classic record, so the store throws and the bytes stay; ID
// 0x8000 is past the classic range.
TEST(TileDataLayout, ClassicFileRefusesUpperFlags)
{
    const QByteArray original = patternFile();
    TMemoryStream file(original);
    TTileDataProvider p(&file, false);
    EXPECT_FALSE(p.IsWide());
    TStaticTileData item;
    item.Flags = TileDataFlag::NoShadow;
    EXPECT_THROW(p.SetBlock(0x4001, &item), EMulError);
    EXPECT_EQ(file.bytes(), original);
    EXPECT_THROW(p.TileData(0x8000), EMulError);
}

TEST(TileDataLayout, FlagNames)
{
    struct Case
    {
        int bit;
        const char *name;
    };
    // Bits without a name print as Flag followed by bit + 1, so 37 gives Flag 38 and 63 gives Flag
    // 64; No Diagonal is the name of both bit 25 and bit 34.
    const Case cases[] = {{0, "Background"}, {25, "No Diagonal"}, {31, "StairRight"},    {32, "Article The"},
                          {33, "No House"},  {34, "No Diagonal"}, {35, "Use New Art"},   {36, "Art Used"},
                          {37, "Flag 38"},   {38, "No Shadow"},   {44, "Multi Movable"}, {63, "Flag 64"}};
    for (const Case &c : cases)
        EXPECT_EQ(TileDataFlagName(c.bit), QString::fromLatin1(c.name)) << c.bit;
    // 64 is past the 64 flag bits and has no name.
    EXPECT_TRUE(TileDataFlagName(64).isEmpty());
}
