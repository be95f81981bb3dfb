// The demo client's tile catalogue and its land and texture pictures, radar colours and the autumn recolouring.
#include "UDemoArt.h"
#include "UDemoPaint.h"
#include "UGraphicHelper.h"
#include "UTiledata.h"

#include <algorithm>

using namespace TileDataFlag;

// ---- drawing helpers

namespace DemoPaint {

// Returns a 32-bit canvas already filled with black, so any pixel a painter leaves untouched
// starts as black. The paint helpers draw on this format and toClient converts the result once at
// the end.
QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    return image;
}

// Converts the input to RGB32 first, so each scan line can be read as QRgb whatever format came
// in. Each pixel then goes through RGBToColor15 into the 16-bit rows of a new RGB555 image of the
// same size.
QImage toClient(const QImage &rgb)
{
    const QImage source = rgb.convertToFormat(QImage::Format_RGB32);
    QImage out(source.width(), source.height(), QImage::Format_RGB555);
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        quint16 *row = GraphicHelper::Row(out, y);
        for (int x = 0; x < source.width(); ++x)
            row[x] = RGBToColor15(QRgbToRGB(in[x]));
    }
    return out;
}

// Moves each channel toward white for a positive amount and toward black for a negative one, by
// that many percent of the distance. Integer division truncates. For a channel of 100, amount 25
// gives 100 + 155*25/100 = 138, and amount -25 gives 100 - 100*25/100 = 75. Amounts within
// -100..100 keep channels within 0..255.
QColor tint(const QColor &color, int amount)
{
    const int target = amount > 0 ? 255 : 0;
    const int a = std::abs(amount);
    const auto mix = [&](int c) { return c + (target - c) * a / 100; };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

// Shifts each channel by random.range(-spread, spread), then clamps it to 12..255. The floor of 12
// keeps a jittered channel from reaching zero.
QColor jitter(const QColor &color, TDemoRandom &random, int spread)
{
    const auto vary = [&](int c) { return std::clamp(c + random.range(-spread, spread), 12, 255); };
    return QColor(vary(color.red()), vary(color.green()), vary(color.blue()));
}

// Lays a 44 by 44 diamond on the bottom edge, centred horizontally. The points run top, right,
// bottom and left, followed by the centre that isoBox builds on. For width 44 and height 60 the
// top is (22, 16), the bottom is (22, 60) and the centre is (22, 38).
TCell cellIn(int width, int height)
{
    const double cx = width / 2.0;
    const double by = height;
    return TCell{{cx, by - 44}, {cx + 22, by - 22}, {cx, by}, {cx - 22, by - 22}, {cx, by - 22}};
}

// Draws a box on the cell's diamond whose footprint half-diagonal is 22*size, so size 1 fills the
// whole cell and 0.5 reaches 11 px from the centre. The box stands height pixels tall and is
// raised by lift. Only the two front faces and the top are visible, so only those are drawn. The
// west face is 25% darker and the east face 45% darker; the top is 10% lighter and is drawn last,
// so it covers where the side faces meet it.
void isoBox(QPainter &p, const TCell &cell, double size, double height, const QColor &color, double lift)
{
    const QPointF c = cell.centre - QPointF(0, lift);
    // Footprint corners: north, east, south, west.
    const QPointF n = c - QPointF(0, 22 * size);
    const QPointF e = c + QPointF(22 * size, 0);
    const QPointF s = c + QPointF(0, 22 * size);
    const QPointF w = c - QPointF(22 * size, 0);
    // Negative because screen y grows downward.
    const QPointF up(0, -height);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(color, -25));
    p.drawPolygon(QPolygonF({w, s, s + up, w + up}));
    p.setBrush(tint(color, -45));
    p.drawPolygon(QPolygonF({s, e, e + up, s + up}));
    p.setBrush(tint(color, 10));
    p.drawPolygon(QPolygonF({n + up, e + up, s + up, w + up}));
}

} // namespace DemoPaint

using namespace DemoPaint;

// ---- catalogue

