// The window's use of the comparison library: comparing in the window's terms, copying, and telling the loaded providers.
#include "UCompareRun.h"

#include "PlatformFileLock.h"
#include "UAnimData.h"
#include "UArtProvider.h"
#include "UClientCompare.h"
#include "UFacetSizes.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "USound.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace CompareRun {

namespace {

using namespace ClientCompare;

// The facet's height in blocks, which block numbers need to become places.
// A map pair tells its size by its length; a container (or a length no facet
// has) falls back on the tallest facet height that divides the block count.
std::pair<int, int> facetBlocks(const QString &mapPath, int highestBlock)
{
    const QFileInfo info(mapPath);
    if (info.suffix().compare(QStringLiteral("mul"), Qt::CaseInsensitive) == 0) {
        const QList<QSize> sizes = FacetSizesFor(info.size(), 196, info.fileName());
        if (!sizes.isEmpty())
            return {sizes.first().width() / 8, sizes.first().height() / 8};
        // Demo and test clients have square facets of their own size.
        const qint64 blocks = info.size() / 196;
        const int side = int(std::lround(std::sqrt(double(blocks))));
        if (blocks > 0 && qint64(side) * side == blocks)
            return {side, side};
        for (int height : {512, 256, 200, 181})
            if (blocks > 0 && blocks % height == 0)
                return {int(blocks / height), height};
    }
    // A container: the facet its number names, large enough for the blocks.
    for (const TFacetSize &size : KnownFacetSizes()) {
        const QSize cells(size.Width, size.Height);
        const QList<QSize> fits = FacetSizesFor(qint64(size.Width / 8) * (size.Height / 8) * 196, 196, info.fileName());
        if (fits.size() == 1 && fits.first() == cells && qint64(size.Width / 8) * (size.Height / 8) > highestBlock)
            return {size.Width / 8, size.Height / 8};
    }
    const int height = 512;
    return {std::max(1, highestBlock / height + 1), height};
}

QList<TCopyItem> copyItems(const QMap<QString, QList<int>> &ids)
{
    QList<TCopyItem> items;
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        const QString &key = it.key();
        const bool map = key.startsWith(QStringLiteral("map"));
        const std::optional<TKind> kind = map ? std::optional<TKind>(TKind::Map) : KindFromName(key);
        if (!kind)
            throw EMulError(QStringLiteral("%1 entries cannot be copied").arg(key));
        QList<int> sorted = it.value();
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        // Runs of consecutive IDs travel as one range.
        for (qsizetype i = 0; i < sorted.size();) {
            qsizetype j = i;
            while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
                ++j;
            TCopyItem item;
            item.Kind = *kind;
            item.First = sorted[i];
            item.Last = sorted[j];
            if (map)
                item.Key = key;
            items << item;
            i = j + 1;
        }
    }
    return items;
}

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// Fires the change events of `provider` for each ID with the entry as it now reads.
void announce(TMulProvider &provider, const QList<int> &ids, QStringList &problems)
{
    for (int id : ids) {
        try {
            std::unique_ptr<TMulBlock, TBlockReleaser> block(provider.GetBlock(id));
            provider.ChangeEvents.FireEvent(block.get());
        } catch (const EMulError &e) {
            problems << e.message();
        }
    }
}

// The loaded provider of an index/data kind, when it reads `dataPath` (the
// file a copy into the loaded client's folder writes).
TIndexedMulProvider *loadedIndexed(TKind kind, const TClientFiles &files)
{
    if (!MulManager)
        return nullptr;
    TIndexedMulProvider *loaded = nullptr;
    QString dataPath;
    switch (kind) {
    case TKind::Art:
        loaded = MulManager->ArtProvider();
        dataPath = files.File(QStringLiteral("ArtMul"));
        break;
    case TKind::Gump:
        loaded = MulManager->GumpProvider();
        dataPath = files.File(QStringLiteral("GumpArtMul"));
        break;
    case TKind::Texture:
        loaded = MulManager->TexmapProvider();
        dataPath = files.File(QStringLiteral("TexMapsMul"));
        break;
    case TKind::Sound:
        loaded = MulManager->SoundProvider();
        dataPath = files.File(QStringLiteral("SoundMul"));
        break;
    default:
        return nullptr;
    }
    return loaded && loaded->Data() && sameFile(loaded->Data()->name(), dataPath) ? loaded : nullptr;
}

