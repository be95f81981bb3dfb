// Saving and loading diff file sets, and the landscape's part of it.
#include "UDiffFile.h"

#include "UBinaryIO.h"
#include "UGenericIndex.h"
#include "ULandscape.h"
#include "ULogCategories.h"
#include "UMulError.h"
#include "UStream.h"
#include "UWholeFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <memory>

// A '/' is added only when dir is non-empty and does not already end in a separator. For example,
// ("C:/m", MapList, 3) gives "C:/m/mapdifl3.mul", and an empty dir gives a bare file name. A value
// outside the enum yields an empty string.
QString DiffFileName(TDiffFile file, const QString &dir, int n)
{
    QString d = dir;
    if (!d.isEmpty() && !d.endsWith(u'/') && !d.endsWith(QDir::separator()))
        d += u'/';
    switch (file) {
    case TDiffFile::MapList:
        return QStringLiteral("%1mapdifl%2.mul").arg(d).arg(n);
    case TDiffFile::MapData:
        return QStringLiteral("%1mapdif%2.mul").arg(d).arg(n);
    case TDiffFile::StaticsList:
        return QStringLiteral("%1stadifl%2.mul").arg(d).arg(n);
    case TDiffFile::StaticsIndex:
        return QStringLiteral("%1stadifi%2.mul").arg(d).arg(n);
    case TDiffFile::StaticsData:
        return QStringLiteral("%1stadif%2.mul").arg(d).arg(n);
    }
    return {};
}

// ---- the landscape's part

void TLandscape::SaveDiff(TStream *mapList, TStream *mapData, TStream *staIdx, TStream *staData, TStream *staList)
{
    // A group is written only when all of its streams are given. SaveDiffSet passes null for every
    // stream of a group it leaves out.
    const bool map = mapList && mapData;
    const bool statics = staIdx && staData && staList;
    // Changed blocks go out in block-number order. Each one writes its number to the list and its
    // bytes to the data stream. The i-th list entry thus matches the i-th map block in the data,
    // which LoadDiff relies on when it reads the data sequentially.
    for (std::size_t n = 0; n < PersistentBlocks.size(); ++n) {
        if (TWorldBlock *b = PersistentBlocks[n][0]; map && b && b->Changed()) {
            WriteInt32(*mapList, qint32(n));
            b->Write(*mapData);
        }
        if (TWorldBlock *b = PersistentBlocks[n][1]; statics && b && b->Changed()) {
            WriteInt32(*staList, qint32(n));
            TGenericIndex entry;
            entry.Size = b->GetSize();
            entry.Extra = 0;
            // position() is taken before the write, so Lookup is the offset where this block's
            // bytes start. A block with no statics writes no data and gets Lookup -1.
            if (entry.Size > 0) {
                entry.Lookup = qint32(staData->position());
                b->Write(*staData);
            } else {
                entry.Lookup = -1;
            }
            entry.Write(*staIdx);
        }
    }
}

namespace {

// remaining returns the bytes left from the current position. Callers divide by the record size,
// so a trailing partial record is ignored.
qint64 remaining(TStream &s)
{
    return s.size() - s.position();
}

} // namespace

// The old block is either persistent, so it sits in PersistentBlocks, or clean and held by the
// cache. A cached one is taken out with DiscardObj, which forgets it without destroying it, and is
// then deleted here. Either way, OnChanged is cleared before the delete so the block is detached
// from OnBlockChanged.
void TLandscape::replaceBlock(int n, int slot, TWorldBlock *block)
{
    TWorldBlock *&entry = PersistentBlocks[std::size_t(n)][std::size_t(slot)];
    // Block numbers run column by column (n = bx * Height + by). For example, with Height 512, n
    // 1030 gives bx 2 and by 6.
    const int bx = n / Height;
    const int by = n % Height;
    TWorldBlock *old = entry;
    if (old) {
        entry = nullptr;
    } else if (BlockCache.QueryID(CacheKey(bx, by, slot), old)) {
        BlockCache.DiscardObj(old);
    }
    if (old) {
        old->OnChanged = {};
        delete old;
    }
    entry = block;
    wire(block);
}

