// The tile data file: all 32768 records in memory, single records written in place.
#pragma once

#include "UMulProvider.h"
#include "UTiledata.h"

#include <memory>
#include <vector>

// IDs 0..16383 are land records, 16384..32767 static records. Reads are
// served from memory; only SetData touches the file.
class TTileDataProvider : public TMulProvider
{
public:
    static constexpr int LandCount = 0x4000;
    static constexpr int StaticCount = 0x4000;
    static constexpr int TileCount = LandCount + StaticCount;
    static constexpr qint64 StaticSectionStart = 428032;
    static constexpr int LandGroupSize = 836;
    static constexpr int StaticGroupSize = 1188;
    static constexpr qint64 FileSize = 1036288;

    // A file shorter than FileSize loads without error; the missing records
    // are blank (fields 0, name of 20 NUL bytes).
    TTileDataProvider(TStream *data, bool readOnly);
    TTileDataProvider(const QString &path, bool readOnly);
    ~TTileDataProvider() override;

    qint64 CalculateOffset(int id) override;
    // A copy of the record with ID set and events bound; the caller owns it.
    TMulBlock *GetData(int id, qint64 offset) override;
    // Replaces the loaded record with a copy of `block` (a TLandTileData for
    // land IDs, a TStaticTileData for static IDs; EMulError otherwise) and,
    // unless read-only, writes it at `offset`.
    void SetData(int id, qint64 offset, TMulBlock *block) override;
    TMulBlock *GetBlock(int id) override;

    // The loaded records themselves: do not free them or keep them across
    // a SetData of the same ID. EMulError (range) outside their ID range.
    TTileData *TileData(int id) const;
    TLandTileData *LandTiles(int index) const;     // index = ID, 0..16383
    TStaticTileData *StaticTiles(int index) const; // index = ID - 16384, 0..16383

private:
    void LoadEntries();
    void checkId(int id) const;

    std::vector<std::unique_ptr<TLandTileData>> m_land;
    std::vector<std::unique_ptr<TStaticTileData>> m_static;
};
