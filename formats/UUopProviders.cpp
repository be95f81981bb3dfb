// The index and data views over a UOP container, and the providers built on them.
#include "UUopProviders.h"

#include "UEntryCounts.h"
#include "UMulError.h"
#include "UStream.h"
#include "UUopDefragment.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace {

// The highest numbers a container entry may have (as unpack accepts them).
constexpr int MaxArtNumber = 0x14000;
constexpr int MaxGumpNumber = 0x20000;
constexpr int GumpPrefix = 8; // int32 width, int32 height
constexpr int CompressionLevel = 7;

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(v, b.data());
    return b;
}

quint32 adler(const QByteArray &b)
{
    return quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

// Windows FILETIME units (100 ns since 1601), as the client's own tools stamp entries.
qint64 timeStampNow()
{
    return QDateTime::currentMSecsSinceEpoch() * 10000 + 116444736000000000LL;
}

// The name hash of every number a container of `kind` may hold, and the
// numbers by hash. Hashing them all costs more than the rest of opening a
// container, so it is done once per process and shared by every store.
class TEntryNumbers
{
public:
    TEntryNumbers(TUopKind kind, int limit)
        : m_hashes(size_t(limit), 0)
    {
        m_byHash.reserve(size_t(limit));
        for (int i = 0; i < limit; ++i) {
            m_hashes[size_t(i)] = UopEntryHash(kind, i);
            m_byHash.emplace_back(m_hashes[size_t(i)], i);
        }
        std::sort(m_byHash.begin(), m_byHash.end());
    }

    // The number whose name has this hash, or -1. `guess` is tried first:
    // containers hold their entries nearly always in number order, so the
    // number after the previous entry's is nearly always right.
    int numberOf(quint64 hash, int guess) const
    {
        if (guess >= 0 && guess < int(m_hashes.size()) && m_hashes[size_t(guess)] == hash)
            return guess;
        const auto it = std::lower_bound(m_byHash.begin(), m_byHash.end(), std::make_pair(hash, 0));
        return it != m_byHash.end() && it->first == hash ? it->second : -1;
    }

private:
    std::vector<quint64> m_hashes;
    std::vector<std::pair<quint64, int>> m_byHash; // sorted
};

const TEntryNumbers &entryNumbers(TUopKind kind, int limit)
{
    if (kind == TUopKind::Art) {
        static const TEntryNumbers art(TUopKind::Art, limit);
        return art;
    }
    static const TEntryNumbers gumps(TUopKind::Gump, limit);
    return gumps;
}
} // namespace

// ---- the two views

class TUopIndexView : public TStream
{
public:
    TUopIndexView(TUopIndexStore &store, QByteArray records)
        : m_store(store)
        , m_records(std::move(records))
    {
    }

