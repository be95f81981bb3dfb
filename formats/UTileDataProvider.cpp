// The tile data provider: record positions, loading and in-place writes.
#include "UTileDataProvider.h"

#include "UMulError.h"
#include "UStream.h"

TTileDataProvider::TTileDataProvider(TStream *data, bool readOnly)
    : TMulProvider(data, readOnly)
{
    LoadEntries();
}

TTileDataProvider::TTileDataProvider(const QString &path, bool readOnly)
    : TMulProvider(path, readOnly)
{
    LoadEntries();
}

TTileDataProvider::~TTileDataProvider() = default;

void TTileDataProvider::checkId(int id) const
{
    if (id < 0 || id >= TileCount)
        throw EMulError(QStringLiteral("%1: tile data ID %2 is out of range 0..32767").arg(m_data ? m_data->name() : QString()).arg(id));
}

qint64 TTileDataProvider::CalculateOffset(int id)
{
    checkId(id);
    // Group headers (4 bytes before every 32 records) are skipped, never written.
    if (id < LandCount)
        return qint64(id / 32) * LandGroupSize + 4 + qint64(id % 32) * TLandTileData::RecordSize;
    const int m = id - LandCount;
    return StaticSectionStart + qint64(m / 32) * StaticGroupSize + 4 + qint64(m % 32) * TStaticTileData::RecordSize;
}

void TTileDataProvider::LoadEntries()
{
    // One read of the whole file instead of 32768 small ones.
    m_data->seek(0, TSeekOrigin::Begin);
    TMemoryStream file(m_data->readBytes(m_data->size()));
    m_land.resize(LandCount);
    m_static.resize(StaticCount);
    for (int id = 0; id < LandCount; ++id) {
        file.seek(CalculateOffset(id), TSeekOrigin::Begin);
        m_land[size_t(id)] = std::make_unique<TLandTileData>(file);
        m_land[size_t(id)]->ID = id;
    }
    for (int i = 0; i < StaticCount; ++i) {
        file.seek(CalculateOffset(LandCount + i), TSeekOrigin::Begin);
        m_static[size_t(i)] = std::make_unique<TStaticTileData>(file);
        m_static[size_t(i)]->ID = LandCount + i;
    }
}

TTileData *TTileDataProvider::TileData(int id) const
{
    checkId(id);
    if (id < LandCount)
        return m_land[size_t(id)].get();
    return m_static[size_t(id - LandCount)].get();
}

TLandTileData *TTileDataProvider::LandTiles(int index) const
{
    if (index < 0 || index >= LandCount)
        throw EMulError(QStringLiteral("%1: land tile %2 is out of range 0..16383").arg(m_data->name()).arg(index));
    return m_land[size_t(index)].get();
}

TStaticTileData *TTileDataProvider::StaticTiles(int index) const
{
    if (index < 0 || index >= StaticCount)
        throw EMulError(QStringLiteral("%1: static tile %2 is out of range 0..16383").arg(m_data->name()).arg(index));
    return m_static[size_t(index)].get();
}

TMulBlock *TTileDataProvider::GetData(int id, qint64)
{
    TMulBlock *copy = TileData(id)->Clone();
    copy->ID = id;
    BindEvents(copy);
    return copy;
}

TMulBlock *TTileDataProvider::GetBlock(int id)
{
    return GetData(id, 0);
}

void TTileDataProvider::SetData(int id, qint64 offset, TMulBlock *block)
{
    checkId(id);
    // The arrays hold one record kind each; a record of the other kind would
    // also be written with the wrong length over its neighbours.
    const bool land = id < LandCount;
    if (land ? !dynamic_cast<TLandTileData *>(block) : !dynamic_cast<TStaticTileData *>(block))
        throw EMulError(
            QStringLiteral("%1: tile data %2 is a %3 record, but a %4 record was given")
                .arg(m_data->name())
                .arg(id)
                .arg(land ? QStringLiteral("land") : QStringLiteral("static"), land ? QStringLiteral("static") : QStringLiteral("land")));
    // `block` may be the loaded record itself, so the copy is written and
    // stored; the file goes first so that a failed write changes nothing.
    std::unique_ptr<TMulBlock> copy(block->Clone());
    copy->ID = id;
    if (!m_readOnly) {
        m_data->seek(offset, TSeekOrigin::Begin);
        copy->Write(*m_data);
    }
    if (land)
        m_land[size_t(id)].reset(static_cast<TLandTileData *>(copy.release()));
    else
        m_static[size_t(id - LandCount)].reset(static_cast<TStaticTileData *>(copy.release()));
}
