// Lays out the demo facet: altitudes, terrain, land tiles and statics from fixed-seed noise.
#include "UDemoWorld.h"
#include "UDemoRandom.h"
#include "UMulError.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SeaLevel = 0.42;
constexpr qint8 WaterZ = -5;

// Seeds of the independent noise fields.
enum : quint32 { SeedElevation = 11, SeedMoisture = 23, SeedForest = 37, SeedBumps = 41, SeedTiles = 53, SeedPlants = 67 };

// A number 0..1 that depends only on the cell and the purpose.
double cellChance(int x, int y, quint32 purpose)
{
    return double(DemoNoise::hash(x, y, purpose) & 0xFFFFFF) / double(0x1000000);
}
int cellPick(int x, int y, quint32 purpose, size_t count)
{
    return int(DemoNoise::hash(x, y, purpose * 7u + 3u) % quint32(count));
}

// Builds one demo world in fixed passes over row-major per-cell arrays that all hold width ×
// height entries. The altitudes, terrain, tile numbers and statics go into the returned world. The
// raw elevation and the reserved flags are kept only while building.
class TBuilder
{
public:
    // Every cell starts as Grass at altitude 0 with tile 0. shapeLand then overwrites terrain and
    // altitude for every cell.
    TBuilder(const TDemoCatalogue &catalogue, int width, int height)
        : c(catalogue)
        , w(width)
        , h(height)
    {
        world.width = width;
        world.height = height;
        world.z.assign(size_t(width) * size_t(height), 0);
        world.tile.assign(world.z.size(), 0);
        world.terrain.assign(world.z.size(), TDemoTerrain::Grass);
        elevation.assign(world.z.size(), 0.0);
        reserved.assign(world.z.size(), false);
    }

