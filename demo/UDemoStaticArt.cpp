// The pictures of the demo client's statics: plants, rocks, buildings, furniture and small items.
#include "UDemoArt.h"
#include "UDemoPaint.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

using namespace DemoPaint;

namespace {

// Used for angles throughout the static pictures.
constexpr double Pi = 3.14159265358979323846;
// Twenty altitude units at 4 pixels each gives 80 pixels. The same value also sizes the wall-like
// canvases in drawStatic.
constexpr double WallHeight = 20 * PixelsPerZ;

// Kinds 0..2 are stone, brick and wood. Any other value, including a negative one, gives plaster.
QColor material(int kind)
{
    switch (kind) {
    case 0:
        return QColor(152, 148, 140); // stone
    case 1:
        return QColor(168, 72, 48); // brick
    case 2:
        return QColor(136, 92, 52); // wood
    default:
        return QColor(224, 212, 188); // plaster
    }
}

// A point `t` of the way from a to b, raised by `up` pixels.
QPointF along(QPointF a, QPointF b, double t, double up = 0)
{
    // Linear interpolation, then a lift. Screen y grows downward, so `up` is subtracted. For
    // example, along((0,0), (10,10), 0.5, 4) = (5, 1).
    return a + (b - a) * t - QPointF(0, up);
}

// A wall face standing on the edge a-b with the pattern of its material.
void wallFace(QPainter &p, QPointF a, QPointF b, double height, int kind, bool litFace)
{
    // Unlit faces are darkened by 22 percent. The top strip between the edge and its 3-pixel shift
    // is drawn first, 25 percent lighter. The face on the shifted edge is drawn over it, so only
    // the strip's sliver stays visible.
    const QColor c = tint(material(kind), litFace ? 0 : -22);
    const QPointF up(0, -height);
    // A few pixels of thickness, shown as a lighter top.
    const QPointF depth(3, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(c, 25));
    p.drawPolygon(QPolygonF({a + up, b + up, b + up + depth, a + up + depth}));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({a + depth, b + depth, b + up + depth, a + up + depth}));
    p.setPen(QPen(tint(c, -35), 1));
    const QPointF da = a + depth, db = b + depth;
    // The pattern lines run on the shifted edge da–db, so they lie on the visible face rather than
    // its top.
    switch (kind) {
    case 0:
    case 1: { // courses of stones or bricks, joints staggered
        // Courses are 10 pixels for stone and 5 for brick. An 80-pixel wall therefore gets 7 bed
        // joints for stone (10..70) and 15 for brick.
        const double course = kind == 0 ? 10 : 5;
        for (double y = course; y < height; y += course)
            p.drawLine(along(da, db, 0, y), along(da, db, 1, y));
        const int joints = kind == 0 ? 2 : 4;
        int row = 0;
        for (double y = 0; y < height; y += course, ++row)
            for (int j = 0; j < joints; ++j) {
                // Odd rows shift the joints so they stagger. Stone (2 joints) uses t = 0.125 and
                // 0.625 on even rows and 0.25 and 0.75 on odd rows. Brick (4 joints) uses 0.0625,
                // 0.3125, … and 0.125, 0.375, ….
                const double t = (j + (row % 2 ? 0.5 : 0.25)) / joints;
                // min stops the vertical joints of the last course at the wall top when the height
                // is not a whole number of courses.
                p.drawLine(along(da, db, t, y), along(da, db, t, std::min(height, y + course)));
            }
        break;
    }
    case 2: // planks
        for (int j = 1; j < 6; ++j)
            p.drawLine(along(da, db, j / 6.0, 0), along(da, db, j / 6.0, height));
        break;
    // Beams 2 pixels above the base and 2 below the top, plus a diagonal brace rising from 10 to
    // 90 percent along the edge.
    default: // timber frame
        p.setPen(QPen(QColor(96, 60, 32), 3));
        p.drawLine(along(da, db, 0, 2), along(da, db, 1, 2));
        p.drawLine(along(da, db, 0, height - 2), along(da, db, 1, height - 2));
        p.drawLine(along(da, db, 0.1, 4), along(da, db, 0.9, height - 4));
        break;
    }
}

// A pane from 30 to 70 percent along the edge and 28 to 60 pixels up, with a cross of glazing bars
// at 50 percent and 44 pixels. It uses the same 3-pixel shift as wallFace so it lands on the face,
// and must be drawn after the wall.
void windowIn(QPainter &p, QPointF a, QPointF b)
{
    const QPointF d(3, 0);
    const QPolygonF glass({along(a, b, 0.3, 28) + d, along(a, b, 0.7, 28) + d, along(a, b, 0.7, 60) + d, along(a, b, 0.3, 60) + d});
    p.setPen(QPen(QColor(88, 56, 32), 2));
    p.setBrush(QColor(72, 112, 160));
    p.drawPolygon(glass);
    p.drawLine(along(a, b, 0.5, 28) + d, along(a, b, 0.5, 60) + d);
    p.drawLine(along(a, b, 0.3, 44) + d, along(a, b, 0.7, 44) + d);
}

