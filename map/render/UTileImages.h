// Where the map views get their pictures from: art, flat land, land textures and hues.
#pragma once

#include <QImage>
#include <memory>

class TMulManager;

// Pictures are returned as new images (any 32-bit or client format); a
// null image means there is nothing to draw.
class ITileImages
{
public:
    virtual ~ITileImages();
    // Art entry artId on black; hue is a hue index (0-based) or -1 for none.
    virtual QImage ArtPicture(int artId, int hue, bool partial) = 0;
    // The flat 44 x 44 form of a land tile.
    virtual QImage FlatPicture(int landId) = 0;
    // The texture of a land tile; null when the tile has none.
    virtual QImage TexturePicture(int landId) = 0;
    // Whether the static tile's tile data asks for partial hueing.
    virtual bool PartialHue(int staticTile) = 0;
    // Whether hue index hue exists.
    virtual bool HasHue(int hue) = 0;
    // Whether the static tile has a tile data record: classic files hold
    // 0x4000 statics, newer ones as many as the file has groups for.
    virtual bool HasStaticTile(int staticTile) { return staticTile >= 0 && staticTile < 0x4000; }
};

// ITileImages over the providers of a provider manager, looked up on every
// call (the manager may be replaced while a map is open).
std::unique_ptr<ITileImages> MakeProviderImages(TMulManager *const *manager);
