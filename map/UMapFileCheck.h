// Checks that a facet's statics index fits its files before anything destructive runs.
#pragma once

#include <QString>
#include <optional>

class TStream;

// A map's size in cells (multiples of 8).
struct TMapDimensions
{
    int Width = 0;
    int Height = 0;
    qint64 Blocks() const { return qint64(Width / 8) * (Height / 8); }
};

// The one known facet whose file of `bytesPerBlock` bytes a block has that
// length; none when no size or more than one matches.
std::optional<TMapDimensions> KnownMapSizeFor(qint64 length, int bytesPerBlock);

// The map file beside a statics index (the first "staidx" of the name
// becomes "map": staidx2.mul → map2.mul, any letter case); empty when none.
QString MapFileBeside(const QString &staIdxPath);

// Refuses (EMulError naming both files) a statics index that does not fit:
// its length must be exactly that of a map of `size` when given, otherwise
// that of the map file beside it or of a known facet size; and every used
// record must lie inside the statics file. Reads the index once; writes nothing.
void CheckStaticsIndex(TStream &index, TStream &statics, const std::optional<TMapDimensions> &size);