void TLandscape::LoadDiff(TStream *mapList, TStream *mapData, TStream *staIdx, TStream *staData, TStream *staList)
{
    const qint64 blocks = qint64(Width) * Height;
    const bool map = mapList && mapData;
    const bool statics = staIdx && staData && staList;

    // Check everything before the first block is replaced.
    std::vector<qint32> mapNumbers;
    std::vector<qint32> staticNumbers;
    std::vector<std::unique_ptr<TGenericIndex>> entries;
    if (map) {
        const qint64 count = remaining(*mapList) / 4;
        for (qint64 i = 0; i < count; ++i) {
            const qint32 n = ReadInt32(*mapList);
            if (n < 0)
                throw EMulError(QStringLiteral("%1: entry %2 names block %3, which cannot exist; nothing was loaded")
                                    .arg(mapList->name())
                                    .arg(i)
                                    .arg(n));
            // Unlike the statics list, map list numbers are only required to be non-negative and
            // are then taken modulo the block count. For example, with 1000 blocks, entry 1005
            // names block 5.
            mapNumbers.push_back(qint32(n % blocks));
        }
        // Map blocks have a fixed size and are read in list order. The data must therefore hold at
        // least the list length times BlockSize bytes from the current position.
        if (remaining(*mapData) < qint64(mapNumbers.size()) * TMapBlock::BlockSize)
            throw EMulError(QStringLiteral("%1: the list names %2 blocks but the data holds only %3 bytes; nothing was loaded")
                                .arg(mapData->name())
                                .arg(mapNumbers.size())
                                .arg(remaining(*mapData)));
    }
    if (statics) {
        const qint64 count = remaining(*staList) / 4;
        for (qint64 i = 0; i < count; ++i) {
            const qint32 n = ReadInt32(*staList);
            if (n < 0 || n >= blocks)
                throw EMulError(QStringLiteral("%1: entry %2 names block %3, but the map has only %4 blocks; nothing was loaded")
                                    .arg(staList->name())
                                    .arg(i)
                                    .arg(n)
                                    .arg(blocks));
            staticNumbers.push_back(n);
        }
        if (remaining(*staIdx) < qint64(staticNumbers.size()) * TGenericIndex::RecordSize)
            throw EMulError(QStringLiteral("%1: the list names %2 blocks but the index holds only %3 entries; nothing was loaded")
                                .arg(staIdx->name())
                                .arg(staticNumbers.size())
                                .arg(remaining(*staIdx) / TGenericIndex::RecordSize));
        // The whole size is used, not the remaining bytes, because Lookup is an absolute offset
        // into the statics data.
        const qint64 dataSize = staData->size();
        for (std::size_t i = 0; i < staticNumbers.size(); ++i) {
            // Index entries are read in order, and entry i belongs to staticNumbers[i]. Each entry
            // is kept on the heap because the block constructor below is given a pointer to it.
            auto entry = std::make_unique<TGenericIndex>(*staIdx);
            const TGenericIndex &e = *entry;
            // Lookup -1 marks an empty block and is accepted with any Size. For example, Lookup
            // 100 and Size 24 against 120 bytes of data ends at 124 and is rejected.
            if (e.Lookup != -1 && (e.Lookup < 0 || e.Size < 0 || qint64(e.Lookup) + e.Size > dataSize))
                throw EMulError(
                    QStringLiteral("%1: entry %2 points at %3 bytes at offset %4, outside the %5 bytes of %6; nothing was loaded")
                        .arg(staIdx->name())
                        .arg(i)
                        .arg(e.Size)
                        .arg(e.Lookup)
                        .arg(dataSize)
                        .arg(staData->name()));
            entries.push_back(std::move(entry));
        }
    }

    // Read every block before replacing any, so a read error changes nothing.
    std::vector<std::unique_ptr<TWorldBlock>> mapBlocks;
    std::vector<std::unique_ptr<TWorldBlock>> staticBlocks;
    for (qint32 n : mapNumbers) {
        // Each loaded block is marked changed so that it counts as changed, and HasChanges, Save
        // and SaveDiff pick it up.
        auto block = std::make_unique<TMapBlock>(mapData, qint16(n / Height), qint16(n % Height));
        block->MarkChanged(true);
        mapBlocks.push_back(std::move(block));
    }
    for (std::size_t i = 0; i < staticNumbers.size(); ++i) {
        const qint32 n = staticNumbers[i];
        auto block = std::make_unique<TSeperatedStaticBlock>(staData, qint16(n / Height), qint16(n % Height), entries[i].get());
        block->MarkChanged(true);
        staticBlocks.push_back(std::move(block));
    }
    // Statics moved out of a block that is about to be replaced into another
    // block still name it as their original owner; they count as new in
    // their block from now on.
    QSet<const TWorldBlock *> replaced;
    for (qint32 n : staticNumbers)
        if (const TWorldBlock *old = PersistentBlocks[std::size_t(n)][1]; old && old->Changed())
            replaced.insert(old);
    if (!replaced.isEmpty()) {
        for (auto &e : PersistentBlocks) {
            auto *sb = static_cast<TSeperatedStaticBlock *>(e[1]);
            // The replaced blocks themselves are skipped; they are deleted by replaceBlock below.
            if (!sb || replaced.contains(sb))
                continue;
            for (auto &cell : sb->Cells)
                for (TStaticItem *item : cell)
                    if (replaced.contains(item->OriginalOwner()))
                        item->ForgetOriginalOwner();
        }
    }
    // Swapping starts only after every list, index entry and block has been read and checked, so a
    // failed read above leaves the landscape unchanged.
    for (std::size_t i = 0; i < mapBlocks.size(); ++i)
        replaceBlock(mapNumbers[i], 0, mapBlocks[i].release());
    for (std::size_t i = 0; i < staticBlocks.size(); ++i)
        replaceBlock(staticNumbers[i], 1, staticBlocks[i].release());
}

