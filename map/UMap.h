// Land cells and map blocks: the 196-byte blocks of a facet's map file.
#pragma once

#include "UWorldItem.h"

#include <array>

class TStream;
class TByteReader;

// One land cell: a land tile and its altitude.
class TMapCell : public TWorldItem
{
public:
    TMapCell() = default;
    // Reads TileID and Z from data when given; tile 0 at Z 0 otherwise.
    TMapCell(TWorldBlock *owner, qint16 x, qint16 y, TStream *data = nullptr);

    // A free cell with the same position, altitude and tile; owned by the caller.
    TMapCell *Clone() const override;
    int GetSize() const override { return 3; }
    void Write(TStream &stream) const override;

private:
    friend class TMapBlock;
    void Init(TWorldBlock *owner, qint16 x, qint16 y, quint16 tileId, qint8 z);
};

// A block of 64 land cells (index (y mod 8) * 8 + (x mod 8)) with the 4-byte
// header that is kept as read. The cells live inside the block.
class TMapBlock : public TWorldBlock
{
public:
    static constexpr int BlockSize = 196;

    // Reads exactly 196 bytes from data when given (a short stream raises
    // EMulError naming it); header 0 and tile 0 at Z 0 otherwise.
    explicit TMapBlock(TStream *data = nullptr, qint16 bx = 0, qint16 by = 0);
    // Decodes the 196 bytes at the reader's position.
    TMapBlock(TByteReader &reader, qint16 bx, qint16 by);

    // Same position and cells, header 0, cells without owner; owned by the caller.
    TMapBlock *Clone() const override;
    int GetSize() const override { return BlockSize; }
    void Write(TStream &stream) const override;
    // The 196 bytes Write produces.
    void WriteTo(char *out) const;

    quint32 Header = 0;
    std::array<TMapCell, 64> Cells;

private:
    void Decode(TByteReader &reader);
};
