// The art and gump providers over a UOP container instead of an index/data pair.
#pragma once

#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UUopFile.h"
#include "UUopPairs.h"

#include <memory>
#include <vector>

class TUopIndexView;
class TUopDataView;

// Entry numbers by their position in a store's data view, sorted: the data
// view finds the entry under a position by bisection. A sorted vector
// rather than a tree, since stores open with tens of thousands of entries
// in position order and new positions nearly always go to the end.
class TUopLookupIndex
{
public:
    using const_iterator = std::vector<std::pair<qint64, int>>::const_iterator;

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    // The entry at `pos`, or end().
    const_iterator find(qint64 pos) const;
    // The first entry after `pos`.
    const_iterator upper_bound(qint64 pos) const;
    // The number at `pos`, added (as 0) when there is none.
    int &operator[](qint64 pos);
    // Adds an entry past every one held (the caller knows it is).
    void append(qint64 pos, int number) { m_items.emplace_back(pos, number); }
    void erase(qint64 pos);
    void clear() { m_items.clear(); }
    void reserve(size_t count) { m_items.reserve(count); }

private:
    std::vector<std::pair<qint64, int>> m_items;
};

// Presents a container as a classic index plus a data file, so the indexed
// providers run over it unchanged. The index view holds one record per
// classic number (Lookup -1 where the container has no entry); the data view
// is a virtual file in which every entry occupies [Lookup, Lookup + Size)
// with its unpacked bytes (a gump's without the 8-byte width and height,
// which become the record's Extra).
//
// Storing follows the provider's order: the entry's bytes go to the data
// view, which only collects them, and writing the index record commits them
// into the container: in place when the (recompressed) bytes fit, appended
// otherwise; then the data header's time stamp, the record's sizes and the
// Adler-32 of the data header; a new entry takes the first free slot or a
// new block table linked at the end of the chain. Everything that can be
// refused is refused before the first byte is written.
class TUopIndexStore
{
public:
    TUopIndexStore(const QString &path, TUopKind kind, bool readOnly);
    ~TUopIndexStore();
    TUopIndexStore(const TUopIndexStore &) = delete;
    TUopIndexStore &operator=(const TUopIndexStore &) = delete;

    TStream *IndexView() const;
    TStream *DataView() const;
    const QString &Name() const { return m_name; }

    // Rewrites the container without gaps (see DefragmentUopFile) and
    // reopens it. Every entry keeps its number, slot and position in the
    // data view, so providers on top read on as before. Does nothing when
    // the container is open read-only.
    void Defragment(const TMulProgressEvent &progress);

private:
    friend class TUopIndexView;
    friend class TUopDataView;

    // One per number. It points at its entry in m_entries rather than
    // holding a copy: a store opens with a hundred thousand items, most of
    // them unused, and filling them is most of what opening costs.
    struct TItem
    {
        qint64 Lookup = -1; // in the data view
        qint32 At = -1;     // in m_entries; -1 when the number has no entry
        qint32 Size = 0;
        qint32 Extra = 0;
        bool present() const { return At >= 0; }
    };
    const TUopEntry &entryOf(int id) const { return m_entries[size_t(m_items[size_t(id)].At)]; }

    // The entry's bytes as the data view shows them.
    const QByteArray &payload(int id);
    QByteArray readStored(int id, qint64 count);
    QByteArray unpack(int id);
    void commit(int id, qint32 lookup, qint32 size, qint32 extra);
    void remove(int id);
    void writeAt(qint64 pos, const QByteArray &bytes);
    void setCount(int tableIndex, qint32 used, qint32 fileCountDelta);
    QString label(int id) const;

    QString m_name;
    TUopKind m_kind;
    bool m_readOnly;
    int m_limit;
    std::unique_ptr<TStream> m_file;
    qint32 m_capacity = 0;
    qint32 m_fileCount = 0;
    std::vector<qint64> m_tables;
    std::vector<qint32> m_tableUsed;
    std::vector<bool> m_slotUsed;
    // The container's entries as read, and those stored since; an entry
    // removed stays here unreferenced until the store is opened again.
    std::vector<TUopEntry> m_entries;
    std::vector<TItem> m_items;
    TUopLookupIndex m_byLookup; // entries with bytes, by data view position
    qint64 m_viewEnd = 0;
    int m_cachedId = -1;
    QByteArray m_cached;
    qint64 m_pendingStart = -1;
    QByteArray m_pending;
    std::unique_ptr<TUopIndexView> m_index;
    std::unique_ptr<TUopDataView> m_data;
};

namespace UopProviderDetail {
// Keeps the store alive for the lifetime of the provider built on top of it.
struct TStoreHolder
{
    explicit TStoreHolder(const QString &path, TUopKind kind, bool readOnly)
        : Store(std::make_unique<TUopIndexStore>(path, kind, readOnly))
    {
    }
    std::unique_ptr<TUopIndexStore> Store;
};
} // namespace UopProviderDetail

// artLegacyMUL.uop as a TArtProvider.
class TUopArtProvider : private UopProviderDetail::TStoreHolder, public TArtProvider
{
public:
    TUopArtProvider(const QString &path, bool readOnly);
    const QString &ContainerPath() const { return Store->Name(); }
    bool Exists(int id) override;
    void Defragment(const TMulProgressEvent &progress = {}) override;
};

// gumpartLegacyMUL.uop as a TGumpProvider.
class TUopGumpProvider : private UopProviderDetail::TStoreHolder, public TGumpProvider
{
public:
    TUopGumpProvider(const QString &path, bool readOnly);
    const QString &ContainerPath() const { return Store->Name(); }
    bool Exists(int id) override;
    void Defragment(const TMulProgressEvent &progress = {}) override;
};

// The client directory rule: the index/data pair when both its files exist,
// otherwise the container of that kind (artLegacyMUL.uop or
// gumpartLegacyMUL.uop, letter case ignored) in the folder of the pair's
// paths. Empty when the pair is complete or no container is there.
QString UopStandingInForPair(const QString &dataPath, const QString &indexPath, TUopKind kind);
// A provider over whichever of the two the rule picks; over the pair (and
// its error naming the missing file) when neither is there.
std::unique_ptr<TArtProvider> OpenArtFiles(const QString &dataPath, const QString &indexPath, bool readOnly);
std::unique_ptr<TGumpProvider> OpenGumpFiles(const QString &dataPath, const QString &indexPath, bool readOnly);
