// The demo client's gumps: a scroll, a stone frame, buttons, check boxes, a paperdoll, spell icons, a compass and gauges.
#include "UDemoArt.h"
#include "UDemoPaint.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace DemoPaint;

namespace DemoArt {

namespace {

// Fills the piece with a flat stone grey, scatters w*h/6 speckles varied by up to 20 per channel,
// then bevels it with light top and left edges and dark bottom and right edges. The same seed
// always gives the same speckles. For example, a 24×24 corner gets 576/6 = 96 speckles.
QImage framePiece(int w, int h, quint64 seed)
{
    QImage image = canvas(w, h);
    TDemoRandom random(seed);
    QPainter p(&image);
    p.fillRect(0, 0, w, h, QColor(96, 92, 88));
    // Integer division, so a piece smaller than 6 pixels in area gets no speckles at all.
    for (int i = 0; i < w * h / 6; ++i) {
        p.setPen(jitter(QColor(96, 92, 88), random, 20));
        // range is inclusive, so 0..w-1 and 0..h-1 keep every speckle on the canvas.
        p.drawPoint(random.range(0, w - 1), random.range(0, h - 1));
    }
    p.setPen(QColor(150, 146, 140));
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(QColor(48, 44, 40));
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    return toClient(image);
}

// A 30×30 round button with a white glyph: symbol 0 is a tick, 1 a cross, 2 an up arrow, and any
// other value a down arrow. The pressed state moves the highlight and darkens both gradient stops,
// and it nudges the glyph one pixel down and right so the button looks pushed in.
QImage button(const QColor &color, bool pressed, int symbol)
{
    QImage image = canvas(30, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Unpressed buttons take the highlight at the upper left, (12, 11). Pressed ones move it to
    // (17, 17), near the lower right.
    QRadialGradient g(QPointF(pressed ? 17 : 12, pressed ? 17 : 11), 18);
    g.setColorAt(0, tint(color, pressed ? 10 : 45));
    g.setColorAt(1, tint(color, pressed ? -45 : -20));
    p.setBrush(g);
    p.setPen(QPen(QColor(40, 36, 32), 1.5));
    p.drawEllipse(QRectF(2, 2, 26, 26));
    p.setPen(QPen(QColor(248, 244, 232), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(248, 244, 232));
    // Shifts the tick and cross diagonally. The arrows below add it to y only, so they move
    // straight down.
    const double o = pressed ? 1 : 0;
    switch (symbol) {
    case 0: // accept
        p.drawPolyline(QPolygonF({QPointF(9 + o, 15 + o), QPointF(13 + o, 20 + o), QPointF(21 + o, 10 + o)}));
        break;
    case 1: // cancel
        p.drawLine(QPointF(10 + o, 10 + o), QPointF(20 + o, 20 + o));
        p.drawLine(QPointF(20 + o, 10 + o), QPointF(10 + o, 20 + o));
        break;
    case 2: // up
        p.drawPolygon(QPolygonF({QPointF(15, 9 + o), QPointF(21, 19 + o), QPointF(9, 19 + o)}));
        break;
    default: // down
        p.drawPolygon(QPolygonF({QPointF(15, 21 + o), QPointF(21, 11 + o), QPointF(9, 11 + o)}));
        break;
    }
    return toClient(image);
}

// Draws a 20×20 box, round or square, with a 16-pixel frame. When on, an 8×8 dark green mark sits
// centred inside it, from 6 to 14.
QImage checkBox(bool round, bool on)
{
    QImage image = canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 48, 32), 2));
    p.setBrush(QColor(232, 220, 188));
    if (round)
        p.drawEllipse(QRectF(2, 2, 16, 16));
    else
        p.drawRect(QRectF(2, 2, 16, 16));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 96, 40));
        if (round)
            p.drawEllipse(QRectF(6, 6, 8, 8));
        else
            p.drawRect(QRectF(6, 6, 8, 8));
    }
    return toClient(image);
}

// Draws a scroll. The body is inset 14 pixels on each side so that the two 16-pixel rolls drawn
// afterwards overlap its ends. Speckles fall only inside the body. For example, 300×200 gives
// 60000/40 = 1500 specks with x in 18..281 and y in 8..191.
QImage parchment(int w, int h, quint64 seed)
{
    QImage image = canvas(w, h);
    TDemoRandom random(seed);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(236, 224, 188));
    g.setColorAt(1, QColor(208, 188, 140));
    p.setBrush(g);
    p.setPen(QPen(QColor(120, 92, 56), 2));
    p.drawRoundedRect(QRectF(14, 4, w - 28, h - 8), 6, 6);
    for (int i = 0; i < w * h / 40; ++i) {
        p.setPen(QColor(196, 172, 124));
        p.drawPoint(random.range(18, w - 19), random.range(8, h - 9));
    }
    // The rolled ends.
    for (int side = 0; side < 2; ++side) {
        // Each roll's gradient runs across its own 16-pixel width, at x 0..16 or w-16..w. The
        // bright middle stop makes it look cylindrical.
        QLinearGradient roll(side ? w - 16 : 0, 0, side ? w : 16, 0);
        roll.setColorAt(0, QColor(176, 148, 100));
        roll.setColorAt(0.5, QColor(240, 228, 196));
        roll.setColorAt(1, QColor(160, 132, 88));
        p.setBrush(roll);
        p.setPen(QPen(QColor(120, 92, 56), 1.5));
        // Drawn after the body so the rolls cover its rounded ends. The right roll starts at w-17,
        // so it ends at w-1, the last column.
        p.drawRoundedRect(QRectF(side ? w - 17 : 1, 1, 16, h - 2), 7, 7);
    }
    return toClient(image);
}

