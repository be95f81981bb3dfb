// The flag bits of a tile data record by name.
#include "UTileDataFlags.h"

#include <array>

namespace {

// Row i describes bit i for all 64 bits of the wide flags. ForLayout hands out all rows or the
// first 32, and TileDataFlagName reads Caption by position. Captions can repeat (bits 25 and 34
// both read "No Diagonal"), so a row is found by its Bit and not by its Caption.
constexpr std::array<TTileDataFlagInfo, 64> Flags = {{
    {0, "Background", "Background"},
    {1, "Weapon", "Weapon"},
    {2, "Transparent", "Transparent"},
    {3, "Translucent", "Translucent"},
    {4, "Wall", "Wall"},
    {5, "Damaging", "Damaging"},
    {6, "Impassable", "Impassable"},
    {7, "Wet", "Wet"},
    {8, "Unknown1", "Unknown 1"},
    {9, "Surface", "Surface"},
    {10, "Bridge", "Bridge"},
    {11, "Generic", "Generic/Stackable"},
    {12, "Window", "Window"},
    {13, "NoShoot", "No Shoot"},
    {14, "ArticleA", "Article A"},
    {15, "ArticleAn", "Article An"},
    {16, "Internal", "Internal (Hair, Mount, etc.)"},
    {17, "Foliage", "Foliage"},
    {18, "PartialHue", "Partial Hue"},
    {19, "Unknown2", "Unknown 2"},
    {20, "Map", "Map"},
    {21, "Container", "Container"},
    {22, "Wearable", "Wearable"},
    {23, "Lightsource", "Lightsource"},
    {24, "Animation", "Animation"},
    {25, "NoDiagonal", "No Diagonal"},
    {26, "Unknown3", "Unknown 3"},
    {27, "Armor", "Armor"},
    {28, "Roof", "Roof"},
    {29, "Door", "Door"},
    {30, "StairBack", "StairBack"},
    {31, "StairRight", "StairRight"},
    // 32..63: the upper bits of the wide layout, named where their meaning
    // is known and numbered from 1 ("Flag 38" is bit 37) where it is not.
    {32, "ArticleThe", "Article The"},
    {33, "NoHouse", "No House"},
    {34, "NoDiagonal2", "No Diagonal"},
    {35, "UseNewArt", "Use New Art"},
    {36, "ArtUsed", "Art Used"},
    {37, "Flag38", "Flag 38"},
    {38, "NoShadow", "No Shadow"},
    {39, "PixelBleed", "Pixel Bleed"},
    {40, "PlayAnimOnce", "Play Anim Once"},
    {41, "Flag42", "Flag 42"},
    {42, "Flag43", "Flag 43"},
    {43, "Flag44", "Flag 44"},
    {44, "MultiMovable", "Multi Movable"},
    {45, "Flag46", "Flag 46"},
    {46, "Flag47", "Flag 47"},
    {47, "Flag48", "Flag 48"},
    {48, "Flag49", "Flag 49"},
    {49, "Flag50", "Flag 50"},
    {50, "Flag51", "Flag 51"},
    {51, "Flag52", "Flag 52"},
    {52, "Flag53", "Flag 53"},
    {53, "Flag54", "Flag 54"},
    {54, "Flag55", "Flag 55"},
    {55, "Flag56", "Flag 56"},
    {56, "Flag57", "Flag 57"},
    {57, "Flag58", "Flag 58"},
    {58, "Flag59", "Flag 59"},
    {59, "Flag60", "Flag 60"},
    {60, "Flag61", "Flag 61"},
    {61, "Flag62", "Flag 62"},
    {62, "Flag63", "Flag 63"},
    {63, "Flag64", "Flag 64"},
}};

// Rows a classic record holds: bits 0..31, the width of its 32-bit flags field.
constexpr int ClassicCount = 32;

// The names and the record's own constants must never drift apart.
static_assert(TileDataFlag::Wearable == quint32(1) << 22 && TileDataFlag::Armor == quint32(1) << 27);
// NoShadow and MultiMovable each follow an unnamed bit (37, and 41..43), so a constant that is off
// by one bit fails here.
static_assert(TileDataFlag::NoShadow == quint64(1) << 38 && TileDataFlag::MultiMovable == quint64(1) << 44);
// Row i describes bit i: ForLayout hands out the first rows, the editor
// places check box i by it.
constexpr bool rowsInBitOrder()
{
    // Runs at compile time. Each row must carry Bit == i, e.g. Flags[37].Bit is 37 for "Flag38"; a
    // row inserted or dropped shifts every later one and fails the assert below.
    for (size_t i = 0; i < Flags.size(); ++i) {
        if (Flags[i].Bit != int(i))
            return false;
    }
    return true;
}
static_assert(rowsInBitOrder());

} // namespace

namespace TileDataFlags {

std::span<const TTileDataFlagInfo> ForLayout(TTileDataLayout layout)
{
    // The span views the namespace-level table, which lives for the whole program.
    const std::span<const TTileDataFlagInfo> all(Flags);
    // A classic caller never sees a row for a bit its 32-bit field cannot store.
    return layout == TTileDataLayout::Wide ? all : all.first(ClassicCount);
}

bool IsSet(quint64 flags, int bit)
{
    // Bits outside 0..63 report false instead of shifting a quint64 by an out-of-range amount,
    // e.g. IsSet(0x200, 9) is true and IsSet(x, 64) is false.
    return bit >= 0 && bit < 64 && (flags >> bit) & 1;
}

quint64 With(quint64 flags, int bit, bool set)
{
    // An out-of-range bit returns the flags unchanged.
    if (bit < 0 || bit >= 64)
        return flags;
    const quint64 mask = quint64(1) << bit;
    // E.g. With(0x5, 2, false) masks with 0x4 and gives 0x1; With(0x1, 2, true) gives 0x5.
    return set ? flags | mask : flags & ~mask;
}

quint64 FromBits(quint64 flags, const QList<int> &checkedBits, TTileDataLayout layout)
{
    // Each bit of the layout is set exactly when checkedBits contains it. Bits outside the layout
    // pass through, and checked bits outside it are ignored. E.g. classic, flags 0x100000001,
    // checked {9} gives 0x100000200: bit 0 cleared, bit 9 set, bit 32 kept.
    for (const TTileDataFlagInfo &info : ForLayout(layout))
        flags = With(flags, info.Bit, checkedBits.contains(info.Bit));
    return flags;
}

} // namespace TileDataFlags

QString TileDataFlagName(int bit)
{
    // Bounded by the table's 64 rows, so a negative bit or one above 63 gives an empty string.
    if (bit < 0 || bit >= int(Flags.size()))
        return {};
    return QString::fromLatin1(Flags[size_t(bit)].Caption);
}
