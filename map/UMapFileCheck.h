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

// The map file beside a statics index (the first "staidx" of the name
// becomes "map": staidx2.mul → map2.mul, any letter case); empty when none.
QString MapFileBeside(const QString &staIdxPath);

// Whether the map file beside the index is to be compared with it: not when
// the caller opened the facet's map itself and gives its size.
enum class TMapBeside { Compare, Ignore };

// Refuses (EMulError naming both files) a statics index that cannot belong
// to the statics file: an empty index, one that is not whole 12-byte
// records, a used record outside the statics file or not whole 7-byte
// statics, or a block count other than that of `size` (when given) or of the
// map file beside the index. A facet of any size passes: statics need no
// width or height. Reads the index once; writes nothing.
void CheckStaticsIndex(TStream &index, TStream &statics, const std::optional<TMapDimensions> &size,
                       TMapBeside beside = TMapBeside::Compare);
