// Copying entries from one client into another, all or nothing.
#include "UClientCompare.h"
#include "UEntryBytes.h"
#include "UEntryTransaction.h"
#include "UMassImport.h"
#include "UMulError.h"
#include "URawProvider.h"
#include "UStream.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UUopMapStream.h"
#include "UUopProviders.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <map>
#include <set>

namespace ClientCompare {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Formats an ID as decimal followed by upper-case hexadecimal, so 300 gives "300 (0x12C)"; every
// error message below uses it.
QString idText(int id)
{
    return QStringLiteral("%1 (0x%2)").arg(id).arg(QString::number(id, 16).toUpper());
}

// Thrown by the prepare steps when the progress callback asks to stop. Prepare catches it and
// returns false, and because nothing is written before Write, a cancel leaves both clients as they
// were.
struct TCancelled
{
};

// More IDs than any client file holds entries: a range this long is a mistake.
constexpr qint64 kMaxIds = qint64(1) << 22;

// One record written in place: where, the new bytes and the bytes it replaces.
struct TPatch
{
    qint64 Pos = 0;
    QByteArray New;
    // Old is read from the target before anything is written, so rollBack can put it back exactly.
    QByteArray Old;
};

// A file taking in-place writes, opened for the whole copy.
struct TPatchedFile
{
    // Opened once per path by patchedFile and kept for the copier's whole life; every patch to
    // that path goes through this one stream.
    std::unique_ptr<TStream> Stream;
    // Kept in the order Prepare queued them. Write applies them in that order and rollBack undoes
    // them in reverse, so an earlier Old is written last.
    std::vector<TPatch> Patches;
};

// A target index/data pair and what it will take; Before keeps the index
// and the data length as they were, so a later failure can put them back.
struct TPairTarget
{
    // Set only when the caller gave no provider for the kind; an owned provider closes with the
    // copier.
    std::unique_ptr<TIndexedMulProvider> Owned;
    // Either the given provider or Owned.get(); all reads, the commit and the roll-back go through
    // it.
    TIndexedMulProvider *Provider = nullptr;
    // Created by pairTarget; Prepare only Puts into it, and Write commits it.
    std::unique_ptr<TEntryTransaction> Transaction;
    // Filled in Write just before the commit, not in Prepare, so it holds the index exactly as the
    // commit found it.
    QByteArray IndexBefore;
    qint64 DataBefore = 0;
    // Set before Commit is called, so a Commit that throws partway is still put back by rollBack.
    bool Committed = false;
};

// The record size a multi file's used entries tell: 12, 16, or 0 when
// they do not tell it (see the file's description).
int multiRecordSize(TIndexedMulProvider &provider)
{
    // Each used entry whose size is not a multiple of 12 (or 16) rules that size out. Sizes 48 and
    // 64 give 16, since 64 % 12 is 4 while both divide by 16. Sizes of only 48 rule out neither
    // and give 0, and so does a file with no used entries.
    bool not12 = false, not16 = false;
    const int count = provider.IndexCount();
    for (int id = 0; id < count; ++id) {
        const TGenericIndex r = provider.ReadIndexEntry(id);
        // Unused entries (negative lookup or no size) say nothing about the record size.
        if (r.Lookup < 0 || r.Size <= 0)
            continue;
        not12 = not12 || r.Size % 12 != 0;
        not16 = not16 || r.Size % 16 != 0;
    }
    if (not12 && !not16)
        return 16;
    if (not16 && !not12)
        return 12;
    return 0;
}

// Copies in two phases. Prepare reads every source and queues all changes: Puts into an entry
// transaction for each index/data pair, and byte patches for record and map files. Write then
// applies them. An error thrown in Prepare means nothing was written, and one thrown in Write is
// undone by rollBack before it reaches the caller.
class TCopier
{
public:
    // Only references are kept, so the client descriptions, the progress callback and the target
    // lookup must outlive the copier; CopyEntries keeps them as locals around its whole use.
    TCopier(const TClientFiles &from, const TClientFiles &to, const TProgress &progress, const TTargetProviders &targets)
        : m_from(from)
        , m_to(to)
        , m_progress(progress)
        , m_targets(targets)
    {
    }

