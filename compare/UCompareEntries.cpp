// Reading entries in file order and comparing two index/data kinds byte for byte.
#include "UCompareEntries.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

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

TWindowReader::TWindowReader(TStream &stream, bool chunked, TTicker &ticker, const TMappedFile *mapped)
    : m_stream(stream)
    , m_chunked(chunked)
    , m_ticker(ticker)
    , m_mapped(mapped != nullptr && mapped->IsMapped() ? mapped->Data() : nullptr)
    // Within the mapping too: nothing is ever read past its end.
    , m_size(m_mapped != nullptr ? std::min(mapped->Size(), stream.size()) : stream.size())
{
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
    const qint64 windowEnd = m_windowStart + m_window.size();
    if (pos >= m_windowStart && pos + count <= windowEnd) {
        m_runEnd = pos + count;
        return QByteArrayView(m_window.constData() + (pos - m_windowStart), count);
    }
    const auto nearAfter = [pos](qint64 end) { return end >= 0 && pos >= end && pos - end <= kNearGap; };
    if (m_chunked && count <= WindowSize && (m_runEnd < 0 || nearAfter(m_runEnd) || nearAfter(m_jumpEnd))) {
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
    if (m_mapped != nullptr)
        return QByteArrayView(m_mapped + pos, count);
    m_single.resize(count);
    m_stream.setPosition(pos);
    m_stream.readBuffer(m_single.data(), count);
    return QByteArrayView(m_single.constData(), count);
}

void CompareIndexed(const TIndexedSide &a, const TIndexedSide &b, bool compareExtra, TKindDiff &diff, TTicker &ticker)
{
    const qint64 count = std::max(a.RecordCount(), b.RecordCount());
    const auto record = [](const TIndexedSide &side, qint64 i) { return i < side.RecordCount() ? side.Record(i) : TRecord{}; };
    // The entries to read are those used on both sides with equal Size (and
    // Extra); the rest is settled by the index. When A holds them in ID order
    // (a defragmented file, statics) they are read straight in that order;
    // otherwise they are sorted by A's Lookup first.
    bool inOrder = true;
    qint64 lastLookup = -1;
    const auto candidate = [&](const TRecord &ra, const TRecord &rb) {
        return ra.Used() && rb.Used() && ra.Size == rb.Size && (!compareExtra || ra.Extra == rb.Extra);
    };
    for (qint64 i = 0; i < count; ++i) {
        const TRecord ra = record(a, i);
        const TRecord rb = record(b, i);
        const int id = int(i);
        if (!ra.Used() && !rb.Used())
            continue;
        if (!ra.Used()) {
            diff.Added << id;
        } else if (!rb.Used()) {
            diff.Removed << id;
        } else if (!candidate(ra, rb)) {
            diff.Changed << id;
        } else {
            inOrder = inOrder && ra.Lookup >= lastLookup;
            lastLookup = ra.Lookup;
        }
    }

    TWindowReader readerA(*a.Data, a.Chunked, ticker, a.Mapped);
    TWindowReader readerB(*b.Data, b.Chunked, ticker, b.Mapped);
    QByteArray heldA;
    const auto compareEntry = [&](qint32 lookupA, qint32 lookupB, qint32 size, int id) {
        QByteArrayView va = readerA.View(lookupA, size, "entry", id);
        // Both readers share a stream only when A and B are one file, which
        // Compare refuses; still, keep A's bytes safe from B's read then.
        if (a.Data == b.Data) {
            heldA = va.toByteArray();
            va = heldA;
        }
        const QByteArrayView vb = readerB.View(lookupB, size, "entry", id);
        if (std::memcmp(va.data(), vb.data(), size_t(size)) != 0)
            diff.Changed << id;
    };
    if (inOrder) {
        for (qint64 i = 0; i < count; ++i) {
            const TRecord ra = record(a, i);
            const TRecord rb = record(b, i);
            if (candidate(ra, rb))
                compareEntry(ra.Lookup, rb.Lookup, ra.Size, int(i));
        }
    } else {
        struct TPair
        {
            qint32 LookupA;
            qint32 LookupB;
            qint32 Size;
            int Id;
        };
        std::vector<TPair> pairs;
        for (qint64 i = 0; i < count; ++i) {
            const TRecord ra = record(a, i);
            const TRecord rb = record(b, i);
            if (candidate(ra, rb))
                pairs.push_back({ra.Lookup, rb.Lookup, ra.Size, int(i)});
        }
        // Side A in its file's order, so it is read once from start to end;
        // side B follows, sequentially too wherever its order is the same.
        std::sort(pairs.begin(), pairs.end(),
                  [](const TPair &x, const TPair &y) { return x.LookupA != y.LookupA ? x.LookupA < y.LookupA : x.Id < y.Id; });
        for (const TPair &p : pairs)
            compareEntry(p.LookupA, p.LookupB, p.Size, p.Id);
    }
    std::sort(diff.Changed.begin(), diff.Changed.end());
}

} // namespace ClientCompare::Detail