// Records held in memory take the copied bytes through the provider's own
// store, which writes the same bytes in place again and tells everyone.
template <class TProvider, class TOpen>
void tellRecords(TProvider *loaded, const QString &path, const QList<int> &ids, QStringList &problems, TOpen open)
{
    if (!loaded || !loaded->Data() || !sameFile(loaded->Data()->name(), path))
        return;
    try {
        const std::unique_ptr<TProvider> opened = open();
        TProvider &fresh = *opened;
        for (int id : ids) {
            try {
                std::unique_ptr<TMulBlock, TBlockReleaser> block(fresh.GetBlock(id));
                block->ID = id;
                loaded->DoOnChanged(block.get());
            } catch (const EMulError &e) {
                problems << e.message();
            }
        }
    } catch (const EMulError &e) {
        problems << e.message();
    }
}

} // namespace

TCompareOutcome Compare(const QString &dirA, const QString &dirB, const TProgress &progress)
{
    // The loaded client's files are the editor's own, held against other programs.
    const Platform::TOwnFilesScope ownFiles;
    const TResult result = ClientCompare::Compare(dirA, dirB, {}, progress);
    TCompareOutcome out;
    out.Cancelled = result.Cancelled;
    TClientFiles filesA, filesB;
    try {
        filesA = FindClientFiles(dirA);
        filesB = FindClientFiles(dirB);
    } catch (const EMulError &) {
        // The comparison read both; a folder gone since only costs the map sizes.
    }
    const auto notesOf = [&result](const QString &key) {
        QStringList notes;
        for (const QString &note : result.Notes)
            if (note.startsWith(key + QLatin1Char(':')))
                notes << note.mid(key.size() + 1).trimmed();
        return notes.join(QLatin1Char('\n'));
    };
    for (const TKindDiff &diff : result.Kinds) {
        TCompareKind k;
        k.Kind = diff.Key;
        k.Note = notesOf(diff.Key);
        if (diff.Kind == TKind::Map) {
            k.IsMap = true;
            k.MapBlocks = diff.MapBlocks;
            k.StaticsBlocks = diff.StaticsBlocks;
            QList<int> blocks = diff.MapBlocks + diff.StaticsBlocks;
            std::sort(blocks.begin(), blocks.end());
            blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
            const int facet = diff.Key.mid(3).toInt();
            QString path = filesA.Facets.value(facet).Map;
            if (path.isEmpty())
                path = filesB.Facets.value(facet).Map;
            const auto [w, h] = facetBlocks(path, blocks.isEmpty() ? 0 : blocks.last());
            k.WidthBlocks = w;
            k.HeightBlocks = h;
            for (int block : std::as_const(blocks)) {
                const bool cells = std::binary_search(diff.MapBlocks.begin(), diff.MapBlocks.end(), block);
                const bool statics = std::binary_search(diff.StaticsBlocks.begin(), diff.StaticsBlocks.end(), block);
                k.Rows.append({block, TCompareChange::Changed,
                               cells && statics ? QStringLiteral("map cells and statics")
                                                : (cells ? QStringLiteral("map cells") : QStringLiteral("statics"))});
            }
            k.Changed = int(blocks.size());
        } else {
            for (int id : diff.Changed)
                k.Rows.append({id, TCompareChange::Changed, {}});
            for (int id : diff.Added)
                k.Rows.append({id, TCompareChange::Added, {}});
            for (int id : diff.Removed)
                k.Rows.append({id, TCompareChange::Removed, {}});
            k.Changed = int(diff.Changed.size());
            k.Added = int(diff.Added.size());
            k.Removed = int(diff.Removed.size());
        }
        out.Kinds.append(k);
    }
    for (const TProblem &problem : result.Problems) {
        const QString text = problem.File.isEmpty() ? problem.Message : QStringLiteral("%1: %2").arg(problem.File, problem.Message);
        auto it = std::find_if(out.Kinds.begin(), out.Kinds.end(), [&](const TCompareKind &k) { return k.Kind == problem.Key; });
        if (it == out.Kinds.end()) {
            TCompareKind k;
            k.Kind = problem.Key;
            k.Problem = text;
            out.Kinds.append(k);
        } else {
            it->Problem = it->Problem.isEmpty() ? text : it->Problem + QLatin1Char('\n') + text;
            it->Rows.clear();
            it->Changed = it->Added = it->Removed = 0;
        }
    }
    // Notes that name no compared kind are said for the whole comparison.
    QStringList general;
    for (const QString &note : result.Notes) {
        const QString key = note.section(QLatin1Char(':'), 0, 0);
        if (std::none_of(out.Kinds.begin(), out.Kinds.end(), [&key](const TCompareKind &k) { return k.Kind == key; }))
            general << note;
    }
    out.Remark = general.join(QLatin1Char(' '));
    return out;
}

