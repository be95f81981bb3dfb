// Pictures for the map views from the providers.
#include "UTileImages.h"

#include "UArtProvider.h"
#include "UHueProvider.h"
#include "UMulManager.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"

ITileImages::~ITileImages() = default;

namespace {

// Every call reads the manager again through the stored pointer, so it follows whichever manager
// is current. Each method returns an empty picture or false while the manager or the provider it
// needs is null.
class TProviderImages : public ITileImages
{
public:
    // Only the address is kept, so the pointer variable must outlive this object; the manager it
    // holds may be null.
    explicit TProviderImages(TMulManager *const *manager)
        : m_manager(manager)
    {
    }

    QImage ArtPicture(int artId, int hue, bool partial) override
    {
        TArtProvider *art = manager() ? manager()->ArtProvider() : nullptr;
        // Newer clients hold static art up to 0x4000 + 0xFFFF: the index tells how far.
        if (!art || artId < 0 || artId >= art->EntryCount())
            return {};
        // A hue is looked up only when the index is not negative and a hue provider exists.
        // Partial hueing applies only when that lookup found a hue.
        const THue *h = hue >= 0 && manager()->HueProvider() ? manager()->HueProvider()->GetHue(hue) : nullptr;
        // The block is released on every return path, after its picture has been taken as the
        // return value.
        std::unique_ptr<TArt, TBlockReleaser> block(art->GetArt(artId, 0, h, h && partial));
        return block ? block->Graphic : QImage();
    }

    QImage FlatPicture(int landId) override
    {
        TArtProvider *art = manager() ? manager()->ArtProvider() : nullptr;
        if (!art || landId < 0 || landId >= 0x4000)
            return {};
        std::unique_ptr<TArt, TBlockReleaser> block(art->GetFlatLandArt(landId));
        return block ? block->Graphic : QImage();
    }

    QImage TexturePicture(int landId) override
    {
        TTileDataProvider *tiles = manager() ? manager()->TileDataProvider() : nullptr;
        TTexmapProvider *textures = manager() ? manager()->TexmapProvider() : nullptr;
        if (!tiles || !textures || landId < 0 || landId >= TTileDataProvider::LandCount)
            return {};
        // A land tile whose texture id is 0, or names a texture the provider lacks, has no texture
        // picture.
        const int textureId = tiles->LandTiles(landId)->TextureID;
        if (textureId == 0 || !textures->Exists(textureId))
            return {};
        std::unique_ptr<TMulBlock, TBlockReleaser> block(textures->GetBlock(textureId));
        // A block that is not a TTexture, or has no picture, also gives an empty image.
        auto *texture = dynamic_cast<TTexture *>(block.get());
        if (!texture || texture->Graphic.isNull())
            return {};
        return texture->Graphic;
    }

    bool PartialHue(int staticTile) override
    {
        TTileDataProvider *tiles = manager() ? manager()->TileDataProvider() : nullptr;
        if (!tiles || staticTile < 0 || staticTile >= tiles->StaticTileCount())
            return false;
        return tiles->StaticTiles(staticTile)->Flags & TileDataFlag::PartialHue;
    }

    bool HasStaticTile(int staticTile) override
    {
        TTileDataProvider *tiles = manager() ? manager()->TileDataProvider() : nullptr;
        return tiles && staticTile >= 0 && staticTile < tiles->StaticTileCount();
    }

    bool HasHue(int hue) override
    {
        // Negative indices, a missing provider and hues GetHue cannot find all count as absent.
        return hue >= 0 && manager() && manager()->HueProvider() && manager()->HueProvider()->GetHue(hue) != nullptr;
    }

private:
    TMulManager *manager() const { return *m_manager; }
    TMulManager *const *m_manager;
};

} // namespace

// The manager must be reached through a pointer to it, so later changes to that pointer are seen.
std::unique_ptr<ITileImages> MakeProviderImages(TMulManager *const *manager)
{
    return std::make_unique<TProviderImages>(manager);
}
