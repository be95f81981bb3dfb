// Drawing helpers shared by the demo client's picture makers: canvases, colours and isometric geometry.
#pragma once

#include "UDemoRandom.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>

namespace DemoPaint {

// A black RGB32 canvas; painting happens there and toClient converts once.
QImage canvas(int width, int height);
// The client's pixel format. Colours too dark to survive the 15-bit
// conversion come out as 0, which is what static art leaves transparent.
QImage toClient(const QImage &rgb);

// A colour moved towards white (amount > 0) or black (amount < 0), in percent.
QColor tint(const QColor &color, int amount);
// A colour varied by up to +-spread in each channel, never reaching black.
QColor jitter(const QColor &color, TDemoRandom &random, int spread);

// The floor diamond of a cell in a picture of the given size whose bottom row
// is the cell's bottom corner: top, right, bottom and left corner.
struct TCell
{
    QPointF top, right, bottom, left, centre;
};
TCell cellIn(int width, int height);

// Pixels per altitude unit on screen.
constexpr double PixelsPerZ = 4.0;

// A box standing on the cell centre: `size` 0..1 of the cell's footprint,
// `height` in pixels, with its three visible faces.
void isoBox(QPainter &p, const TCell &cell, double size, double height, const QColor &color, double lift = 0);

} // namespace DemoPaint
