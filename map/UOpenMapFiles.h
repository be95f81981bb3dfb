// The files of a facet chosen for editing: implied names, facet numbers and the size check.
#pragma once

#include <QString>
#include <optional>

struct TFacetFiles
{
    QString Map;
    QString Statics;
    QString StaIdx;
};

// The statics and index files a map file implies: "map" in the file name
// (never in the folder part) is replaced by "statics" and "staidx" without
// regard to letter case, and the spelling that exists in the folder is
// taken. Empty unless both exist and neither is the map file itself.
// A map container (map{N}LegacyMUL.uop) implies statics{N}.mul and
// staidx{N}.mul in its folder, in the spelling found there.
std::optional<TFacetFiles> ImpliedByMapFile(const QString &mapFile);
// The index file a statics file implies ("statics" replaced by "staidx"),
// when it exists and is not the statics file itself.
std::optional<QString> ImpliedByStaticsFile(const QString &staticsFile);

// The last character of the file name without its extension as a digit,
// or -1 ("map2.mul" gives 2); a map container's facet from its name
// ("map3LegacyMUL.uop" gives 3).
int FacetNumberOfFile(const QString &path);

enum class TFacetFilesCheck {
    Ok,
    Missing,  // at least one of the three files does not exist
    Mismatch, // map or index length does not fit the size
};

// Compares the map and index lengths with widthBlocks x heightBlocks blocks
// (196 and 12 bytes each); the statics data file only has to exist. A map
// container's length is that of the map its parts hold (an extra block
// behind the map not counted); a damaged container raises EMulError naming
// the file.
TFacetFilesCheck CheckFacetFiles(const TFacetFiles &files, int widthBlocks, int heightBlocks);