    // The order matters. The village reads the elevation that shapeLand stores. Lava skips the
    // cells the village reserves. Tiles are chosen only after all terrain changes, so lava and
    // cobbles get matching tiles. Plants come last and read the final terrain and the reserved
    // flags. The world is moved out, so build is meant to run once per builder.
    TDemoWorld build()
    {
        shapeLand();
        placeVillage();
        placeLava();
        chooseTiles();
        growPlants();
        return std::move(world);
    }

private:
    // Row-major index. There is no bounds check, so callers must keep x and y inside or check with
    // inside() first.
    size_t at(int x, int y) const { return size_t(y) * size_t(w) + size_t(x); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    bool isWater(TDemoTerrain t) const { return t == TDemoTerrain::Water || t == TDemoTerrain::DeepWater; }
    // How far above the sea a cell lies, 0 at the shore and 1 on the peaks.
    double landHeight(size_t i) const { return std::clamp((elevation[i] - SeaLevel) / 0.45, 0.0, 1.0); }

    // Each cell gets noise plus a dome that falls off with distance from the map centre. The
    // centre therefore tends to be land and the edges sea.
    void shapeLand()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // nx and ny run from -1 at the left or top edge to about 1 at the other edge, so d
                // is 0 at the centre and about 1.41 in the corners.
                const double nx = (x - w / 2.0) / (w / 2.0);
                const double ny = (y - h / 2.0) / (h / 2.0);
                const double d = std::sqrt(nx * nx + ny * ny);
                const double e = 0.6 * DemoNoise::fractal(x, y, 96, SeedElevation) + 0.55 * (1 - d) - 0.1;
                const size_t i = at(x, y);
                elevation[i] = e;
                if (e < SeaLevel) {
                    // Cells more than 0.06 below sea level, that is below 0.36, become deep water.
                    // All water lies flat at WaterZ.
                    world.terrain[i] = e < SeaLevel - 0.06 ? TDemoTerrain::DeepWater : TDemoTerrain::Water;
                    world.z[i] = WaterZ;
                    continue;
                }
                const double t = landHeight(i);
                const double bumps = (DemoNoise::value(x, y, 10, SeedBumps) - 0.5) * 4;
                // The power curve keeps low land flat and makes peaks steep. Scaling the bumps by
                // t keeps the shore smooth. For t = 0.5 and no bumps: 1 + 0.5^2.2 × 95 ≈ 21.7,
                // which rounds to 22. The result is clamped to 0..100.
                world.z[i] = qint8(std::clamp(int(std::lround(1 + std::pow(t, 2.2) * 95 + bumps * t)), 0, 100));
                const double moisture = DemoNoise::fractal(x, y, 64, SeedMoisture);
                // The checks run in order. A very low cell is Sand whatever its moisture. Swamp
                // needs both wet ground and t below 0.25. Only the remaining cells are split into
                // Dirt or Grass by moisture.
                if (t < 0.035)
                    world.terrain[i] = TDemoTerrain::Sand;
                else if (t > 0.78)
                    world.terrain[i] = TDemoTerrain::Snow;
                else if (t > 0.55)
                    world.terrain[i] = TDemoTerrain::Rock;
                else if (moisture > 0.68 && t < 0.25)
                    world.terrain[i] = TDemoTerrain::Swamp;
                else if (moisture < 0.32)
                    world.terrain[i] = TDemoTerrain::Dirt;
                else
                    world.terrain[i] = TDemoTerrain::Grass;
            }
    }

    // The village needs a flat, dry stretch: the candidate with the fewest
    // wet or steep cells wins, then the one spanning the fewest altitudes,
    // then the one nearest the middle.
    void placeVillage()
    {
        // best stays -1 until the first candidate, so the first one scanned is always accepted.
        qint64 best = -1;
        int bestX = 0, bestY = 0;
        // Candidate centres lie on a 16-cell grid. The margins of 48 and 64 keep every sampled
        // cell and the later village layout inside the map.
        for (int cy = 48; cy + 48 < h; cy += 16)
            for (int cx = 48; cx + 64 < w; cx += 16) {
                int lo = 127, hi = -128;
                qint64 unfit = 0;
                // Every second cell of a window 53 tall and 73 wide is sampled. The window is
                // offset east so that it covers the fields as well as the village.
                for (int y = cy - 26; y <= cy + 26; y += 2)
                    for (int x = cx - 26; x <= cx + 46; x += 2) {
                        const size_t i = at(x, y);
                        const double t = landHeight(i);
                        if (elevation[i] < SeaLevel || t > 0.45) {
                            ++unfit;
                            continue;
                        }
                        lo = std::min<int>(lo, world.z[i]);
                        hi = std::max<int>(hi, world.z[i]);
                    }
                // The weights put the three criteria in order: unfit cells first, then altitude
                // span, then Manhattan distance from the centre. On a tie the candidate found
                // first stays.
                const qint64 score = unfit * 1000000 + std::max(0, hi - lo) * 1000 + std::abs(cx - w / 2) + std::abs(cy - h / 2);
                if (best < 0 || score < best) {
                    best = score;
                    bestX = cx;
                    bestY = cy;
                }
            }
        vx = bestX;
        vy = bestY;
        // The village ground is raised to at least altitude 1.
        vz = std::max<qint8>(world.z[at(vx, vy)], 1);

        // Flatten the village and its fields, blending into the hills around.
        const QRect flat(vx - 24, vy - 24, 69, 49);
        // d is the Chebyshev distance of a cell outside the flat rectangle, which spans
        // vx-24..vx+44 and vy-24..vy+24. The loop reaches 8 cells beyond it to make a blending
        // ring.
        for (int y = flat.top() - 8; y <= flat.bottom() + 8; ++y)
            for (int x = flat.left() - 8; x <= flat.right() + 8; ++x) {
                if (!inside(x, y))
                    continue;
                const int dx = std::max({flat.left() - x, x - flat.right(), 0});
                const int dy = std::max({flat.top() - y, y - flat.bottom(), 0});
                const int d = std::max(dx, dy);
                const size_t i = at(x, y);
                // Water inside the village is filled in; around it, the shore stays.
                if (isWater(world.terrain[i]) && d > 0)
                    continue;
                // The altitude blends linearly from vz at d = 0 to the cell's own altitude at d =
                // 8. For example, with vz = 20, z = 60 and d = 4: 20 + 40 × 4 / 8 = 40.
                world.z[i] = qint8(vz + (world.z[i] - vz) * d / 8);
                if (d == 0) {
                    // Only cells inside the rectangle are reserved and turned to Grass. The
                    // blending ring keeps its terrain and can still grow plants.
                    reserved[i] = true;
                    world.terrain[i] = TDemoTerrain::Grass;
                }
            }

        // Streets: a cross with a square in the middle.
        for (int y = vy - 24; y <= vy + 24; ++y)
            for (int x = vx - 24; x <= vx + 24; ++x)
                if (std::abs(x - vx) <= 1 || std::abs(y - vy) <= 1 || (std::abs(x - vx) <= 4 && std::abs(y - vy) <= 4))
                    world.terrain[at(x, y)] = TDemoTerrain::Cobbles;

        // Each row is an x offset, a y offset, a width and a height, all relative to the village
        // centre. The row's index chooses the house's building kind.
        static const int houses[][4] = {{-19, -19, 9, 7}, {5, -18, 8, 8}, {-18, 5, 8, 9}, {6, 6, 10, 7}, {6, 16, 6, 5}};
        int n = 0;
        for (const auto &r : houses)
            house(vx + r[0], vy + r[1], r[2], r[3], n++);

        // The number after vz is the hue passed to addShape. The last argument chooses which copy
        // of the shape is used.
        addShape(TDemoShape::Well, 0, vx + 3, vy + 3, vz, 0);
        addShape(TDemoShape::Statue, 0, vx - 3, vy - 3, vz, 0x2C, 0);
        addShape(TDemoShape::Statue, 0, vx + 3, vy - 3, vz, 0x5A, 1);
        addShape(TDemoShape::SignPost, 0, vx + 2, vy + 23, vz, 0);
        // The lamp posts line both streets at k = -22, -14, -6, 10 and 18. The value 2 is skipped
        // because it falls inside the square.
        for (int k = -22; k <= 22; k += 8) {
            if (std::abs(k) <= 5)
                continue;
            addShape(TDemoShape::LampPost, 0, vx + 2, vy + k, vz, 0);
            addShape(TDemoShape::LampPost, 0, vx + k, vy - 2, vz, 0);
        }
        // A row of five markers at a 2-cell spacing, with a Cross in the middle.
        for (int i = 0; i < 5; ++i)
            addShape(i == 2 ? TDemoShape::Cross : TDemoShape::GraveStone, 0, vx - 21 + 2 * i, vy + 19, vz, 0, i);

        fields(vx + 28, vy - 12, 15, 25);
    }

    // Walls stand on columns x0 and x1 and on rows y0 and y1. The floor, the roof and the terrain
    // cover only x0..x1-1 and y0..y1-1. The building kind repeats every four houses.
    void house(int x0, int y0, int width, int height, int n)
    {
        const int x1 = x0 + width, y1 = y0 + height;
        const int kind = n % 4;
        const auto piece = [&](TDemoShape shape, int x, int y) { addShape(shape, kind, x, y, vz, 0); };
        piece(TDemoShape::WallCorner, x0, y0);
        for (int y = y0 + 1; y < y1; ++y) {
            piece(TDemoShape::WallWest, x0, y);
            // The east wall has a window on every third row, counting from the corner.
            piece((y - y0) % 3 == 2 ? TDemoShape::WindowWest : TDemoShape::WallWest, x1, y);
        }
        piece(TDemoShape::WallWest, x1, y0);
        const int doorX = x0 + width / 2;
        for (int x = x0 + 1; x < x1; ++x) {
            piece((x - x0) % 3 == 2 ? TDemoShape::WindowNorth : TDemoShape::WallNorth, x, y0);
            // The door sits on row y1 at the middle column, in place of a wall piece.
            if (x == doorX)
                addShape(TDemoShape::DoorNorth, n % 2, x, y1, vz, 0);
            else
                piece(TDemoShape::WallNorth, x, y1);
        }
        piece(TDemoShape::WallNorth, x0, y1);
        piece(TDemoShape::WallPost, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                world.terrain[at(x, y)] = TDemoTerrain::Cobbles;
                addShape(TDemoShape::Floor, n % 6, x, y, vz, 0, (x + y) % 2);
                // The roof is placed 20 altitude units above the floor. Both the roof and the
                // floor alternate their copy in a checkerboard.
                addShape(TDemoShape::Roof, n % 3, x, y, qint8(vz + 20), 0, (x + y) % 2);
            }
        addShape(TDemoShape::Table, 0, x0 + width / 2, y0 + height / 2, vz, 0, n % 2);
        addShape(TDemoShape::Chair, 0, x0 + width / 2 - 1, y0 + height / 2, vz, 0, 0);
        addShape(TDemoShape::Chair, 0, x0 + width / 2 + 1, y0 + height / 2, vz, 0, 1);
        addShape(TDemoShape::Bed, 0, x0 + 1, y0 + 1, vz, 0);
        addShape(TDemoShape::Bookcase, 0, x1 - 1, y0 + 1, vz, 0, n % 2);
        addShape(TDemoShape::Chest, 0, x0 + 1, y1 - 1, vz, 0, n % 2);
        addShape(TDemoShape::Barrel, 0, x1 - 1, y1 - 1, vz, 0, n % 2);
        addShape(TDemoShape::SmallItem, n % 10, x0 + width / 2, y0 + height / 2, qint8(vz + 6), 0);
    }

    // The crop kind changes every 7 rows and cycles through four kinds. The fences stand on x1 and
    // y1, one cell past the crops.
    void fields(int x0, int y0, int width, int height)
    {
        const int x1 = x0 + width, y1 = y0 + height;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                world.terrain[at(x, y)] = TDemoTerrain::Furrows;
                addShape(TDemoShape::Crop, ((y - y0) / 7) % 4, x, y, vz, 0, (x / 3) % 2);
            }
        for (int y = y0; y < y1; ++y) {
            // The west fence has a gap on the row of the east–west street.
            if (y != vy) // the gate
                addShape(TDemoShape::FenceWest, 0, x0, y, vz, 0);
            addShape(TDemoShape::FenceWest, 0, x1, y, vz, 0);
        }
        for (int x = x0; x < x1; ++x) {
            addShape(TDemoShape::FenceNorth, 0, x, y0, vz, 0);
            addShape(TDemoShape::FenceNorth, 0, x, y1, vz, 0);
        }
    }

    // A crater on the highest peak.
    void placeLava()
    {
        // The highest elevation wins. Because the comparison is strict, the first cell in
        // row-major order wins a tie.
        size_t top = 0;
        for (size_t i = 0; i < elevation.size(); ++i)
            if (elevation[i] > elevation[top])
                top = i;
        const int tx = int(top % size_t(w)), ty = int(top / size_t(w));
        // This is a disc of radius 3, checked against inside() because the peak may lie near the
        // edge. Village cells are left alone. Altitude drops by 6 but not below 0.
        for (int y = ty - 3; y <= ty + 3; ++y)
            for (int x = tx - 3; x <= tx + 3; ++x)
                if (inside(x, y) && (x - tx) * (x - tx) + (y - ty) * (y - ty) <= 9 && !reserved[at(x, y)]) {
                    world.terrain[at(x, y)] = TDemoTerrain::Lava;
                    world.z[at(x, y)] = qint8(std::max(0, world.z[at(x, y)] - 6));
                }
    }

    // Each cell takes one of its terrain's land tiles, chosen from the cell position alone. This
    // relies on the catalogue listing at least one land tile for every terrain; an empty list
    // would make cellPick take a remainder by zero.
    void chooseTiles()
    {
        std::vector<std::vector<int>> byTerrain(DemoTerrainCount);
        for (int t = 0; t < DemoTerrainCount; ++t)
            byTerrain[size_t(t)] = c.landOf(TDemoTerrain(t));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = at(x, y);
                const auto &ids = byTerrain[size_t(world.terrain[i])];
                world.tile[i] = quint16(ids[size_t(cellPick(x, y, SeedTiles, ids.size()))]);
            }
    }

    // r is one fixed draw per cell. Each chain of thresholds below is cumulative. On plain Grass,
    // for example, r below 0.015 gives a bush, 0.015..0.035 flowers, 0.035..0.075 a tuft, and so
    // on. Most cells get nothing.
    void growPlants()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = at(x, y);
                if (reserved[i])
                    continue;
                const double r = cellChance(x, y, SeedPlants);
                const double t = landHeight(i);
                const qint8 z = world.z[i];
                switch (world.terrain[i]) {
                case TDemoTerrain::Grass: {
                    const double forest = DemoNoise::fractal(x, y, 48, SeedForest);
                    // Inside forest, 40% of cells get a tree and 3% get forest litter. Trees on
                    // the higher ground are always species 1.
                    if (forest > 0.52) {
                        if (r < 0.40)
                            addTree(x, y, z, t > 0.4 ? 1 : forestSpecies(x, y));
                        else if (r < 0.43)
                            addShape(cellPick(x, y, 5, 3) == 0   ? TDemoShape::Log
                                     : cellPick(x, y, 5, 3) == 1 ? TDemoShape::Stump
                                                                 : TDemoShape::Mushrooms,
                                     0, x, y, z, 0, cellPick(x, y, 6, 4));
                    } else if (r < 0.015) {
                        addShape(TDemoShape::Bush, cellPick(x, y, 7, 3), x, y, z, 0, cellPick(x, y, 8, 4));
                    } else if (r < 0.035) {
                        addShape(TDemoShape::Flowers, cellPick(x, y, 9, 12), x, y, z, 0);
                    } else if (r < 0.075) {
                        addShape(TDemoShape::GrassTuft, 0, x, y, z, 0, cellPick(x, y, 10, 4));
                    } else if (r < 0.079) {
                        addShape(TDemoShape::Boulder, 0, x, y, z, 0, cellPick(x, y, 11, 6));
                    } else if (r < 0.080) {
                        addTree(x, y, z, 4);
                    }
                    break;
                }
                case TDemoTerrain::Dirt:
                    if (r < 0.01)
                        addShape(TDemoShape::Boulder, 0, x, y, z, 0, cellPick(x, y, 11, 6));
                    else if (r < 0.03)
                        addShape(TDemoShape::GrassTuft, 0, x, y, z, 0, cellPick(x, y, 10, 4));
                    else if (r < 0.04)
                        addShape(TDemoShape::Bush, 0, x, y, z, 0, cellPick(x, y, 8, 4));
                    break;
                case TDemoTerrain::Sand:
                    if (r < 0.015)
                        addTree(x, y, z, 3);
                    else if (r < 0.02)
                        addShape(TDemoShape::Cactus, 0, x, y, z, 0, cellPick(x, y, 12, 2));
                    else if (r < 0.03)
                        addShape(TDemoShape::Boulder, 1, x, y, z, 0, cellPick(x, y, 13, 3));
                    break;
                case TDemoTerrain::Rock:
                    if (r < 0.05)
                        addShape(TDemoShape::Boulder, 0, x, y, z, 0, cellPick(x, y, 11, 6));
                    else if (r < 0.06 && t < 0.65)
                        addTree(x, y, z, 1);
                    break;
                case TDemoTerrain::Snow:
                    if (r < 0.02)
                        addTree(x, y, z, 1);
                    else if (r < 0.03)
                        addShape(TDemoShape::Boulder, 0, x, y, z, 0, cellPick(x, y, 11, 6));
                    break;
                case TDemoTerrain::Swamp:
                    if (r < 0.08)
                        addShape(TDemoShape::Reeds, 0, x, y, z, 0, cellPick(x, y, 14, 3));
                    else if (r < 0.09)
                        addTree(x, y, z, 4);
                    else if (r < 0.11)
                        addShape(TDemoShape::Mushrooms, 0, x, y, z, 0, cellPick(x, y, 6, 4));
                    break;
                case TDemoTerrain::Water:
                    // Plants only in the shallows next to the shore.
                    if (elevation[i] > SeaLevel - 0.015) {
                        if (r < 0.04)
                            addShape(TDemoShape::Reeds, 0, x, y, z, 0, cellPick(x, y, 14, 3));
                        else if (r < 0.08)
                            addShape(TDemoShape::LilyPad, 0, x, y, z, 0, cellPick(x, y, 15, 2));
                    }
                    break;
                default:
                    break;
                }
            }
    }

    // A roll of 0..99 gives species 0 for 45% of cells, 2 for 25%, 5 for 10%, 4 for 5% and 1 for
    // the remaining 15%.
    int forestSpecies(int x, int y) const
    {
        const int roll = cellPick(x, y, 16, 100);
        return roll < 45 ? 0 : roll < 70 ? 2 : roll < 80 ? 5 : roll < 85 ? 4 : 1;
    }

    void addTree(int x, int y, qint8 z, int species) { addShape(TDemoShape::Tree, species, x, y, z, 0, cellPick(x, y, 17, 6)); }

    // Places the `copy`-th static of that shape and kind (wrapping round).
    void addShape(TDemoShape shape, int kind, int x, int y, qint8 z, qint16 hue, int copy = 0)
    {
        // The catalogue is checked before the bounds check, so a missing shape is reported even
        // for a piece that would fall off the map.
        const std::vector<int> numbers = c.staticsOf(shape, kind);
        if (numbers.empty())
            throw EMulError(QStringLiteral("demo client: no static of shape %1, kind %2").arg(int(shape)).arg(kind));
        if (!inside(x, y))
            return;
        // Several statics may share a cell. Nothing here removes or merges them.
        world.statics.push_back({quint16(numbers[size_t(copy) % numbers.size()]), qint16(x), qint16(y), z, hue});
    }

    const TDemoCatalogue &c;
    int w, h;
    TDemoWorld world;
    // This is the unclamped height from noise and dome, compared against SeaLevel by the later
    // passes.
    std::vector<double> elevation;
    std::vector<bool> reserved; // the village and its fields: no wild plants
    // The chosen village centre and its ground altitude, set by placeVillage and used by every
    // building and field piece.
    int vx = 0, vy = 0;
    qint8 vz = 0;
};

} // namespace