TDemoCatalogue::TDemoCatalogue()
{
    // Land IDs run consecutively from firstId, and the calls come in ascending firstId, which
    // keeps m_land in ID order. Void is 0, grass is 3 to 10 and dirt starts at 0x10. IDs between
    // the ranges, such as 1, 2 and 0x0B to 0x0F, get no tile.
    addLand(TDemoTerrain::Void, 0x00, 1, "void", Impassable);
    // The map generator fills new maps with land tiles 3 to 6: grass.
    addLand(TDemoTerrain::Grass, 0x03, 8, "grass", 0);
    addLand(TDemoTerrain::Dirt, 0x10, 8, "dirt", 0);
    addLand(TDemoTerrain::Sand, 0x18, 8, "sand", 0);
    addLand(TDemoTerrain::Water, 0x20, 4, "water", Wet | Impassable);
    addLand(TDemoTerrain::DeepWater, 0x24, 4, "deep water", Wet | Impassable);
    addLand(TDemoTerrain::Rock, 0x28, 8, "rock", Impassable);
    addLand(TDemoTerrain::Snow, 0x30, 8, "snow", 0);
    addLand(TDemoTerrain::Cobbles, 0x38, 8, "cobblestones", 0);
    addLand(TDemoTerrain::Swamp, 0x40, 8, "swamp", Wet);
    addLand(TDemoTerrain::Lava, 0x48, 4, "lava", Damaging | Impassable | Lightsource);
    addLand(TDemoTerrain::Furrows, 0x4C, 8, "furrows", 0);
    addLand(TDemoTerrain::CaveFloor, 0x54, 8, "cave floor", 0);

    // Each terrain except Void gets a 64 px texture with ID t and a 128 px one with ID 0x20 + t.
    // With 13 terrains these are IDs 1 to 12 and 0x21 to 0x2C. They are pushed interleaved (1,
    // 0x21, 2, 0x22, …), so the sort below restores ID order.
    for (int t = 1; t < DemoTerrainCount; ++t) {
        m_textures.push_back({t, TDemoTerrain(t), 64});
        m_textures.push_back({0x20 + t, TDemoTerrain(t), 128});
    }
    std::sort(m_textures.begin(), m_textures.end(), [](const TDemoTexture &a, const TDemoTexture &b) { return a.id < b.id; });

    // Shared by every wall, window and post below; windows add Window on top of it.
    const quint32 wall = Wall | Impassable | NoShoot | Background;
    static const char *const trees[] = {"oak tree", "pine tree", "birch tree", "palm tree", "dead tree", "apple tree"};
    // Each species gets 6 copies, so kind 0 (oak) takes numbers 1 to 6 with variants 0 to 5, and
    // kind 1 takes numbers 7 to 12 with variants 16 to 21. A weight of 255 makes UDemoClient write
    // Quantity 0 for the tile.
    for (int species = 0; species < 6; ++species)
        addStatics(TDemoShape::Tree, species, 6, trees[species], Impassable, 20, 255);
    addStatics(TDemoShape::Bush, 0, 4, "bush", Foliage, 4, 255);
    addStatics(TDemoShape::Bush, 1, 2, "berry bush", Foliage, 4, 255);
    addStatics(TDemoShape::Bush, 2, 2, "flowering bush", Foliage, 4, 255);
    addStatics(TDemoShape::Boulder, 0, 6, "boulder", Impassable, 8, 255);
    addStatics(TDemoShape::Boulder, 1, 3, "sandstone", Impassable, 8, 255);
    addStatics(TDemoShape::GrassTuft, 0, 4, "grass", Background, 0, 255);
    // Twelve single-copy kinds, 0 to 11, all sharing the same name.
    for (int colour = 0; colour < 12; ++colour)
        addStatics(TDemoShape::Flowers, colour, 1, "flowers", Background | PartialHue, 1, 255);
    addStatics(TDemoShape::Mushrooms, 0, 4, "mushrooms", 0, 1, 1);
    addStatics(TDemoShape::Log, 0, 2, "log", Impassable, 3, 255);
    addStatics(TDemoShape::Stump, 0, 2, "tree stump", Impassable, 5, 255);
    addStatics(TDemoShape::Reeds, 0, 3, "reeds", Wet | Foliage, 6, 255);
    addStatics(TDemoShape::LilyPad, 0, 2, "lily pads", Wet | Background, 0, 255);
    addStatics(TDemoShape::Cactus, 0, 2, "cactus", Impassable, 10, 255);
    static const char *const walls[] = {"stone wall", "brick wall", "wooden wall", "plaster wall"};
    for (int material = 0; material < 4; ++material) {
        addStatics(TDemoShape::WallWest, material, 1, walls[material], wall, 20, 255);
        addStatics(TDemoShape::WallNorth, material, 1, walls[material], wall, 20, 255);
        addStatics(TDemoShape::WallCorner, material, 1, walls[material], wall, 20, 255);
        addStatics(TDemoShape::WallPost, material, 1, walls[material], wall, 20, 255);
        addStatics(TDemoShape::WindowWest, material, 1, "window", wall | Window, 20, 255);
        addStatics(TDemoShape::WindowNorth, material, 1, "window", wall | Window, 20, 255);
    }
    addStatics(TDemoShape::DoorWest, 0, 1, "wooden door", Door | Impassable, 20, 255);
    addStatics(TDemoShape::DoorNorth, 0, 1, "wooden door", Door | Impassable, 20, 255);
    addStatics(TDemoShape::DoorWest, 1, 1, "iron door", Door | Impassable, 20, 255);
    addStatics(TDemoShape::DoorNorth, 1, 1, "iron door", Door | Impassable, 20, 255);
    // The two "carpet" entries are separate kinds, 3 and 4, and staticsOf tells them apart only by
    // kind.
    static const char *const floors[] = {"wooden floor", "stone floor", "marble floor", "carpet", "carpet", "straw"};
    for (int kind = 0; kind < 6; ++kind)
        addStatics(TDemoShape::Floor, kind, 2, floors[kind], Surface | Background, 0, 255);
    static const char *const roofs[] = {"slate roof", "thatch roof", "shingle roof"};
    for (int kind = 0; kind < 3; ++kind)
        addStatics(TDemoShape::Roof, kind, 2, roofs[kind], Roof | Surface | Background, 3, 255);
    addStatics(TDemoShape::FenceWest, 0, 1, "wooden fence", Impassable, 8, 255);
    addStatics(TDemoShape::FenceNorth, 0, 1, "wooden fence", Impassable, 8, 255);
    addStatics(TDemoShape::FenceWest, 1, 1, "iron fence", Impassable, 8, 255);
    addStatics(TDemoShape::FenceNorth, 1, 1, "iron fence", Impassable, 8, 255);
    addStatics(TDemoShape::Crate, 0, 2, "crate", Container | Impassable | ArticleA, 6, 20);
    addStatics(TDemoShape::Barrel, 0, 2, "barrel", Container | Impassable | ArticleA, 8, 25);
    addStatics(TDemoShape::Chest, 0, 2, "chest", Container | Impassable | ArticleA, 5, 25);
    addStatics(TDemoShape::Table, 0, 2, "table", Surface | Impassable | ArticleA, 6, 30);
    addStatics(TDemoShape::Chair, 0, 2, "chair", ArticleA, 4, 10);
    addStatics(TDemoShape::Bench, 0, 1, "bench", Surface | ArticleA, 3, 20);
    addStatics(TDemoShape::Bed, 0, 1, "bed", Surface | Impassable | ArticleA, 4, 255);
    addStatics(TDemoShape::Bookcase, 0, 2, "bookcase", Container | Impassable | ArticleA, 15, 255);
    addStatics(TDemoShape::LampPost, 0, 1, "lamp post", Lightsource | Impassable | ArticleA, 20, 255);
    addStatics(TDemoShape::Brazier, 0, 1, "brazier", Lightsource | Impassable | ArticleA, 6, 255);
    addStatics(TDemoShape::SignPost, 0, 1, "sign post", Impassable | ArticleA, 15, 255);
    addStatics(TDemoShape::Well, 0, 1, "well", Impassable | ArticleA, 10, 255);
    addStatics(TDemoShape::Anvil, 0, 1, "anvil", Impassable | ArticleAn, 4, 255);
    addStatics(TDemoShape::Statue, 0, 2, "statue", Impassable | PartialHue | ArticleA, 20, 255);
    static const char *const items[] = {"iron ore", "ingots", "gold coins", "ruby",       "emerald",
                                        "sapphire", "bottle", "apple",      "bread loaf", "book"};
    // This array runs parallel to items and is indexed by the same kind, so the two must keep the
    // same length and order. Entries of 0 give the mass nouns no article.
    static const quint32 articles[] = {0, 0, 0, ArticleA, ArticleAn, ArticleA, ArticleA, ArticleAn, ArticleA, ArticleA};
    for (int kind = 0; kind < 10; ++kind)
        addStatics(TDemoShape::SmallItem, kind, 1, items[kind], articles[kind], 1, quint8(kind < 2 ? 12 : 1));
    static const char *const crops[] = {"wheat", "corn", "cabbage", "pumpkin"};
    for (int kind = 0; kind < 4; ++kind)
        addStatics(TDemoShape::Crop, kind, 2, crops[kind], Foliage, 4, 255);
    static const char *const columns[] = {"marble column", "stone column", "wooden column"};
    for (int kind = 0; kind < 3; ++kind)
        addStatics(TDemoShape::Column, kind, 1, columns[kind], Impassable, 20, 255);
    addStatics(TDemoShape::GraveStone, 0, 3, "gravestone", Impassable | ArticleA, 6, 255);
    addStatics(TDemoShape::Cross, 0, 1, "grave cross", Impassable | ArticleA, 10, 255);
}

