// The texture provider.
#include "UTexmapProvider.h"

#include "UEntryCounts.h"

TMulBlock *TTexmapProvider::GetData(int id, const TGenericIndex &index)
{
    TTexture *texture = nullptr;
    if (index.Lookup == -1) {
        texture = new TTexture(-1);
    } else {
        texture = new TTexture(*m_data, TGenericIndex(id, index));
    }
    texture->ID = id;
    return texture;
}

qint32 TTexmapProvider::GetExtra(int, TMulBlock *block, qint32 current)
{
    // The loader reads 0 as 64 x 64 and anything else as 128 x 128; keeping
    // the old Extra would make a resized texture read back at the wrong size.
    const auto *texture = dynamic_cast<const TTexture *>(block);
    if (!texture || texture->EncodedSide() == 0)
        return current;
    return TTexture::ExtraForSide(texture->EncodedSide());
}

int TTexmapProvider::EntryCount() const
{
    return EntryCounts::TextureCount(m_index->size());
}

bool TTexmapProvider::Exists(int id)
{
    return id >= 0 && id < EntryCount() && TIndexedMulProvider::Exists(id);
}
