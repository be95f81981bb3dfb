// The art provider.
#include "UArtProvider.h"

#include "UEntryCounts.h"

#include "UMulError.h"

TMulBlock *TArtProvider::GetData(int id, const TGenericIndex &index)
{
    return CreateArt(id, index, 0, nullptr, false);
}

TArt *TArtProvider::CreateArt(int id, const TGenericIndex &index, quint32 background, const THue *hue, bool partialHue)
{
    // The ID alone chooses land or static decoding: 16383 is land, 16384 is static.
    const TArtType type = id >= TArt::StaticBase ? atStatic : atLand;
    TArt *art = nullptr;
    // A Lookup of -1 marks an entry without data, so the art is made without a data stream.
    if (index.Lookup == -1) {
        art = new TArt(nullptr, nullptr, type, background, hue, partialHue);
    } else {
        const TGenericIndex located(id, index);
        art = new TArt(m_data, &located, type, background, hue, partialHue);
    }
    art->ID = id;
    return art;
}

TArt *TArtProvider::GetArt(int id, quint32 background, const THue *hue, bool partialHue)
{
    const TGenericIndex index = ReadIndexEntry(id);
    TArt *art = CreateArt(id, index, background, hue, partialHue);
    BindEvents(art);
    return art;
}

TArt *TArtProvider::GetFlatLandArt(int id)
{
    if (id < 0 || id >= TArt::StaticBase)
        throw EMulError(QStringLiteral("%1: art %2 is not a land tile; only IDs 0..16383 have a flat form").arg(m_data->name()).arg(id));
    const TGenericIndex index = ReadIndexEntry(id);
    const TGenericIndex located(id, index);
    auto *art = new TArt(m_data, &located, atLandFlat);
    art->ID = id;
    BindEvents(art);
    return art;
}

int TArtProvider::EntryCount() const
{
    // The count comes from the index's length; EntryCounts::ArtCount keeps it at least the classic
    // count.
    return EntryCounts::ArtCount(m_index->size());
}

bool TArtProvider::Exists(int id)
{
    // The range test runs before the base-class check, so IDs past the count are refused without
    // consulting the index.
    return id >= 0 && id < EntryCount() && TIndexedMulProvider::Exists(id);
}
