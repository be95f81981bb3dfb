// Reading entries in file order and comparing two index/data kinds byte for byte.
#include "UCompareEntries.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace ClientCompare::Detail {

namespace {

// A forward jump this short is read through rather than seeking: gaps
// between entries of a data file are small.
constexpr qint64 kNearGap = 64 * 1024;
constexpr qint64 kTickStep = 256 * 1024;

} // namespace

void TTicker::Add(qint64 bytes)
{
    m_done += bytes;
    if (m_done - m_reported < kTickStep)
        return;
    m_reported = m_done;
    if (m_progress && !m_progress(std::min(m_done, m_total), m_total))
        throw TCancelled{};
}

void TTicker::Finish()
{
    m_done = m_total;
    if (m_progress && !m_progress(m_total, m_total))
        throw TCancelled{};
}

TMappedFile::TMappedFile(const QString &path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    m_size = m_file.size();
    m_data = m_size > 0 ? m_file.map(0, m_size) : nullptr;
    if (m_data == nullptr)
        m_size = 0;
}

void TMappedFile::Populate()
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_READ)
    // Only a hint: where the kernel lacks it, pages are faulted in as read.
    if (m_data != nullptr)
        madvise(m_data, size_t(m_size), MADV_POPULATE_READ);
#endif
}

TWindowReader::TWindowReader(TStream &stream, bool chunked, TTicker &ticker, const QString &mapPath)
    : m_stream(stream)
    , m_chunked(chunked)
    , m_ticker(ticker)
    , m_mapPath(mapPath)
    , m_size(stream.size())
{
}

const char *TWindowReader::mapping()
{
    if (m_map == nullptr && !m_mapPath.isEmpty())
        m_map = std::make_unique<TMappedFile>(m_mapPath);
    return m_map != nullptr && m_map->IsMapped() ? m_map->Data() : nullptr;
}

bool TWindowReader::ServeAllFromMapping()
{
    if (mapping() == nullptr)
        return false;
    m_map->Populate();
    m_allMapped = true;
    return true;
}

QByteArrayView TWindowReader::View(qint64 pos, qint64 count, const char *what, int id)
{
    if (pos < 0 || count < 0 || pos > m_size || count > m_size - pos)
        throw EMulError(QStringLiteral("%1: %2 %3 (0x%4) lies outside the file (%5 bytes at offset %6 of %7)")
                            .arg(m_stream.name(), QLatin1String(what))
                            .arg(id)
                            .arg(id, 0, 16)
                            .arg(count)
                            .arg(pos)
                            .arg(m_size));
    if (count == 0)
        return {};
    // The mapping only where it holds the range: the file may have changed
    // size since the stream opened it.
    const auto fromMapping = [&](const char *mapped) { return mapped != nullptr && pos + count <= m_map->Size() ? mapped + pos : nullptr; };
    if (m_allMapped) {
        if (const char *p = fromMapping(m_map->Data())) {
            m_ticker.Add(count);
            return QByteArrayView(p, count);
        }
    }
    const qint64 windowEnd = m_windowStart + m_window.size();
    if (pos >= m_windowStart && pos + count <= windowEnd) {
        m_runEnd = pos + count;
        return QByteArrayView(m_window.constData() + (pos - m_windowStart), count);
    }
    const auto nearAfter = [pos](qint64 end) { return end >= 0 && pos >= end && pos - end <= kNearGap; };
    // A range right after the last jump starts a new run only where jumps
    // are read on their own: a mapping serves scattered entries (such as
    // those appended behind the end, in any order) without reading around
    // them, and the run's window stays for the entries that follow in it.
    if (m_chunked && count <= WindowSize && (m_runEnd < 0 || nearAfter(m_runEnd) || (nearAfter(m_jumpEnd) && mapping() == nullptr))) {
        const qint64 n = std::min(WindowSize, m_size - pos);
        m_window.resize(n);
        m_stream.setPosition(pos);
        m_stream.readBuffer(m_window.data(), n);
        m_windowStart = pos;
        m_ticker.Add(n);
        m_runEnd = pos + count;
        m_jumpEnd = -1;
        return QByteArrayView(m_window.constData(), count);
    }
    // A jump (an entry stored elsewhere, or a file in another order): the
    // run's window is kept for the entries that follow in it; a new run
    // starts only when the next entry follows this one.
    m_jumpEnd = pos + count;
    m_ticker.Add(count);
    if (m_chunked) {
        if (const char *p = fromMapping(mapping()))
            return QByteArrayView(p, count);
    }
    m_single.resize(count);
    m_stream.setPosition(pos);
    m_stream.readBuffer(m_single.data(), count);
    return QByteArrayView(m_single.constData(), count);
}

