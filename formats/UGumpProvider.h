// The gump file pair: decoded gumps, their size kept in the index's Extra.
#pragma once

#include <algorithm>

#include "UGump.h"
#include "UMulProvider.h"

class TGumpProvider : public TIndexedMulProvider
{
public:
    using TIndexedMulProvider::GetData;
    using TIndexedMulProvider::TIndexedMulProvider;

    // IDs 0..EntryCount() - 1, from the index length (at least the classic count).
    int EntryCount() const;
    // False also for every ID at or past EntryCount().
    bool Exists(int id) override;

    // A new TGump (0 x 0 when unused) with ID set; the caller owns it.
    TMulBlock *GetData(int id, const TGenericIndex &index) override;
    // Gumps 0 to 0xFFFF, or what the file holds.
    qint64 EntryLimit() override { return std::max<qint64>(IndexCount(), 0xFFFF + 1); }
    // The saved picture's size, height | width << 16, on every save.
    qint32 GetExtra(int id, TMulBlock *block, qint32 current) override;
};