    // Reads and checks everything; false when cancelled.
    bool Prepare(const std::map<std::pair<TKind, QString>, std::set<int>> &groups);
    // Returns the number of entries requested in Prepare, counted per group whether or not they
    // differ.
    int Write();
    int Total() const { return m_total; }
    // Must be called before Prepare, because step reports its count against this total.
    void SetTotal(int total) { m_total = total; }

private:
    bool step();
    void prepareIndexed(TKind kind, const std::set<int> &ids);
    void prepareRecords(TKind kind, const std::set<int> &ids);
    void prepareMap(const QString &key, const std::set<int> &blocks);
    TPairTarget &pairTarget(const QString &key, std::function<std::unique_ptr<TIndexedMulProvider>()> open, TIndexedMulProvider *given);
    TPatchedFile &patchedFile(const QString &path, std::function<std::unique_ptr<TStream>()> open);
    void rollBack();

    const TClientFiles &m_from;
    const TClientFiles &m_to;
    const TProgress &m_progress;
    const TTargetProviders &m_targets;
    int m_total = 0;
    // Steps taken so far, one per ID or block handled by a prepare step.
    int m_done = 0;
    // Sum of the sizes of every group that Prepare finished; Write returns it.
    int m_entries = 0;
    // Keyed by the kind's name, or by a map key plus " statics", so each pair is opened and
    // checked once however many groups use it.
    std::map<QString, TPairTarget> m_pairs;
    std::map<QString, TPatchedFile> m_files;
    // Source providers opened by the prepare steps, kept here so they stay open until the copier
    // is destroyed.
    std::vector<std::unique_ptr<TIndexedMulProvider>> m_sources;
};

// m_done rises before the report, so the first call is (1, total). Without a callback the copy
// never stops early; otherwise a false return means cancel.
bool TCopier::step()
{
    ++m_done;
    return !m_progress || m_progress(m_done, m_total);
}

// Returns the cached target for the key, or opens one the first time. A provider passed in is used
// as it is, and only otherwise is open() called. UOP containers and read-only files are refused
// here, before any transaction exists for them.
TPairTarget &TCopier::pairTarget(const QString &key, std::function<std::unique_ptr<TIndexedMulProvider>()> open, TIndexedMulProvider *given)
{
    auto it = m_pairs.find(key);
    if (it != m_pairs.end())
        return it->second;
    TPairTarget &t = m_pairs[key];
    if (given) {
        t.Provider = given;
    } else {
        t.Owned = open();
        t.Provider = t.Owned.get();
    }
    if (MassImport::IsContainer(*t.Provider))
        throw EMulError(QStringLiteral("%1: copying entries into a UOP container is not supported; unpack it into an index/data "
                                       "pair first; nothing was changed")
                            .arg(native(t.Provider->Data()->name())));
    if (t.Provider->ReadOnly())
        throw EMulError(QStringLiteral("%1: the file is open read-only; nothing was changed").arg(native(t.Provider->Index()->name())));
    t.Transaction = std::make_unique<TEntryTransaction>(*t.Provider);
    return t;
}

// Like pairTarget, but for files patched in place: open runs only on the first request for a path.
TPatchedFile &TCopier::patchedFile(const QString &path, std::function<std::unique_ptr<TStream>()> open)
{
    auto it = m_files.find(path);
    if (it != m_files.end())
        return it->second;
    TPatchedFile &f = m_files[path];
    f.Stream = open();
    return f;
}

void TCopier::prepareIndexed(TKind kind, const std::set<int> &ids)
{
    // The source is always opened read-only. The target is the provider the caller supplies for
    // the kind, if any, and otherwise is opened writable from the other client.
    auto source = OpenEntries(m_from, kind, true);
    TIndexedMulProvider *given = m_targets ? m_targets(kind) : nullptr;
    TPairTarget &target = pairTarget(
        KindName(kind), [&] { return OpenEntries(m_to, kind, false); }, given);
    // IDs at or above this limit cannot be stored in the target file.
    const int limit = MassImport::IdLimit(*target.Provider);
    const QString file = native(target.Provider->Index()->name());
    if (kind == TKind::Multi) {
        // Never write records of the other size into a multi file.
        const int sizeFrom = multiRecordSize(*source);
        const int sizeTo = multiRecordSize(*target.Provider);
        // A 0 on either side means that side's size could not be told, and the copy goes on.
        if (sizeFrom && sizeTo && sizeFrom != sizeTo)
            throw EMulError(QStringLiteral("%1: its multis have %2-byte records and those of %3 have %4-byte ones; nothing was changed")
                                .arg(file)
                                .arg(sizeTo)
                                .arg(native(source->Index()->name()))
                                .arg(sizeFrom));
    }
    const int sourceCount = source->IndexCount();
    const QString sourceFile = source->Data()->name();
    // IDs come from a std::set and so arrive in ascending order, each once.
    for (int id : ids) {
        // With a limit of 0x4000 the message reads "0 to 0x3FFF": the largest ID the target takes
        // is limit - 1.
        if (id >= limit)
            throw EMulError(QStringLiteral("%1: %2 entry %3 is outside the IDs the file takes (0 to 0x%4); nothing was changed")
                                .arg(file, KindName(kind), idText(id))
                                .arg(QString::number(limit - 1, 16).toUpper()));
        QByteArray bytes;
        qint32 extra = 0;
        // An ID past the source's index, or unused there, is Put with empty bytes and no extra, so
        // the target entry becomes unused as well.
        if (id < sourceCount) {
            const TGenericIndex record = source->ReadIndexEntry(id);
            if (record.Lookup >= 0 && record.Size > 0) {
                bytes = EntryBytes::Read(*source->Data(), record, {sourceFile, "entry", id});
                extra = record.Extra;
            }
        }
        target.Transaction->Put(id, bytes, extra);
        // Each ID is one step; a cancel aborts the whole Prepare through TCancelled.
        if (!step())
            throw TCancelled{};
    }
    m_sources.push_back(std::move(source));
}

void TCopier::prepareRecords(TKind kind, const std::set<int> &ids)
{
    // Any kind other than tile data or hues maps to the animation data key; only these three kinds
    // reach this function.
    const char *key = kind == TKind::TileData ? "TiledataMul" : kind == TKind::Hue ? "HuesMul" : "AnimDataMul";
    const QString fromPath = m_from.File(QString::fromLatin1(key));
    const QString toPath = m_to.File(QString::fromLatin1(key));
    const QString name = KindName(kind);
    // The message names the side whose file is missing, as "<kind>.mul" in that client's folder.
    if (fromPath.isEmpty() || toPath.isEmpty())
        throw EMulError(
            QStringLiteral("%1: there is no %2 file; nothing was changed")
                .arg(native(QDir(fromPath.isEmpty() ? m_from.Dir : m_to.Dir).filePath(QStringLiteral("%1.mul").arg(name))), name));
    TFileStream source(fromPath, TFileStream::Mode::ReadOnlyShared);
    // Opened read-write once per path; the same stream later takes the patches in Write.
    TPatchedFile &target = patchedFile(toPath, [&] { return std::make_unique<TFileStream>(toPath, TFileStream::Mode::ReadWriteShared); });
    const qint64 sizeFrom = source.size();
    const qint64 sizeTo = target.Stream->size();

    // Record n's position and size in a file of the kind.
    struct TWhere
    {
        qint64 Pos;
        int Size;
        bool Wide;
    };
    // Offset of record n in a file of groups, each group having a header of headerSize bytes
    // followed by perGroup records. For hues, n = 10 falls in group 1: 1 * (4 + 8 * 88) = 708,
    // plus the 4-byte header, plus 2 * 88 = 176, giving 888.
    const auto grouped = [](qint64 start, int n, int perGroup, int headerSize, int recordSize) {
        return start + qint64(n / perGroup) * (headerSize + qint64(perGroup) * recordSize) + headerSize + qint64(n % perGroup) * recordSize;
    };
    // Both layouts are decided before any record is read; an undecided file stops the copy with
    // the reason DetectLayout gave.
    TTileDataShape shapeFrom, shapeTo;
    if (kind == TKind::TileData) {
        shapeFrom = TTileDataProvider::DetectLayout(sizeFrom, {}, fromPath);
        shapeTo = TTileDataProvider::DetectLayout(sizeTo, {}, toPath);
        for (const TTileDataShape *s : {&shapeFrom, &shapeTo})
            if (!s->Decided)
                throw EMulError(s->Problem + QStringLiteral("; nothing was changed"));
    }
    // Hues and animation data have one fixed layout. Tile data holds land records first and then
    // statics, each with a classic or wide record size taken from that file's own layout.
    const auto where = [&](int id, const TTileDataShape &shape) -> TWhere {
        if (kind == TKind::Hue)
            return {grouped(0, id, 8, 4, 88), 88, false};
        if (kind == TKind::AnimData)
            return {grouped(0, id, 8, 4, 68), 68, false};
        const bool wide = shape.Layout == TTileDataLayout::Wide;
        if (id < TTileDataProvider::LandCount)
            return {grouped(0, id, 32, 4, wide ? TLandTileData::WideRecordSize : TLandTileData::RecordSize),
                    wide ? TLandTileData::WideRecordSize : TLandTileData::RecordSize, wide};
        const qint64 start = wide ? TTileDataProvider::WideStaticSectionStart : TTileDataProvider::StaticSectionStart;
        const int size = wide ? TStaticTileData::WideRecordSize : TStaticTileData::RecordSize;
        // Static IDs count from LandCount, so the first static record is record 0 of the static
        // section.
        return {grouped(start, id - TTileDataProvider::LandCount, 32, 4, size), size, wide};
    };
    for (int id : ids) {
        const TWhere a = where(id, shapeFrom);
        const TWhere b = where(id, shapeTo);
        // The record must lie wholly inside the source; a short file refuses the whole copy.
        if (a.Pos + a.Size > sizeFrom)
            throw EMulError(
                QStringLiteral("%1: there is no %2 record %3 to copy; nothing was changed").arg(native(fromPath), name, idText(id)));
        // Growing a record file is not a record copy's business.
        if (b.Pos + b.Size > sizeTo)
            throw EMulError(
                QStringLiteral("%1: the file holds no %2 record %3; nothing was changed").arg(native(toPath), name, idText(id)));
        source.setPosition(a.Pos);
        QByteArray bytes = source.readBytes(a.Size);
        // The wide layout's upper four flag bytes sit at offset 4 of a record; removing or
        // inserting them there converts one layout into the other.
        if (a.Wide != b.Wide) {
            // Between layouts only the flags' width differs: a classic
            // record widens with zero upper flags; a wide one narrows only
            // when its upper flags are zero, else data would be lost.
            if (a.Wide) {
                if (qFromLittleEndian<quint32>(bytes.constData() + 4) != 0)
                    throw EMulError(
                        QStringLiteral("%1: tile data record %2 uses flags above bit 31, which the classic layout of %3 cannot hold; "
                                       "nothing was changed")
                            .arg(native(fromPath), idText(id), native(toPath)));
                bytes.remove(4, 4);
            } else {
                bytes.insert(4, QByteArray(4, '\0'));
            }
        }
        target.Stream->setPosition(b.Pos);
        // The target's current bytes at the same spot become the patch's Old, read before any
        // write.
        TPatch patch{b.Pos, bytes, target.Stream->readBytes(b.Size)};
        target.Patches.push_back(std::move(patch));
        if (!step())
            throw TCancelled{};
    }
}

void TCopier::prepareMap(const QString &key, const std::set<int> &blocks)
{
    bool ok = false;
    // "map2" gives facet 2. A key without the prefix, or "map" with no number, leaves ok false and
    // is refused.
    const int facet = key.startsWith(QLatin1String("map")) ? key.mid(3).toInt(&ok) : -1;
    if (!ok || !m_from.Facets.contains(facet) || !m_to.Facets.contains(facet))
        throw EMulError(QStringLiteral("%1: both clients need the facet's files to copy map blocks; nothing was changed").arg(key));
    const TClientFiles::TFacet &from = m_from.Facets[facet];
    const TClientFiles::TFacet &to = m_to.Facets[facet];
    // The source map is opened with false and the target with true; the target stream is shared
    // with any other group that names the same file.
    const auto sourceMap = OpenMapFile(from.Map, false);
    TPatchedFile &targetMap = patchedFile(to.Map, [&] { return OpenMapFile(to.Map, true); });
    // Equal sizes mean equal block counts, so block n is the same spot on both facets.
    if (sourceMap->size() != targetMap.Stream->size())
        throw EMulError(
            QStringLiteral("%1 and %2 are facets of different sizes; nothing was changed").arg(native(from.Map), native(to.Map)));
    // Statics are copied along with blocks only when both clients know both statics files;
    // otherwise only the map bytes are copied.
    const bool statics = !from.StaIdx.isEmpty() && !from.Statics.isEmpty() && !to.StaIdx.isEmpty() && !to.Statics.isEmpty();
    std::unique_ptr<TRawIndexedProvider> sourceStatics;
    TPairTarget *targetStatics = nullptr;
    if (statics) {
        sourceStatics = std::make_unique<TRawIndexedProvider>(from.Statics, true, from.StaIdx);
        targetStatics = &pairTarget(
            key + QStringLiteral(" statics"), [&] { return std::make_unique<TRawIndexedProvider>(to.Statics, false, to.StaIdx); }, nullptr);
    }
    // Blocks are 196 bytes each, so a map file of 1,960,000 bytes holds 10,000 blocks, numbered 0
    // to 9,999.
    const qint64 blockCount = sourceMap->size() / 196;
    for (int n : blocks) {
        if (n >= blockCount)
            throw EMulError(QStringLiteral("%1: there is no block %2 (the map holds %3); nothing was changed")
                                .arg(native(from.Map))
                                .arg(n)
                                .arg(blockCount));
        sourceMap->setPosition(qint64(n) * 196);
        TPatch patch;
        patch.Pos = qint64(n) * 196;
        patch.New = sourceMap->readBytes(196);
        targetMap.Stream->setPosition(patch.Pos);
        patch.Old = targetMap.Stream->readBytes(196);
        targetMap.Patches.push_back(std::move(patch));
        // A block's statics go into the statics pair under the block's own number; a block unused
        // in the source becomes unused in the target.
        if (statics) {
            QByteArray bytes;
            qint32 extra = 0;
            if (n < sourceStatics->IndexCount()) {
                const TGenericIndex record = sourceStatics->ReadIndexEntry(n);
                if (record.Lookup >= 0 && record.Size > 0) {
                    bytes = EntryBytes::Read(*sourceStatics->Data(), record, {from.Statics, "statics block", n});
                    extra = record.Extra;
                }
            }
            targetStatics->Transaction->Put(n, bytes, extra);
        }
        if (!step())
            throw TCancelled{};
    }
    if (statics)
        m_sources.push_back(std::move(sourceStatics));
}

// Groups arrive in map order, by kind and then by key. EMulError from any step passes on to the
// caller with nothing written, and only a cancel turns into a false return.
bool TCopier::Prepare(const std::map<std::pair<TKind, QString>, std::set<int>> &groups)
{
    try {
        for (const auto &[group, ids] : groups) {
            const TKind kind = group.first;
            switch (kind) {
            case TKind::TileData:
            case TKind::Hue:
            case TKind::AnimData:
                prepareRecords(kind, ids);
                break;
            case TKind::Map:
                prepareMap(group.second, ids);
                break;
            case TKind::Cliloc:
                // Localization messages are refused as a group, even when other groups in the same
                // request are valid.
                throw EMulError(QStringLiteral("localization messages are not copied entry by entry; nothing was changed"));
            default:
                prepareIndexed(kind, ids);
                break;
            }
            // Added only after a group is fully prepared, so a cancel never counts a half-done
            // group.
            m_entries += int(ids.size());
        }
    } catch (const TCancelled &) {
        return false;
    }
    return true;
}

// Files get their Old bytes back first. After that, every pair whose commit began has its index
// rewritten from offset 0, the index cut back if it grew, and the data cut to its old length.
// Pairs whose commit never started are skipped. A failure on one item does not stop the rest.
void TCopier::rollBack()
{
    // Best effort, in reverse: the error that got us here is what the caller hears.
    for (auto &[path, file] : m_files) {
        for (auto it = file.Patches.rbegin(); it != file.Patches.rend(); ++it) {
            try {
                file.Stream->setPosition(it->Pos);
                file.Stream->writeBuffer(it->Old.constData(), it->Old.size());
            } catch (...) {
            }
        }
    }
    for (auto &[key, pair] : m_pairs) {
        if (!pair.Committed)
            continue;
        try {
            TBufferedReader &index = *pair.Provider->Index();
            index.setPosition(0);
            index.writeBuffer(pair.IndexBefore.constData(), pair.IndexBefore.size());
            // Rewriting alone would leave any index bytes that the commit added past the old end.
            if (index.size() > pair.IndexBefore.size())
                index.setSize(pair.IndexBefore.size());
            // Cutting the data file to its saved length drops whatever the commit appended.
            pair.Provider->Data()->setSize(pair.DataBefore);
        } catch (...) {
        }
    }
}

int TCopier::Write()
{
    try {
        // Pairs first: each commits on its own, all or nothing, and is put
        // back by its saved index when something after it fails.
        for (auto &[key, pair] : m_pairs) {
            // Saved per pair, just before that pair commits, so a later failure restores what this
            // commit replaced.
            pair.IndexBefore = pair.Provider->Index()->cachedBytes();
            pair.DataBefore = pair.Provider->Data()->size();
            pair.Committed = true;
            pair.Transaction->Commit();
        }
        // Pairs commit before any patch is applied. Each file is flushed to disk once all of its
        // patches are written.
        for (auto &[path, file] : m_files) {
            for (const TPatch &p : file.Patches) {
                file.Stream->setPosition(p.Pos);
                file.Stream->writeBuffer(p.New.constData(), p.New.size());
            }
            file.Stream->flushToDisk();
        }
    } catch (...) {
        rollBack();
        throw;
    }
    return m_entries;
}

} // namespace

