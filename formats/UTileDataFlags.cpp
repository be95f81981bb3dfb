// The flag bits of a tile data record by name.
#include "UTileDataFlags.h"

#include "UTiledata.h"

#include <array>

namespace {

constexpr std::array<TTileDataFlagInfo, 32> Flags = {{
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
}};

// The names and the record's own constants must never drift apart.
static_assert(TileDataFlag::Wearable == quint32(1) << 22 && TileDataFlag::Armor == quint32(1) << 27);

} // namespace

namespace TileDataFlags {

std::span<const TTileDataFlagInfo> All()
{
    return Flags;
}

bool IsSet(quint64 flags, int bit)
{
    return bit >= 0 && bit < 64 && (flags >> bit) & 1;
}

quint64 With(quint64 flags, int bit, bool set)
{
    if (bit < 0 || bit >= 64)
        return flags;
    const quint64 mask = quint64(1) << bit;
    return set ? flags | mask : flags & ~mask;
}

quint64 FromBits(quint64 flags, const QList<int> &checkedBits)
{
    for (const TTileDataFlagInfo &info : Flags)
        flags = With(flags, info.Bit, checkedBits.contains(info.Bit));
    return flags;
}

} // namespace TileDataFlags
