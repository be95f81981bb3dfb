// The map container as one stream.
#include "UUopMapStream.h"

#include "UMulError.h"
#include "UUopFile.h"
#include "UUopPairs.h"

#include <algorithm>
#include <cstring>

namespace {
// The size of one map block; a part of UopMapChunkSize bytes holds 4,096 of them.
constexpr qint64 MapBlockSize = 196;
}

// The container's entries must be exactly parts 0 to count-1 of this facet. Their bytes are
// recorded as a table of runs that tile the map in number order, and the optional extra block is
// then cut from the end.
TUopMapStream::TUopMapStream(const QString &path, int facet, bool readOnly, qint64 mapSize)
    : m_name(path)
    , m_readOnly(readOnly)
    , m_file(new TFileStream(path, readOnly ? TFileStream::Mode::ReadOnlyShared : TFileStream::Mode::ReadWriteShared))
{
    TUopFile uop(m_file.get(), false);
    // Part numbers run from 0 to one less than the entry count. Any entry that is not a distinct
    // part of this facet leaves some number in that range unfound, so such a container is refused
    // here.
    const int count = int(uop.Entries().size());
    for (int n = 0; n < count; ++n) {
        const int at = uop.Find(UopEntryHash(TUopKind::Map, n, facet));
        if (at < 0)
            throw EMulError(QStringLiteral("%1: part %2 (%3) of the map is missing; the container holds %4 entries")
                                .arg(path)
                                .arg(n)
                                .arg(QString::fromLatin1(UopEntryName(TUopKind::Map, n, facet)))
                                .arg(count));
        const TUopEntry &e = uop.Entries()[size_t(at)];
        // Compression 0 with StoredSize equal to Size means the bytes at Offset + HeaderLength are
        // the map bytes themselves, which read and write address directly.
        if (e.Compression != 0 || e.StoredSize != e.Size)
            throw EMulError(QStringLiteral("%1: part %2 (%3) is stored compressed (compression %4); only plain map parts can be "
                                           "read and written in place")
                                .arg(path)
                                .arg(n)
                                .arg(QString::fromLatin1(UopEntryName(TUopKind::Map, n, facet)))
                                .arg(e.Compression));
        // Start is the sum of the earlier parts' sizes, so m_parts stays sorted by Start with no
        // gaps, as partAt's binary search needs.
        m_parts.push_back({m_size, e.Offset + e.HeaderLength, e.Size});
        m_size += e.Size;
    }
    // A lone block behind whole parts is the extra one: it stays in the file
    // but is no part of the map.
    const bool extra = mapSize >= 0 ? m_size == mapSize + MapBlockSize : m_size % UopMapChunkSize == MapBlockSize;
    // A known size that the parts neither match nor exceed by exactly one block is refused.
    if (mapSize >= 0 && !extra && m_size != mapSize)
        throw EMulError(
            QStringLiteral("%1: the map's parts hold %2 bytes; a map of this size needs %3").arg(path).arg(m_size).arg(mapSize));
    // The extra block sits at the end of the last part. A last part that held only that block is
    // removed, so partAt never lands on a part of size 0.
    if (extra) {
        m_size -= MapBlockSize;
        m_parts.back().Size -= MapBlockSize;
        if (m_parts.back().Size == 0)
            m_parts.pop_back();
    }
}

TUopMapStream::~TUopMapStream() = default;

const TUopMapStream::TPart &TUopMapStream::partAt(qint64 pos) const
{
    // upper_bound finds the first part starting after pos, and the one before it holds pos. With
    // pos at least 0, the first part starting at 0 keeps it - 1 within the table.
    const auto it = std::upper_bound(m_parts.begin(), m_parts.end(), pos, [](qint64 p, const TPart &part) { return p < part.Start; });
    return *(it - 1);
}

qint64 TUopMapStream::read(void *buffer, qint64 count)
{
    auto *out = static_cast<char *>(buffer);
    qint64 done = 0;
    // Reading stops at the map's end, so a read past it returns fewer bytes than asked, and 0 once
    // m_pos is at or beyond m_size.
    while (done < count && m_pos < m_size) {
        const TPart &part = partAt(m_pos);
        // Each step goes at most to the end of the current part. For example, 1,000 bytes asked
        // for 200 bytes before a part's end take 200 from that part and 800 from the next. Each
        // step seeks on its own because the parts need not lie side by side in the container.
        const qint64 n = std::min(count - done, part.Start + part.Size - m_pos);
        m_file->seek(part.Offset + (m_pos - part.Start), TSeekOrigin::Begin);
        m_file->readBuffer(out + done, n);
        done += n;
        m_pos += n;
    }
    return done;
}

qint64 TUopMapStream::write(const void *buffer, qint64 count)
{
    if (m_readOnly)
        throw EMulError(QStringLiteral("%1: the map is open read-only").arg(m_name));
    // The whole range is checked before any byte goes out, so an oversized write changes nothing.
    // m_pos may lie past m_size after a seek.
    if (m_pos < 0 || count > m_size - m_pos)
        throw EMulError(QStringLiteral("%1: a write of %2 bytes at %3 lies past the end of the map (%4 bytes); the map in a "
                                       "UOP container cannot grow")
                            .arg(m_name)
                            .arg(count)
                            .arg(m_pos)
                            .arg(m_size));
    const auto *in = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const TPart &part = partAt(m_pos);
        const qint64 n = std::min(count - done, part.Start + part.Size - m_pos);
        m_file->seek(part.Offset + (m_pos - part.Start), TSeekOrigin::Begin);
        m_file->writeBuffer(in + done, n);
        done += n;
        m_pos += n;
    }
    return done;
}

qint64 TUopMapStream::seek(qint64 offset, TSeekOrigin origin)
{
    // The end is the map's size, not the container's, so the extra block stays out of reach.
    const qint64 base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? m_pos : m_size;
    // Negative results clamp to 0. Positions past the end are kept: reads there return 0 and
    // writes throw.
    m_pos = std::max<qint64>(0, base + offset);
    return m_pos;
}

void TUopMapStream::setSize(qint64 size)
{
    // Only the current size is accepted, so setting the size the map already has does nothing.
    if (size != m_size)
        throw EMulError(QStringLiteral("%1: the map in a UOP container keeps its size of %2 bytes").arg(m_name).arg(m_size));
}

bool IsUopMapFile(const QString &path, int *facet)
{
    TUopKind kind = TUopKind::Art;
    int n = 0;
    // Only the file name decides; the digits in it give the facet.
    if (!UopKindFromFileName(path, kind, n) || kind != TUopKind::Map)
        return false;
    if (facet)
        *facet = n;
    return true;
}

std::unique_ptr<TStream> OpenMapFile(const QString &path, bool write, qint64 mapSize)
{
    int facet = 0;
    // A read-only open uses shared read access for both kinds of file.
    if (IsUopMapFile(path, &facet))
        return std::make_unique<TUopMapStream>(path, facet, !write, mapSize);
    return std::make_unique<TFileStream>(path, write ? TFileStream::Mode::ReadWriteShared : TFileStream::Mode::ReadOnlyShared);
}