bool CanCopy(const QString &key)
{
    if (key.startsWith(QStringLiteral("map")) && key.size() > 3 && key.at(3).isDigit())
        return ClientCompare::CanCopy(TKind::Map);
    const std::optional<TKind> kind = KindFromName(key);
    return kind && ClientCompare::CanCopy(*kind);
}

int Copy(const QString &fromDir, const QString &toDir, const QMap<QString, QList<int>> &ids, const TProgress &progress, bool intoLoaded)
{
    const Platform::TOwnFilesScope ownFiles;
    TTargetProviders targets;
    TClientFiles files;
    if (intoLoaded) {
        files = FindClientFiles(toDir);
        // Index/data kinds are stored through the editor's own providers, so
        // they read the copied entries at once.
        targets = [&files](TKind kind) { return loadedIndexed(kind, files); };
    }
    const TCopyResult result = CopyEntries(fromDir, toDir, copyItems(ids), progress, targets);
    return result.Cancelled ? -1 : result.Entries;
}

QStringList TellLoadedProviders(const QString &dir, const QMap<QString, QList<int>> &ids)
{
    QStringList problems;
    if (!MulManager)
        return problems;
    const Platform::TOwnFilesScope ownFiles;
    TClientFiles files;
    try {
        files = FindClientFiles(dir);
    } catch (const EMulError &e) {
        return {e.message()};
    }
    for (auto it = ids.begin(); it != ids.end(); ++it) {
        const std::optional<TKind> kind = KindFromName(it.key());
        if (!kind)
            continue;
        switch (*kind) {
        case TKind::Art:
        case TKind::Gump:
        case TKind::Texture:
        case TKind::Sound:
            if (TIndexedMulProvider *loaded = loadedIndexed(*kind, files))
                announce(*loaded, it.value(), problems);
            break;
        case TKind::TileData: {
            const QString path = files.File(QStringLiteral("TiledataMul"));
            TTileDataProvider *loaded = MulManager->TileDataProvider();
            // Read in the loaded file's layout, which a setting may have decided.
            tellRecords(loaded, path, it.value(), problems,
                        [&] { return std::make_unique<TTileDataProvider>(path, true, loaded->Layout()); });
            break;
        }
        case TKind::Hue: {
            const QString path = files.File(QStringLiteral("HuesMul"));
            tellRecords(MulManager->HueProvider(), path, it.value(), problems, [&] { return std::make_unique<THueProvider>(path, true); });
            break;
        }
        case TKind::AnimData: {
            const QString path = files.File(QStringLiteral("AnimDataMul"));
            tellRecords(MulManager->AnimDataProvider(), path, it.value(), problems,
                        [&] { return std::make_unique<TAnimDataProvider>(path, true); });
            break;
        }
        default:
            // Multis, maps and localization have no loaded provider: their
            // editors read the files when they open them.
            break;
        }
    }
    return problems;
}

} // namespace CompareRun