void TWindowReader::Prefetch(qint64 pos, qint64 count) const
{
    if (!m_allMapped || pos < 0)
        return;
    // The first lines; the processor streams the rest once they are asked for.
    const qint64 end = std::min({m_map->Size(), pos + count, pos + 256});
    for (qint64 p = pos; p < end; p += 64)
        __builtin_prefetch(m_map->Data() + p);
}

namespace {

// Two entries to compare byte for byte: used on both sides with the same Size.
struct TPair
{
    qint32 LookupA;
    qint32 LookupB;
    qint32 Size;
    qint32 Id;
};

// By A's Lookup, keeping ID order among entries sharing one (a stable radix
// sort: a comparison sort of a full client's entries costs more than the
// reading it orders).
void sortByLookupA(std::vector<TPair> &pairs)
{
    quint32 highest = 0;
    for (const TPair &p : pairs)
        highest = std::max(highest, quint32(p.LookupA));
    constexpr int kBits = 11;
    constexpr quint32 kMask = (1u << kBits) - 1;
    std::vector<TPair> sorted(pairs.size());
    for (int shift = 0; shift < 32 && (highest >> shift) != 0; shift += kBits) {
        std::array<size_t, 1u << kBits> starts{};
        for (const TPair &p : pairs)
            ++starts[(quint32(p.LookupA) >> shift) & kMask];
        size_t at = 0;
        for (size_t &s : starts)
            at += std::exchange(s, at);
        for (const TPair &p : pairs)
            sorted[starts[(quint32(p.LookupA) >> shift) & kMask]++] = p;
        pairs.swap(sorted);
    }
}

// The records an index holds of the `RecordCount` a side has.
qint64 storedRecords(const TIndexedSide &side)
{
    return std::min(side.RecordCount(), qint64(side.Index.size() / 12));
}

TRecord recordAt(const uchar *index, qint64 i)
{
    const uchar *p = index + i * 12;
    return {qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4), qFromLittleEndian<qint32>(p + 8)};
}

} // namespace

namespace {

// Compares the listed pairs, handed over in batches. B's data is read
// sequentially alongside A's while its order is A's (the same file edited,
// entries appended); once a batch shows most of B's entries lying elsewhere
// (defragmented, rebuilt), B is mapped, set up in one go, and read from the
// mapping from then on.
class TPairComparer
{
public:
    TPairComparer(const TIndexedSide &a, const TIndexedSide &b, TKindDiff &diff, TTicker &ticker)
        : m_a(a)
        , m_b(b)
        , m_diff(diff)
        , m_readerA(*a.Data, a.Chunked, ticker, a.DataPath)
        , m_readerB(*b.Data, b.Chunked, ticker, b.DataPath)
    {
    }

    // `pairs` in A's Lookup order.
    void Compare(std::span<const TPair> pairs);

private:
    void mapBWhereOutOfOrder(std::span<const TPair> pairs);
    QByteArrayView viewA(qint64 pos, qint64 count, int id);
    void compareEntry(const TPair &p);

