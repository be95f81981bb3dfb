// The demo client's catalogue of land tiles, statics, gumps and textures, and the pictures drawn for them.
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

enum class TDemoTerrain {
    Void,
    Grass,
    Dirt,
    Sand,
    Water,
    DeepWater,
    Rock,
    Snow,
    Cobbles,
    Swamp,
    Lava,
    Furrows,
    CaveFloor,
};
constexpr int DemoTerrainCount = int(TDemoTerrain::CaveFloor) + 1;

enum class TDemoShape {
    Tree,
    Bush,
    Boulder,
    GrassTuft,
    Flowers,
    Mushrooms,
    Log,
    Stump,
    Reeds,
    LilyPad,
    Cactus,
    WallWest,  // along the cell's west edge (map x fixed)
    WallNorth, // along the north edge (map y fixed)
    WallCorner,
    WallPost,
    WindowWest,
    WindowNorth,
    DoorWest,
    DoorNorth,
    Floor,
    Roof,
    FenceWest,
    FenceNorth,
    Crate,
    Barrel,
    Chest,
    Table,
    Chair,
    Bench,
    Bed,
    Bookcase,
    LampPost,
    Brazier,
    SignPost,
    Well,
    Anvil,
    Statue,
    SmallItem,
    Crop,
    Column,
    GraveStone,
    Cross,
};

struct TDemoLandTile
{
    int id = 0;
    TDemoTerrain terrain = TDemoTerrain::Void;
    int variant = 0;
    QByteArray name;
    quint32 flags = 0;
    quint16 texture = 0;
};

struct TDemoStaticTile
{
    int number = 0; // static tile number; art and tile data ID 0x4000 + number
    TDemoShape shape = TDemoShape::Tree;
    // kind * 16 + copy: the kind is the species, material or item by shape;
    // copies of one kind differ only in their drawing.
    int variant = 0;
    QByteArray name;
    quint32 flags = 0;
    quint8 height = 0;
    quint8 weight = 0;
};

struct TDemoTexture
{
    int id = 0;
    TDemoTerrain terrain = TDemoTerrain::Void;
    int side = 64;
};

struct TDemoGump
{
    int id = 0;
    QImage picture; // client format
};

// Every tile and texture the demo client holds, in ID order. The tables are
// built in code, so their numbering is the same on every run.
class TDemoCatalogue
{
public:
    TDemoCatalogue();

    const std::vector<TDemoLandTile> &land() const { return m_land; }
    const std::vector<TDemoStaticTile> &statics() const { return m_statics; }
    const std::vector<TDemoTexture> &textures() const { return m_textures; }

    // Land IDs of one terrain, in ID order.
    std::vector<int> landOf(TDemoTerrain terrain) const;
    // Static numbers of one shape (and kind, -1 for any), in number order.
    std::vector<int> staticsOf(TDemoShape shape, int kind = -1) const;

    // Texture ID a land tile of that terrain and variant is painted with (0 none).
    static quint16 textureFor(TDemoTerrain terrain, int variant);

private:
    void addLand(TDemoTerrain terrain, int firstId, int count, const char *name, quint32 flags);
    void addStatics(TDemoShape shape, int variant, int count, const char *name, quint32 flags, int height, int weight);

    std::vector<TDemoLandTile> m_land;
    std::vector<TDemoStaticTile> m_statics;
    std::vector<TDemoTexture> m_textures;
};

namespace DemoArt {

// Pictures in the client's pixel format (Format_RGB555); black (0) is what
// static art leaves transparent, so drawings never use pure black.
QImage drawLand(const TDemoLandTile &tile);
QImage drawStatic(const TDemoStaticTile &tile);
QImage drawTexture(const TDemoTexture &texture);
std::vector<TDemoGump> drawGumps();

// The radar colour of a picture: the mean of its visible pixels (for land
// only the diamond, for statics everything but the transparent black).
quint16 landRadarColor(const QImage &land);
quint16 staticRadarColor(const QImage &picture);

// The demo's seasonal patch: greens turned to autumn colours.
QImage autumn(const QImage &picture);

} // namespace DemoArt
