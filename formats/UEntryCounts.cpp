// Entry counts from file lengths.
#include "UEntryCounts.h"

#include <algorithm>
#include <limits>

namespace {

int countOf(qint64 length, int recordSize, int atLeast)
{
    // Negative lengths count as 0 and a trailing partial record is dropped. A 786432-byte art
    // index gives 65536 entries; an empty one gives the classic 0x8000.
    const qint64 n = std::max<qint64>(length, 0) / recordSize;
    return int(std::clamp<qint64>(n, atLeast, std::numeric_limits<int>::max()));
}

} // namespace

namespace EntryCounts {

int ArtCount(qint64 indexLength)
{
    return countOf(indexLength, 12, ClassicArt);
}

int GumpCount(qint64 indexLength)
{
    return countOf(indexLength, 12, ClassicGumps);
}

int TextureCount(qint64 indexLength)
{
    return countOf(indexLength, 12, ClassicTextures);
}

int RadarColorCount(qint64 fileLength)
{
    return countOf(fileLength, 2, ClassicRadarColors);
}

} // namespace EntryCounts