// The same catalogue and size always give the same world, because every random choice comes from
// fixed-seed hashes of the cell position.
TDemoWorld BuildDemoWorld(const TDemoCatalogue &catalogue, int width, int height)
{
    // Both sides must be at least 256 cells and a multiple of 8. Anything else throws before any
    // building starts.
    if (width < 256 || height < 256 || width % 8 || height % 8)
        throw EMulError(
            QStringLiteral("demo client: a map of %1 x %2 cells is too small or not made of whole blocks").arg(width).arg(height));
    return TBuilder(catalogue, width, height).build();
}

QImage TDemoWorld::heightMap() const
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Altitudes of -128..127 are shifted to grey levels 0..255, so sea level at -5 becomes
            // 123.
            const int v = z[size_t(y) * size_t(width) + size_t(x)] + 128;
            row[x] = qRgb(v, v, v);
        }
    }
    return image;
}

QImage TDemoWorld::chart() const
{
    // In this one-bit image, index 0 is white and index 1 is black. The fill with 0 starts the
    // whole chart white, and water always stays white.
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    const auto water = [&](int x, int y) {
        const TDemoTerrain t = terrain[size_t(y) * size_t(width) + size_t(x)];
        return t == TDemoTerrain::Water || t == TDemoTerrain::DeepWater;
    };
    // The last row and the last column are skipped, so the east and south neighbour reads stay in
    // bounds. Those edge pixels stay white.
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (water(x, y))
                continue;
            const bool coast = water(x + 1, y) || water(x, y + 1) || (x > 0 && water(x - 1, y)) || (y > 0 && water(x, y - 1));
            const int band = z[i] / 16;
            // Contours appear where a 16-unit altitude band changes towards the east or south
            // neighbour. For example, 31 and 32 fall in bands 1 and 2, so the cell is marked.
            // Division truncates toward zero, so every altitude from -15 to 15 shares band 0.
            const bool contour = band != z[i + 1] / 16 || band != z[i + size_t(width)] / 16;
            // Streets and house grounds are both paved.
            const bool street = terrain[i] == TDemoTerrain::Cobbles;
            if (coast || contour || street)
                image.setPixel(x, y, 1);
        }
    return image;
}