void TDemoCatalogue::addLand(TDemoTerrain terrain, int firstId, int count, const char *name, quint32 flags)
{
    // Variants count up from 0, and textureFor alternates the texture between the 64 and 128 px
    // versions from one variant to the next.
    for (int v = 0; v < count; ++v)
        m_land.push_back({firstId + v, terrain, v, QByteArray(name), flags, textureFor(terrain, v)});
}

void TDemoCatalogue::addStatics(TDemoShape shape, int variant, int count, const char *name, quint32 flags, int height, int weight)
{
    for (int i = 0; i < count; ++i) {
        // Repeated variants of one kind differ by their place in the list.
        const int number = int(m_statics.size()) + 1; // static 0 stays unused, as clients keep it
        // The kind sits in variant / 16 and the copy in the low part, so a count above 16 would
        // spill into the next kind. Height and weight are narrowed to quint8.
        m_statics.push_back({number, shape, variant * 16 + i, QByteArray(name), flags, quint8(height), quint8(weight)});
    }
}

// Linear scan over m_land. The result is in ID order because m_land was built ascending, and it is
// empty for a terrain with no tiles.
std::vector<int> TDemoCatalogue::landOf(TDemoTerrain terrain) const
{
    std::vector<int> ids;
    for (const TDemoLandTile &t : m_land)
        if (t.terrain == terrain)
            ids.push_back(t.id);
    return ids;
}

