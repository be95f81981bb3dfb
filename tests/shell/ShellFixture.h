// Synthetic client directories for the shell's tests and benchmark.
#pragma once

#include <QMap>
#include <QString>

class TDataFile;

namespace ShellFixture {

// What to put into a synthetic client directory. Every file has full size:
// 32768 art, 65536 gump and 4096 texture index records, 32768 tile data
// records, hue groups and 65536 radar colours.
struct TClientLayout
{
    // Entries whose index record is used (Lookup != -1); all others are unused.
    QList<int> UsedArt{0, 1, 0x4005};
    QList<int> UsedGumps{0, 0x10};
    QList<int> UsedTextures{2};
    // Every nth art/gump/texture entry used in addition (0 = none).
    int UseEvery = 0;
    // Tile data names by tile data ID (land 0..0x3FFF, statics 0x4000..0x7FFF).
    QMap<int, QByteArray> TileNames{{0x0003, "grass  "}, {0x4010, "  lamp post"}};
    // Gives every tile a name of its own when set (for the benchmark).
    bool NameEveryTile = false;
    int HueGroups = 375;
    // animdata.mul of this many zeroed groups, each header its group number
    // plus 0x1000; none is written (and no path given) at 0.
    int AnimDataGroups = 0;
};

// Writes Art.mul, ArtIdx.mul, GumpArt.mul, GumpIdx.mul, TexMaps.mul,
// TexIdx.mul, Tiledata.mul, Hues.mul and RadarCol.mul into `directory` and
// returns their paths by "Paths" key.
QMap<QString, QString> WriteClient(const QString &directory, const TClientLayout &layout = {});
// Stores the paths in section "Paths".
void WritePaths(TDataFile &settings, const QMap<QString, QString> &paths);

} // namespace ShellFixture
