// The texture file pair: decoded textures whose index Extra follows their size.
#pragma once

#include <algorithm>

#include "UMulProvider.h"
#include "UTexture.h"

class TTexmapProvider : public TIndexedMulProvider
{
public:
    using TIndexedMulProvider::GetData;
    using TIndexedMulProvider::TIndexedMulProvider;

    // IDs 0..EntryCount() - 1, from the index length (at least the classic count).
    int EntryCount() const;
    // False also for every ID at or past EntryCount().
    bool Exists(int id) override;

    // A new TTexture (Extra -1 and empty when unused) with ID set; the caller owns it.
    TMulBlock *GetData(int id, const TGenericIndex &index) override;
    // Textures 0 to 0xFFF, or what the file holds.
    qint64 EntryLimit() override { return std::max<qint64>(IndexCount(), 0xFFF + 1); }
    // 0 for a saved 64 x 64 picture, 1 for 128 x 128, so the record always
    // reads back at the size it was saved with.
    qint32 GetExtra(int id, TMulBlock *block, qint32 current) override;
};