// Opens a kind's index/data pair. Each path comes from the client's configured files, or falls
// back to the usual file name in the client's folder. Kinds other than the five listed are
// refused.
std::unique_ptr<TIndexedMulProvider> OpenEntries(const TClientFiles &client, TKind kind, bool readOnly)
{
    const auto path = [&client](const char *key, const char *name) {
        const QString found = client.File(QString::fromLatin1(key));
        return found.isEmpty() ? QDir(client.Dir).filePath(QString::fromLatin1(name)) : found;
    };
    switch (kind) {
    case TKind::Art:
        return OpenArtFiles(path("ArtMul", "art.mul"), path("ArtIdxMul", "artidx.mul"), readOnly);
    case TKind::Gump:
        return OpenGumpFiles(path("GumpArtMul", "gumpart.mul"), path("GumpIdxMul", "gumpidx.mul"), readOnly);
    case TKind::Texture:
        return std::make_unique<TTexmapProvider>(path("TexMapsMul", "texmaps.mul"), readOnly, path("TexIdxMul", "texidx.mul"));
    case TKind::Sound:
        return std::make_unique<TRawIndexedProvider>(path("SoundMul", "sound.mul"), readOnly, path("SoundIdxMul", "soundidx.mul"));
    case TKind::Multi:
        return std::make_unique<TRawIndexedProvider>(path("MultiMul", "multi.mul"), readOnly, path("MultiIdxMul", "multi.idx"));
    default:
        break;
    }
    throw EMulError(QStringLiteral("%1 entries are not kept in an index/data pair").arg(KindName(kind)));
}

