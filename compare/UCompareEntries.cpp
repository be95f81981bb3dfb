// Reading entries in file order and comparing two index/data kinds byte for byte.
#include "UCompareEntries.h"
#include "UMulError.h"
#include "UStream.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace ClientCompare::Detail {

namespace {

constexpr qint64 kWindow = qint64(1) << 20;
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

TWindowReader::TWindowReader(TStream &stream, bool chunked, TTicker &ticker)
    : m_stream(stream)
    , m_chunked(chunked)
    , m_ticker(ticker)
    , m_size(stream.size())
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
        m_lastEnd = pos + count;
        return QByteArrayView(m_window.constData() + (pos - m_windowStart), count);
    }
    const bool forward = m_lastEnd >= 0 && pos >= m_lastEnd && pos - m_lastEnd <= kNearGap;
    if (m_chunked && (forward || m_lastEnd < 0) && count <= kWindow) {
        const qint64 n = std::min(kWindow, m_size - pos);
        m_window.resize(n);
        m_stream.setPosition(pos);
        m_stream.readBuffer(m_window.data(), n);
        m_windowStart = pos;
        m_ticker.Add(n);
        m_lastEnd = pos + count;
        return QByteArrayView(m_window.constData(), count);
    }
    // A jump: read only what is asked, and let the next entry decide whether
    // a new run starts here.
    m_single.resize(count);
    m_stream.setPosition(pos);
    m_stream.readBuffer(m_single.data(), count);
    m_ticker.Add(count);
    m_lastEnd = pos + count;
    return QByteArrayView(m_single.constData(), count);
}

std::vector<TRecord> ParseIndex(const QByteArray &index)
{
    const qsizetype count = index.size() / 12;
    std::vector<TRecord> out(static_cast<size_t>(count));
    const auto *p = reinterpret_cast<const uchar *>(index.constData());
    for (qsizetype i = 0; i < count; ++i, p += 12) {
        TRecord &r = out[size_t(i)];
        r.Lookup = qFromLittleEndian<qint32>(p);
        r.Size = qFromLittleEndian<qint32>(p + 4);
        r.Extra = qFromLittleEndian<qint32>(p + 8);
    }
    return out;
}

void CompareIndexed(const TIndexedSide &a, const TIndexedSide &b, bool compareExtra, TKindDiff &diff, TTicker &ticker)
{
    struct TPair
    {
        qint32 LookupA;
        qint32 LookupB;
        qint32 Size;
        int Id;
    };
    std::vector<TPair> pairs;
    const size_t count = std::max(a.Records.size(), b.Records.size());
    static const TRecord unused;
    for (size_t i = 0; i < count; ++i) {
        const TRecord &ra = i < a.Records.size() ? a.Records[i] : unused;
        const TRecord &rb = i < b.Records.size() ? b.Records[i] : unused;
        const int id = int(i);
        if (!ra.Used() && !rb.Used())
            continue;
        if (!ra.Used())
            diff.Added << id;
        else if (!rb.Used())
            diff.Removed << id;
        else if (ra.Size != rb.Size || (compareExtra && ra.Extra != rb.Extra))
            diff.Changed << id;
        else
            pairs.push_back({ra.Lookup, rb.Lookup, ra.Size, id});
    }
    // Side A in its file's order, so it is read once from start to end; side
    // B follows, sequentially too wherever it holds the entries in the same order.
    std::sort(pairs.begin(), pairs.end(),
              [](const TPair &x, const TPair &y) { return x.LookupA != y.LookupA ? x.LookupA < y.LookupA : x.Id < y.Id; });
    TWindowReader readerA(*a.Data, a.Chunked, ticker);
    TWindowReader readerB(*b.Data, b.Chunked, ticker);
    QByteArray heldA;
    for (const TPair &p : pairs) {
        QByteArrayView va = readerA.View(p.LookupA, p.Size, "entry", p.Id);
        // Both readers may share a stream only when A and B are one file,
        // which Compare refuses; still, keep A's bytes safe from B's read
        // when the streams are the same object.
        if (a.Data == b.Data) {
            heldA = va.toByteArray();
            va = heldA;
        }
        const QByteArrayView vb = readerB.View(p.LookupB, p.Size, "entry", p.Id);
        if (std::memcmp(va.data(), vb.data(), size_t(p.Size)) != 0)
            diff.Changed << p.Id;
    }
    std::sort(diff.Changed.begin(), diff.Changed.end());
}

} // namespace ClientCompare::Detail
