// Both sides of a compared multi drawn as the map views draw statics, over one shared origin so that the pictures line up.
#pragma once

#include <QImage>
#include <QString>

class TCompareReader;

// One side of a compared multi: its picture (null with `Note` saying why)
// and a line of what it holds (empty when the entry is unused or unreadable).
struct TCompareMultiSide
{
    QImage Picture;
    QString Note;
    QString Info;
};

namespace CompareMultis {

// Pictures larger than these are not made: only a damaged entry spreads so
// far, and two such pictures side by side would take gigabytes.
inline constexpr int PictureSideLimit = 8192;
inline constexpr qint64 PicturePixelLimit = 16 * 1024 * 1024;

// Reads multi `id` on both sides and draws each with its own side's art and
// tile data. Both pictures cover the union of what either side draws, with
// the multi's centre at the same pixel, so equal parts give equal pixels.
void Draw(TCompareReader &a, TCompareReader &b, int id, TCompareMultiSide &sideA, TCompareMultiSide &sideB);

} // namespace CompareMultis
