// Diff file sets: changed map and static blocks stored beside the map instead of in it.
#pragma once

#include <QString>

class TLandscape;

enum class TDiffFile { MapList, MapData, StaticsList, StaticsIndex, StaticsData };

// The name of one file of diff set n in directory dir ("mapdifl3.mul", ...).
QString DiffFileName(TDiffFile file, const QString &dir, int n);

// Where a diff set lives; an empty directory leaves that group out.
struct TDiffSet
{
    QString MapDirectory;
    int MapIndex = 0;
    QString StaticsDirectory;
    int StaticsIndex = 0;

    bool HasMap() const { return !MapDirectory.isEmpty(); }
    bool HasStatics() const { return !StaticsDirectory.isEmpty(); }
};

// Writes every changed block of the chosen groups into the diff files, then
// drops all changes from the landscape (the files of the map stay as they
// were). Each file is written to a temporary file and replaces the old one
// only when everything was written. Callers release selected and drawn
// items first.
void SaveDiffSet(TLandscape &landscape, const TDiffSet &set);

// Loads the chosen groups into the landscape as changed blocks. The sets are
// checked completely first (missing files, lists longer than their data,
// statics list entries outside the map, runs past the statics data): on any
// error nothing is loaded. Callers release selected and drawn items first.
void LoadDiffSet(TLandscape &landscape, const TDiffSet &set);
