// Tile data records: the properties of one land tile or one static item.
#pragma once

#include "UMulBlock.h"

#include <QByteArray>

class TStream;

// Flag bits shared by land and static records.
namespace TileDataFlag {
constexpr quint32 Background = 0x00000001;
constexpr quint32 Weapon = 0x00000002;
constexpr quint32 Transparent = 0x00000004;
constexpr quint32 Translucent = 0x00000008;
constexpr quint32 Wall = 0x00000010;
constexpr quint32 Damaging = 0x00000020;
constexpr quint32 Impassable = 0x00000040;
constexpr quint32 Wet = 0x00000080;
constexpr quint32 Unknown1 = 0x00000100;
constexpr quint32 Surface = 0x00000200;
constexpr quint32 Bridge = 0x00000400;
constexpr quint32 Generic = 0x00000800;
constexpr quint32 Window = 0x00001000;
constexpr quint32 NoShoot = 0x00002000;
constexpr quint32 ArticleA = 0x00004000;
constexpr quint32 ArticleAn = 0x00008000;
constexpr quint32 Internal = 0x00010000;
constexpr quint32 Foliage = 0x00020000;
constexpr quint32 PartialHue = 0x00040000;
constexpr quint32 Unknown2 = 0x00080000;
constexpr quint32 Map = 0x00100000;
constexpr quint32 Container = 0x00200000;
constexpr quint32 Wearable = 0x00400000;
constexpr quint32 Lightsource = 0x00800000;
constexpr quint32 Animation = 0x01000000;
constexpr quint32 NoDiagonal = 0x02000000;
constexpr quint32 Unknown3 = 0x04000000;
constexpr quint32 Armor = 0x08000000;
constexpr quint32 Roof = 0x10000000;
constexpr quint32 Door = 0x20000000;
constexpr quint32 StairBack = 0x40000000;
constexpr quint32 StairRight = 0x80000000;
// Upper bits, held by the wide layout only.
constexpr quint64 ArticleThe = 0x0000000100000000ull;
constexpr quint64 NoHouse = 0x0000000200000000ull;
constexpr quint64 NoDiagonal2 = 0x0000000400000000ull;
constexpr quint64 UseNewArt = 0x0000000800000000ull;
constexpr quint64 ArtUsed = 0x0000001000000000ull;
constexpr quint64 NoShadow = 0x0000004000000000ull;
constexpr quint64 PixelBleed = 0x0000008000000000ull;
constexpr quint64 PlayAnimOnce = 0x0000010000000000ull;
constexpr quint64 MultiMovable = 0x0000100000000000ull;
} // namespace TileDataFlag

// The two record layouts of tile data files. Classic records carry 32 flag
// bits; the newer ("wide") layout of current clients carries 64, so its
// records are 4 bytes longer. Every other field is the same.
enum class TTileDataLayout { Classic, Wide };

// The caption of flag bit `bit` (0..63): the classic names for 0..31, the
// known names of the upper bits, "Flag N" (N = bit + 1) for the others;
// empty outside 0..63. Read from the flag table (UTileDataFlags).
QString TileDataFlagName(int bit);

// What land and static records share. Never instantiated itself.
class TTileData : public TMulBlock
{
public:
    static constexpr int NameSize = 20;

    // The layout the record was read in and is written in. A classic record
    // writes the low 32 bits of Flags only.
    TTileDataLayout Layout = TTileDataLayout::Classic;
    bool IsWide() const { return Layout == TTileDataLayout::Wide; }
    // Bytes of Flags in this record's layout: 4 or 8.
    int FlagsSize() const { return IsWide() ? 8 : 4; }

    quint64 Flags = 0;
    // The 20 name bytes as stored, NULs included (empty for a blank record).
    // Written NUL-padded and cut to 20 bytes.
    QByteArray TileName;

    // The name as text: the bytes before the first NUL.
    QByteArray NameText() const;

protected:
    TTileData() = default;
    void CopyTo(TTileData &other) const;
    static QByteArray StoredName(const QByteArray &name);
};

// A land record of 26 bytes (30 in the wide layout).
class TLandTileData : public TTileData
{
public:
    static constexpr int RecordSize = 26;
    static constexpr int WideRecordSize = 30;

    explicit TLandTileData(TTileDataLayout layout = TTileDataLayout::Classic) { Layout = layout; }
    // Reads the record at the stream's position. Bytes past the end of the
    // stream read as 0, so a record beyond a short file loads blank with a
    // name of 20 NUL bytes.
    explicit TLandTileData(TStream &stream, TTileDataLayout layout = TTileDataLayout::Classic);

    TLandTileData *Clone() const override;
    int GetSize() const override { return IsWide() ? WideRecordSize : RecordSize; }
    void Write(TStream &stream) const override;

    quint16 TextureID = 0;
};

// A static (item) record of 37 bytes (41 in the wide layout).
class TStaticTileData : public TTileData
{
public:
    static constexpr int RecordSize = 37;
    static constexpr int WideRecordSize = 41;

    explicit TStaticTileData(TTileDataLayout layout = TTileDataLayout::Classic) { Layout = layout; }
    // As TLandTileData: missing bytes read as 0.
    explicit TStaticTileData(TStream &stream, TTileDataLayout layout = TTileDataLayout::Classic);

    TStaticTileData *Clone() const override;
    int GetSize() const override { return IsWide() ? WideRecordSize : RecordSize; }
    void Write(TStream &stream) const override;

    quint8 Weight = 0;
    quint8 Quality = 0;
    quint16 Unknown1 = 0;
    quint8 Unknown2 = 0;
    quint8 Quantity = 0;
    quint16 AnimID = 0;
    quint8 Unknown3 = 0;
    quint8 Hue = 0;
    quint16 Unknown4 = 0;
    quint8 Height = 0;
};