// Draws only the door leaf, with no wall behind it: 10 to 90 percent along the edge and 68 pixels
// tall. Kind 0 is wood and any other kind iron grey. Board lines fall at t = 0.3, 0.5 and 0.7, and
// the handle at 75 percent, 32 pixels up.
void door(QPainter &p, QPointF a, QPointF b, int kind)
{
    const QColor c = kind == 0 ? QColor(128, 80, 40) : QColor(96, 100, 108);
    const QPointF d(3, 0);
    p.setPen(QPen(tint(c, -40), 1.5));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({along(a, b, 0.1) + d, along(a, b, 0.9) + d, along(a, b, 0.9, 68) + d, along(a, b, 0.1, 68) + d}));
    for (int j = 1; j < 4; ++j)
        p.drawLine(along(a, b, 0.1 + 0.2 * j) + d, along(a, b, 0.1 + 0.2 * j, 68) + d);
    p.setBrush(QColor(224, 192, 64));
    p.drawEllipse(along(a, b, 0.75, 32) + d, 1.6, 1.6);
}

// Kind 0 is a wooden fence: three 30-pixel posts with rails at 10 and 24 pixels. Any other kind
// gives nine iron bars an eighth apart, with one rail at 26 pixels.
void fence(QPainter &p, QPointF a, QPointF b, int kind)
{
    if (kind == 0) {
        p.setPen(QPen(QColor(120, 84, 48), 2.5));
        for (double t : {0.05, 0.5, 0.95})
            p.drawLine(along(a, b, t), along(a, b, t, 30));
        p.setPen(QPen(QColor(152, 108, 64), 2));
        p.drawLine(along(a, b, 0, 10), along(a, b, 1, 10));
        p.drawLine(along(a, b, 0, 24), along(a, b, 1, 24));
    } else {
        p.setPen(QPen(QColor(64, 64, 72), 1.5));
        for (int j = 0; j <= 8; ++j)
            p.drawLine(along(a, b, j / 8.0), along(a, b, j / 8.0, 30));
        p.setPen(QPen(QColor(88, 88, 96), 2));
        p.drawLine(along(a, b, 0, 26), along(a, b, 1, 26));
    }
}

// A leafy crown of overlapping blobs around `at`.
void crown(QPainter &p, TDemoRandom &random, QPointF at, double rx, double ry, QColor leaf, int blobs)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < blobs; ++i) {
        // Centres lie at a random angle and at up to 0.7 of each radius from `at`. The radius is
        // 0.35..0.65 of rx, and vertical radii are scaled by ry/rx. Random values are drawn in a
        // fixed order, so one generator state always gives the same crown.
        const double a = random.unit() * 2 * Pi;
        const double d = random.unit();
        const QPointF c = at + QPointF(std::cos(a) * rx * d * 0.7, std::sin(a) * ry * d * 0.7);
        const double r = (0.35 + random.unit() * 0.3) * rx;
        // Lower blobs are in shade.
        p.setBrush(jitter(tint(leaf, c.y() > at.y() ? -20 : 10), random, 10));
        p.drawEllipse(c, r, r * ry / rx);
    }
}

