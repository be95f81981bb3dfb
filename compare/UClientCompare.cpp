// Comparing two client folders kind by kind.
#include "UClientCompare.h"
#include "UCompareEntries.h"
#include "ULocalization.h"
#include "UMulError.h"
#include "UStream.h"
#include "UTileDataProvider.h"
#include "UUopMapStream.h"
#include "UUopProviders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstring>

namespace ClientCompare {

using namespace Detail;

namespace {

// Compares two client folders kind by kind and gathers per-kind differences, notes and problems
// into a TResult. Compare finds both folders' files and rejects a shared or non-client folder. It
// then sums the bytes each chosen kind will read on both sides, so the ticker can step progress
// evenly, and dispatches each kind present on either side. Art, gump, texture, multi and sound
// sides are opened from an index/data pair or a UOP container and passed to CompareIndexed. Tile
// data, hues and anim data are compared as fixed-size records in groups; localization files per
// language and maps per facet each get their own key. A failure on one kind or key becomes a
// Problem and the loop goes on, while cancellation ends it and marks the result Cancelled.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The path of a single file by its settings key; where it is missing, the
// path it would have, for messages and for the client folder rule.
QString pathOf(const TClientFiles &c, const char *key, const char *usualName)
{
    // An empty lookup means the key was not found, so the usual name under the client folder
    // stands in.
    const QString found = c.File(QString::fromLatin1(key));
    return found.isEmpty() ? QDir(c.Dir).filePath(QString::fromLatin1(usualName)) : found;
}

// The settings keys and usual file names of a kind's data file and its index file.
struct TPairNames
{
    const char *DataKey;
    const char *DataName;
    const char *IndexKey;
    const char *IndexName;
};

// Kinds without an index/data pair get all-null names; callers reach this only for art, gump,
// texture, multi and sound.
TPairNames pairNames(TKind kind)
{
    switch (kind) {
    case TKind::Art:
        return {"ArtMul", "art.mul", "ArtIdxMul", "artidx.mul"};
    case TKind::Gump:
        return {"GumpArtMul", "gumpart.mul", "GumpIdxMul", "gumpidx.mul"};
    case TKind::Texture:
        return {"TexMapsMul", "texmaps.mul", "TexIdxMul", "texidx.mul"};
    case TKind::Multi:
        return {"MultiMul", "multi.mul", "MultiIdxMul", "multi.idx"};
    case TKind::Sound:
        return {"SoundMul", "sound.mul", "SoundIdxMul", "soundidx.mul"};
    default:
        return {nullptr, nullptr, nullptr, nullptr};
    }
}

bool hasPair(const TClientFiles &c, TKind kind)
{
    const TPairNames n = pairNames(kind);
    return c.Files.contains(QString::fromLatin1(n.DataKey)) && c.Files.contains(QString::fromLatin1(n.IndexKey));
}

// A complete pair takes precedence: a container is used only when the pair is incomplete, and only
// art and gump have one here.
QString containerOf(const TClientFiles &c, TKind kind)
{
    if (hasPair(c, kind))
        return {};
    return kind == TKind::Art ? c.ArtContainer : kind == TKind::Gump ? c.GumpContainer : QString();
}

// Whether a side holds the kind at all, and the file a message names for it.
bool present(const TClientFiles &c, TKind kind)
{
    switch (kind) {
    case TKind::Art:
    case TKind::Gump:
        return hasPair(c, kind) || !containerOf(c, kind).isEmpty();
    case TKind::Texture:
    case TKind::Multi:
    case TKind::Sound:
        return hasPair(c, kind);
    case TKind::TileData:
        return c.Files.contains(QStringLiteral("TiledataMul"));
    case TKind::Hue:
        return c.Files.contains(QStringLiteral("HuesMul"));
    case TKind::AnimData:
        return c.Files.contains(QStringLiteral("AnimDataMul"));
    case TKind::Cliloc:
        return !c.Clilocs.isEmpty();
    case TKind::Map:
        return !c.Facets.isEmpty();
    }
    return false;
}

QString missingFile(const TClientFiles &c, TKind kind)
{
    switch (kind) {
    case TKind::TileData:
        return pathOf(c, "TiledataMul", "tiledata.mul");
    case TKind::Hue:
        return pathOf(c, "HuesMul", "hues.mul");
    case TKind::AnimData:
        return pathOf(c, "AnimDataMul", "animdata.mul");
    case TKind::Cliloc:
        return QDir(c.Dir).filePath(QStringLiteral("cliloc.*"));
    case TKind::Map:
        return QDir(c.Dir).filePath(QStringLiteral("map*.mul"));
    default:
        break;
    }
    const TPairNames n = pairNames(kind);
    const QString data = pathOf(c, n.DataKey, n.DataName);
    // If the data file is known, the missing one must be the index; otherwise the data file is
    // named.
    return c.Files.contains(QString::fromLatin1(n.DataKey)) ? pathOf(c, n.IndexKey, n.IndexName) : data;
}

qint64 fileSize(const QString &path)
{
    // An empty path counts as 0, and QFileInfo reports 0 for a file that does not exist, so a
    // missing file adds nothing to the total.
    return path.isEmpty() ? 0 : QFileInfo(path).size();
}

// Roughly the bytes a kind reads on one side, for even progress steps.
qint64 bytesToRead(const TClientFiles &c, TKind kind)
{
    switch (kind) {
    case TKind::TileData:
        return fileSize(c.File(QStringLiteral("TiledataMul")));
    case TKind::Hue:
        return fileSize(c.File(QStringLiteral("HuesMul")));
    case TKind::AnimData:
        return fileSize(c.File(QStringLiteral("AnimDataMul")));
    case TKind::Cliloc: {
        qint64 n = 0;
        for (const QString &p : c.Clilocs)
            n += fileSize(p);
        return n;
    }
    case TKind::Map: {
        qint64 n = 0;
        for (const TClientFiles::TFacet &f : c.Facets)
            n += fileSize(f.Map) + fileSize(f.StaIdx) + fileSize(f.Statics);
        return n;
    }
    default:
        break;
    }
    // A container side counts the container's size in place of the pair's two files, matching what
    // openSide will read.
    const QString container = containerOf(c, kind);
    if (!container.isEmpty())
        return fileSize(container);
    const TPairNames n = pairNames(kind);
    return fileSize(c.File(QString::fromLatin1(n.DataKey))) + fileSize(c.File(QString::fromLatin1(n.IndexKey)));
}

// ---- index/data kinds

QByteArray readWhole(const QString &path, TTicker &ticker)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("%1: cannot open the file: %2").arg(native(path), f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EMulError(QStringLiteral("%1: cannot read the file: %2").arg(native(path), f.errorString()));
    ticker.Add(bytes.size());
    return bytes;
}

// One side of an index/data kind, open for reading. A pair is read straight
// from its two files; a container through its provider, which unpacks the entries.
struct TOpenSide
{
    std::unique_ptr<TIndexedMulProvider> Provider;
    std::unique_ptr<TStream> Data;
    std::unique_ptr<TMappedFile> IndexMap;
    TIndexedSide Side;
};

// The first `count` bytes of a mapped file, used in place. An index is read
// whole, so its mapping is set up whole at once.
QByteArray mappedBytes(TMappedFile &map, qint64 count, TTicker &ticker)
{
    // QByteArray::fromRawData does not copy, so the returned bytes stay valid only while the
    // TMappedFile lives.
    map.Populate();
    // Clamped to the mapped size, so asking for more than the file holds returns the whole file.
    const qint64 n = std::min(count, map.Size());
    ticker.Add(n);
    return QByteArray::fromRawData(map.Data(), n);
}

void openSide(const TClientFiles &c, TKind kind, TOpenSide &out, TTicker &ticker)
{
    if (!containerOf(c, kind).isEmpty()) {
        // A container side takes its index and data from the provider and is marked not Chunked;
        // the provider is kept in out so both stay alive.
        out.Provider = OpenEntries(c, kind, true);
        out.Side.Index = out.Provider->Index()->cachedBytes();
        out.Side.Data = out.Provider->Data();
        out.Side.Chunked = false;
        return;
    }
    const TPairNames n = pairNames(kind);
    const QString dataPath = c.File(QString::fromLatin1(n.DataKey));
    const QString indexPath = c.File(QString::fromLatin1(n.IndexKey));
    out.Data = std::make_unique<TFileStream>(dataPath, TFileStream::Mode::ReadOnlyShared);
    out.IndexMap = std::make_unique<TMappedFile>(indexPath);
    // The index is used straight from the mapping when mapping succeeded; otherwise it is read
    // whole into memory.
    out.Side.Index = out.IndexMap->IsMapped() ? mappedBytes(*out.IndexMap, out.IndexMap->Size(), ticker) : readWhole(indexPath, ticker);
    out.Side.Data = out.Data.get();
    out.Side.Chunked = true;
    out.Side.DataPath = dataPath;
}

void compareIndexedKind(TKind kind, const TClientFiles &a, const TClientFiles &b, TKindDiff &diff, TResult &result, TTicker &ticker)
{
    // Both sides are opened before anything is compared, so a failure on either throws EMulError
    // to Compare, which records a problem and no diff for the kind.
    TOpenSide sa, sb;
    openSide(a, kind, sa, ticker);
    openSide(b, kind, sb, ticker);
    const QString containerA = containerOf(a, kind);
    const QString containerB = containerOf(b, kind);
    bool compareExtra = true;
    // The note is written only when one side is a container and the other a pair; two containers
    // or two pairs need no note.
    if (containerA.isEmpty() != containerB.isEmpty()) {
        const QString &container = containerA.isEmpty() ? containerB : containerA;
        result.Notes << QStringLiteral("%1: %2 is a UOP container and the other client holds an index/data pair; "
                                       "compared entry by entry")
                            .arg(KindName(kind), native(container));
    }
    // An art container keeps no Extra of its own (it reads as 0), so it
    // cannot tell whether the pair's Extra differs.
    if (kind == TKind::Art && (!containerA.isEmpty() || !containerB.isEmpty())) {
        // Extra is skipped whenever either side is an art container, even when both are; the note
        // is written only in the mixed case.
        compareExtra = false;
        if (containerA.isEmpty() != containerB.isEmpty())
            result.Notes << QStringLiteral("art: index Extra not compared, as the container holds none");
    }
    CompareIndexed(sa.Side, sb.Side, compareExtra, diff, ticker);
}

// ---- record kinds

// Where record `n` of a file of groups lies: each group a header of
// `headerSize` bytes and `perGroup` records; -1 when the file does not hold it whole.
qint64 groupedOffset(qint64 start, int n, int perGroup, int headerSize, int recordSize, qint64 fileSize)
{
    // With 8 per group, a 4-byte header and 88-byte records, groupSize is 708. Record 9 is in
    // group 1 at index 1: 0 + 708 + 4 + 88 = 800, and it counts as held only if 888 bytes fit in
    // the file.
    const qint64 groupSize = headerSize + qint64(perGroup) * recordSize;
    const qint64 pos = start + qint64(n / perGroup) * groupSize + headerSize + qint64(n % perGroup) * recordSize;
    return pos + recordSize <= fileSize ? pos : -1;
}

void compareGroupedRecords(const QByteArray &a, const QByteArray &b, int perGroup, int headerSize, int recordSize, TKindDiff &diff)
{
    const qint64 groupSize = headerSize + qint64(perGroup) * recordSize;
    // Rounds the longer file up to whole groups so every record slot is visited. With groupSize
    // 708, a 1000-byte file gives 2 groups and 16 slots, and slots past the end of both files are
    // skipped.
    const qint64 groups = (std::max(a.size(), b.size()) + groupSize - 1) / groupSize;
    const int count = int(groups * perGroup);
    for (int n = 0; n < count; ++n) {
        const qint64 pa = groupedOffset(0, n, perGroup, headerSize, recordSize, a.size());
        const qint64 pb = groupedOffset(0, n, perGroup, headerSize, recordSize, b.size());
        if (pa < 0 && pb < 0)
            continue;
        if (pa < 0)
            diff.Added << n;
        else if (pb < 0)
            diff.Removed << n;
        else if (std::memcmp(a.constData() + pa, b.constData() + pb, size_t(recordSize)) != 0)
            diff.Changed << n;
    }
}

struct TTileSide
{
    // The file read whole, and its layout as detected from its size.
    QByteArray Bytes;
    TTileDataShape Shape;
    bool Wide() const { return Shape.Layout == TTileDataLayout::Wide; }
};

// Compares two tile data records field by field where the layouts differ:
// the low 32 flag bits, then everything behind the flags, which both layouts
// share byte for byte.
bool tileRecordsEqual(const TTileSide &a, qint64 pa, const TTileSide &b, qint64 pb, int classicSize)
{
    const char *ra = a.Bytes.constData() + pa;
    const char *rb = b.Bytes.constData() + pb;
    // With equal layouts, the whole record is compared at once: classicSize bytes, or classicSize
    // + 4 when both are wide.
    if (a.Wide() == b.Wide())
        return std::memcmp(ra, rb, size_t(classicSize + (a.Wide() ? 4 : 0))) == 0;
    const int restA = a.Wide() ? 8 : 4;
    const int restB = b.Wide() ? 8 : 4;
    // Mixed layouts: the first 4 bytes are compared, then each side skips its own flag width (8
    // wide, 4 classic) and the remaining classicSize - 4 bytes are compared.
    return std::memcmp(ra, rb, 4) == 0 && std::memcmp(ra + restA, rb + restB, size_t(classicSize - 4)) == 0;
}

void compareTileData(const TClientFiles &a, const TClientFiles &b, TKindDiff &diff, TResult &result, TTicker &ticker)
{
    TTileSide sides[2];
    const TClientFiles *clients[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const QString path = clients[i]->File(QStringLiteral("TiledataMul"));
        sides[i].Bytes = readWhole(path, ticker);
        // An undecided shape throws its own Problem text, which Compare records as a tiledata
        // problem.
        sides[i].Shape = TTileDataProvider::DetectLayout(sides[i].Bytes.size(), {}, path);
        if (!sides[i].Shape.Decided)
            throw EMulError(sides[i].Shape.Problem);
    }
    if (sides[0].Wide() != sides[1].Wide())
        result.Notes << QStringLiteral("tiledata: client %1 has the classic layout and client %2 the wide one; "
                                       "compared the fields both have (the wide flags' upper 32 bits left out)")
                            .arg(sides[0].Wide() ? QStringLiteral("B") : QStringLiteral("A"),
                                 sides[0].Wide() ? QStringLiteral("A") : QStringLiteral("B"));
    // Where record `id` lies in a side's file; -1 when the file does not hold it whole.
    const auto offset = [](const TTileSide &s, int id) {
        // Land records are numbered from the start of the file, and statics from their section
        // start, with ids renumbered from 0; both sections use groups of 32 records behind a
        // 4-byte header.
        if (id < TTileDataProvider::LandCount)
            return groupedOffset(0, id, 32, 4, s.Wide() ? TLandTileData::WideRecordSize : TLandTileData::RecordSize, s.Bytes.size());
        const int size = s.Wide() ? TStaticTileData::WideRecordSize : TStaticTileData::RecordSize;
        const qint64 start = s.Wide() ? TTileDataProvider::WideStaticSectionStart : TTileDataProvider::StaticSectionStart;
        return groupedOffset(start, id - TTileDataProvider::LandCount, 32, 4, size, s.Bytes.size());
    };
    // Runs to the larger static count, so statics beyond the shorter file come out as Added or
    // Removed rather than being dropped.
    const int statics = std::max(sides[0].Shape.StaticCount, sides[1].Shape.StaticCount);
    for (int id = 0; id < TTileDataProvider::LandCount + statics; ++id) {
        const bool land = id < TTileDataProvider::LandCount;
        const qint64 pa = offset(sides[0], id);
        const qint64 pb = offset(sides[1], id);
        if (pa < 0 && pb < 0)
            continue;
        if (pa < 0)
            diff.Added << id;
        else if (pb < 0)
            diff.Removed << id;
        else if (!tileRecordsEqual(sides[0], pa, sides[1], pb, land ? TLandTileData::RecordSize : TStaticTileData::RecordSize))
            diff.Changed << id;
    }
}

// ---- localization

void compareCliloc(const QString &pathA, const QString &pathB, TKindDiff &diff, TResult &result, TTicker &ticker)
{
    struct TText
    {
        quint8 Flag;
        QByteArray Bytes;
    };
    TLocalizationFile fa = decodeLocalization(readWhole(pathA, ticker), native(pathA));
    const TLocalizationFile fb = decodeLocalization(readWhole(pathB, ticker), native(pathB));
    // Decoding warnings from both files become notes on the result, not problems.
    result.Notes << fa.warnings << fb.warnings;
    // A number given twice counts with its last text, as a lookup by number finds one.
    QHash<qint32, TText> inA;
    inA.reserve(fa.entries.size());
    for (const TLocalizationEntry &e : fa.entries)
        inA.insert(e.Number, {e.Flag, e.textBytes()});
    // A's entries are no longer needed once they are hashed, so their memory is freed before B is
    // walked.
    fa.entries.clear();
    // Every number B holds at all, used to find the numbers only A has.
    QHash<qint32, bool> seenB;
    for (const TLocalizationEntry &e : fb.entries)
        seenB.insert(e.Number, true);
    QHash<qint32, bool> done;
    // Walking B backwards, with done skipping repeats, compares each number's last entry, matching
    // how A's hash keeps the last text.
    for (auto it = fb.entries.crbegin(); it != fb.entries.crend(); ++it) {
        if (done.contains(it->Number))
            continue;
        done.insert(it->Number, true);
        const auto found = inA.constFind(it->Number);
        if (found == inA.cend())
            diff.Added << it->Number;
        else if (found->Flag != it->Flag || found->Bytes != it->textBytes())
            diff.Changed << it->Number;
    }
    // Hash order is arbitrary, so all three lists are sorted at the end.
    for (auto it = inA.cbegin(); it != inA.cend(); ++it)
        if (!seenB.contains(it.key()))
            diff.Removed << it.key();
    std::sort(diff.Changed.begin(), diff.Changed.end());
    std::sort(diff.Added.begin(), diff.Added.end());
    std::sort(diff.Removed.begin(), diff.Removed.end());
}

// ---- maps

constexpr int kMapBlockSize = 196;

void compareFacet(const TClientFiles::TFacet &a, const TClientFiles::TFacet &b, TKindDiff &diff, TTicker &ticker)
{
    const auto mapA = OpenMapFile(a.Map, false);
    const auto mapB = OpenMapFile(b.Map, false);
    const qint64 sizeA = mapA->size();
    const qint64 sizeB = mapB->size();
    // Different sizes end the facet before any block is compared, so MapBlocks stays empty and
    // Compare keeps only the problem.
    if (sizeA != sizeB)
        throw EMulError(QStringLiteral("%1 holds %2 blocks and %3 holds %4: facets of different sizes are not compared")
                            .arg(native(a.Map))
                            .arg(sizeA / kMapBlockSize)
                            .arg(native(b.Map))
                            .arg(sizeB / kMapBlockSize));
    // Integer division drops any partial block at the end of the file.
    const int blocks = int(sizeA / kMapBlockSize);
    {
        // Runs of whole blocks: most of two maps are equal, and one memcmp
        // over a run settles them all; only a run that differs is looked at
        // block by block.
        // As many blocks as one read of the reader holds.
        constexpr int kRun = int(TWindowReader::WindowSize / kMapBlockSize);
        TWindowReader ra(*mapA, true, ticker);
        TWindowReader rb(*mapB, true, ticker);
        // Each step covers kRun blocks; the last run is shortened to the blocks left.
        for (int first = 0; first < blocks; first += kRun) {
            const int count = std::min(kRun, blocks - first);
            const qint64 bytes = qint64(count) * kMapBlockSize;
            const QByteArrayView va = ra.View(qint64(first) * kMapBlockSize, bytes, "block", first);
            const QByteArrayView vb = rb.View(qint64(first) * kMapBlockSize, bytes, "block", first);
            if (std::memcmp(va.data(), vb.data(), size_t(bytes)) == 0)
                continue;
            for (int n = 0; n < count; ++n)
                if (std::memcmp(va.data() + qint64(n) * kMapBlockSize, vb.data() + qint64(n) * kMapBlockSize, kMapBlockSize) != 0)
                    diff.MapBlocks << first + n;
        }
    }
    // Checked only after the map blocks are done, so their differences are already in diff when
    // this throws.
    if (a.StaIdx.isEmpty() || a.Statics.isEmpty() || b.StaIdx.isEmpty() || b.Statics.isEmpty()) {
        const TClientFiles::TFacet &lacking = a.StaIdx.isEmpty() || a.Statics.isEmpty() ? a : b;
        throw EMulError(
            QStringLiteral("%1: the statics files beside it (staidx and statics) are missing; only its map blocks were compared")
                .arg(native(lacking.Map)));
    }
    std::unique_ptr<TStream> streams[2];
    std::unique_ptr<TMappedFile> indexMaps[2];
    TIndexedSide sides[2];
    const TClientFiles::TFacet *facets[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        streams[i] = std::make_unique<TFileStream>(facets[i]->Statics, TFileStream::Mode::ReadOnlyShared);
        TFileStream index(facets[i]->StaIdx, TFileStream::Mode::ReadOnlyShared);
        indexMaps[i] = std::make_unique<TMappedFile>(facets[i]->StaIdx);
        // The index is cut to 12 bytes per map block, so entries beyond the map's block count are
        // ignored; a shorter index is read only as far as it goes.
        const qint64 n = std::min<qint64>(index.size(), qint64(blocks) * 12);
        if (indexMaps[i]->IsMapped()) {
            sides[i].Index = mappedBytes(*indexMaps[i], n, ticker);
        } else {
            // Without a mapping, only those n bytes are read from the index stream, and the ticker
            // is advanced by hand to match mappedBytes.
            QByteArray bytes(n, Qt::Uninitialized);
            index.readBuffer(bytes.data(), n);
            ticker.Add(n);
            sides[i].Index = bytes;
        }
        // A block missing from a short index has no statics.
        sides[i].Count = blocks;
        sides[i].Data = streams[i].get();
        sides[i].DataPath = facets[i]->Statics;
    }
    // A block's statics are its records in stored order: an empty block
    // equals an unused one, and the index's Extra is not part of them.
    TKindDiff statics;
    CompareIndexed(sides[0], sides[1], false, statics, ticker);
    // A block listed as changed, added or removed in the statics counts as one changed-statics
    // block; the joined list is sorted.
    diff.StaticsBlocks = statics.Changed + statics.Added + statics.Removed;
    std::sort(diff.StaticsBlocks.begin(), diff.StaticsBlocks.end());
}

void checkFolders(const QString &dirA, const QString &dirB, TClientFiles &a, TClientFiles &b)
{
    a = FindClientFiles(dirA);
    b = FindClientFiles(dirB);
    // canonicalFilePath is empty for a path that does not exist, so the same-folder test then
    // passes and IsClient decides.
    const QString ca = QFileInfo(dirA).canonicalFilePath();
    if (!ca.isEmpty() && ca == QFileInfo(dirB).canonicalFilePath())
        throw EMulError(
            QStringLiteral("%1 and %2 are the same folder; choose another client to compare with").arg(native(dirA), native(dirB)));
    for (const TClientFiles *c : {&a, &b})
        if (!c->IsClient())
            throw EMulError(QStringLiteral("%1 is not a client folder: it holds none of the client files (art.mul, gumpart.mul, "
                                           "texmaps.mul, tiledata.mul, hues.mul, map0.mul, cliloc.enu, ...)")
                                .arg(native(c->Dir)));
}

} // namespace

TResult Compare(const QString &dirA, const QString &dirB, const TOptions &options, const TProgress &progress)
{
    TClientFiles a, b;
    checkFolders(dirA, dirB, a, b);
    // An empty kind list means every kind.
    const QList<TKind> kinds = options.Kinds.isEmpty() ? AllKinds() : options.Kinds;

    TResult result;
    TTicker ticker(progress);
    qint64 total = 0;
    // Runs over AllKinds and filters, so both the totals and the results follow AllKinds order,
    // not the order the options gave.
    for (TKind kind : AllKinds())
        if (kinds.contains(kind))
            total += bytesToRead(a, kind) + bytesToRead(b, kind);
    ticker.SetTotal(total);

    // Turns the file into native separators; an empty file stays empty.
    const auto problem = [&result](const QString &key, const QString &file, const QString &message) {
        result.Problems.append({key, native(file), message});
    };

    try {
        for (TKind kind : AllKinds()) {
            if (!kinds.contains(kind))
                continue;
            const QString name = KindName(kind);
            const bool inA = present(a, kind);
            const bool inB = present(b, kind);
            // A kind missing from both sides is skipped with no diff and no problem.
            if (!inA && !inB)
                continue;
            // Localization and maps go through keys even when only one side has any, so each
            // missing file becomes its own problem.
            if (kind == TKind::Cliloc || kind == TKind::Map) {
                // One key per file: each language file, each facet.
                QStringList keys;
                if (kind == TKind::Cliloc) {
                    keys = a.Clilocs.keys();
                    for (const QString &k : b.Clilocs.keys())
                        if (!keys.contains(k))
                            keys << k;
                } else {
                    QList<int> facets = a.Facets.keys();
                    for (int f : b.Facets.keys())
                        if (!facets.contains(f))
                            facets << f;
                    std::sort(facets.begin(), facets.end());
                    for (int f : facets)
                        keys << QStringLiteral("map%1").arg(f);
                }
                std::sort(keys.begin(), keys.end());
                // A plain string sort puts map10 before map2; sorting again on the number after
                // "map" gives map0, map1, map2, map10.
                if (kind == TKind::Map)
                    std::sort(keys.begin(), keys.end(),
                              [](const QString &x, const QString &y) { return x.mid(3).toInt() < y.mid(3).toInt(); });
                for (const QString &key : keys) {
                    TKindDiff diff;
                    diff.Kind = kind;
                    diff.Key = key;
                    try {
                        if (kind == TKind::Cliloc) {
                            const QString pa = a.Clilocs.value(key), pb = b.Clilocs.value(key);
                            // A language file on one side only is a problem for its key, and no
                            // diff is added.
                            if (pa.isEmpty() || pb.isEmpty()) {
                                problem(key, QDir(pa.isEmpty() ? a.Dir : b.Dir).filePath(key),
                                        QStringLiteral("client %1 has no %2").arg(pa.isEmpty() ? u'A' : u'B').arg(key));
                                continue;
                            }
                            compareCliloc(pa, pb, diff, result, ticker);
                        } else {
                            // mid(3) skips the "map" prefix the keys were built with.
                            const int facet = key.mid(3).toInt();
                            if (!a.Facets.contains(facet) || !b.Facets.contains(facet)) {
                                const bool missingA = !a.Facets.contains(facet);
                                problem(key, QDir(missingA ? a.Dir : b.Dir).filePath(QStringLiteral("map%1.mul").arg(facet)),
                                        QStringLiteral("client %1 has no map %2").arg(missingA ? u'A' : u'B').arg(facet));
                                continue;
                            }
                            compareFacet(a.Facets[facet], b.Facets[facet], diff, ticker);
                        }
                    } catch (const EMulError &e) {
                        // The problem carries no file; the message already names it.
                        problem(key, {}, e.message());
                        // Map blocks compared before the statics failed are kept.
                        if (kind != TKind::Map || diff.MapBlocks.isEmpty())
                            continue;
                    }
                    result.Kinds << diff;
                }
                continue;
            }
            // For the single-file and pair kinds, a side without the kind becomes one problem
            // naming the file it lacks.
            if (!inA || !inB) {
                const TClientFiles &lacking = inA ? b : a;
                problem(name, missingFile(lacking, kind), QStringLiteral("client %1 has no %2 files").arg(inA ? u'B' : u'A').arg(name));
                continue;
            }
            TKindDiff diff;
            diff.Kind = kind;
            diff.Key = name;
            try {
                switch (kind) {
                case TKind::TileData:
                    compareTileData(a, b, diff, result, ticker);
                    break;
                case TKind::Hue:
                    // Hues as groups of 8 records of 88 bytes behind a 4-byte header.
                    compareGroupedRecords(readWhole(a.File(QStringLiteral("HuesMul")), ticker),
                                          readWhole(b.File(QStringLiteral("HuesMul")), ticker), 8, 4, 88, diff);
                    break;
                case TKind::AnimData:
                    // Anim data as groups of 8 records of 68 bytes behind a 4-byte header.
                    compareGroupedRecords(readWhole(a.File(QStringLiteral("AnimDataMul")), ticker),
                                          readWhole(b.File(QStringLiteral("AnimDataMul")), ticker), 8, 4, 68, diff);
                    break;
                default:
                    compareIndexedKind(kind, a, b, diff, result, ticker);
                    break;
                }
            } catch (const EMulError &e) {
                problem(name, {}, e.message());
                continue;
            }
            result.Kinds << diff;
        }
        // Reached only when no kind was cancelled.
        ticker.Finish();
    } catch (const TCancelled &) {
        // The inner catches take only EMulError, so TCancelled reaches here from any kind. The
        // result keeps every diff and problem gathered up to that point.
        result.Cancelled = true;
    }
    return result;
}

} // namespace ClientCompare
