// Material caches.
#include "ULandTextureManager.h"

#include "UTileImages.h"

// Each cache is sized by its constant and owned by the manager; canvas and images are used, not
// owned.
TLandTextureManager::TLandTextureManager(IMapCanvas *canvas, ITileImages *images)
    : m_canvas(canvas)
    , m_images(images)
    , m_art(std::make_unique<TCache>(ArtCapacity))
    , m_flat(std::make_unique<TCache>(FlatCapacity))
    , m_textures(std::make_unique<TCache>(TextureCapacity))
{
}

TLandTextureManager::~TLandTextureManager()
{
    // Destroying the caches retires every material they hold.
    m_art.reset();
    m_flat.reset();
    m_textures.reset();
    ReleaseEvicted();
}

void TLandTextureManager::DiscardStaticArt()
{
    // Retired, not freed: the screen buffer of the last paint may still point at them.
    m_art->DestroyWhere([](qint32 key) { return key >= 0x4000; });
}

void TLandTextureManager::ReleaseEvicted()
{
    for (TMaterial *m : m_retired)
        delete m;
    m_retired.clear();
}

TMaterial *TLandTextureManager::lookup(TCache &cache, qint32 key)
{
    TSlot *slot = nullptr;
    // A null result means a miss; the callers then build and store the material.
    if (cache.QueryID(key, slot))
        return slot->Material;
    return nullptr;
}

void TLandTextureManager::store(TCache &cache, qint32 key, TMaterial *material)
{
    // m_made counts every material stored. The slot carries m_retired so that its destruction, by
    // eviction or otherwise, hands the material on for ReleaseEvicted.
    ++m_made;
    cache.StoreID(key, new TSlot{material, &m_retired});
}

TMaterial *TLandTextureManager::GetArtMaterial(int artId)
{
    return GetArtMaterial(artId, -1, false);
}

TMaterial *TLandTextureManager::GetArtMaterial(int artId, int hue, bool partial)
{
    const qint32 key = ArtKey(artId, hue, partial);
    if (TMaterial *material = lookup(*m_art, key))
        return material;
    // The hue and partial flag go to the picture source unchanged; the key from ArtKey tells hued
    // forms apart.
    TMaterial *material = CreateMaterial(*m_canvas, m_images->ArtPicture(artId, hue, partial), TMaterialKind::Art);
    store(*m_art, key, material);
    return material;
}

TMaterial *TLandTextureManager::GetFlatMaterial(int landId)
{
    if (TMaterial *material = lookup(*m_flat, landId))
        return material;
    TMaterial *material = CreateMaterial(*m_canvas, m_images->FlatPicture(landId), TMaterialKind::Flat);
    store(*m_flat, landId, material);
    return material;
}

TMaterial *TLandTextureManager::GetTexMaterial(int landId)
{
    if (TMaterial *material = lookup(*m_textures, landId))
        return material;
    const QImage picture = m_images->TexturePicture(landId);
    // A missing texture is not cached, so every later request for it asks the image source again.
    if (picture.isNull())
        return nullptr;
    TMaterial *material = CreateMaterial(*m_canvas, picture, TMaterialKind::Texture);
    store(*m_textures, landId, material);
    return material;
}