void tree(QPainter &p, TDemoRandom &random, const TCell &cell, int species, double scale)
{
    // species 0 and 5 share the oak shape, with 5 adding apples. Any species outside 0..3 and 5
    // becomes a dead tree. `scale` multiplies heights and crown sizes, while trunk widths and pen
    // widths stay fixed.
    const QPointF base = cell.centre;
    const QColor bark(96, 64, 36);
    // The trunk stands on the cell centre and narrows to 60 percent of its base width at the top.
    auto trunk = [&](double height, double width, const QColor &color) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({base + QPointF(-width, 0), base + QPointF(width, 0), base + QPointF(width * 0.6, -height),
                                 base + QPointF(-width * 0.6, -height)}));
    };
    switch (species) {
    case 0: // oak
    case 5: // apple
        trunk(50 * scale, 4.5, bark);
        // The crown centre is 68*scale up, above the trunk top at 50*scale, so the lower blobs
        // hide the trunk's end.
        crown(p, random, base - QPointF(0, 68 * scale), 26 * scale, 22 * scale, QColor(40, 100, 32), 16);
        if (species == 5) {
            p.setBrush(QColor(216, 32, 32));
            // Ten apples scattered within ±18 horizontally and ±14 vertically of the crown centre,
            // both scaled.
            for (int i = 0; i < 10; ++i)
                p.drawEllipse(base - QPointF(random.range(-18, 18) * scale, (68 + random.range(-14, 14)) * scale), 2, 2);
        }
        break;
    case 1: { // pine
        trunk(30 * scale, 3.5, bark);
        // Four overlapping triangles, each 18*scale higher, 5*scale narrower and 30*scale tall. At
        // scale 1, layer 0 spans ±26 at y 24 with its apex at 54, and layer 3 spans ±11 at 78 with
        // its apex at 108.
        for (int layer = 0; layer < 4; ++layer) {
            const double y = (24 + layer * 18) * scale;
            const double w = (26 - layer * 5) * scale;
            p.setBrush(jitter(QColor(32, 88, 48), random, 8));
            p.drawPolygon(QPolygonF({base - QPointF(w, y), base - QPointF(-w, y), base - QPointF(0, y + 30 * scale)}));
        }
        break;
    }
    case 2: { // birch
        trunk(70 * scale, 3, QColor(228, 224, 212));
        p.setBrush(QColor(40, 40, 40));
        // Six dark bark marks at random heights from 6 to 64 (scaled), each just left of the
        // trunk's axis.
        for (int i = 0; i < 6; ++i)
            p.drawRect(QRectF(base.x() - 2, base.y() - random.range(6, 64) * scale, 3, 1.5));
        crown(p, random, base - QPointF(0, 78 * scale), 17 * scale, 26 * scale, QColor(112, 168, 56), 14);
        break;
    }
    case 3: { // palm
        QPainterPath stem;
        stem.moveTo(base);
        const QPointF top = base + QPointF(10 * scale, -84 * scale);
        stem.quadTo(base + QPointF(-6, -50 * scale), top);
        p.setPen(QPen(QColor(136, 104, 64), 5 * scale, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stem);
        p.setPen(QPen(QColor(48, 136, 48), 4, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 7; ++i) {
            // Seven fronds at angles from π to 2π in π/6 steps, plus up to 0.2 of jitter. cos fans
            // them from left to right. Since sin is about -1..0 there, the end y of −6·sin + 12
            // droops about 12..18 (scaled) below the top.
            const double a = Pi + i * Pi / 6 + random.unit() * 0.2;
            QPainterPath frond;
            frond.moveTo(top);
            frond.quadTo(top + QPointF(std::cos(a) * 16, -14) * scale, top + QPointF(std::cos(a) * 30, std::sin(a) * -6 + 12) * scale);
            p.drawPath(frond);
        }
        break;
    }
    default: { // dead tree: a few forks of bare branches
        p.setPen(QPen(QColor(88, 72, 60), 4, Qt::SolidLine, Qt::RoundCap));
        // Breadth-first branching from one upward tip. Each level draws every tip's branch and
        // splits it into two tips turned 0.5..0.8 rad left and right. Four levels make 1+2+4+8 =
        // 15 branches of length 40, 24.8, 15.4 and 9.5 times scale, with pen widths 4, 3, 2 and 1.
        std::vector<std::pair<QPointF, double>> tips{{base, -Pi / 2}};
        double length = 40 * scale;
        for (int level = 0; level < 4; ++level) {
            std::vector<std::pair<QPointF, double>> next;
            for (const auto &[at, angle] : tips) {
                const QPointF end = at + QPointF(std::cos(angle), std::sin(angle)) * length;
                p.drawLine(at, end);
                next.push_back({end, angle - 0.5 - random.unit() * 0.3});
                next.push_back({end, angle + 0.5 + random.unit() * 0.3});
            }
            tips = next;
            length *= 0.62;
            p.setPen(QPen(QColor(88, 72, 60), std::max(1.0, 3.0 - level), Qt::SolidLine, Qt::RoundCap));
        }
        break;
    }
    }
}

// A nine-point outline at 0.75..1.05 × size, flattened vertically to 0.75. Points on the upper
// half (sin < 0) are raised a further 0.3 × size, so the rock bulges above its centre. It is
// shaded light at the upper left and dark at the lower right.
void boulder(QPainter &p, TDemoRandom &random, QPointF at, double size, QColor color)
{
    QPolygonF outline;
    for (int i = 0; i < 9; ++i) {
        const double a = i * 2 * Pi / 9;
        const double r = size * (0.75 + random.unit() * 0.3);
        outline << at + QPointF(std::cos(a) * r, std::sin(a) * r * 0.75 - (std::sin(a) < 0 ? size * 0.3 : 0));
    }
    QLinearGradient g(at - QPointF(size, size), at + QPointF(size, size));
    g.setColorAt(0, tint(color, 25));
    g.setColorAt(1, tint(color, -35));
    p.setPen(QPen(tint(color, -50), 1));
    p.setBrush(g);
    p.drawPolygon(outline);
}

void flowers(QPainter &p, TDemoRandom &random, QPointF at, int colour)
{
    static const QColor petals[] = {QColor(224, 40, 40),  QColor(240, 208, 40), QColor(64, 96, 224),   QColor(240, 240, 240),
                                    QColor(152, 64, 200), QColor(240, 136, 32), QColor(240, 128, 176), QColor(200, 200, 200),
                                    QColor(224, 72, 120), QColor(96, 200, 224), QColor(248, 248, 144), QColor(176, 40, 64)};
    for (int i = 0; i < 6; ++i) {
        const QPointF stem = at + QPointF(random.range(-12, 12), random.range(-5, 5));
        const QPointF head = stem - QPointF(random.range(-2, 2), random.range(6, 12));
        p.setPen(QPen(QColor(48, 120, 40), 1.2));
        p.drawLine(stem, head);
        p.setPen(Qt::NoPen);
        p.setBrush(colour == 11 ? petals[random.range(0, 10)] : petals[colour]);
        for (int k = 0; k < 5; ++k)
            p.drawEllipse(head + QPointF(std::cos(k * 2 * Pi / 5) * 2, std::sin(k * 2 * Pi / 5) * 2), 1.6, 1.6);
        p.setBrush(QColor(248, 216, 64));
        p.drawEllipse(head, 1, 1);
    }
}

// kind indexes the six colours, so it is used in 0..5: planks, flagstones, marble, red carpet,
// blue carpet, and straw for 5.
void floorTile(QPainter &p, TDemoRandom &random, const TCell &cell, int kind)
{
    static const QColor colours[] = {QColor(160, 112, 64), QColor(144, 140, 132), QColor(232, 228, 220),
                                     QColor(168, 32, 40),  QColor(40, 64, 152),   QColor(216, 192, 96)};
    const QColor c = colours[kind];
    const QPolygonF diamond({cell.top, cell.right, cell.bottom, cell.left});
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(diamond);
    p.setPen(QPen(tint(c, -30), 1));
    switch (kind) {
    case 0: // planks along the x axis
        for (int j = 1; j < 5; ++j)
            p.drawLine(along(cell.left, cell.top, j / 5.0), along(cell.bottom, cell.right, j / 5.0));
        break;
    case 1: // flagstones
        for (int j = 1; j < 3; ++j) {
            p.drawLine(along(cell.left, cell.top, j / 3.0), along(cell.bottom, cell.right, j / 3.0));
            // Two lines in each direction, at thirds, cut the diamond into a 3×3 grid of
            // flagstones.
            p.drawLine(along(cell.top, cell.right, j / 3.0), along(cell.left, cell.bottom, j / 3.0));
        }
        break;
    case 2: // marble veins
        p.setPen(QPen(QColor(176, 176, 184), 1));
        for (int j = 0; j < 4; ++j) {
            const QPointF a = cell.centre + QPointF(random.range(-14, 14), random.range(-10, 10));
            p.drawLine(a, a + QPointF(random.range(-8, 8), random.range(-5, 5)));
        }
        break;
    case 3:
    case 4: { // carpet with a border
        p.setPen(QPen(QColor(224, 184, 72), 2));
        p.setBrush(Qt::NoBrush);
        // Each corner is moved 15 percent towards the opposite one, giving an inner diamond for
        // the carpet's border.
        p.drawPolygon(QPolygonF({along(cell.top, cell.bottom, 0.15), along(cell.right, cell.left, 0.15), along(cell.bottom, cell.top, 0.15),
                                 along(cell.left, cell.right, 0.15)}));
        break;
    }
    default: // straw
        // Thirty short strokes within ±16 by ±8 of the centre, each varied by up to 30 per
        // channel.
        for (int j = 0; j < 30; ++j) {
            p.setPen(jitter(c, random, 30));
            const QPointF a = cell.centre + QPointF(random.range(-16, 16), random.range(-8, 8));
            p.drawLine(a, a + QPointF(random.range(-4, 4), random.range(-2, 2)));
        }
        break;
    }
}

// kind 0..2 selects slate, thatch or tile colours. Five courses join the top–left and right–bottom
// edges. A lighter line picks out the top–right ridge.
void roofTile(QPainter &p, const TCell &cell, int kind)
{
    static const QColor colours[] = {QColor(72, 80, 96), QColor(200, 168, 88), QColor(152, 72, 48)};
    const QColor c = colours[kind];
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({cell.top, cell.right, cell.bottom, cell.left}));
    p.setPen(QPen(tint(c, -35), 1.5));
    for (int j = 1; j < 6; ++j)
        p.drawLine(along(cell.top, cell.left, j / 6.0), along(cell.right, cell.bottom, j / 6.0));
    p.setPen(QPen(tint(c, 25), 1));
    p.drawLine(cell.top, cell.right);
}