    const TIndexedSide &m_a;
    const TIndexedSide &m_b;
    TKindDiff &m_diff;
    TWindowReader m_readerA;
    TWindowReader m_readerB;
    qint64 m_endB = -1;
    QByteArray m_heldA;
};

void TPairComparer::mapBWhereOutOfOrder(std::span<const TPair> pairs)
{
    if (m_readerB.ServesAllFromMapping())
        return;
    qint64 jumps = 0;
    for (const TPair &p : pairs) {
        if (p.LookupB < m_endB || p.LookupB - m_endB > kNearGap)
            ++jumps;
        m_endB = qint64(p.LookupB) + p.Size;
    }
    if (jumps > qint64(pairs.size() / 8))
        m_readerB.ServeAllFromMapping();
}

QByteArrayView TPairComparer::viewA(qint64 pos, qint64 count, int id)
{
    QByteArrayView va = m_readerA.View(pos, count, "entry", id);
    // Both readers share a stream only when A and B are one file, which
    // Compare refuses; still, keep A's bytes safe from B's read then.
    if (m_a.Data == m_b.Data) {
        m_heldA = va.toByteArray();
        va = m_heldA;
    }
    return va;
}

void TPairComparer::compareEntry(const TPair &p)
{
    const QByteArrayView va = viewA(p.LookupA, p.Size, p.Id);
    const QByteArrayView vb = m_readerB.View(p.LookupB, p.Size, "entry", p.Id);
    if (std::memcmp(va.data(), vb.data(), size_t(p.Size)) != 0)
        m_diff.Changed << p.Id;
}

void TPairComparer::Compare(std::span<const TPair> pairs)
{
    mapBWhereOutOfOrder(pairs);
    TWindowReader &readerB = m_readerB;
    // Entries that follow each other on both sides form a run, compared in
    // window-sized pieces by one memcmp each; only a piece that differs is
    // looked at entry by entry.
    constexpr size_t kPrefetchAhead = 8;
    for (size_t first = 0; first < pairs.size();) {
        size_t last = first + 1;
        const qint64 startA = pairs[first].LookupA;
        const qint64 startB = pairs[first].LookupB;
        qint64 length = pairs[first].Size;
        while (last < pairs.size() && pairs[last].LookupA == startA + length && pairs[last].LookupB == startB + length)
            length += pairs[last++].Size;
        if (first + kPrefetchAhead < pairs.size())
            readerB.Prefetch(pairs[first + kPrefetchAhead].LookupB, pairs[first + kPrefetchAhead].Size);
        if (startA + length > m_readerA.Size() || startB + length > readerB.Size()) {
            // Part of the run lies outside a file: entry by entry, so the
            // error names the first entry that does.
            for (size_t k = first; k < last; ++k)
                compareEntry(pairs[k]);
            first = last;
            continue;
        }
        // The first entry the current piece holds, and where it starts in the run.
        size_t entry = first;
        qint64 entryStart = 0;
        // The last entry found changed: one spanning pieces is listed once.
        size_t marked = pairs.size();
        for (qint64 done = 0; done < length;) {
            // Up to the end of either side's window: the next piece then
            // reads on from there, and nothing is read twice.
            const qint64 n = std::min({length - done, m_readerA.Ahead(startA + done), readerB.Ahead(startB + done)});
            const QByteArrayView va = viewA(startA + done, n, pairs[entry].Id);
            const QByteArrayView vb = readerB.View(startB + done, n, "entry", pairs[entry].Id);
            if (std::memcmp(va.data(), vb.data(), size_t(n)) != 0) {
                qint64 at = entryStart;
                for (size_t k = entry; k < last && at < done + n; at += pairs[k].Size, ++k) {
                    const qint64 from = std::max(at, done);
                    const qint64 to = std::min(at + pairs[k].Size, done + n);
                    if (k != marked && std::memcmp(va.data() + (from - done), vb.data() + (from - done), size_t(to - from)) != 0) {
                        m_diff.Changed << pairs[k].Id;
                        marked = k;
                    }
                }
            }
            done += n;
            while (entry < last && entryStart + pairs[entry].Size <= done)
                entryStart += pairs[entry++].Size;
        }
        first = last;
    }
}

} // namespace

