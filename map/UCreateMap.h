// Generating a new facet: a map of random grass, flat or from a height map, and empty statics.
#pragma once

#include "UMapProgress.h"

#include <QImage>
#include <QString>
#include <optional>

struct TCreateMapOptions
{
    QString Directory;
    int Width = 6144;  // cells, a multiple of 8
    int Height = 4096; // cells, a multiple of 8
    int Suffix = 0;
    // When set, the red channel of pixel (x, y) gives the altitude
    // (v - 128 + HeightOffset, clamped); pixels outside the image count as 255.
    std::optional<QImage> HeightMap;
    int HeightOffset = 0;
    // Seed of the tile choice; unset means a fresh random seed.
    std::optional<quint32> Seed;
};

struct TCreateMapFiles
{
    QString Map;
    QString Statics;
    QString StaIdx;
};

TCreateMapFiles CreateMapFileNames(const QString &directory, int suffix);

// Writes map<N>.mul (land tiles 3 to 6 at random, block by block in
// block-number order), an empty statics<N>.mul and staidx<N>.mul with every
// block empty. The files are written under temporary names and replace
// existing ones only when all of them were written; on any error (raised
// as EMulError) the directory is left as it was. Progress: maximum
// blocks / 100, one step every 100 block rows.
TCreateMapFiles GenerateMap(const TCreateMapOptions &options, const TMapProgress &progress = {});

// The height map as the generator reads it: a file that exists and decodes.
QImage LoadHeightMap(const QString &path);