// ---- whole sets

namespace {

// Streams that report the file's name in errors.
class TNamedMemoryStream : public TMemoryStream
{
public:
    // The constructor wraps the file's bytes in memory; name() returns the path, which LoadDiff's
    // error messages quote.
    TNamedMemoryStream(QByteArray bytes, QString name)
        : TMemoryStream(std::move(bytes))
        , m_name(std::move(name))
    {
    }
    QString name() const override { return m_name; }

private:
    QString m_name;
};

// Diff files are small; reading them whole lets every check run before
// anything is loaded.
std::unique_ptr<TStream> openDiff(TDiffFile file, const QString &dir, int n)
{
    const QString path = DiffFileName(file, dir, n);
    QFile f(path);
    // A missing or unreadable file of a chosen group throws here, before LoadDiff sees any stream.
    if (!f.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
    return std::make_unique<TNamedMemoryStream>(f.readAll(), path);
}

} // namespace

void SaveDiffSet(TLandscape &landscape, const TDiffSet &set)
{
    // An empty directory means that group is left out, so only non-empty directories are checked.
    for (const QString &dir : {set.MapDirectory, set.StaticsDirectory})
        if (!dir.isEmpty() && !QDir(dir).exists())
            throw EMulError(QStringLiteral("The selected directory does not exist.") + QStringLiteral(" (%1)").arg(dir));
    // SaveDiff fills memory streams only, so an error there leaves every file on disk as it was.
    TMemoryStream mapList, mapData, staIdx, staData, staList;
    landscape.SaveDiff(set.HasMap() ? &mapList : nullptr, set.HasMap() ? &mapData : nullptr, set.HasStatics() ? &staIdx : nullptr,
                       set.HasStatics() ? &staData : nullptr, set.HasStatics() ? &staList : nullptr);
    // The files of a set are read together: none replaces its old version
    // before all of them are written.
    QList<std::pair<QString, QByteArray>> files;
    if (set.HasMap()) {
        files.append({DiffFileName(TDiffFile::MapData, set.MapDirectory, set.MapIndex), mapData.bytes()});
        files.append({DiffFileName(TDiffFile::MapList, set.MapDirectory, set.MapIndex), mapList.bytes()});
    }
    if (set.HasStatics()) {
        files.append({DiffFileName(TDiffFile::StaticsData, set.StaticsDirectory, set.StaticsIndex), staData.bytes()});
        files.append({DiffFileName(TDiffFile::StaticsIndex, set.StaticsDirectory, set.StaticsIndex), staIdx.bytes()});
        files.append({DiffFileName(TDiffFile::StaticsList, set.StaticsDirectory, set.StaticsIndex), staList.bytes()});
    }
    // Nothing reaches disk before this call. If it throws, DiscardChanges below is never reached
    // and the landscape keeps its changes.
    writeWholeFiles(files);
    qCInfo(lcMap).noquote() << QStringLiteral("saved diff files: map %1 (%2 bytes), statics %3 (%4 bytes)")
                                   .arg(set.HasMap() ? DiffFileName(TDiffFile::MapData, set.MapDirectory, set.MapIndex)
                                                     : QStringLiteral("none"))
                                   .arg(mapData.bytes().size())
                                   .arg(set.HasStatics() ? DiffFileName(TDiffFile::StaticsData, set.StaticsDirectory, set.StaticsIndex)
                                                         : QStringLiteral("none"))
                                   .arg(staData.bytes().size());
    // This runs only after every file was written, and drops every changed block, including those
    // of a group left out of the set.
    landscape.DiscardChanges();
}

void LoadDiffSet(TLandscape &landscape, const TDiffSet &set)
{
    // The streams of a left-out group stay null, which LoadDiff takes as "skip this group".
    std::unique_ptr<TStream> mapList, mapData, staIdx, staData, staList;
    if (set.HasMap()) {
        mapList = openDiff(TDiffFile::MapList, set.MapDirectory, set.MapIndex);
        mapData = openDiff(TDiffFile::MapData, set.MapDirectory, set.MapIndex);
    }
    if (set.HasStatics()) {
        staList = openDiff(TDiffFile::StaticsList, set.StaticsDirectory, set.StaticsIndex);
        staIdx = openDiff(TDiffFile::StaticsIndex, set.StaticsDirectory, set.StaticsIndex);
        staData = openDiff(TDiffFile::StaticsData, set.StaticsDirectory, set.StaticsIndex);
    }
    landscape.LoadDiff(mapList.get(), mapData.get(), staIdx.get(), staData.get(), staList.get());
}