void smallItem(QPainter &p, TDemoRandom &random, const TCell &cell, int kind)
{
    const QPointF c = cell.centre;
    switch (kind) {
    case 0: // ore
        for (int i = 0; i < 5; ++i)
            boulder(p, random, c + QPointF(random.range(-6, 6), random.range(-3, 3)), 4, QColor(112, 96, 88));
        break;
    case 1: // ingots
        for (int i = 0; i < 3; ++i)
            isoBox(p, cell, 0.22, 3, QColor(176, 176, 184), 3.0 * i);
        break;
    case 2: // gold coins
        p.setPen(QPen(QColor(168, 128, 24), 0.8));
        for (int i = 0; i < 9; ++i) {
            p.setBrush(jitter(QColor(240, 200, 48), random, 12));
            // Each later coin sits half a pixel higher than the one before and is drawn over it,
            // which piles the nine coins up.
            p.drawEllipse(c + QPointF(random.range(-7, 7), random.range(-4, 3) - i * 0.5), 3, 1.6);
        }
        break;
    case 3:
    case 4:
    case 5: { // gems
        // Kind 3 is red, 4 green and 5 blue. The lighter triangle at the top is the facet catching
        // the light.
        const QColor g = kind == 3 ? QColor(216, 24, 48) : kind == 4 ? QColor(32, 184, 88) : QColor(40, 72, 224);
        p.setPen(QPen(tint(g, -40), 0.8));
        p.setBrush(g);
        p.drawPolygon(QPolygonF({c + QPointF(0, -8), c + QPointF(5, -3), c + QPointF(0, 2), c + QPointF(-5, -3)}));
        p.setBrush(tint(g, 50));
        p.drawPolygon(QPolygonF({c + QPointF(0, -8), c + QPointF(2, -4), c + QPointF(-2, -4)}));
        break;
    }
    case 6: // bottle
        p.setPen(QPen(QColor(24, 72, 32), 0.8));
        p.setBrush(QColor(48, 144, 72));
        p.drawRoundedRect(QRectF(c.x() - 3, c.y() - 12, 6, 11), 2, 2);
        p.drawRect(QRectF(c.x() - 1, c.y() - 16, 2, 4));
        break;
    case 7: // apple
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(208, 32, 32));
        p.drawEllipse(c - QPointF(0, 4), 4, 3.6);
        p.setBrush(QColor(64, 144, 48));
        p.drawEllipse(c - QPointF(-2, 9), 2, 1);
        break;
    case 8: // bread
        p.setPen(QPen(QColor(120, 72, 32), 0.8));
        p.setBrush(QColor(200, 144, 72));
        p.drawEllipse(c - QPointF(0, 3), 9, 5);
        break;
    default: // book
        // Any kind above 8 draws a flat 3-pixel red box.
        isoBox(p, cell, 0.25, 3, QColor(128, 32, 32));
        break;
    }
}

} // namespace

