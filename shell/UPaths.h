// The client files kept in settings section "Paths".
#pragma once

#include <QString>
#include <array>

struct TPathSetting
{
    const char16_t *Label;    // row label of the Options grid
    const char16_t *Key;      // value name in section "Paths"
    const char16_t *FileName; // file name appended to the install directory at first start
    // Files the editor works without: only the windows that need one are
    // disabled when it is missing. First start looks for them in the
    // client's folder instead of assuming them there.
    bool Optional = false;
};

inline const QString PathsSection = QStringLiteral("Paths");

// In the order the values are written at first start and by the Options dialog.
inline constexpr std::array<TPathSetting, 14> PathSettings{{
    {u"art.mul", u"ArtMul", u"Art.mul"},
    {u"artidx.mul", u"ArtIdxMul", u"ArtIdx.mul"},
    {u"gumpart.mul", u"GumpArtMul", u"GumpArt.mul"},
    {u"gumpidx.mul", u"GumpIdxMul", u"GumpIdx.mul"},
    {u"texmaps.mul", u"TexMapsMul", u"TexMaps.mul"},
    {u"texidx.mul", u"TexIdxMul", u"TexIdx.mul"},
    {u"tiledata.mul", u"TiledataMul", u"Tiledata.mul"},
    {u"hues.mul", u"HuesMul", u"Hues.mul"},
    {u"radarcol.mul", u"RadarColMul", u"RadarCol.mul"},
    {u"animdata.mul", u"AnimDataMul", u"AnimData.mul", true},
    {u"sound.mul", u"SoundMul", u"Sound.mul", true},
    {u"soundidx.mul", u"SoundIdxMul", u"SoundIdx.mul", true},
    {u"multi.mul", u"MultiMul", u"Multi.mul", true},
    {u"multi.idx", u"MultiIdxMul", u"Multi.idx", true},
}};
