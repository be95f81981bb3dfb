// The demo facet: an island with hills, forests and a village, laid out by fixed-seed noise.
#pragma once

#include "UDemoArt.h"

#include <QImage>

#include <vector>

struct TDemoStatic
{
    quint16 tile; // static tile number (art ID minus 0x4000)
    qint16 x;
    qint16 y;
    qint8 z;
    qint16 hue; // 1-based, 0 none
};

// Everything the map files get, cell by cell (index y * width + x), and the
// statics in the order they are placed.
struct TDemoWorld
{
    int width = 0;
    int height = 0;
    std::vector<qint8> z;
    std::vector<quint16> tile;
    std::vector<TDemoTerrain> terrain;
    std::vector<TDemoStatic> statics;

    // The map generator's height map: red channel = altitude + 128.
    QImage heightMap() const;
    // A black-and-white chart of the island: coast, contour lines, streets and houses.
    QImage chart() const;
};

// width and height in cells, multiples of 8 and at least 256 each (the
// village needs room).
TDemoWorld BuildDemoWorld(const TDemoCatalogue &catalogue, int width, int height);
