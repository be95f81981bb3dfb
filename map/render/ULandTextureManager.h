// The three most-recently-used caches of materials the map views draw with.
#pragma once

#include "UCacheManager.h"
#include "UMaterial.h"

#include <memory>
#include <vector>

class IMapCanvas;
class ITileImages;

// Materials are built once per tile (and hue) and kept until evicted.
// Returned materials belong to the manager. An evicted material stays alive
// until ReleaseEvicted, because the screen buffer of the paint that evicted
// it may still point at it; the renderer calls ReleaseEvicted once that
// buffer is cleared.
class TLandTextureManager
{
public:
    static constexpr int ArtCapacity = 1024;
    static constexpr int FlatCapacity = 128;
    static constexpr int TextureCapacity = 128;

    TLandTextureManager(IMapCanvas *canvas, ITileImages *images);
    ~TLandTextureManager();
    TLandTextureManager(const TLandTextureManager &) = delete;
    TLandTextureManager &operator=(const TLandTextureManager &) = delete;

    // Destroys the materials evicted since the last call.
    void ReleaseEvicted();
    // Whether materials were evicted since the last ReleaseEvicted: anything
    // still drawn with them must be drawn anew.
    bool HasEvicted() const { return !m_retired.empty(); }

    // Drops the static art materials, hued or not (a hue's key may equal the
    // plain one), after a hue changed; they are made again when next drawn.
    void DiscardStaticArt();

    TMaterial *GetArtMaterial(int artId);
    // hue is a hue index (0-based) or -1 for none, which is the first form.
    TMaterial *GetArtMaterial(int artId, int hue, bool partial);
    TMaterial *GetFlatMaterial(int landId);
    // Null when the tile has no texture (nothing is cached then).
    TMaterial *GetTexMaterial(int landId);

    static qint32 ArtKey(int artId, int hue, bool partial)
    {
        if (hue < 0)
            return artId;
        return (artId & 0xFFFF) | ((hue & 0x3FFF) << 15) | (partial ? 1 << 29 : 0);
    }

    // Materials made so far (for measurements).
    int MaterialsMade() const { return m_made; }

private:
    // What a cache holds: destroying it retires the material.
    struct TSlot
    {
        TMaterial *Material;
        std::vector<TMaterial *> *Retired;
        ~TSlot() { Retired->push_back(Material); }
    };
    using TCache = TCacheManager<TSlot>;
    TMaterial *lookup(TCache &cache, qint32 key);
    void store(TCache &cache, qint32 key, TMaterial *material);

    IMapCanvas *m_canvas;
    ITileImages *m_images;
    std::vector<TMaterial *> m_retired;
    std::unique_ptr<TCache> m_art;
    std::unique_ptr<TCache> m_flat;
    std::unique_ptr<TCache> m_textures;
    int m_made = 0;
};