TCopyResult CopyEntries(const QString &fromDir, const QString &toDir, const QList<TCopyItem> &items, const TProgress &progress,
                        const TTargetProviders &targets)
{
    const TClientFiles from = FindClientFiles(fromDir);
    const TClientFiles to = FindClientFiles(toDir);
    // canonicalFilePath is empty for a folder that does not exist, and then the same-folder check
    // is skipped.
    const QString cf = QFileInfo(fromDir).canonicalFilePath();
    if (!cf.isEmpty() && cf == QFileInfo(toDir).canonicalFilePath())
        throw EMulError(QStringLiteral("%1 and %2 are the same folder; nothing was changed").arg(native(fromDir), native(toDir)));

    std::map<std::pair<TKind, QString>, std::set<int>> groups;
    int total = 0;
    for (const TCopyItem &item : items) {
        if (item.First < 0 || item.Last < item.First)
            throw EMulError(QStringLiteral("%1: %2-%3 is no range of IDs; nothing was changed")
                                .arg(KindName(item.Kind))
                                .arg(item.First)
                                .arg(item.Last));
        // The difference is taken in 64 bits so that an extreme Last cannot overflow. A range 0 to
        // 0x3FFFFF (4,194,304 IDs) passes, and one ID more is refused.
        if (qint64(item.Last) - item.First >= kMaxIds)
            throw EMulError(QStringLiteral("%1: %2-%3 names more IDs than a client file holds; nothing was changed")
                                .arg(KindName(item.Kind))
                                .arg(item.First)
                                .arg(item.Last));
        // Map items are grouped by their key (one per facet). Every other kind uses an empty key,
        // so all ranges of one kind merge into a single set.
        std::set<int> &ids = groups[{item.Kind, item.Kind == TKind::Map ? item.Key : QString()}];
        // Only newly inserted IDs count toward the total, so ranges 0-9 and 5-14 of the same kind
        // give 15 steps.
        for (qint64 id = item.First; id <= item.Last; ++id)
            if (ids.insert(int(id)).second)
                ++total;
    }
    TCopier copier(from, to, progress, targets);
    copier.SetTotal(total);
    TCopyResult result;
    // On cancel the result keeps its default Entries and is marked Cancelled.
    if (!copier.Prepare(groups)) {
        result.Cancelled = true;
        return result;
    }
    // Write either returns the count or throws after rolling back.
    result.Entries = copier.Write();
    return result;
}

} // namespace ClientCompare
