// Comparing two client folders entry by entry, and copying entries from one into the other.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TIndexedMulProvider;

namespace ClientCompare {

// The kinds of client data a comparison knows. The order is the order of
// the result and of the command line's output.
enum class TKind { Art, Gump, Texture, TileData, Hue, Multi, AnimData, Sound, Cliloc, Map };

// "art", "gump", "texture", "tiledata", "hue", "multi", "animdata", "sound",
// "cliloc", "map".
QString KindName(TKind kind);
// The kind of a name as KindName gives it (letter case ignored).
std::optional<TKind> KindFromName(const QString &name);
// Every kind, in result order.
const QList<TKind> &AllKinds();
// Kinds whose entries CopyEntries copies.
bool CanCopy(TKind kind);

// The files of one client folder, looked up by their usual names with letter
// case ignored; only files that exist are listed.
struct TClientFiles
{
    QString Dir;
    // Settings key ("ArtMul", "ArtIdxMul", ..., "MultiMul", "MultiIdxMul",
    // "AnimDataMul", "SoundMul", "SoundIdxMul") to path.
    QMap<QString, QString> Files;
    // UOP containers standing in for the art and gump pairs.
    QString ArtContainer;
    QString GumpContainer;
    struct TFacet
    {
        QString Map; // mapN.mul or mapNLegacyMUL.uop
        QString StaIdx;
        QString Statics;
    };
    // Facet number to its files; a facet is listed when its map file exists.
    QMap<int, TFacet> Facets;
    // "cliloc.enu" (suffix in lower case) to path.
    QMap<QString, QString> Clilocs;

    QString File(const QString &key) const { return Files.value(key); }
    // False when the folder holds none of the files a comparison reads.
    bool IsClient() const;
};

// EMulError when `dir` is not a readable folder.
TClientFiles FindClientFiles(const QString &dir);

// What differs from client A to client B in one kind (or one file of it).
struct TKindDiff
{
    TKind Kind = TKind::Art;
    // "art", ..., "cliloc.enu" for each localization file, "map0" for each facet.
    QString Key;
    // Entry kinds: IDs used on both sides whose bytes or Extra differ, used
    // only in B (added) and used only in A (removed); ascending. Tile data,
    // hues and animation data count every record as used and give records
    // present in one file only as added or removed; tile data numbers land
    // records 0..0x3FFF and static record n as 0x4000 + n, as art does;
    // localization by message number.
    QList<int> Changed;
    QList<int> Added;
    QList<int> Removed;
    // Maps: block numbers (x * height in blocks + y, the files' order) whose
    // 196 map bytes differ, and whose statics (the records in stored order)
    // differ.
    QList<int> MapBlocks;
    QList<int> StaticsBlocks;

    bool IsEmpty() const;
};

// A file that could not be compared: the kind's key, the file, what was wrong.
struct TProblem
{
    QString Key;
    QString File;
    QString Message;
};

struct TResult
{
    // One entry per kind (and file) compared, in AllKinds order; kinds
    // whose files are on neither side are left out.
    QList<TKindDiff> Kinds;
    // Kinds that could not be compared (a damaged or missing file on one
    // side); every other kind is still compared.
    QList<TProblem> Problems;
    // Remarks on how something was compared, e.g. that tile data files of
    // different layouts were compared by the fields both have.
    QStringList Notes;
    bool Cancelled = false;

    // nullptr when the key was not compared.
    const TKindDiff *Find(const QString &key) const;
};

struct TOptions
{
    // Empty: every kind.
    QList<TKind> Kinds;
};

// (done, total) as the work goes on; returning false cancels. The totals are
// bytes to read, so the steps are even across kinds.
using TProgress = std::function<bool(qint64 done, qint64 total)>;

// Compares client folder A with client folder B. Entries are equal when
// their stored bytes and their index record's Extra are equal, wherever
// they lie in the data file; a UOP container is compared by its entries
// against the other side's pair or container. Both folders are only read.
// EMulError when a folder is missing, when both name the same folder, or
// when neither holds a client file; damage inside one kind's files becomes
// a TProblem and the other kinds are still compared. A cancelled comparison
// returns what it has with Cancelled set.
TResult Compare(const QString &dirA, const QString &dirB, const TOptions &options = {}, const TProgress &progress = {});

// Entries to copy: IDs First..Last (both included) of an entry kind; for a
// map, Key names the facet ("map0") and the IDs are block numbers.
struct TCopyItem
{
    TKind Kind = TKind::Art;
    int First = 0;
    int Last = 0;
    QString Key;
};

struct TCopyResult
{
    int Entries = 0; // entries (records, blocks) written
    bool Cancelled = false;
};

// Copies each listed entry from client `fromDir` into client `toDir` as the
// editor's store does: the stored bytes and the index record's Extra; an
// entry unused in `fromDir` clears the target's. All or nothing: every entry
// is read and checked first, then each target file is written through one
// transaction, and when anything fails every target file is put back as it
// was before EMulError (naming the file and the entry) is passed on.
// Cancelling before the writes start changes nothing.
//
// `targets` may hand out providers already open on the target client (the
// editor's own) for the index/data kinds; they are stored through, so they
// read the copied entries at once. Where it gives none (or is unset) the
// files are opened for the copy. Tile data, hues, animation data and maps
// are written into their files in place; a provider holding them in memory
// must be reloaded afterwards.
using TTargetProviders = std::function<TIndexedMulProvider *(TKind kind)>;
TCopyResult CopyEntries(const QString &fromDir, const QString &toDir, const QList<TCopyItem> &items, const TProgress &progress = {},
                        const TTargetProviders &targets = {});

// The provider of an index/data kind (art and gumps over their pair or UOP
// container, textures, sounds) of a client, for showing entries side by side.
// EMulError naming the file when it is missing or unreadable.
std::unique_ptr<TIndexedMulProvider> OpenEntries(const TClientFiles &client, TKind kind, bool readOnly);

} // namespace ClientCompare
