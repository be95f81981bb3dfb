// The verdata file-ID table and where a direct entry lands in its client file.
#pragma once

#include <QString>
#include <QtGlobal>

// The kinds of client file a verdata entry can patch.
enum TVerdataFileID : quint8 {
    vfMap = 0,
    vfStatics = 2,
    vfArt = 4,
    vfAnim = 6,
    vfSound = 8,
    vfTexture = 10,
    vfGump = 12,
    vfMulti = 14,
    vfSkills = 16,
    vfTileData = 30,
    vfAnimData = 31
};

// One row of the file-ID table. Indexed kinds patch IndexFile + DataFile;
// direct kinds write into DataFile alone (IndexFile is null).
struct TVerdataKind
{
    quint8 FileID;
    const char *IndexFile;
    const char *DataFile;
    bool Indexed() const { return IndexFile != nullptr; }
};

// The row of a kind, or null for every value outside the table (such
// entries are skipped by the patch program and kept by the merge).
const TVerdataKind *FindVerdataKind(quint8 fileId);

// The eleven rows in ascending FileID order.
const TVerdataKind *VerdataKinds(int &count);

// Byte offset in map0.mul of map cell `cell` (block number × 64 + cell in block).
qint64 MapCellPosition(qint32 cell);
// Byte offset in tiledata.mul of the record of tile ID `id` (land below 0x4000).
qint64 TileDataPosition(qint32 id);
// Byte offset in animdata.mul of animdata entry `id`.
qint64 AnimDataPosition(qint32 id);
// The position rule of a direct kind; -1 for an indexed or unknown kind or a negative ID.
qint64 DirectEntryPosition(quint8 fileId, qint32 blockId);

// Whether a tiledata.mul of `length` bytes may be of the newer layout with
// 64-bit flags (493,568 + k x 1,316 bytes) rather than the classic one that
// verdata tile data entries are written for (428,032 + k x 1,188; a classic
// reading with k = 512, 1024 or 2048 wins). Lengths of neither layout are
// patched as classic files, as before.
bool IsWideTileDataLength(qint64 length);
// Why a patch with tile data entries cannot be applied to that file.
QString TileDataTargetRefusal(const QString &path, qint64 length);

// Sizes of one tile data record.
constexpr int LandTileDataSize = 26;
constexpr int StaticTileDataSize = 37;