    qint64 read(void *buffer, qint64 count) override
    {
        const qint64 n = std::clamp<qint64>(m_records.size() - m_pos, 0, count);
        if (n > 0)
            memcpy(buffer, m_records.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

    // Only whole records are written (TGenericIndex::Write); each one commits
    // the entry, and the memory copy follows only once the container has it.
    qint64 write(const void *buffer, qint64 count) override
    {
        if (m_pos % TGenericIndex::RecordSize != 0 || count % TGenericIndex::RecordSize != 0)
            throw EMulError(QStringLiteral("%1: the index of a UOP container is written in whole records only").arg(m_store.Name()));
        const auto *p = static_cast<const char *>(buffer);
        for (qint64 at = 0; at < count; at += TGenericIndex::RecordSize) {
            const int id = int((m_pos + at) / TGenericIndex::RecordSize);
            m_store.commit(id, qFromLittleEndian<qint32>(p + at), qFromLittleEndian<qint32>(p + at + 4),
                           qFromLittleEndian<qint32>(p + at + 8));
            const qint64 end = qint64(id + 1) * TGenericIndex::RecordSize;
            if (m_records.size() < end)
                m_records.append(QByteArray(end - m_records.size(), char(0xFF)));
            memcpy(m_records.data() + end - TGenericIndex::RecordSize, p + at, TGenericIndex::RecordSize);
        }
        m_pos += count;
        return count;
    }

    qint64 seek(qint64 offset, TSeekOrigin origin) override
    {
        const qint64 base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? m_pos : m_records.size();
        m_pos = std::max<qint64>(0, base + offset);
        return m_pos;
    }

    void setSize(qint64) override
    {
        throw EMulError(QStringLiteral("%1: the index of a UOP container cannot be resized").arg(m_store.Name()));
    }
    qint64 size() override { return m_records.size(); }
    QString name() const override { return m_store.Name(); }
    // The provider's index cache starts from these records without a copy.
    bool shareAll(QByteArray &bytes) override
    {
        bytes = m_records;
        return true;
    }

private:
    TUopIndexStore &m_store;
    QByteArray m_records;
    qint64 m_pos = 0;
};

class TUopDataView : public TStream
{
public:
    explicit TUopDataView(TUopIndexStore &store)
        : m_store(store)
    {
    }

    qint64 read(void *buffer, qint64 count) override
    {
        auto *out = static_cast<char *>(buffer);
        qint64 done = 0;
        while (done < count) {
            auto it = m_store.m_byLookup.upper_bound(m_pos);
            if (it == m_store.m_byLookup.begin())
                break;
            --it;
            const TUopIndexStore::TItem &item = m_store.m_items[size_t(it->second)];
            const qint64 inside = m_pos - item.Lookup;
            if (inside >= item.Size)
                break;
            const QByteArray &bytes = m_store.payload(it->second);
            const qint64 n = std::min<qint64>(count - done, std::min<qint64>(item.Size, bytes.size()) - inside);
            if (n <= 0)
                break;
            memcpy(out + done, bytes.constData() + inside, size_t(n));
            done += n;
            m_pos += n;
        }
        return done;
    }

    // Collected until the index record commits them.
    qint64 write(const void *buffer, qint64 count) override
    {
        if (m_store.m_readOnly)
            throw EMulError(QStringLiteral("%1: the container is open read-only").arg(m_store.Name()));
        // A run that does not continue the collected one starts a new entry:
        // bytes left over from a store that failed before its record must
        // not be taken for the next one.
        if (m_store.m_pending.isEmpty() || m_store.m_pendingStart + m_store.m_pending.size() != m_pos) {
            m_store.m_pending.clear();
            m_store.m_pendingStart = m_pos;
        }
        m_store.m_pending.append(static_cast<const char *>(buffer), qsizetype(count));
        m_pos += count;
        return count;
    }

    qint64 seek(qint64 offset, TSeekOrigin origin) override
    {
        const qint64 base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? m_pos : m_store.m_viewEnd;
        m_pos = std::max<qint64>(0, base + offset);
        return m_pos;
    }

    void setSize(qint64) override
    {
        throw EMulError(QStringLiteral("%1: the entries of a UOP container cannot be resized as one file").arg(m_store.Name()));
    }
    qint64 size() override { return m_store.m_viewEnd; }
    QString name() const override { return m_store.Name(); }

private:
    TUopIndexStore &m_store;
    qint64 m_pos = 0;
};

// ---- the store

TUopLookupIndex::const_iterator TUopLookupIndex::find(qint64 pos) const
{
    const auto it =
        std::lower_bound(m_items.begin(), m_items.end(), pos, [](const std::pair<qint64, int> &item, qint64 p) { return item.first < p; });
    return it != m_items.end() && it->first == pos ? it : m_items.end();
}

TUopLookupIndex::const_iterator TUopLookupIndex::upper_bound(qint64 pos) const
{
    return std::upper_bound(m_items.begin(), m_items.end(), pos,
                            [](qint64 p, const std::pair<qint64, int> &item) { return p < item.first; });
}

int &TUopLookupIndex::operator[](qint64 pos)
{
    if (m_items.empty() || m_items.back().first < pos) {
        m_items.emplace_back(pos, 0);
        return m_items.back().second;
    }
    auto it =
        std::lower_bound(m_items.begin(), m_items.end(), pos, [](const std::pair<qint64, int> &item, qint64 p) { return item.first < p; });
    if (it == m_items.end() || it->first != pos)
        it = m_items.emplace(it, pos, 0);
    return it->second;
}

void TUopLookupIndex::erase(qint64 pos)
{
    const auto it =
        std::lower_bound(m_items.begin(), m_items.end(), pos, [](const std::pair<qint64, int> &item, qint64 p) { return item.first < p; });
    if (it != m_items.end() && it->first == pos)
        m_items.erase(it);
}

TUopIndexStore::TUopIndexStore(const QString &path, TUopKind kind, bool readOnly)
    : m_name(path)
    , m_kind(kind)
    , m_readOnly(readOnly)
    , m_limit(kind == TUopKind::Art ? MaxArtNumber : MaxGumpNumber)
{
    if (kind == TUopKind::Map)
        throw EMulError(QStringLiteral("%1: a map container is read through the map stream, not as indexed entries").arg(path));
    m_file.reset(new TFileStream(path, readOnly ? TFileStream::Mode::ReadOnlyShared : TFileStream::Mode::ReadWriteShared));
    // The items and the index view's records in number order, each written
    // once, the records of unused numbers (all 0xFF bytes: -1 -1 -1) as one
    // fill per gap; the data view holds the entries one after another in
    // the same order. Containers nearly always hold their entries in number
    // order, so the items are built in table order; any other order is
    // sorted first.
    const TEntryNumbers &numbers = entryNumbers(kind, m_limit);
    const int classic = kind == TUopKind::Art ? EntryCounts::ClassicArt : EntryCounts::ClassicGumps;
    constexpr qsizetype recordSize = TGenericIndex::RecordSize;
    // Sized for every number the kind allows (numberOf finds no other), so
    // that nothing is moved while they are filled.
    QByteArray records(qsizetype(std::max(classic, m_limit)) * recordSize, Qt::Uninitialized);
    m_items.reserve(size_t(std::max(classic, m_limit)));
    m_byLookup.reserve(size_t(m_limit));
    int shortGump = -1; // the first gump too short for its width and height
    const auto addItem = [&](int n, int at, const TUopEntry &entry) {
        const int unusedFrom = int(m_items.size());
        char *const record = records.data();
        std::memset(record + unusedFrom * recordSize, 0xFF, size_t(n - unusedFrom) * size_t(recordSize));
        m_items.resize(size_t(n));
        TItem &item = m_items.emplace_back();
        item.At = at;
        item.Size = entry.Size;
        if (kind == TUopKind::Gump) {
            if (entry.Size < GumpPrefix && shortGump < 0)
                shortGump = n;
            item.Size = std::max(0, entry.Size - GumpPrefix);
            // Read once the whole container is; an unreadable one keeps this
            // placeholder (see below).
            item.Extra = qint32(0x00010001);
        }
        item.Lookup = m_viewEnd;
        m_viewEnd += item.Size;
        // Positions only grow here, so each goes to the end of the lookup.
        if (item.Size > 0)
            m_byLookup.append(item.Lookup, n);
        char *const p = record + qsizetype(n) * recordSize;
        qToLittleEndian<qint32>(qint32(item.Lookup), p);
        qToLittleEndian<qint32>(item.Size, p + 4);
        qToLittleEndian<qint32>(item.Extra, p + 8);
    };

    TUopFile uop(m_file.get(), false);
    m_capacity = uop.BlockCapacity();
    m_fileCount = uop.FileCount();
    m_tables.reserve(uop.Tables().size());
    m_tableUsed.reserve(uop.Tables().size());
    for (const TUopTable &t : uop.Tables()) {
        m_tables.push_back(t.Pos);
        m_tableUsed.push_back(t.Used);
    }
    m_slotUsed.assign(m_tables.size() * size_t(m_capacity), false);
    m_entries = uop.TakeEntries();

    // One pass over the entries marks their slots and builds the items as
    // long as the numbers ascend.
    bool ascending = true;
    for (int at = 0, previous = -1; at < int(m_entries.size()); ++at) {
        const TUopEntry &e = m_entries[size_t(at)];
        m_slotUsed[size_t(e.Slot)] = true;
        if (!ascending)
            continue;
        const int n = numbers.numberOf(e.Hash, previous + 1);
        if (n < 0)
            continue;
        if (n <= previous) {
            ascending = false;
            continue;
        }
        previous = n;
        addItem(n, at, e);
    }
    if (!ascending) {
        // Sorted by number, the first in table order first where two entries
        // carry the same name (the later ones are ignored).
        std::vector<std::pair<int, int>> order; // number, position in entries
        order.reserve(m_entries.size());
        for (int at = 0, guess = 0; at < int(m_entries.size()); ++at) {
            const int n = numbers.numberOf(m_entries[size_t(at)].Hash, guess);
            if (n >= 0)
                order.emplace_back(n, at);
            guess = n + 1;
        }
        std::sort(order.begin(), order.end());
        m_items.clear();
        m_byLookup.clear();
        m_viewEnd = 0;
        shortGump = -1;
        for (const auto &[n, at] : order)
            if (n >= int(m_items.size()))
                addItem(n, at, m_entries[size_t(at)]);
    }
    if (shortGump >= 0)
        throw EMulError(QStringLiteral("%1: %2 holds %3 bytes, fewer than a gump's width and height")
                            .arg(path, label(shortGump))
                            .arg(entryOf(shortGump).Size));
    if (kind == TUopKind::Gump) {
        // One unreadable entry must not close the whole file: its size stays
        // the placeholder of 1 x 1, so that reading the gump goes to its
        // bytes and the error names the entry there.
        for (int n = 0; n < int(m_items.size()); ++n) {
            TItem &item = m_items[size_t(n)];
            const TUopEntry &entry = m_entries[size_t(std::max(item.At, 0))];
            if (!item.present() || (entry.Compression != 0 && entry.Compression != 1))
                continue;
            try {
                const QByteArray head = entry.Compression == 0 ? readStored(n, GumpPrefix) : unpack(n).left(GumpPrefix);
                const quint32 width = qFromLittleEndian<quint32>(head.constData());
                const quint32 height = qFromLittleEndian<quint32>(head.constData() + 4);
                item.Extra = qint32((width << 16) | (height & 0xFFFF));
                qToLittleEndian<qint32>(item.Extra, records.data() + qsizetype(n) * recordSize + 8);
            } catch (const EMulError &) {
            }
        }
    }
    const int count = std::max(classic, int(m_items.size()));
    records.resize(qsizetype(count) * recordSize);
    std::memset(records.data() + qsizetype(m_items.size()) * recordSize, 0xFF, size_t(count - int(m_items.size())) * size_t(recordSize));
    m_items.resize(size_t(count));
    // Index records hold 32-bit positions.
    if (m_viewEnd > std::numeric_limits<qint32>::max())
        throw EMulError(
            QStringLiteral("%1: the entries unpack to %2 bytes, more than the 2 GiB an index can address").arg(path).arg(m_viewEnd));
    m_index = std::make_unique<TUopIndexView>(*this, std::move(records));
    m_data = std::make_unique<TUopDataView>(*this);
}

TUopIndexStore::~TUopIndexStore() = default;

namespace {
// Whether index record `id` is used, read from the index's memory copy (the
// tree asks this of every ID when it opens a file); -1 when the copy does
// not hold the whole record. A whole record lies below the provider's
// EntryCount(), which counts at least the records the index holds.
int recordUsed(const TBufferedReader &index, int id)
{
    const QByteArray &records = index.cachedBytes();
    const qint64 at = qint64(id) * TGenericIndex::RecordSize;
    if (id < 0 || at + TGenericIndex::RecordSize > records.size())
        return -1;
    return qFromLittleEndian<qint32>(records.constData() + at) != -1 ? 1 : 0;
}
} // namespace

TStream *TUopIndexStore::IndexView() const
{
    return m_index.get();
}

TStream *TUopIndexStore::DataView() const
{
    return m_data.get();
}

QString TUopIndexStore::label(int id) const
{
    return QStringLiteral("entry %1 (%2)").arg(id).arg(QString::fromLatin1(UopEntryName(m_kind, id)));
}

QByteArray TUopIndexStore::readStored(int id, qint64 count)
{
    const TUopEntry &entry = entryOf(id);
    const qint64 fileSize = m_file->size();
    const qint64 at = entry.Offset + entry.HeaderLength;
    if (at < 0 || count < 0 || at + count > fileSize)
        throw EMulError(QStringLiteral("%1: %2 points past the end of the file").arg(m_name, label(id)));
    m_file->seek(at, TSeekOrigin::Begin);
    return m_file->readBytes(count);
}

QByteArray TUopIndexStore::unpack(int id)
{
    const TUopEntry &entry = entryOf(id);
    const QString what = label(id);
    const QByteArray stored = readStored(id, entry.StoredSize);
    if (entry.Compression == 0)
        return stored;
    if (entry.Compression != 1)
        throw EMulError(QStringLiteral("%1: %2 uses compression %3, which Tessarine cannot read").arg(m_name, what).arg(entry.Compression));
    QByteArray out(entry.Size, Qt::Uninitialized);
    uLongf length = uLongf(entry.Size);
    const int rc = uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(stored.constData()),
                              uLong(stored.size()));
    if (rc != Z_OK || length != uLongf(entry.Size))
        throw EMulError(QStringLiteral("%1: %2: its zlib stream does not unpack to its %3 bytes (zlib error %4)")
                            .arg(m_name, what)
                            .arg(entry.Size)
                            .arg(rc));
    return out;
}

const QByteArray &TUopIndexStore::payload(int id)
{
    if (m_cachedId != id) {
        m_cachedId = -1;
        QByteArray bytes = unpack(id);
        if (m_kind == TUopKind::Gump)
            bytes.remove(0, GumpPrefix);
        m_cached = std::move(bytes);
        m_cachedId = id;
    }
    return m_cached;
}

void TUopIndexStore::writeAt(qint64 pos, const QByteArray &bytes)
{
    m_file->seek(pos, TSeekOrigin::Begin);
    m_file->writeBytes(bytes);
}

void TUopIndexStore::setCount(int tableIndex, qint32 used, qint32 fileCountDelta)
{
    writeAt(m_tables[size_t(tableIndex)], le32(quint32(used)));
    m_tableUsed[size_t(tableIndex)] = used;
    m_fileCount += fileCountDelta;
    writeAt(24, le32(quint32(m_fileCount)));
}

void TUopIndexStore::remove(int id)
{
    TItem &item = m_items[size_t(id)];
    if (!item.present())
        return;
    const int slot = entryOf(id).Slot;
    const int table = slot / m_capacity;
    // The record goes first: once it is zero the entry is gone, whatever the counts say.
    writeAt(entryOf(id).RecordPos, QByteArray(TUopFile::RecordSize, '\0'));
    m_slotUsed[size_t(slot)] = false;
    m_byLookup.erase(item.Lookup);
    item = TItem();
    if (m_cachedId == id)
        m_cachedId = -1;
    setCount(table, std::max(0, m_tableUsed[size_t(table)] - 1), -1);
}

void TUopIndexStore::commit(int id, qint32 lookup, qint32 size, qint32 extra)
{
    // A store past the index end writes the unused records in between and
    // its own in one write: those change nothing and must leave the
    // collected bytes to the record they belong to.
    if (lookup == -1 && !m_readOnly && id >= 0 && id < m_limit && (id >= int(m_items.size()) || !m_items[size_t(id)].present()))
        return;
    // Whatever happens, the collected bytes belong to this record only.
    QByteArray pending;
    pending.swap(m_pending);
    const qint64 pendingStart = m_pendingStart;
    m_pendingStart = -1;

    if (m_readOnly)
        throw EMulError(QStringLiteral("%1: the container is open read-only; %2 was not stored").arg(m_name, label(id)));
    if (id < 0 || id >= m_limit)
        throw EMulError(QStringLiteral("%1: entry %2 lies outside the numbers a container of this kind holds (0..%3); nothing was stored")
                            .arg(m_name)
                            .arg(id)
                            .arg(m_limit - 1));
    if (id >= int(m_items.size()))
        m_items.resize(size_t(id) + 1);
    if (lookup == -1) {
        remove(id);
        return;
    }
    TItem &item = m_items[size_t(id)];
    QByteArray bytes;
    if (!pending.isEmpty() && pendingStart == lookup && pending.size() == size)
        bytes = pending;
    else if (pending.isEmpty() && item.present() && lookup == item.Lookup && size <= item.Size)
        bytes = payload(id).left(size);
    else if (pending.isEmpty() && size == 0)
        bytes.clear();
    else
        throw EMulError(
            QStringLiteral("%1: the bytes written for %2 do not match its index record; nothing was stored").arg(m_name, label(id)));

    QByteArray unpacked = bytes;
    if (m_kind == TUopKind::Gump)
        unpacked.prepend(le32(quint32(extra) >> 16) + le32(quint32(extra) & 0xFFFF));
    const qint16 compression = item.present() ? entryOf(id).Compression : 0;
    QByteArray stored;
    if (compression == 0) {
        stored = unpacked;
    } else if (compression == 1) {
        uLongf n = compressBound(uLong(unpacked.size()));
        stored.resize(qsizetype(n));
        if (compress2(reinterpret_cast<Bytef *>(stored.data()), &n, reinterpret_cast<const Bytef *>(unpacked.constData()),
                      uLong(unpacked.size()), CompressionLevel) != Z_OK)
            throw EMulError(QStringLiteral("%1: %2 could not be compressed; nothing was stored").arg(m_name, label(id)));
        stored.resize(qsizetype(n));
    } else {
        throw EMulError(QStringLiteral("%1: %2 uses compression %3, which Tessarine cannot write; nothing was stored")
                            .arg(m_name, label(id))
                            .arg(compression));
    }
    const QByteArray header = le16(3) + le16(8) + le64(quint64(timeStampNow()));

    TUopEntry e = item.present() ? entryOf(id) : TUopEntry();
    const bool inPlace = item.present() && e.HeaderLength == TUopFile::DataHeaderSize && stored.size() <= e.StoredSize;
    int freeSlot = -1;
    if (!item.present()) {
        const auto it = std::find(m_slotUsed.begin(), m_slotUsed.end(), false);
        if (it != m_slotUsed.end())
            freeSlot = int(it - m_slotUsed.begin());
    }
    const qint64 oldSize = m_file->size();
    if (!inPlace &&
        oldSize + header.size() + stored.size() + 12 + qint64(m_capacity) * TUopFile::RecordSize > std::numeric_limits<qint64>::max() / 2)
        throw EMulError(QStringLiteral("%1: the file cannot grow any further").arg(m_name));

    // Every write from here on is undone when a later one fails (a full
    // disk while appending, say): the bytes it covered are remembered first,
    // the file is cut back to its old length and the tables in memory put
    // back, so a failed store leaves the container byte for byte as it was.
    struct TOldBytes
    {
        qint64 Pos;
        QByteArray Bytes;
    };
    std::vector<TOldBytes> overwritten;
    const auto write = [&](qint64 pos, const QByteArray &part) {
        if (pos < oldSize) {
            m_file->seek(pos, TSeekOrigin::Begin);
            overwritten.push_back({pos, m_file->readBytes(std::min<qint64>(part.size(), oldSize - pos))});
        }
        writeAt(pos, part);
    };
    const size_t oldTables = m_tables.size();
    const std::vector<qint32> oldTableUsed = m_tableUsed;
    const size_t oldSlots = m_slotUsed.size();
    const qint32 oldFileCount = m_fileCount;
    try {
        if (inPlace) {
            write(e.Offset, header + stored);
        } else {
            e.Offset = oldSize;
            write(oldSize, header + stored);
        }
        e.HeaderLength = TUopFile::DataHeaderSize;
        e.StoredSize = qint32(stored.size());
        e.Size = qint32(unpacked.size());
        e.Hash = UopEntryHash(m_kind, id);
        e.HeaderAdler = adler(header);
        e.Compression = compression;
        const QByteArray record = le64(quint64(e.Offset)) + le32(quint32(e.HeaderLength)) + le32(quint32(e.StoredSize)) +
                                  le32(quint32(e.Size)) + le64(e.Hash) + le32(e.HeaderAdler) + le16(quint16(e.Compression));
        if (item.present()) {
            write(e.RecordPos, record);
        } else if (freeSlot >= 0) {
            e.Slot = freeSlot;
            e.RecordPos = m_tables[size_t(freeSlot / m_capacity)] + 12 + qint64(freeSlot % m_capacity) * TUopFile::RecordSize;
            write(e.RecordPos, record);
            const int table = freeSlot / m_capacity;
            write(m_tables[size_t(table)], le32(quint32(m_tableUsed[size_t(table)] + 1)));
            m_tableUsed[size_t(table)] += 1;
            m_fileCount += 1;
            write(24, le32(quint32(m_fileCount)));
            m_slotUsed[size_t(freeSlot)] = true;
        } else {
            // A new table behind the entry, linked from the last one: the
            // link is the moment the entry exists.
            const qint64 table = m_file->size();
            QByteArray block = le32(1) + le64(0) + record;
            block += QByteArray(qsizetype(m_capacity - 1) * TUopFile::RecordSize, '\0');
            write(table, block);
            // A container without tables links its first one from the header.
            write(m_tables.empty() ? 12 : m_tables.back() + 4, le64(quint64(table)));
            m_tables.push_back(table);
            m_tableUsed.push_back(1);
            e.Slot = int(m_slotUsed.size());
            e.RecordPos = table + 12;
            m_slotUsed.resize(m_slotUsed.size() + size_t(m_capacity), false);
            m_slotUsed[size_t(e.Slot)] = true;
            m_fileCount += 1;
            write(24, le32(quint32(m_fileCount)));
        }
    } catch (...) {
        // Best effort: the write error is what the caller hears.
        try {
            for (auto it = overwritten.rbegin(); it != overwritten.rend(); ++it)
                writeAt(it->Pos, it->Bytes);
        } catch (...) {
        }
        try {
            if (m_file->size() > oldSize)
                m_file->setSize(oldSize);
        } catch (...) {
        }
        m_tables.resize(oldTables);
        m_tableUsed = oldTableUsed;
        m_slotUsed.resize(oldSlots);
        if (freeSlot >= 0)
            m_slotUsed[size_t(freeSlot)] = false;
        m_fileCount = oldFileCount;
        throw;
    }

    if (item.present()) {
        m_byLookup.erase(item.Lookup);
        m_entries[size_t(item.At)] = e;
    } else {
        m_entries.push_back(e);
        item.At = qint32(m_entries.size() - 1);
    }
    item.Lookup = lookup;
    item.Size = size;
    item.Extra = m_kind == TUopKind::Gump ? extra : 0;
    if (size > 0)
        m_byLookup[lookup] = id;
    m_viewEnd = std::max<qint64>(m_viewEnd, qint64(lookup) + size);
    m_cachedId = -1;
}

// ---- the providers

TUopArtProvider::TUopArtProvider(const QString &path, bool readOnly)
    : TStoreHolder(path, TUopKind::Art, readOnly)
    , TArtProvider(Store->DataView(), readOnly, Store->IndexView())
{
}

bool TUopArtProvider::Exists(int id)
{
    const int used = recordUsed(*m_index, id);
    return used >= 0 ? used == 1 : TArtProvider::Exists(id);
}

void TUopArtProvider::Defragment(const TMulProgressEvent &progress)
{
    Store->Defragment(progress);
}

TUopGumpProvider::TUopGumpProvider(const QString &path, bool readOnly)
    : TStoreHolder(path, TUopKind::Gump, readOnly)
    , TGumpProvider(Store->DataView(), readOnly, Store->IndexView())
{
}

bool TUopGumpProvider::Exists(int id)
{
    const int used = recordUsed(*m_index, id);
    return used >= 0 ? used == 1 : TGumpProvider::Exists(id);
}

void TUopGumpProvider::Defragment(const TMulProgressEvent &progress)
{
    Store->Defragment(progress);
}

// ---- choosing between a pair and a container

QString UopStandingInForPair(const QString &dataPath, const QString &indexPath, TUopKind kind)
{
    const auto isFile = [](const QString &p) { return !p.isEmpty() && QFileInfo(p).isFile(); };
    if (isFile(dataPath) && isFile(indexPath))
        return {};
    const QString name = kind == TUopKind::Art ? QStringLiteral("artLegacyMUL.uop") : QStringLiteral("gumpartLegacyMUL.uop");
    for (const QString &p : {dataPath, indexPath}) {
        if (p.isEmpty())
            continue;
        const QDir dir = QFileInfo(p).absoluteDir();
        if (isFile(dir.filePath(name)))
            return dir.filePath(name);
        for (const QString &entry : dir.entryList(QDir::Files))
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return dir.filePath(entry);
    }
    return {};
}

std::unique_ptr<TArtProvider> OpenArtFiles(const QString &dataPath, const QString &indexPath, bool readOnly)
{
    const QString uop = UopStandingInForPair(dataPath, indexPath, TUopKind::Art);
    if (!uop.isEmpty())
        return std::make_unique<TUopArtProvider>(uop, readOnly);
    return std::make_unique<TArtProvider>(dataPath, readOnly, indexPath);
}

std::unique_ptr<TGumpProvider> OpenGumpFiles(const QString &dataPath, const QString &indexPath, bool readOnly)
{
    const QString uop = UopStandingInForPair(dataPath, indexPath, TUopKind::Gump);
    if (!uop.isEmpty())
        return std::make_unique<TUopGumpProvider>(uop, readOnly);
    return std::make_unique<TGumpProvider>(dataPath, readOnly, indexPath);
}

// ---- defragmenting

void TUopIndexStore::Defragment(const TMulProgressEvent &progress)
{
    if (m_readOnly)
        return;
    // Bytes collected for a record that never came are no entry's.
    m_pending.clear();
    m_pendingStart = -1;
    DefragmentUopFile(*m_file, m_name, progress);

    // Our handle still reaches the old file, which the new one replaced:
    // writing through it would lose every later store. Reopen the new file;
    // if that fails, the old handle serves reads only.
    std::unique_ptr<TStream> file;
    try {
        file.reset(new TFileStream(m_name, TFileStream::Mode::ReadWriteShared));
    } catch (const EMulError &e) {
        m_readOnly = true;
        throw EMulError(QStringLiteral("%1: the container was defragmented but could not be opened again (%2); it stays open read-only "
                                       "until it is loaded again")
                            .arg(m_name, QString::fromUtf8(e.what())));
    }
    // The new places of every entry, checked before any is taken up.
    const auto lost = [&](const QString &why) {
        m_readOnly = true;
        return EMulError(
            QStringLiteral("%1: the defragmented container %2; it stays open read-only until it is loaded again").arg(m_name, why));
    };
    TUopFile uop(file.get(), false);
    std::vector<const TUopEntry *> bySlot(m_slotUsed.size(), nullptr);
    for (const TUopEntry &e : uop.Entries())
        if (size_t(e.Slot) < bySlot.size())
            bySlot[size_t(e.Slot)] = &e;
    std::vector<qint64> tables;
    std::vector<qint32> used;
    for (const TUopTable &t : uop.Tables()) {
        tables.push_back(t.Pos);
        used.push_back(t.Used);
    }
    if (tables.size() != m_tables.size())
        throw lost(QStringLiteral("has %1 block tables instead of %2").arg(tables.size()).arg(m_tables.size()));
    std::vector<TUopEntry> moved(m_items.size());
    for (size_t id = 0; id < m_items.size(); ++id) {
        if (!m_items[id].present())
            continue;
        const TUopEntry &entry = entryOf(int(id));
        const TUopEntry *e = bySlot[size_t(entry.Slot)];
        if (!e || e->Hash != entry.Hash)
            throw lost(QStringLiteral("lost %1").arg(label(int(id))));
        moved[id] = *e;
    }
    for (size_t id = 0; id < m_items.size(); ++id)
        if (m_items[id].present())
            m_entries[size_t(m_items[id].At)] = moved[id];
    m_tables = std::move(tables);
    m_tableUsed = std::move(used);
    m_file = std::move(file);
    m_cachedId = -1;
}