// A negative kind matches every kind. Otherwise variant / 16 recovers the kind that addStatics
// packed into it.
std::vector<int> TDemoCatalogue::staticsOf(TDemoShape shape, int kind) const
{
    std::vector<int> numbers;
    for (const TDemoStaticTile &t : m_statics)
        if (t.shape == shape && (kind < 0 || t.variant / 16 == kind))
            numbers.push_back(t.number);
    return numbers;
}

// Void has no texture (0). Otherwise even variants use the 64 px texture and odd ones the 128 px
// one: Grass (1) variant 0 gives 1, and variant 1 gives 0x21.
quint16 TDemoCatalogue::textureFor(TDemoTerrain terrain, int variant)
{
    if (terrain == TDemoTerrain::Void)
        return 0;
    return quint16(variant % 2 == 0 ? int(terrain) : 0x20 + int(terrain));
}

// ---- land and textures

namespace {

// The final grey is reached only for a value outside the listed enumerators.
QColor terrainColor(TDemoTerrain terrain)
{
    switch (terrain) {
    case TDemoTerrain::Void:
        return QColor(24, 24, 32);
    case TDemoTerrain::Grass:
        return QColor(64, 128, 40);
    case TDemoTerrain::Dirt:
        return QColor(124, 88, 52);
    case TDemoTerrain::Sand:
        return QColor(212, 192, 124);
    case TDemoTerrain::Water:
        return QColor(48, 104, 192);
    case TDemoTerrain::DeepWater:
        return QColor(24, 56, 144);
    case TDemoTerrain::Rock:
        return QColor(120, 116, 112);
    case TDemoTerrain::Snow:
        return QColor(232, 240, 248);
    case TDemoTerrain::Cobbles:
        return QColor(136, 128, 120);
    case TDemoTerrain::Swamp:
        return QColor(72, 92, 52);
    case TDemoTerrain::Lava:
        return QColor(216, 80, 24);
    case TDemoTerrain::Furrows:
        return QColor(112, 76, 40);
    case TDemoTerrain::CaveFloor:
        return QColor(84, 72, 64);
    }
    return QColor(128, 128, 128);
}

// Paints a terrain over the whole image; land tiles keep only the diamond.
void paintTerrain(QImage &image, TDemoTerrain terrain, quint64 seed)
{
    // Seeded per tile, so the same tile always gets the same picture on every run.
    TDemoRandom random(seed);
    const int w = image.width();
    const int h = image.height();
    const QColor base = terrainColor(terrain);
    QPainter p(&image);
    p.fillRect(0, 0, w, h, base);
    p.setRenderHint(QPainter::Antialiasing);
    const int area = w * h;
    // Speckles give every terrain its grain.
    const int speckles = area / 8;
    for (int i = 0; i < speckles; ++i) {
        p.setPen(jitter(base, random, 18));
        // The +0.5 puts each antialiased point on a pixel centre, so it lands on a single pixel.
        p.drawPoint(QPointF(random.range(0, w - 1) + 0.5, random.range(0, h - 1) + 0.5));
    }
    switch (terrain) {
    case TDemoTerrain::Grass:
        // On a 44 by 44 tile that is 161 blades, each 2 or 3 px tall, leaning at most 1 px
        // sideways.
        for (int i = 0; i < area / 12; ++i) {
            const double x = random.range(0, w - 1), y = random.range(0, h - 1);
            p.setPen(QPen(random.chance(0.5) ? tint(base, 25) : tint(base, -30), 1));
            p.drawLine(QPointF(x, y), QPointF(x + random.range(-1, 1), y - random.range(2, 3)));
        }
        break;
    case TDemoTerrain::Dirt:
    case TDemoTerrain::CaveFloor:
        for (int i = 0; i < area / 60; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(jitter(tint(base, random.chance(0.5) ? 30 : -25), random, 10));
            p.drawEllipse(QPointF(random.range(0, w - 1), random.range(0, h - 1)), random.range(1, 2), 1);
        }
        break;
    case TDemoTerrain::Sand:
        for (int i = 0; i < area / 40; ++i) {
            p.setPen(tint(base, random.chance(0.5) ? 20 : -12));
            const double x = random.range(0, w - 1), y = random.range(0, h - 1);
            p.drawLine(QPointF(x, y), QPointF(x + 3, y + 1));
        }
        break;
    case TDemoTerrain::Water:
    case TDemoTerrain::DeepWater:
        for (int i = 0; i < area / 50; ++i) {
            p.setPen(QPen(tint(base, random.range(15, 35)), 1));
            p.setBrush(Qt::NoBrush);
            const double x = random.range(0, w - 1), y = random.range(0, h - 1);
            // Qt gives arc angles in sixteenths of a degree, so 0 to 180*16 draws the upper half
            // of the ellipse.
            p.drawArc(QRectF(x, y, random.range(5, 9), 3), 0, 180 * 16);
        }
        break;
    case TDemoTerrain::Rock:
        for (int i = 0; i < area / 90; ++i) {
            p.setPen(QPen(tint(base, -40), 1));
            QPointF at(random.range(0, w - 1), random.range(0, h - 1));
            // Each crack is a three-step walk in which each segment starts where the last one
            // ended.
            for (int s = 0; s < 3; ++s) {
                const QPointF next = at + QPointF(random.range(-5, 5), random.range(-4, 4));
                p.drawLine(at, next);
                at = next;
            }
        }
        break;
    case TDemoTerrain::Snow:
        for (int i = 0; i < area / 70; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 216, 240));
            p.drawEllipse(QPointF(random.range(0, w - 1), random.range(0, h - 1)), random.range(2, 4), 1.5);
        }
        break;
    case TDemoTerrain::Cobbles:
        // The darker fill shows through the gaps between stones as mortar.
        p.fillRect(0, 0, w, h, tint(base, -45));
        // Rows of stones are 6 px tall. Odd rows start 4 px in (half a stone), so row 0 starts at
        // x = 0 and the row at y = 6 starts at x = 4.
        for (int y = 0; y < h; y += 6)
            for (int x = (y / 6) % 2 * 4; x < w; x += 8) {
                p.setPen(Qt::NoPen);
                p.setBrush(jitter(base, random, 16));
                p.drawRoundedRect(QRectF(x + 0.5, y + 0.5, 7, 5), 2, 2);
            }
        break;
    case TDemoTerrain::Swamp:
        for (int i = 0; i < area / 120; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(52, 76, 68));
            p.drawEllipse(QPointF(random.range(0, w - 1), random.range(0, h - 1)), random.range(3, 6), random.range(2, 3));
        }
        break;
    case TDemoTerrain::Lava:
        for (int i = 0; i < area / 60; ++i) {
            p.setPen(QPen(QColor(248, 200, 48), random.range(1, 2)));
            const QPointF at(random.range(0, w - 1), random.range(0, h - 1));
            p.drawLine(at, at + QPointF(random.range(-6, 6), random.range(-3, 3)));
        }
        break;
    case TDemoTerrain::Furrows:
        p.setPen(QPen(tint(base, -35), 2));
        // Starting at k = -h lets lines that begin left of the image still cross its lower-left
        // part. The lines have slope 1 and are 6 px apart.
        for (int k = -h; k < w; k += 6)
            p.drawLine(QPointF(k, 0), QPointF(k + h, h));
        break;
    case TDemoTerrain::Void:
        break;
    }
}