// A fixed 180×240 tan card with a grey figure: head, body, two arms and two legs.
QImage paperdoll()
{
    QImage image = canvas(180, 240);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 184, 148));
    p.setPen(QPen(QColor(96, 72, 48), 3));
    p.drawRoundedRect(QRectF(2, 2, 176, 236), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 112, 104));
    p.drawEllipse(QRectF(74, 24, 32, 36));             // head
    p.drawRoundedRect(QRectF(64, 62, 52, 80), 12, 12); // body
    p.drawRoundedRect(QRectF(44, 66, 18, 70), 8, 8);   // arms
    p.drawRoundedRect(QRectF(118, 66, 18, 70), 8, 8);
    p.drawRoundedRect(QRectF(66, 140, 20, 84), 8, 8); // legs
    p.drawRoundedRect(QRectF(94, 140, 20, 84), 8, 8);
    return toClient(image);
}

// kind is both an index into the 8-entry colour table and the figure selector, so it is used in
// 0..7. Value 7 reaches the moon in the default branch.
QImage spellIcon(int kind)
{
    static const QColor colours[] = {QColor(232, 96, 24), QColor(120, 200, 240), QColor(240, 232, 96), QColor(232, 232, 232),
                                     QColor(96, 200, 64), QColor(160, 160, 200), QColor(248, 216, 64), QColor(200, 200, 248)};
    QImage image = canvas(44, 44);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 44, 44);
    g.setColorAt(0, QColor(72, 56, 104));
    g.setColorAt(1, QColor(24, 20, 48));
    p.setBrush(g);
    p.setPen(QPen(QColor(200, 176, 96), 2));
    p.drawRect(QRectF(1, 1, 42, 42));
    const QColor c = colours[kind];
    p.setBrush(c);
    p.setPen(QPen(tint(c, -40), 1.5));
    QPainterPath path;
    switch (kind) {
    case 0: // fire ball
        p.drawEllipse(QPointF(22, 24), 10, 10);
        p.drawPolygon(QPolygonF({QPointF(14, 20), QPointF(22, 4), QPointF(30, 20)}));
        break;
    case 1: // ice shard
        p.drawPolygon(QPolygonF({QPointF(22, 4), QPointF(30, 22), QPointF(22, 40), QPointF(14, 22)}));
        break;
    case 2: // lightning
        p.drawPolygon(QPolygonF({QPointF(26, 4), QPointF(12, 24), QPointF(21, 24), QPointF(16, 40), QPointF(32, 18), QPointF(23, 18)}));
        break;
    case 3: // heal
        // The heal cross replaces the fill with red. Its table colour survives only in the
        // darkened outline pen set above.
        p.setBrush(QColor(216, 40, 40));
        p.drawRect(QRectF(18, 8, 8, 28));
        p.drawRect(QRectF(8, 18, 28, 8));
        break;
    case 4: // poison
        path.moveTo(22, 6);
        path.cubicTo(30, 20, 34, 28, 22, 38);
        path.cubicTo(10, 28, 14, 20, 22, 6);
        p.drawPath(path);
        break;
    case 5: // shield
        path.moveTo(10, 8);
        path.lineTo(34, 8);
        path.cubicTo(34, 26, 28, 34, 22, 40);
        path.cubicTo(16, 34, 10, 26, 10, 8);
        p.drawPath(path);
        break;
    case 6: { // star
        QPolygonF star;
        // Ten points step π/5 (36°) apart and alternate between an outer radius of 17 and an inner
        // radius of 7. Starting at -π/2 puts the first tip straight up, because screen y grows
        // downward.
        for (int i = 0; i < 10; ++i) {
            const double a = i * 3.14159265358979 / 5 - 3.14159265358979 / 2;
            const double r = i % 2 ? 7 : 17;
            star << QPointF(22 + r * std::cos(a), 23 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    default: // moon
        path.addEllipse(QPointF(22, 22), 15, 15);
        QPainterPath cut;
        cut.addEllipse(QPointF(29, 17), 13, 13);
        // Subtracting a smaller disc, offset up and to the right, from the full disc leaves a
        // crescent opening towards that side.
        p.drawPath(path.subtracted(cut));
        break;
    }
    return toClient(image);
}

// Draws four kite-shaped needles at 0°, 90°, 180° and 270°. Because y grows downward, i == 3
// (3π/2) gives the tip (80, 16), straight up, and that needle is the red one.
QImage compass()
{
    QImage image = canvas(160, 160);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(216, 200, 160));
    p.setPen(QPen(QColor(104, 80, 48), 6));
    p.drawEllipse(QRectF(4, 4, 152, 152));
    p.setPen(QPen(QColor(104, 80, 48), 1));
    for (int i = 0; i < 4; ++i) {
        const double a = i * 3.14159265358979 / 2;
        const QPointF tip(80 + 64 * std::cos(a), 80 + 64 * std::sin(a));
        // The side points sit 10 pixels out at ±90° (1.5708 rad) from the needle. Together with
        // the centre they form each kite's back half.
        const QPointF l(80 + 10 * std::cos(a + 1.5708), 80 + 10 * std::sin(a + 1.5708));
        const QPointF r(80 + 10 * std::cos(a - 1.5708), 80 + 10 * std::sin(a - 1.5708));
        p.setBrush(i == 3 ? QColor(176, 40, 32) : QColor(72, 64, 56));
        p.drawPolygon(QPolygonF({tip, l, QPointF(80, 80), r}));
    }
    return toClient(image);
}

// A 110×12 bar. Filled bars get a vertical gradient from lighter to darker. The empty one is dark
// with a one-pixel light outline.
QImage gauge(const QColor &color, bool filled)
{
    QImage image = canvas(110, 12);
    QPainter p(&image);
    if (filled) {
        QLinearGradient g(0, 0, 0, 12);
        g.setColorAt(0, tint(color, 35));
        g.setColorAt(1, tint(color, -30));
        p.fillRect(0, 0, 110, 12, g);
    } else {
        p.fillRect(0, 0, 110, 12, QColor(56, 52, 48));
        p.setPen(QColor(140, 132, 120));
        // With a one-pixel pen, a 109×11 rectangle outlines exactly the outermost pixels of the
        // 110×12 image.
        p.drawRect(0, 0, 109, 11);
    }
    return toClient(image);
}

} // namespace

