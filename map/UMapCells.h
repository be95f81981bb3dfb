// Whole-facet cell queries: the land cells of a rectangle written as JSON, streamed.
#pragma once

#include <QtGlobal>
#include <functional>

class TStream;

// The cells of the rectangle (x1, y1)-(x2, y2), inclusive and inside a map
// of blockWidth x blockHeight blocks, as [{"x":X,"y":Y,"tile":T,"z":Z},...]:
// rows top to bottom, x fastest, no trailing newline. One band of blocks
// (a block row across the rectangle) is read at a time and the text goes to
// `sink` in pieces of about 64 KiB, so memory does not grow with the
// rectangle. A block the map file does not hold raises EMulError naming
// the file and the offset; what was already handed to the sink stays.
void WriteMapCellsJson(TStream &map, int blockWidth, int blockHeight, int x1, int y1, int x2, int y2,
                       const std::function<void(const char *data, qsizetype size)> &sink);
