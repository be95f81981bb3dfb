// Synthetic facets for the map tests: map, statics index and statics bytes, and a tile table.
#pragma once

#include "ULandscape.h"
#include "UStream.h"

#include <QByteArray>
#include <QHash>
#include <QtEndian>
#include <functional>
#include <memory>
#include <vector>

namespace MapFixture {

struct Cell
{
    quint16 tile = 0;
    qint8 z = 0;
};

// A map file of bw x bh blocks; cell(x, y) gives each cell, headers are
// 0x11223344 + block number so that they can be told apart.
inline QByteArray mapBytes(int bw, int bh, const std::function<Cell(int, int)> &cell)
{
    QByteArray out;
    for (int bx = 0; bx < bw; ++bx) {
        for (int by = 0; by < bh; ++by) {
            char h[4];
            qToLittleEndian<quint32>(0x11223344u + quint32(bx * bh + by), h);
            out.append(h, 4);
            for (int i = 0; i < 64; ++i) {
                const Cell c = cell(bx * 8 + i % 8, by * 8 + i / 8);
                char b[3];
                qToLittleEndian<quint16>(c.tile, b);
                b[2] = char(c.z);
                out.append(b, 3);
            }
        }
    }
    return out;
}

inline QByteArray staticRecord(quint16 tile, quint8 xo, quint8 yo, qint8 z, qint16 hue)
{
    char b[7];
    qToLittleEndian<quint16>(tile, b);
    b[2] = char(xo);
    b[3] = char(yo);
    b[4] = char(z);
    qToLittleEndian<qint16>(hue, b + 5);
    return QByteArray(b, 7);
}

inline QByteArray indexRecord(qint32 lookup, qint32 size, qint32 extra = 0)
{
    char b[12];
    qToLittleEndian<qint32>(lookup, b);
    qToLittleEndian<qint32>(size, b + 4);
    qToLittleEndian<qint32>(extra, b + 8);
    return QByteArray(b, 12);
}

inline qint32 int32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// Statics index and data built block by block.
struct Statics
{
    QByteArray index;
    QByteArray data;

    explicit Statics(int blocks)
    {
        for (int n = 0; n < blocks; ++n)
            index += indexRecord(-1, 0);
    }
    // Appends the run and points block n at it.
    void put(int n, const QByteArray &run, qint32 extra = 0)
    {
        index.replace(qsizetype(n) * 12, 12, indexRecord(qint32(data.size()), qint32(run.size()), extra));
        data += run;
    }
};

// Static tile data and radar colours from tables; unknown tiles have no
// flags and no height, radar colour = the ID.
class Tiles : public TLandscapeTiles
{
public:
    struct Info
    {
        quint32 flags;
        int height;
    };
    QHash<int, Info> info;
    QHash<int, quint16> radar;

    void StaticTileInfo(int tileId, quint32 &flags, int &height) override
    {
        const Info i = info.value(tileId, Info{0, 0});
        flags = i.flags;
        height = i.height;
    }
    quint16 RadarColor(int id) override { return radar.value(id, quint16(id)); }
};

// A landscape over memory streams.
struct World
{
    TMemoryStream map;
    TMemoryStream index;
    TMemoryStream statics;
    Tiles tiles;
    std::unique_ptr<TLandscape> landscape;

    World(int bw, int bh, const QByteArray &mapData, const Statics &s)
        : map(mapData)
        , index(s.index)
        , statics(s.data)
    {
        landscape = std::make_unique<TLandscape>(&map, bw, bh, &tiles, &index, &statics);
    }
    TLandscape *operator->() { return landscape.get(); }
};

inline Cell flat(int, int)
{
    return Cell{3, 0};
}

} // namespace MapFixture
