// The tile data file: every record in memory, single records written in place.
#pragma once

#include "UMulProvider.h"
#include "UTiledata.h"

#include <memory>
#include <optional>
#include <vector>

// What the length of a tile data file says about its layout.
struct TTileDataShape
{
    TTileDataLayout Layout = TTileDataLayout::Classic;
    // False when the length fits both layouts or neither and no layout was
    // stated: the file is read in the classic layout but never written.
    bool Decided = true;
    // Number of static records: 32 per group the file holds, at least the
    // classic 0x4000 and at most 0x10000 (static TileIDs are 16 bits).
    int StaticCount = 0x4000;
    // Why the layout is undecided, naming the file and both readings.
    QString Problem;
};

// IDs 0..0x3FFF are land records, 0x4000 up to 0x4000 + StaticTileCount() - 1
// static records. Reads are served from memory; only SetData touches the file.
class TTileDataProvider : public TMulProvider
{
public:
    // The classic file. A wide file has the same land count and as many
    // statics as it holds (Count(), StaticTileCount()).
    static constexpr int LandCount = 0x4000;
    static constexpr int StaticCount = 0x4000;
    static constexpr int TileCount = LandCount + StaticCount;
    static constexpr qint64 StaticSectionStart = 428032;
    static constexpr int LandGroupSize = 836;
    static constexpr int StaticGroupSize = 1188;
    static constexpr qint64 FileSize = 1036288;

    // The wide layout: 64-bit flags.
    static constexpr qint64 WideStaticSectionStart = 493568;
    static constexpr int WideLandGroupSize = 964;
    static constexpr int WideStaticGroupSize = 1316;
    static constexpr int MaxStaticCount = 0x10000;
    // A current client's wide file: 2048 static groups (0x10000 items).
    static constexpr qint64 WideFileSize = WideStaticSectionStart + qint64(2048) * WideStaticGroupSize;

    // The layout of a file of `length` bytes: classic when it is 428,032 +
    // k x 1,188 bytes, wide when 493,568 + k x 1,316 (k whole). When both or
    // neither fit, the reading whose k is 512, 1024 or 2048 wins; failing
    // that, `stated` decides, and without it the shape is undecided.
    static TTileDataShape DetectLayout(qint64 length, std::optional<TTileDataLayout> stated = {}, const QString &fileName = {});
    // The file length of a layout with `staticCount` statics (a multiple of 32).
    static qint64 FileSizeFor(TTileDataLayout layout, int staticCount);

    // A file shorter than its layout's size loads without error; the missing
    // records are blank (fields 0, name of 20 NUL bytes). `stated` is the
    // layout to use when the length does not decide it.
    TTileDataProvider(TStream *data, bool readOnly, std::optional<TTileDataLayout> stated = {});
    TTileDataProvider(const QString &path, bool readOnly, std::optional<TTileDataLayout> stated = {});
    ~TTileDataProvider() override;

    TTileDataLayout Layout() const { return m_shape.Layout; }
    bool IsWide() const { return m_shape.Layout == TTileDataLayout::Wide; }
    // False: the records were read in the classic layout as a guess, and
    // every store raises EMulError with LayoutProblem().
    bool LayoutDecided() const { return m_shape.Decided; }
    const QString &LayoutProblem() const { return m_shape.Problem; }
    int StaticTileCount() const { return int(m_static.size()); }
    // Number of records, land and static: IDs 0..Count() - 1.
    int Count() const { return LandCount + StaticTileCount(); }

    qint64 CalculateOffset(int id) override;
    // Whether the whole record of `id` lies in the file as loaded. Records
    // past the end of a short file are blank in memory, but they are no
    // data: they are neither handed out as blocks nor written.
    bool InFile(int id) const;
    // A copy of the record with ID set and events bound; the caller owns it.
    // EMulError naming the file and the ID for a record not in the file.
    TMulBlock *GetData(int id, qint64 offset) override;
    // Replaces the loaded record with a copy of `block` (a TLandTileData for
    // land IDs, a TStaticTileData for static IDs; EMulError otherwise) and,
    // unless read-only, writes it at `offset` in the file's layout. Raises
    // EMulError, changing nothing, when the layout is undecided, when the
    // record is not in the file (the file never grows) or when flags above
    // bit 31 are given for a classic file.
    void SetData(int id, qint64 offset, TMulBlock *block) override;
    TMulBlock *GetBlock(int id) override;

    // The loaded records themselves: do not free them or keep them across
    // a SetData of the same ID. EMulError (range) outside their ID range.
    TTileData *TileData(int id) const;
    TLandTileData *LandTiles(int index) const;     // index = ID, 0..0x3FFF
    TStaticTileData *StaticTiles(int index) const; // index = ID - 0x4000, 0..StaticTileCount() - 1

private:
    void LoadEntries(std::optional<TTileDataLayout> stated);
    void checkId(int id) const;
    void checkInFile(int id) const;
    qint64 recordOffset(int id) const;
    QString fileName() const;

    TTileDataShape m_shape;
    qint64 m_fileLength = 0;
    std::vector<std::unique_ptr<TLandTileData>> m_land;
    std::vector<std::unique_ptr<TStaticTileData>> m_static;
};
