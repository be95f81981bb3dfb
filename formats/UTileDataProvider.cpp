// The tile data provider: layout detection, record positions, loading and in-place writes.
#include "UTileDataProvider.h"

#include "UMulError.h"
#include "UStream.h"

#include <algorithm>

namespace {

struct TLayoutGeometry
{
    qint64 StaticStart;
    int LandGroup;
    int StaticGroup;
    int LandRecord;
    int StaticRecord;
};

constexpr TLayoutGeometry Classic{TTileDataProvider::StaticSectionStart, TTileDataProvider::LandGroupSize,
                                  TTileDataProvider::StaticGroupSize, TLandTileData::RecordSize, TStaticTileData::RecordSize};
constexpr TLayoutGeometry Wide{TTileDataProvider::WideStaticSectionStart, TTileDataProvider::WideLandGroupSize,
                               TTileDataProvider::WideStaticGroupSize, TLandTileData::WideRecordSize, TStaticTileData::WideRecordSize};

const TLayoutGeometry &geometry(TTileDataLayout layout)
{
    return layout == TTileDataLayout::Wide ? Wide : Classic;
}

// Whole static groups behind the land section, or -1 when the length is not
// a whole number of them.
qint64 wholeGroups(qint64 length, const TLayoutGeometry &g)
{
    if (length < g.StaticStart || (length - g.StaticStart) % g.StaticGroup != 0)
        return -1;
    return (length - g.StaticStart) / g.StaticGroup;
}

bool isCurrentGroupCount(qint64 k)
{
    return k == 512 || k == 1024 || k == 2048;
}

// How many static records a file of this layout and length is given: every
// group it holds, never fewer than the classic 0x4000 (those IDs always
// exist), never more than static TileIDs can name.
int staticCountFor(qint64 length, const TLayoutGeometry &g)
{
    const qint64 groups = length > g.StaticStart ? (length - g.StaticStart + g.StaticGroup - 1) / g.StaticGroup : 0;
    return int(std::clamp<qint64>(groups * 32, TTileDataProvider::StaticCount, TTileDataProvider::MaxStaticCount));
}

QString reading(qint64 length, const TLayoutGeometry &g)
{
    if (length < g.StaticStart)
        return QStringLiteral("shorter than its %1-byte land section").arg(g.StaticStart);
    const qint64 k = wholeGroups(length, g);
    if (k >= 0)
        return QStringLiteral("%1 static groups").arg(k);
    return QStringLiteral("%1 static groups and %2 bytes more")
        .arg((length - g.StaticStart) / g.StaticGroup)
        .arg((length - g.StaticStart) % g.StaticGroup);
}

} // namespace

TTileDataShape TTileDataProvider::DetectLayout(qint64 length, std::optional<TTileDataLayout> stated, const QString &fileName)
{
    const qint64 kClassic = wholeGroups(length, Classic);
    const qint64 kWide = wholeGroups(length, Wide);
    TTileDataShape shape;
    const auto decide = [&](TTileDataLayout layout) {
        shape.Layout = layout;
        shape.Decided = true;
        shape.StaticCount = staticCountFor(length, geometry(layout));
        return shape;
    };
    if (kClassic >= 0 && kWide < 0)
        return decide(TTileDataLayout::Classic);
    if (kWide >= 0 && kClassic < 0)
        return decide(TTileDataLayout::Wide);
    const bool classicCurrent = isCurrentGroupCount(kClassic);
    const bool wideCurrent = isCurrentGroupCount(kWide);
    if (classicCurrent != wideCurrent)
        return decide(classicCurrent ? TTileDataLayout::Classic : TTileDataLayout::Wide);
    if (stated)
        return decide(*stated);

    // Undecided: read as the classic layout (a short file loads its missing
    // records blank), write nothing.
    shape.Layout = TTileDataLayout::Classic;
    shape.Decided = false;
    shape.StaticCount = StaticCount;
    shape.Problem = QStringLiteral("%1: the tile data layout cannot be told from the file's length of %2 bytes (%3): read as classic "
                                   "records with 32-bit flags it holds %4, read as newer records with 64-bit flags it holds %5; "
                                   "state the layout (--tiledata-layout classic|wide, or the tile data layout in the Options) "
                                   "before changing it")
                        .arg(fileName.isEmpty() ? QStringLiteral("tile data") : fileName)
                        .arg(length)
                        .arg(kClassic >= 0 ? QStringLiteral("it fits both layouts") : QStringLiteral("it fits neither layout"),
                             reading(length, Classic), reading(length, Wide));
    return shape;
}

qint64 TTileDataProvider::FileSizeFor(TTileDataLayout layout, int staticCount)
{
    const TLayoutGeometry &g = geometry(layout);
    return g.StaticStart + qint64((staticCount + 31) / 32) * g.StaticGroup;
}

TTileDataProvider::TTileDataProvider(TStream *data, bool readOnly, std::optional<TTileDataLayout> stated)
    : TMulProvider(data, readOnly)
{
    LoadEntries(stated);
}

TTileDataProvider::TTileDataProvider(const QString &path, bool readOnly, std::optional<TTileDataLayout> stated)
    : TMulProvider(path, readOnly)
{
    LoadEntries(stated);
}

TTileDataProvider::~TTileDataProvider() = default;

