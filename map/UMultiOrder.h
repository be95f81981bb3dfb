// The order the components of a multi are drawn in: the map view's order for statics.
#pragma once

#include "UMulti.h"

#include <vector>

class TLandscapeTiles;

// What drawing needs of one component beyond the component itself.
struct TMultiDrawItem
{
    int Component = 0;      // index into the component list
    int TileDataHeight = 0; // Height of the static's tile data record
    quint32 TileFlags = 0;  // its flags (the low 32 bits)
};

// The components to draw, back to front exactly as the map view would draw
// them placed as statics around one centre: cell by cell (by x + y, then x),
// and inside a cell by the landscape's static order (z, then the tile data's
// background flag and height, then the stored order). Hidden helpers (flags
// without the visible bit) are left out unless withHidden; components with
// implausible offsets are always left out.
std::vector<TMultiDrawItem> MultiDrawOrder(const std::vector<TMultiComponent> &components, TLandscapeTiles &tiles, bool withHidden = false);