namespace DemoArt {

// variant packs two values, kind = variant / 16 and copy = variant % 16. For example, variant 0x23
// gives kind 2 and copy 3. The generator is seeded from the tile number, so a number always draws
// the same picture. The canvas defaults to 44×44 and grows by shape to leave room above the floor
// cell.
QImage drawStatic(const TDemoStaticTile &tile)
{
    const int kind = tile.variant / 16;
    const int copy = tile.variant % 16;
    // For example, number 1 seeds 2654435761 + 99 = 2654435860.
    TDemoRandom random(quint64(tile.number) * 2654435761ull + 99);
    int w = 44, h = 44;
    switch (tile.shape) {
    case TDemoShape::Tree:
        w = 72, h = 150;
        break;
    case TDemoShape::WallWest:
    case TDemoShape::WallNorth:
    case TDemoShape::WallCorner:
    case TDemoShape::WallPost:
    case TDemoShape::WindowWest:
    case TDemoShape::WindowNorth:
    case TDemoShape::DoorWest:
    case TDemoShape::DoorNorth:
    case TDemoShape::Column:
    case TDemoShape::LampPost:
    case TDemoShape::Statue:
        // 44 for the cell plus 80 for the wall plus 4 spare gives 128 rows.
        h = 44 + int(WallHeight) + 4;
        break;
    case TDemoShape::FenceWest:
    case TDemoShape::FenceNorth:
        h = 80;
        break;
    case TDemoShape::Bush:
    case TDemoShape::Boulder:
    case TDemoShape::Crate:
    case TDemoShape::Barrel:
    case TDemoShape::Chest:
    case TDemoShape::Table:
    case TDemoShape::Chair:
    case TDemoShape::Bench:
    case TDemoShape::Bed:
    case TDemoShape::Anvil:
    case TDemoShape::GraveStone:
    case TDemoShape::Log:
    case TDemoShape::Stump:
        h = 72;
        break;
    case TDemoShape::Reeds:
    case TDemoShape::Cactus:
    case TDemoShape::Brazier:
    case TDemoShape::Crop:
    case TDemoShape::Cross:
        h = 90;
        break;
    case TDemoShape::Bookcase:
    case TDemoShape::SignPost:
    case TDemoShape::Well:
        h = 120;
        break;
    default:
        break;
    }
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The cell sits at the canvas bottom, so every extra row of a tall canvas is headroom above
    // the floor.
    const TCell cell = cellIn(w, h);
    const QPointF c = cell.centre;
    switch (tile.shape) {
    case TDemoShape::Tree:
        // copy grows the tree by 5 percent a step: copy 0 is 0.85 and copy 3 is 1.0.
        tree(p, random, cell, kind, 0.85 + 0.05 * copy);
        break;
    case TDemoShape::Bush: {
        // Kind 0 is a plain bush. Kind 1 adds dark red berries and any higher kind pink blossom.
        crown(p, random, c - QPointF(0, 10), 16, 11, kind == 0 ? QColor(48, 112, 40) : QColor(40, 100, 36), 12);
        if (kind > 0) {
            p.setBrush(kind == 1 ? QColor(176, 24, 64) : QColor(240, 152, 200));
            for (int i = 0; i < 12; ++i)
                p.drawEllipse(c - QPointF(random.range(-12, 12), random.range(2, 18)), 1.5, 1.5);
        }
        break;
    }
    case TDemoShape::Boulder: {
        const QColor stone = kind == 0 ? QColor(128, 124, 120) : QColor(196, 152, 104);
        // copy enlarges the rock by one pixel each. Kind 0 is grey and the others sandstone.
        boulder(p, random, c - QPointF(0, 8), 11 + copy, stone);
        break;
    }
    case TDemoShape::GrassTuft:
        for (int i = 0; i < 14; ++i) {
            p.setPen(QPen(jitter(QColor(72, 144, 48), random, 16), 1));
            const QPointF root = c + QPointF(random.range(-8, 8), random.range(-3, 3));
            p.drawLine(root, root + QPointF(random.range(-4, 4), -random.range(5, 12)));
        }
        break;
    case TDemoShape::Flowers:
        flowers(p, random, c, kind);
        break;
    case TDemoShape::Mushrooms:
        for (int i = 0; i < 3; ++i) {
            const QPointF at = c + QPointF(random.range(-8, 8), random.range(-3, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(232, 224, 200));
            p.drawRect(QRectF(at.x() - 1, at.y() - 5, 2, 5));
            // Odd copies have red caps and even ones brown. Qt measures angles in sixteenths of a
            // degree, so 0..180*16 draws the upper half of the ellipse.
            p.setBrush(copy % 2 ? QColor(200, 40, 32) : QColor(152, 104, 56));
            p.drawChord(QRectF(at.x() - 4, at.y() - 8, 8, 6), 0, 180 * 16);
        }
        break;
    case TDemoShape::Log: {
        p.setPen(QPen(QColor(72, 48, 28), 1));
        p.setBrush(QColor(120, 84, 48));
        // Only the offset is scaled by 0.6. copy 0 runs the log down to the right, from (−9.6,
        // −4.8) to (9.6, 4.8). copy 1 flips the slope. The end grain is drawn at b.
        const QPointF a = c + QPointF(-16, -8 + copy * 16) * 0.6, b = c + QPointF(16, 8 - copy * 16) * 0.6;
        QPainterPath path;
        path.moveTo(a - QPointF(0, 6));
        path.lineTo(b - QPointF(0, 6));
        path.lineTo(b + QPointF(0, 3));
        path.lineTo(a + QPointF(0, 3));
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(QColor(200, 160, 104));
        p.drawEllipse(b - QPointF(0, 1.5), 3, 4.5);
        break;
    }
    case TDemoShape::Stump:
        p.setPen(QPen(QColor(72, 48, 28), 1));
        p.setBrush(QColor(112, 76, 44));
        p.drawRect(QRectF(c.x() - 7, c.y() - 14, 14, 14));
        p.setBrush(QColor(200, 160, 104));
        p.drawEllipse(QPointF(c.x(), c.y() - 14), 7, 3.5);
        break;
    case TDemoShape::Reeds:
        for (int i = 0; i < 9; ++i) {
            const QPointF root = c + QPointF(random.range(-10, 10), random.range(-3, 3));
            const QPointF top = root - QPointF(random.range(-3, 3), random.range(20, 40));
            p.setPen(QPen(QColor(104, 136, 56), 1.2));
            p.drawLine(root, top);
            p.setPen(QPen(QColor(104, 64, 32), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(top + QPointF(0, 2), top + QPointF(0, 7));
        }
        break;
    case TDemoShape::LilyPad:
        p.setPen(QPen(QColor(24, 88, 32), 0.8));
        p.setBrush(QColor(56, 144, 56));
        for (int i = 0; i < 3; ++i)
            p.drawPie(QRectF(c.x() - 14 + i * 9, c.y() - 6 + (i % 2) * 5, 10, 6), 30 * 16, 320 * 16);
        if (copy == 1) {
            p.setBrush(QColor(240, 176, 208));
            p.drawEllipse(c + QPointF(-5, -1), 2.5, 2);
        }
        break;
    case TDemoShape::Cactus:
        p.setPen(QPen(QColor(24, 80, 40), 1));
        p.setBrush(QColor(56, 136, 64));
        p.drawRoundedRect(QRectF(c.x() - 4, c.y() - 44, 8, 44), 4, 4);
        p.drawRoundedRect(QRectF(c.x() - 13, c.y() - 32, 6, 16), 3, 3);
        p.drawRoundedRect(QRectF(c.x() + 6, c.y() - 38, 6, 14), 3, 3);
        break;
    case TDemoShape::WallWest:
        // The west wall uses the left–top edge and is lit. The north wall uses the top–right edge
        // and is shaded. The corner draws both, west first.
        wallFace(p, cell.left, cell.top, WallHeight, kind, true);
        break;
    case TDemoShape::WallNorth:
        wallFace(p, cell.top, cell.right, WallHeight, kind, false);
        break;
    case TDemoShape::WallCorner:
        wallFace(p, cell.left, cell.top, WallHeight, kind, true);
        wallFace(p, cell.top, cell.right, WallHeight, kind, false);
        break;
    case TDemoShape::WallPost:
        // A post is two stubs, each 15 percent of an edge meeting at the top corner.
        wallFace(p, along(cell.top, cell.left, 0.15), cell.top, WallHeight, kind, true);
        wallFace(p, cell.top, along(cell.top, cell.right, 0.15), WallHeight, kind, false);
        break;
    case TDemoShape::WindowWest:
        wallFace(p, cell.left, cell.top, WallHeight, kind, true);
        windowIn(p, cell.left, cell.top);
        break;
    case TDemoShape::WindowNorth:
        wallFace(p, cell.top, cell.right, WallHeight, kind, false);
        windowIn(p, cell.top, cell.right);
        break;
    case TDemoShape::DoorWest:
        door(p, cell.left, cell.top, kind);
        break;
    case TDemoShape::DoorNorth:
        door(p, cell.top, cell.right, kind);
        break;
    case TDemoShape::Floor:
        floorTile(p, random, cell, kind);
        break;
    case TDemoShape::Roof:
        roofTile(p, cell, kind);
        break;
    case TDemoShape::FenceWest:
        fence(p, cell.left, cell.top, kind);
        break;
    case TDemoShape::FenceNorth:
        fence(p, cell.top, cell.right, kind);
        break;
    case TDemoShape::Crate:
        // A single box half the cell's footprint and 22 pixels tall. copy only lightens the wood.
        isoBox(p, cell, 0.5, 22, copy ? QColor(168, 128, 80) : QColor(144, 104, 60));
        break;
    case TDemoShape::Barrel: {
        const QColor wood = copy ? QColor(136, 88, 48) : QColor(112, 72, 40);
        p.setPen(Qt::NoPen);
        // A horizontal gradient across the 20-pixel body with a highlight at 40 percent. Body,
        // bottom rim and a lighter lid are drawn in that order, then two hoops at 8 and 22 pixels.
        QLinearGradient g(c.x() - 10, 0, c.x() + 10, 0);
        g.setColorAt(0, tint(wood, -20));
        g.setColorAt(0.4, tint(wood, 20));
        g.setColorAt(1, tint(wood, -40));
        p.setBrush(g);
        p.drawRect(QRectF(c.x() - 10, c.y() - 30, 20, 30));
        p.drawEllipse(QPointF(c.x(), c.y()), 10, 4);
        p.setBrush(tint(wood, 10));
        p.drawEllipse(QPointF(c.x(), c.y() - 30), 10, 4);
        p.setPen(QPen(QColor(72, 72, 80), 1.5));
        p.drawLine(QPointF(c.x() - 10, c.y() - 8), QPointF(c.x() + 10, c.y() - 8));
        p.drawLine(QPointF(c.x() - 10, c.y() - 22), QPointF(c.x() + 10, c.y() - 22));
        break;
    }
    case TDemoShape::Chest:
        isoBox(p, cell, 0.45, 14, copy ? QColor(112, 64, 40) : QColor(96, 56, 32));
        // A 4-pixel gold band lifted 14 pixels, so it sits exactly on the 14-pixel body.
        isoBox(p, cell, 0.45, 4, QColor(208, 168, 56), 14);
        break;
    case TDemoShape::Table:
        p.setPen(QPen(QColor(96, 64, 36), 2));
        // The four legs stand at ±14 horizontally and ±8 vertically from the centre. The top is
        // lifted 22 pixels, their full length.
        for (QPointF leg : {QPointF(-14, 0), QPointF(14, 0), QPointF(0, 8), QPointF(0, -8)})
            p.drawLine(c + leg, c + leg - QPointF(0, 22));
        isoBox(p, cell, 0.75, 3, copy ? QColor(160, 112, 64) : QColor(136, 92, 52), 22);
        break;
    case TDemoShape::Chair:
        isoBox(p, cell, 0.35, 14, QColor(136, 92, 52));
        // A 14-pixel seat with an 18-pixel back standing on it. copy 0 makes the back slightly
        // narrower than the seat.
        isoBox(p, cell, copy ? 0.35 : 0.3, 18, QColor(120, 80, 44), 14);
        break;
    case TDemoShape::Bench:
        isoBox(p, cell, 0.6, 12, QColor(128, 88, 48));
        break;
    case TDemoShape::Bed:
        isoBox(p, cell, 0.85, 10, QColor(176, 40, 48));
        // The pillow is lifted 10 pixels, onto the top of the 10-pixel mattress.
        isoBox(p, cell, 0.3, 3, QColor(240, 240, 232), 10);
        break;
    case TDemoShape::Bookcase: {
        isoBox(p, cell, 0.6, 60, QColor(112, 72, 40));
        static const QColor spines[] = {QColor(160, 32, 32), QColor(40, 88, 152), QColor(48, 120, 48), QColor(184, 152, 56)};
        for (int shelf = 0; shelf < 4; ++shelf)
            for (int b = 0; b < 5; ++b) {
                p.setBrush(spines[(b + shelf + copy) % 4]);
                // Four shelves 14 pixels apart. Each of the five books steps 2.4 pixels right and
                // up to follow the box's slanted face. The colour cycles through (b + shelf +
                // copy) mod 4, so copies shuffle the spines.
                const QPointF at = c + QPointF(-12 + b * 2.4, 12 - b * 2.4 - 4 - shelf * 14);
                p.drawRect(QRectF(at.x(), at.y() - 9, 2, 9));
            }
        break;
    }
    case TDemoShape::LampPost:
        p.setPen(QPen(QColor(48, 48, 56), 3));
        p.drawLine(c, c - QPointF(0, 70));
        p.setPen(QPen(QColor(48, 48, 56), 1));
        p.setBrush(QColor(248, 224, 120));
        // The lantern box spans 70 to 84 pixels up, so it sits on the pole's top.
        p.drawRect(QRectF(c.x() - 5, c.y() - 84, 10, 14));
        break;
    case TDemoShape::Brazier: {
        isoBox(p, cell, 0.35, 18, QColor(80, 76, 72));
        QRadialGradient fire(c - QPointF(0, 30), 14);
        fire.setColorAt(0, QColor(255, 240, 120));
        fire.setColorAt(1, QColor(232, 72, 16));
        p.setBrush(fire);
        // The flame rises from the 18-pixel bowl to a 48-pixel tip. The radial gradient is centred
        // 30 pixels up.
        p.drawPolygon(QPolygonF({c - QPointF(9, 20), c - QPointF(-9, 20), c - QPointF(-4, 36), c - QPointF(0, 48), c - QPointF(4, 34)}));
        break;
    }
    case TDemoShape::SignPost:
        p.setPen(QPen(QColor(104, 72, 40), 3));
        p.drawLine(c, c - QPointF(0, 64));
        p.setPen(QPen(QColor(72, 48, 28), 1));
        p.setBrush(QColor(176, 136, 80));
        p.drawRect(QRectF(c.x() - 14, c.y() - 62, 28, 16));
        break;
    case TDemoShape::Well:
        isoBox(p, cell, 0.7, 16, QColor(140, 136, 128));
        p.setBrush(QColor(40, 72, 120));
        p.drawEllipse(c - QPointF(0, 16), 10, 10);
        p.setPen(QPen(QColor(104, 72, 40), 2.5));
        // Two posts 14 pixels either side of the centre run from the rim at 16 pixels up to 52
        // pixels. The red roof spans 50 to 70.
        p.drawLine(c - QPointF(14, 16), c - QPointF(14, 52));
        p.drawLine(c - QPointF(-14, 16), c - QPointF(-14, 52));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(152, 72, 48));
        p.drawPolygon(QPolygonF({c - QPointF(22, 50), c - QPointF(-22, 50), c - QPointF(0, 70)}));
        break;
    case TDemoShape::Anvil:
        isoBox(p, cell, 0.25, 10, QColor(80, 80, 88));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(88, 88, 96));
        // The anvil's top is 10 to 16 pixels up and juts further left, to 20, than right.
        p.drawPolygon(
            QPolygonF({c - QPointF(14, 10), c - QPointF(-10, 10), c - QPointF(-12, 16), c - QPointF(16, 16), c - QPointF(20, 13)}));
        break;
    case TDemoShape::Statue: {
        // Pure greys, so that a partial hue recolours the whole figure.
        isoBox(p, cell, 0.55, 14, QColor(136, 136, 136));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(176, 176, 176));
        p.drawEllipse(c - QPointF(0, 64), 5, 6);
        p.drawPolygon(QPolygonF({c - QPointF(8, 56), c - QPointF(-8, 56), c - QPointF(-6, 14), c - QPointF(6, 14)}));
        p.setBrush(QColor(144, 144, 144));
        // copy picks the arm's side: right of the body for any nonzero copy, left for copy 0.
        p.drawRect(QRectF(c.x() + (copy ? 8 : -12), c.y() - 56, 4, 28));
        break;
    }
    case TDemoShape::SmallItem:
        smallItem(p, random, cell, kind);
        break;
    case TDemoShape::Crop: {
        // Only copy 1 is ripe. Six plants stand 5 pixels apart, from −12 to +13.
        const bool ripe = copy == 1;
        for (int i = 0; i < 6; ++i) {
            const QPointF root = c + QPointF(-12 + i * 5, random.range(-4, 4));
            switch (kind) {
            case 0: // wheat
                p.setPen(QPen(ripe ? QColor(216, 184, 72) : QColor(120, 176, 64), 1.2));
                p.drawLine(root, root - QPointF(0, ripe ? 26 : 16));
                p.drawEllipse(root - QPointF(0, ripe ? 28 : 18), 1.5, 3);
                break;
            case 1: // corn
                p.setPen(QPen(QColor(72, 144, 48), 2));
                p.drawLine(root, root - QPointF(0, ripe ? 44 : 24));
                if (ripe) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(240, 208, 72));
                    p.drawEllipse(root - QPointF(-2, 26), 2, 5);
                }
                break;
            case 2: // cabbage
                p.setPen(Qt::NoPen);
                p.setBrush(ripe ? QColor(128, 184, 96) : QColor(96, 160, 72));
                // Fruit grows only on the even plants 0, 2 and 4, three per tile.
                if (i % 2 == 0)
                    p.drawEllipse(root - QPointF(0, 4), ripe ? 6 : 4, ripe ? 5 : 3);
                break;
            default: // pumpkin
                p.setPen(QPen(QColor(64, 120, 40), 1));
                p.drawLine(root, root + QPointF(5, -2));
                if (i % 2 == 0) {
                    p.setPen(QPen(QColor(168, 80, 16), 0.8));
                    p.setBrush(ripe ? QColor(232, 128, 24) : QColor(152, 176, 64));
                    p.drawEllipse(root - QPointF(0, 4), ripe ? 6 : 3, ripe ? 4.5 : 2.5);
                }
                break;
            }
        }
        break;
    }
    case TDemoShape::Column: {
        // kind indexes the three stones, marble, grey stone and wood, so it is used in 0..2.
        static const QColor stone[] = {QColor(232, 228, 220), QColor(150, 146, 140), QColor(136, 92, 52)};
        QLinearGradient g(c.x() - 8, 0, c.x() + 8, 0);
        g.setColorAt(0, tint(stone[kind], -20));
        g.setColorAt(0.35, tint(stone[kind], 20));
        g.setColorAt(1, tint(stone[kind], -40));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(QRectF(c.x() - 7, c.y() - 76, 14, 74));
        // The base and capital boxes sit at lifts 0 and 76, framing the 74-pixel shaft that spans
        // 2 to 76.
        isoBox(p, cell, 0.45, 5, stone[kind]);
        isoBox(p, cell, 0.45, 5, stone[kind], 76);
        break;
    }
    case TDemoShape::GraveStone:
        p.setPen(QPen(QColor(80, 80, 84), 1));
        // Each copy makes the stone 8 bluer and 3 pixels taller.
        p.setBrush(QColor(144, 144, 148 + copy * 8));
        p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 22 - copy * 3, 16, 22 + copy * 3), 6, 6);
        p.drawLine(c - QPointF(4, 14), c - QPointF(-4, 14));
        break;
    case TDemoShape::Cross:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 84, 48));
        p.drawRect(QRectF(c.x() - 2, c.y() - 40, 4, 40));
        p.drawRect(QRectF(c.x() - 10, c.y() - 32, 20, 4));
        break;
    }
    // Ends painting before the image is written directly and converted.
    p.end();
    // The encoder takes pixel (0, 0) as the transparent colour: keep it black.
    image.setPixel(0, 0, qRgb(0, 0, 0));
    return toClient(image);
}

} // namespace DemoArt
