// How many entries the client's files hold, taken from their lengths.
#pragma once

#include <QtGlobal>

// Newer clients hold more entries than the classic ones (static art up to
// 0x10000 items, gumps and textures as their index says). Every count is at
// least the classic one, so the classic ID ranges always exist.
namespace EntryCounts {

constexpr int LandArt = 0x4000;
constexpr int ClassicArt = 0x8000;
constexpr int ClassicGumps = 0x10000;
constexpr int ClassicTextures = 0x1000;
constexpr int ClassicRadarColors = 0x10000;

// 0x4000 land entries and (index length / 12 - 0x4000) static ones.
int ArtCount(qint64 indexLength);
// Index length / 12.
int GumpCount(qint64 indexLength);
int TextureCount(qint64 indexLength);
// One 2-byte colour per land tile and static item: file length / 2.
int RadarColorCount(qint64 fileLength);

} // namespace EntryCounts