void CompareIndexed(const TIndexedSide &a, const TIndexedSide &b, bool compareExtra, TKindDiff &diff, TTicker &ticker)
{
    // One pass over both indexes settles what the records alone can and
    // lists the entries to read: those used on both sides with equal Size
    // (and Extra). A's data file is read once, from start to end: while its
    // entries come in file order (a defragmented file, statics) they are
    // compared in batches as they are listed; from the first that does not,
    // the rest are listed whole and sorted by Lookup first.
    constexpr qint64 kBatch = 16 * 1024;
    constexpr qint64 kIndexAhead = 512;
    const qint64 storedA = storedRecords(a);
    const qint64 storedB = storedRecords(b);
    const auto *indexA = reinterpret_cast<const uchar *>(a.Index.constData());
    const auto *indexB = reinterpret_cast<const uchar *>(b.Index.constData());
    TPairComparer comparer(a, b, diff, ticker);
    const qint64 both = std::min(storedA, storedB);
    // One slot more than listed: each record is written to the next slot
    // and counted only when it is a pair, so the loop does not branch on
    // the records, which come in no predictable pattern.
    std::vector<TPair> pairs(size_t(std::min(both, kBatch) + 1));
    qint64 listed = 0;
    bool inOrder = true;
    qint32 lastLookup = -1;
    for (qint64 i = 0; i < both; ++i) {
        // The index comes from the page cache: ask for it well ahead, as the
        // processor's own prefetch stops at each page's end.
        if (i % 16 == 0 && i + kIndexAhead < both) {
            __builtin_prefetch(indexA + (i + kIndexAhead) * 12);
            __builtin_prefetch(indexA + (i + kIndexAhead) * 12 + 64);
            __builtin_prefetch(indexA + (i + kIndexAhead) * 12 + 128);
            __builtin_prefetch(indexB + (i + kIndexAhead) * 12);
            __builtin_prefetch(indexB + (i + kIndexAhead) * 12 + 64);
            __builtin_prefetch(indexB + (i + kIndexAhead) * 12 + 128);
        }
        const TRecord ra = recordAt(indexA, i);
        const TRecord rb = recordAt(indexB, i);
        const bool usedA = ra.Used();
        const bool usedB = rb.Used();
        const bool same = ra.Size == rb.Size && (!compareExtra || ra.Extra == rb.Extra);
        const bool pair = usedA && usedB && same;
        pairs[size_t(listed)] = {ra.Lookup, rb.Lookup, ra.Size, qint32(i)};
        listed += pair ? 1 : 0;
        inOrder = inOrder && (!pair || ra.Lookup >= lastLookup);
        lastLookup = pair ? ra.Lookup : lastLookup;
        if (usedA != usedB || (usedA && !same)) [[unlikely]] {
            if (!usedA)
                diff.Added << int(i);
            else if (!usedB)
                diff.Removed << int(i);
            else
                diff.Changed << int(i);
        }
        if (listed + 1 == qint64(pairs.size())) [[unlikely]] {
            if (inOrder) {
                comparer.Compare(std::span(pairs.data(), size_t(listed)));
                listed = 0;
            } else {
                // Room for every record still to come.
                pairs.resize(size_t(listed + (both - i) + 1));
            }
        }
    }
    pairs.resize(size_t(listed));
    for (qint64 i = both; i < storedA; ++i)
        if (recordAt(indexA, i).Used())
            diff.Removed << int(i);
    for (qint64 i = both; i < storedB; ++i)
        if (recordAt(indexB, i).Used())
            diff.Added << int(i);
    if (!inOrder)
        sortByLookupA(pairs);
    comparer.Compare(pairs);
    std::sort(diff.Changed.begin(), diff.Changed.end());
}

} // namespace ClientCompare::Detail
