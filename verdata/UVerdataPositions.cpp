// The verdata file-ID table and the map cell, tile data and animdata position rules.
#include "UVerdataPositions.h"

#include <iterator>

namespace {

// Each row gives a kind's index and data file names, in ascending FileID order as VerdataKinds
// promises. A null index name marks a direct kind, one whose entries are written at a computed
// offset into the data file.
const TVerdataKind kinds[] = {
    {vfMap, nullptr, "map0.mul"},           {vfStatics, "staidx0.mul", "statics0.mul"}, {vfArt, "artidx.mul", "art.mul"},
    {vfAnim, "anim.idx", "anim.mul"},       {vfSound, "soundidx.mul", "sound.mul"},     {vfTexture, "texidx.mul", "texmaps.mul"},
    {vfGump, "gumpidx.mul", "gumpart.mul"}, {vfMulti, "multi.idx", "multi.mul"},        {vfSkills, "skills.idx", "skills.mul"},
    {vfTileData, nullptr, "tiledata.mul"},  {vfAnimData, nullptr, "animdata.mul"},
};

// map0.mul: blocks of a 4-byte header and 64 cells of 3 bytes.
constexpr qint64 MapBlockSize = 4 + 64 * 3;
// tiledata.mul: 512 groups of 32 land records, then groups of 32 static
// records, every group behind a 4-byte header.
constexpr qint64 LandGroupSize = 4 + 32 * LandTileDataSize;
// With StaticTileDataSize 37, each static group is 4 + 32 × 37 = 1188 bytes.
constexpr qint64 StaticGroupSize = 4 + 32 * StaticTileDataSize;
// 512 land groups of 836 bytes end at 428,032. The extra 4 skips the first static group's header,
// so static record 0 starts at 428,036.
constexpr qint64 FirstStaticRecord = 512 * LandGroupSize + 4;
// animdata.mul: groups of 8 records of 68 bytes behind a 4-byte header.
constexpr qint64 AnimDataGroupSize = 4 + 8 * 68;

} // namespace

// Linear scan of the eleven rows; a FileID outside the table yields null.
const TVerdataKind *FindVerdataKind(quint8 fileId)
{
    for (const TVerdataKind &k : kinds)
        if (k.FileID == fileId)
            return &k;
    return nullptr;
}

// The array is static, so the returned pointer stays valid for the whole run.
const TVerdataKind *VerdataKinds(int &count)
{
    count = int(std::size(kinds));
    return kinds;
}

qint64 MapCellPosition(qint32 cell)
{
    if (cell < 0)
        return -1;
    // A map block is 196 bytes. Cell 65 is in block 1, slot 1: 196 + 3 + 4 = 203.
    return (cell / 64) * MapBlockSize + (cell % 64) * 3 + 4;
}

qint64 TileDataPosition(qint32 id)
{
    if (id < 0)
        return -1;
    // Land tile 33 sits in group 1, slot 1: 836 + 26 + 4 = 866.
    if (id < 0x4000)
        return (id / 32) * LandGroupSize + (id % 32) * LandTileDataSize + 4;
    const qint64 n = qint64(id) - 0x4000;
    // Static 0x4001 gives n = 1: 428,036 + 0 + 37 = 428,073. Group headers after the first are
    // counted in StaticGroupSize.
    return FirstStaticRecord + (n / 32) * StaticGroupSize + (n % 32) * StaticTileDataSize;
}

qint64 AnimDataPosition(qint32 id)
{
    if (id < 0)
        return -1;
    // Animdata ID 9 sits in group 1, slot 1: 548 + 68 + 4 = 620.
    return (id / 8) * AnimDataGroupSize + (id % 8) * 68 + 4;
}

qint64 DirectEntryPosition(quint8 fileId, qint32 blockId)
{
    switch (fileId) {
    case vfMap:
        return MapCellPosition(blockId);
    case vfTileData:
        return TileDataPosition(blockId);
    case vfAnimData:
        return AnimDataPosition(blockId);
    default:
        return -1;
    }
}

bool IsWideTileDataLength(qint64 length)
{
    // Returns k when `length` is `start` plus a whole number of groups, else -1.
    const auto groups = [length](qint64 start, qint64 group) {
        return length >= start && (length - start) % group == 0 ? (length - start) / group : -1;
    };
    // FirstStaticRecord - 4 is the end of the land groups (428,032), so this is the classic count
    // of static groups.
    const qint64 classic = groups(FirstStaticRecord - 4, StaticGroupSize);
    const qint64 wide = groups(493568, 1316);
    if (wide < 0)
        return false;
    // A length that fits the wide layout still counts as classic when its classic reading gives
    // 512, 1024 or 2048 static groups.
    return !(classic == 512 || classic == 1024 || classic == 2048);
}

QString TileDataTargetRefusal(const QString &path, qint64 length)
{
    return QStringLiteral("%1: this client's tile data file (%2 bytes) has the newer layout with 64-bit flags, and the "
                          "patch's tile data entries are classic records that would land across its records; nothing was patched")
        .arg(path)
        .arg(length);
}
