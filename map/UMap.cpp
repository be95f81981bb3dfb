// Reading and writing land cells and map blocks.
#include "UMap.h"

#include "UBinaryIO.h"
#include "UStream.h"

#include <QtEndian>

// Decodes 3 bytes: a little-endian tile id, then a signed altitude. Without data the cell gets
// tile 0 at Z 0.
TMapCell::TMapCell(TWorldBlock *owner, qint16 x, qint16 y, TStream *data)
{
    quint16 tile = 0;
    qint8 z = 0;
    if (data) {
        char buf[3];
        data->readBuffer(buf, 3);
        tile = qFromLittleEndian<quint16>(buf);
        z = static_cast<qint8>(buf[2]);
    }
    Init(owner, x, y, tile, z);
}

// Assign comes before InitOriginalState so that the loaded tile and altitude become the cell's
// original state.
void TMapCell::Init(TWorldBlock *owner, qint16 x, qint16 y, quint16 tileId, qint8 z)
{
    m_owner = owner;
    Assign(tileId, x, y, z);
    InitOriginalState();
}

// The copy keeps no owner, because a default-constructed cell has none.
TMapCell *TMapCell::Clone() const
{
    auto *copy = new TMapCell;
    copy->Assign(m_tileId, m_x, m_y, m_z);
    copy->CopyOriginalFields();
    return copy;
}

void TMapCell::Write(TStream &stream) const
{
    char buf[3];
    qToLittleEndian<quint16>(m_tileId, buf);
    buf[2] = static_cast<char>(m_z);
    stream.writeBuffer(buf, 3);
}

// The header is read along with the cells. A null stream gives 64 cells numbered row by row from
// the block's corner.
TMapBlock::TMapBlock(TStream *data, qint16 bx, qint16 by)
    : TWorldBlock(bx, by)
{
    if (data) {
        const QByteArray bytes = data->readBytes(BlockSize);
        TByteReader reader(bytes, data->name());
        Decode(reader);
    } else {
        for (int i = 0; i < 64; ++i)
            Cells[i].Init(this, qint16(8 * bx + i % 8), qint16(8 * by + i / 8), 0, 0);
    }
}

TMapBlock::TMapBlock(TByteReader &reader, qint16 bx, qint16 by)
    : TWorldBlock(bx, by)
{
    Decode(reader);
}

// Cell i lies at (8X + i mod 8, 8Y + i / 8). For example, i = 10 is at (8X + 2, 8Y + 1).
void TMapBlock::Decode(TByteReader &reader)
{
    Header = reader.u32();
    for (int i = 0; i < 64; ++i) {
        const quint16 tile = reader.u16();
        const qint8 z = reader.i8();
        Cells[i].Init(this, qint16(8 * X + i % 8), qint16(8 * Y + i / 8), tile, z);
    }
}

TMapBlock *TMapBlock::Clone() const
{
    // The constructor sets each cell's owner to the new block, so the loop then clears it.
    auto *copy = new TMapBlock(nullptr, X, Y);
    for (int i = 0; i < 64; ++i) {
        TMapCell &c = copy->Cells[i];
        c.m_owner = nullptr;
        c.Assign(Cells[i].TileID(), Cells[i].X(), Cells[i].Y(), Cells[i].Z());
        c.CopyOriginalFields();
    }
    return copy;
}

// out must hold BlockSize bytes: 4 for the header and 64 × 3 for the cells.
void TMapBlock::WriteTo(char *out) const
{
    qToLittleEndian<quint32>(Header, out);
    char *p = out + 4;
    for (const TMapCell &c : Cells) {
        qToLittleEndian<quint16>(c.TileID(), p);
        p[2] = static_cast<char>(c.Z());
        p += 3;
    }
}

void TMapBlock::Write(TStream &stream) const
{
    char buf[BlockSize];
    WriteTo(buf);
    stream.writeBuffer(buf, BlockSize);
}