// Builds every gump with a fixed id grouped by hex range: 0x00–0x01 scrolls, 0x10–0x18 frame,
// 0x20–0x27 buttons, 0x30–0x33 check boxes, 0x40 paperdoll, 0x50–0x57 spell icons, 0x60 compass,
// 0x70–0x73 gauges. Each id appears once.
std::vector<TDemoGump> drawGumps()
{
    std::vector<TDemoGump> gumps;
    gumps.push_back({0x00, parchment(300, 200, 1)});
    gumps.push_back({0x01, parchment(200, 120, 2)});
    // A nine-piece frame: corners, edges, centre.
    static const int sizes[9][2] = {{24, 24}, {64, 24}, {24, 24}, {24, 64}, {64, 64}, {24, 64}, {24, 24}, {64, 24}, {24, 24}};
    for (int i = 0; i < 9; ++i)
        gumps.push_back({0x10 + i, framePiece(sizes[i][0], sizes[i][1], quint64(100 + i))});
    const QColor green(48, 152, 64), red(184, 48, 40), blue(56, 96, 176);
    // Each colour/symbol pair gets the plain button at an even id and its pressed twin at the next
    // odd id. For example, green tick 0x20/0x21 and red cross 0x22/0x23.
    for (int pressed = 0; pressed < 2; ++pressed) {
        gumps.push_back({0x20 + pressed, button(green, pressed, 0)});
        gumps.push_back({0x22 + pressed, button(red, pressed, 1)});
        gumps.push_back({0x24 + pressed, button(blue, pressed, 2)});
        gumps.push_back({0x26 + pressed, button(blue, pressed, 3)});
    }
    gumps.push_back({0x30, checkBox(false, false)});
    gumps.push_back({0x31, checkBox(false, true)});
    gumps.push_back({0x32, checkBox(true, false)});
    gumps.push_back({0x33, checkBox(true, true)});
    gumps.push_back({0x40, paperdoll()});
    for (int kind = 0; kind < 8; ++kind)
        gumps.push_back({0x50 + kind, spellIcon(kind)});
    gumps.push_back({0x60, compass()});
    gumps.push_back({0x70, gauge(QColor(96, 96, 96), false)});
    gumps.push_back({0x71, gauge(QColor(200, 40, 40), true)});
    gumps.push_back({0x72, gauge(QColor(48, 80, 200), true)});
    gumps.push_back({0x73, gauge(QColor(216, 184, 40), true)});
    // The buttons were pushed as 0x20, 0x22, 0x24, 0x26, 0x21, and so on. Sorting returns the
    // whole list in ascending id order.
    std::sort(gumps.begin(), gumps.end(), [](const TDemoGump &a, const TDemoGump &b) { return a.id < b.id; });
    return gumps;
}

} // namespace DemoArt
