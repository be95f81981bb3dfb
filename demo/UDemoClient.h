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

// Creates `directory` when needed and writes the nine client files, a
// facet (map0, staidx0, statics0), verdata.mul, cliloc.enu and
// multimap.rle into it, replacing files of those names. Everything is
// derived from fixed seeds, so two runs write the same bytes. Every file is
// built in memory first and then written whole; failures raise EMulError.
TDemoClientSummary WriteDemoClient(const QString &directory);
