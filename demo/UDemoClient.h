// Writing the synthetic demo client directory through the data library's own writers.
#pragma once

#include <QString>
#include <QStringList>

struct TDemoClientSummary
{
    QString directory;
    QStringList files; // in the order written
    int landTiles = 0;
    int staticTiles = 0;
    int gumps = 0;
    int textures = 0;
    int hues = 0;
    int mapWidth = 0;
    int mapHeight = 0;
    int mapStatics = 0;
    int verdataEntries = 0;
    int clilocEntries = 0;
};

// Which client generation the demo imitates.
struct TDemoClientOptions
{
    // A newer client: tile data with 64-bit flags and 0x10000 static items,
    // 0x14000 art entries, radar colours to match; every static tile also
    // has a twin numbered 0x8000 higher, and some map statics use the twins.
    // Its verdata file holds no tile data (verdata carries classic records).
    bool Wide = false;
    // Art, gumps and the map in UOP containers (artLegacyMUL.uop,
    // gumpartLegacyMUL.uop, map0LegacyMUL.uop) instead of art.mul/artidx.mul,
    // gumpart.mul/gumpidx.mul and map0.mul, as clients since about 2010 have them.
    bool Uop = false;
};

// Creates `directory` when needed and writes the nine client files, a
// facet (map0, staidx0, statics0), verdata.mul, cliloc.enu and
// multimap.rle into it, replacing files of those names. Everything is
// derived from fixed seeds, so two runs write the same bytes. Every file is
// built in memory first and then written whole; failures raise EMulError.
TDemoClientSummary WriteDemoClient(const QString &directory, const TDemoClientOptions &options = {});