QString TTileDataProvider::fileName() const
{
    return m_data ? m_data->name() : QString();
}

void TTileDataProvider::checkId(int id) const
{
    if (id < 0 || id >= Count())
        throw EMulError(QStringLiteral("%1: tile data ID %2 is out of range 0..%3").arg(fileName()).arg(id).arg(Count() - 1));
}

qint64 TTileDataProvider::CalculateOffset(int id)
{
    return recordOffset(id);
}

qint64 TTileDataProvider::recordOffset(int id) const
{
    checkId(id);
    const TLayoutGeometry &g = geometry(m_shape.Layout);
    // Group headers (4 bytes before every 32 records) are skipped, never written.
    if (id < LandCount)
        return qint64(id / 32) * g.LandGroup + 4 + qint64(id % 32) * g.LandRecord;
    const int m = id - LandCount;
    return g.StaticStart + qint64(m / 32) * g.StaticGroup + 4 + qint64(m % 32) * g.StaticRecord;
}

bool TTileDataProvider::InFile(int id) const
{
    const TLayoutGeometry &g = geometry(m_shape.Layout);
    return recordOffset(id) + (id < LandCount ? g.LandRecord : g.StaticRecord) <= m_fileLength;
}

void TTileDataProvider::checkInFile(int id) const
{
    if (InFile(id))
        return;
    const TLayoutGeometry &g = geometry(m_shape.Layout);
    throw EMulError(QStringLiteral("%1: tile data %2 (0x%3) is not in the file: its %4-byte record at offset %5 runs past the end "
                                   "of the file's %6 bytes")
                        .arg(fileName())
                        .arg(id)
                        .arg(QString::number(id, 16).toUpper())
                        .arg(id < LandCount ? g.LandRecord : g.StaticRecord)
                        .arg(recordOffset(id))
                        .arg(m_fileLength));
}

void TTileDataProvider::LoadEntries(std::optional<TTileDataLayout> stated)
{
    const qint64 length = m_data->size();
    m_fileLength = length;
    m_shape = DetectLayout(length, stated, fileName());
    // One read of the whole file instead of many small ones.
    m_data->seek(0, TSeekOrigin::Begin);
    TMemoryStream file(m_data->readBytes(length));
    m_land.resize(LandCount);
    m_static.resize(size_t(m_shape.StaticCount));
    for (int id = 0; id < LandCount; ++id) {
        file.seek(CalculateOffset(id), TSeekOrigin::Begin);
        m_land[size_t(id)] = std::make_unique<TLandTileData>(file, m_shape.Layout);
        m_land[size_t(id)]->ID = id;
    }
    for (int i = 0; i < m_shape.StaticCount; ++i) {
        file.seek(CalculateOffset(LandCount + i), TSeekOrigin::Begin);
        m_static[size_t(i)] = std::make_unique<TStaticTileData>(file, m_shape.Layout);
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
        throw EMulError(QStringLiteral("%1: land tile %2 is out of range 0..16383").arg(fileName()).arg(index));
    return m_land[size_t(index)].get();
}

TStaticTileData *TTileDataProvider::StaticTiles(int index) const
{
    if (index < 0 || index >= StaticTileCount())
        throw EMulError(QStringLiteral("%1: static tile %2 is out of range 0..%3").arg(fileName()).arg(index).arg(StaticTileCount() - 1));
    return m_static[size_t(index)].get();
}

TMulBlock *TTileDataProvider::GetData(int id, qint64)
{
    checkInFile(id);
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
    // A record written in a guessed layout would land across its neighbours.
    if (!m_shape.Decided)
        throw EMulError(m_shape.Problem);
    // Written there, the record would grow the file to a length no layout has.
    checkInFile(id);
    // The arrays hold one record kind each; a record of the other kind would
    // also be written with the wrong length over its neighbours.
    const bool land = id < LandCount;
    auto *tile = dynamic_cast<TTileData *>(block);
    if (land ? !dynamic_cast<TLandTileData *>(block) : !dynamic_cast<TStaticTileData *>(block))
        throw EMulError(
            QStringLiteral("%1: tile data %2 is a %3 record, but a %4 record was given")
                .arg(fileName())
                .arg(id)
                .arg(land ? QStringLiteral("land") : QStringLiteral("static"), land ? QStringLiteral("static") : QStringLiteral("land")));
    if (!IsWide() && (tile->Flags >> 32) != 0)
        throw EMulError(QStringLiteral("%1: tile data %2: flags 0x%3 use bits above 31, which the classic layout of this file cannot hold")
                            .arg(fileName())
                            .arg(id)
                            .arg(QString::number(tile->Flags, 16).toUpper()));
    // `block` may be the loaded record itself, so the copy is written and
    // stored, in the file's layout whatever the block was made with; the
    // file goes first so that a failed write changes nothing.
    std::unique_ptr<TTileData> copy(static_cast<TTileData *>(tile->Clone()));
    copy->ID = id;
    copy->Layout = m_shape.Layout;
    if (!m_readOnly) {
        m_data->seek(offset, TSeekOrigin::Begin);
        copy->Write(*m_data);
    }
    if (land)
        m_land[size_t(id)].reset(static_cast<TLandTileData *>(copy.release()));
    else
        m_static[size_t(id - LandCount)].reset(static_cast<TStaticTileData *>(copy.release()));
}
