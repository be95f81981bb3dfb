// The art file pair: hands out decoded land and static pictures.
#pragma once

#include <algorithm>

#include "UArt.h"
#include "UMulProvider.h"

// IDs below 0x4000 are land art, from 0x4000 on static art. Every TArt
// handed out belongs to the caller (released through OnFinished or freed).
class TArtProvider : public TIndexedMulProvider
{
public:
    using TIndexedMulProvider::GetData;
    using TIndexedMulProvider::TIndexedMulProvider;

    // IDs 0..EntryCount() - 1, from the index length (at least the classic count).
    int EntryCount() const;
    // False also for every ID at or past EntryCount().
    bool Exists(int id) override;

    TMulBlock *GetData(int id, const TGenericIndex &index) override;
    // Land tiles and up to 0xFFFF items (newer clients), or what the file holds.
    qint64 EntryLimit() override { return std::max<qint64>(IndexCount(), 0xFFFF + 0x4000 + 1); }

    // Art on a chosen background, optionally hued (statics only); events bound.
    TArt *GetArt(int id, quint32 background, const THue *hue, bool partialHue);
    // The flat 44 x 44 form of land ID 0..16383 (EMulError otherwise); events bound.
    TArt *GetFlatLandArt(int id);

protected:
    TArt *CreateArt(int id, const TGenericIndex &index, quint32 background, const THue *hue, bool partialHue);
};