// Averages 15-bit colours channel by channel.
class TColorMean
{
public:
    // Reads the 15-bit layout: red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
    void add(quint16 c)
    {
        m_r += (c >> 10) & 31;
        m_g += (c >> 5) & 31;
        m_b += c & 31;
        ++m_n;
    }
    quint16 result() const
    {
        // With nothing added the result is 0, the same as black.
        if (m_n == 0)
            return 0;
        // Each channel mean is truncated; for example, 0x7FFF and 0 average to 15 in every
        // channel.
        return quint16(((m_r / m_n) << 10) | ((m_g / m_n) << 5) | (m_b / m_n));
    }

private:
    qint64 m_r = 0, m_g = 0, m_b = 0, m_n = 0;
};

// The kind separates land (1) from textures (2), so land 3 and texture 3 get different seeds:
// 1000003 + 3*7919 + 17 versus 2000006 + 3*7919 + 17.
quint64 seedOf(int kind, int id)
{
    return quint64(kind) * 1000003ull + quint64(id) * 7919ull + 17ull;
}

} // namespace

namespace DemoArt {

QImage drawLand(const TDemoLandTile &tile)
{
    // The whole square is painted; landRadarColor later samples only the diamond.
    QImage image = canvas(44, 44);
    paintTerrain(image, tile.terrain, seedOf(1, tile.id));
    return toClient(image);
}

QImage drawTexture(const TDemoTexture &texture)
{
    QImage image = canvas(texture.side, texture.side);
    paintTerrain(image, texture.terrain, seedOf(2, texture.id));
    return toClient(image);
}

// Expects a 44 by 44 image with 16-bit pixels and visits only the diamond. Row r starts at first
// and spans count pixels. Row 0 covers x 21 to 22, rows 21 and 22 cover all 44, and row 43 covers
// 21 to 22 again, 1012 pixels in all. The 0x7FFF mask drops the top bit before averaging.
quint16 landRadarColor(const QImage &land)
{
    TColorMean mean;
    for (int r = 0; r < 44; ++r) {
        const int first = r < 22 ? 21 - r : r - 22;
        const int count = r < 22 ? 2 * (r + 1) : 2 * (44 - r);
        const quint16 *row = reinterpret_cast<const quint16 *>(land.constScanLine(r));
        for (int x = first; x < first + count; ++x)
            mean.add(row[x] & 0x7FFF);
    }
    return mean.result();
}

// Skips every pixel whose 15 colour bits are zero, so a picture that is entirely black yields 0.
quint16 staticRadarColor(const QImage &picture)
{
    TColorMean mean;
    for (int y = 0; y < picture.height(); ++y) {
        const quint16 *row = reinterpret_cast<const quint16 *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (row[x] & 0x7FFF)
                mean.add(row[x] & 0x7FFF);
    }
    return mean.result();
}

// Converts to RGB555 first so that Row gives 16-bit pixels. Only pixels whose green beats both red
// and blue change. Red becomes green plus 4 (capped at 31), green becomes the mean of red and
// green, and blue is halved. For example, r 8, g 16, b 5 becomes r 20, g 12, b 2.
QImage autumn(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_RGB555);
    for (int y = 0; y < out.height(); ++y) {
        quint16 *row = GraphicHelper::Row(out, y);
        for (int x = 0; x < out.width(); ++x) {
            const int r = (row[x] >> 10) & 31, g = (row[x] >> 5) & 31, b = row[x] & 31;
            if (g > r && g > b) // only greens turn
                row[x] = quint16((std::min(31, g + 4) << 10) | (((r + g) / 2) << 5) | (b / 2));
        }
    }
    return out;
}

} // namespace DemoArt
