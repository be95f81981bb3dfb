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

TEST(TileData, RecordPositions)
{
    TMemoryStream file(patternFile());
    TTileDataProvider p(&file, true);
    struct Case
    {
        int id;
        qint64 offset;
    };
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
        EXPECT_EQ(p.TileData(c.id)->Flags, le32At(file.bytes(), c.offset));
        EXPECT_EQ(p.TileData(c.id)->ID, c.id);
    }
    EXPECT_EQ(p.CalculateOffset(32767) + 37, TTileDataProvider::FileSize);
}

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
        const int size = c.id < 0x4000 ? 26 : 37;
        expected.replace(at, 4, le32(qint32(0xDEADBEEF)));
        expected.replace(at + size - 20, 20, c.stored);
        EXPECT_EQ(p.TileData(c.id)->TileName, c.name);
        block.release()->Finished();
    }
    // Exactly the records changed; group headers and neighbours kept.
    EXPECT_EQ(readAll(path), expected);
    provider.reset();

    TTileDataProvider reloaded(path, true);
    EXPECT_EQ(reloaded.TileData(32)->TileName, QByteArray("ab\0cd", 5).leftJustified(20, '\0'));
    EXPECT_EQ(reloaded.TileData(32)->NameText(), QByteArray("ab"));
}

TEST(TileData, CopiesAreIndependent)
{
    TMemoryStream file(patternFile());
    TTileDataProvider p(&file, false);
    std::unique_ptr<TMulBlock> a(p.GetBlock(16390));
    std::unique_ptr<TMulBlock> b(p.GetBlock(16390));
    a->ClearEvents();
    b->ClearEvents();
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
    EXPECT_EQ(p.LandTiles(40)->Flags, quint32(quint8(bytes[1048])) | quint32(quint8(bytes[1049])) << 8);
    for (int id : {41, 16383, 16384, 32767}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(p.TileData(id)->Flags, 0u);
        EXPECT_EQ(p.TileData(id)->TileName, QByteArray(20, '\0'));
        EXPECT_TRUE(p.TileData(id)->NameText().isEmpty());
    }
    EXPECT_EQ(p.StaticTiles(100)->Height, 0);

    TMemoryStream empty;
    TTileDataProvider q(&empty, false);
    EXPECT_EQ(q.LandTiles(0)->TextureID, 0);
}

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
