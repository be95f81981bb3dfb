// UOP containers: lookup3 hashing, table walking, entry reading and writing.
#include "UUopFile.h"
#include "UWholeFile.h"

#include "UBinaryIO.h"
#include "UMulError.h"
#include "UStream.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <zlib.h>

namespace {

quint32 rot(quint32 x, int k)
{
    // Every call here uses k between 4 and 25, so neither shift reaches 32.
    return (x << k) | (x >> (32 - k));
}

// Mixes three words after each 12-byte block that is followed by more bytes. The last block goes
// through finalMix instead.
void mix(quint32 &a, quint32 &b, quint32 &c)
{
    a -= c;
    a ^= rot(c, 4);
    c += b;
    b -= a;
    b ^= rot(a, 6);
    a += c;
    c -= b;
    c ^= rot(b, 8);
    b += a;
    a -= c;
    a ^= rot(c, 16);
    c += b;
    b -= a;
    b ^= rot(a, 19);
    a += c;
    c -= b;
    c ^= rot(b, 4);
    b += a;
}

void finalMix(quint32 &a, quint32 &b, quint32 &c)
{
    c ^= b;
    c -= rot(b, 14);
    a ^= c;
    a -= rot(c, 11);
    b ^= a;
    b -= rot(a, 25);
    c ^= b;
    c -= rot(b, 16);
    a ^= c;
    a -= rot(c, 4);
    b ^= a;
    b -= rot(a, 14);
    c ^= b;
    c -= rot(b, 24);
}

// Same layout as in the defragmenter: a 32-bit used count, then a 64-bit next offset.
constexpr qint64 TableHeadSize = 12; // int32 used, int64 next

void checkUsed(const QString &file, int block, qint32 used, qint32 capacity)
{
    // A used count must lie in [0, capacity]. A negative count or one above the capacity stops the
    // read.
    if (used < 0 || used > capacity)
        throw EMulError(QStringLiteral("%1: block table %2 claims %3 used slots of %4").arg(file).arg(block).arg(used).arg(capacity));
}

// Stops a chain of block tables that would never end. Tables are nearly
// always chained in file order, so a table past every earlier one is new
// without a look-up; only a chain that steps back is checked against all
// the tables before it. Tables that do not overlap cannot outnumber what the
// file holds, which bounds the walk (and the slot numbers) for any chain.
class TChainCheck
{
public:
    // m_file is only a reference, so the string must outlive the check. readTables passes m_name,
    // which does.
    TChainCheck(const QString &file, qint64 maxTables)
        : m_file(file)
        , m_maxTables(maxTables)
    {
    }

    // Positions that climb are never looked up. Take the chain 40, 3452, 40: the third step is not
    // above 3452, so a set is built from {40, 3452}, and inserting 40 fails. After the first step
    // back, every later position is checked against the set.
    void step(int block, qint64 pos)
    {
        if (pos <= m_highest && !m_seen) {
            m_seen = std::make_unique<std::unordered_set<qint64>>(m_chain.begin(), m_chain.end());
        }
        if (m_seen && !m_seen->insert(pos).second)
            throw EMulError(QStringLiteral("%1: block table %2 at offset %3 links back into the chain").arg(m_file).arg(block).arg(pos));
        // The chain already holds m_maxTables tables, so this one would exceed how many
        // non-overlapping tables the file can hold.
        if (qint64(m_chain.size()) >= m_maxTables)
            throw EMulError(QStringLiteral("%1: block table %2 at offset %3 is one more than the file can hold; the tables overlap")
                                .arg(m_file)
                                .arg(block)
                                .arg(pos));
        m_chain.push_back(pos);
        m_highest = std::max(m_highest, pos);
    }

private:
    const QString &m_file;
    qint64 m_maxTables;
    qint64 m_highest = -1;
    std::vector<qint64> m_chain;
    std::unique_ptr<std::unordered_set<qint64>> m_seen; // once the chain has stepped back
};

// Two reads in a defined order (operands of | are not sequenced).
quint64 u64(TByteReader &r)
{
    const quint64 low = r.u32();
    const quint64 high = r.u32();
    return low | high << 32;
}

} // namespace

void HashLittle2(const void *key, size_t size, quint32 &pc, quint32 &pb)
{
    // Byte-wise form of lookup3's hashlittle2: the same results on any
    // alignment and byte order.
    const auto *k = static_cast<const quint8 *>(key);
    // pc feeds all three words and pb only c, matching the two inputs of hashlittle2.
    quint32 a = 0xdeadbeef + quint32(size) + pc;
    quint32 b = a;
    quint32 c = a + pb;
    while (size > 12) {
        a += k[0] + (quint32(k[1]) << 8) + (quint32(k[2]) << 16) + (quint32(k[3]) << 24);
        b += k[4] + (quint32(k[5]) << 8) + (quint32(k[6]) << 16) + (quint32(k[7]) << 24);
        c += k[8] + (quint32(k[9]) << 8) + (quint32(k[10]) << 16) + (quint32(k[11]) << 24);
        mix(a, b, c);
        size -= 12;
        k += 12;
    }
    switch (size) {
    case 12:
        c += quint32(k[11]) << 24;
        [[fallthrough]];
    case 11:
        c += quint32(k[10]) << 16;
        [[fallthrough]];
    case 10:
        c += quint32(k[9]) << 8;
        [[fallthrough]];
    case 9:
        c += k[8];
        [[fallthrough]];
    case 8:
        b += quint32(k[7]) << 24;
        [[fallthrough]];
    case 7:
        b += quint32(k[6]) << 16;
        [[fallthrough]];
    case 6:
        b += quint32(k[5]) << 8;
        [[fallthrough]];
    case 5:
        b += k[4];
        [[fallthrough]];
    case 4:
        a += quint32(k[3]) << 24;
        [[fallthrough]];
    case 3:
        a += quint32(k[2]) << 16;
        [[fallthrough]];
    case 2:
        a += quint32(k[1]) << 8;
        [[fallthrough]];
    case 1:
        a += k[0];
        break;
    // An empty key skips finalMix and returns the starting c and b unchanged.
    case 0:
        pc = c;
        pb = b;
        return;
    }
    finalMix(a, b, c);
    pc = c;
    pb = b;
}

quint64 UopHash(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    quint32 c = 0;
    quint32 b = 0;
    HashLittle2(lower.constData(), size_t(lower.size()), c, b);
    // b forms the high 32 bits and c the low.
    return (quint64(b) << 32) | c;
}

TUopFile::TUopFile(TStream *stream, bool owns)
    : m_stream(stream)
    , m_owns(owns)
    , m_name(stream->name())
{
    try {
        readTables();
    } catch (...) {
        if (m_owns)
            delete m_stream;
        throw;
    }
}

TUopFile::TUopFile(const QString &path)
    : TUopFile(new TFileStream(path, TFileStream::Mode::ReadOnlyShared), true)
{
}

TUopFile::~TUopFile()
{
    if (m_owns)
        delete m_stream;
}

QByteArray TUopFile::readAt(qint64 pos, qint64 count, const QString &what)
{
    // The ranges are compared without adding pos + count, so huge values cannot overflow. For
    // example, with a 1000-byte file, pos 990 and count 20 fail because 20 > 1000 − 990.
    if (pos < 0 || count < 0 || pos > m_size || count > m_size - pos)
        throw EMulError(QStringLiteral("%1: %2 at offset %3 (%4 bytes) lies past the end of the file (%5 bytes)")
                            .arg(m_name, what)
                            .arg(pos)
                            .arg(count)
                            .arg(m_size));
    m_stream->seek(pos, TSeekOrigin::Begin);
    return m_stream->readBytes(count);
}

void TUopFile::readTables()
{
    // The size is captured once, and every later bounds check compares against it.
    m_size = m_stream->size();
    const QByteArray header = readAt(0, HeaderSize, QStringLiteral("the header"));
    TByteReader h(header, m_name);
    // The header layout is: magic, version, signature, the first-table offset (8 bytes at 12),
    // capacity and file count. The rest of the 40 bytes is not read.
    if (h.u32() != Magic)
        throw EMulError(QStringLiteral("%1: not a UOP container (no MYP header)").arg(m_name));
    m_version = h.i32();
    const quint32 signature = h.u32();
    const qint64 firstTable = qint64(u64(h));
    m_capacity = h.i32();
    m_fileCount = h.i32();
    if (m_version < 4 || m_version > 5 || signature != Signature)
        throw EMulError(QStringLiteral("%1: unknown UOP version %2 or signature 0x%3").arg(m_name).arg(m_version).arg(signature, 0, 16));
    // This also rules out a zero capacity, which the table-count division below relies on. The
    // product is taken in 64 bits so it cannot overflow.
    if (m_capacity <= 0 || qint64(m_capacity) * RecordSize > m_size)
        throw EMulError(QStringLiteral("%1: the block capacity %2 does not fit the file").arg(m_name).arg(m_capacity));

    // The header's file count, bounded by what the file can hold, sizes the
    // list once; growing it table by table would copy it over and over.
    if (m_fileCount > 0)
        m_entries.reserve(size_t(std::min<qint64>(m_fileCount, m_size / RecordSize)));
    QByteArray table; // one table's head and records, the buffer reused for every table
    // At least one: a first table that does not fit is named as such by readTable.
    TChainCheck chain(m_name, std::max<qint64>(1, m_size / (TableHeadSize + qint64(m_capacity) * RecordSize)));
    int block = 0;
    // A next offset of 0 ends the chain. A first-table offset of 0 means the file has no tables.
    for (qint64 pos = firstTable; pos != 0; ++block) {
        chain.step(block, pos);
        readTable(block, pos, table);
        const qint32 used = qFromLittleEndian<qint32>(table.constData());
        const qint64 next = qFromLittleEndian<qint64>(table.constData() + 4);
        checkUsed(m_name, block, used, m_capacity);
        // Used is kept as the table states it, not as the count of non-zero records that
        // addEntries finds.
        m_tables.push_back({pos, used});
        addEntries(block, pos, table);
        pos = next;
    }
}

void TUopFile::readTable(int block, qint64 pos, QByteArray &buffer)
{
    const qint64 bytes = TableHeadSize + qint64(m_capacity) * RecordSize;
    // When the table does not fit, this branch always throws. A head past the end is reported
    // first, then a bad used count, then records past the end, because the second readAt tests the
    // same condition as this one.
    if (pos < 0 || pos > m_size || bytes > m_size - pos) {
        // Head and records apart, for the messages (and their order) of a
        // table that does not fit.
        const QString what = QStringLiteral("block table %1").arg(block);
        const QByteArray head = readAt(pos, TableHeadSize, what);
        checkUsed(m_name, block, qFromLittleEndian<qint32>(head.constData()), m_capacity);
        readAt(pos + TableHeadSize, bytes - TableHeadSize, what);
    }
    // The buffer is shared across tables of equal size, so after the first table resize does not
    // reallocate.
    buffer.resize(qsizetype(bytes));
    m_stream->seek(pos, TSeekOrigin::Begin);
    m_stream->readBuffer(buffer.data(), bytes);
}

void TUopFile::addEntries(int block, qint64 pos, const QByteArray &table)
{
    const char *records = table.constData() + TableHeadSize;
    for (int slot = 0; slot < m_capacity; ++slot) {
        // A record holds: offset (8 bytes), header length (4), stored size (4), unpacked size (4),
        // hash (8), Adler-32 (4) and compression (2), for 34 bytes in all.
        const char *r = records + qsizetype(slot) * RecordSize;
        const qint64 offset = qFromLittleEndian<qint64>(r);
        if (offset == 0)
            continue; // an unused slot
        TUopEntry e;
        // Example: block 2, slot 5 with capacity 100 gives Slot 205.
        e.Slot = block * m_capacity + slot;
        e.RecordPos = pos + TableHeadSize + qint64(slot) * RecordSize;
        e.Offset = offset;
        e.HeaderLength = qFromLittleEndian<qint32>(r + 8);
        e.StoredSize = qFromLittleEndian<qint32>(r + 12);
        e.Size = qFromLittleEndian<qint32>(r + 16);
        e.Hash = qFromLittleEndian<quint64>(r + 20);
        e.HeaderAdler = qFromLittleEndian<quint32>(r + 28);
        e.Compression = qFromLittleEndian<qint16>(r + 32);
        // This guarantees that Offset + HeaderLength + StoredSize ≤ m_size, written in a form that
        // cannot overflow. ReadDataHeader, ReadEntry and the defragmenter rely on it.
        if (e.HeaderLength < 0 || e.StoredSize < 0 || e.Size < 0 || e.Offset < 0 || e.Offset > m_size ||
            qint64(e.HeaderLength) + e.StoredSize > m_size - e.Offset)
            throw EMulError(QStringLiteral("%1: %2 (slot %3 of block %4) points past the end of the file (offset %5, header "
                                           "%6 bytes, %7 bytes stored; file %8 bytes)")
                                .arg(m_name, EntryLabel(e))
                                .arg(slot)
                                .arg(block)
                                .arg(e.Offset)
                                .arg(e.HeaderLength)
                                .arg(e.StoredSize)
                                .arg(m_size));
        m_entries.push_back(e);
    }
}

int TUopFile::Find(quint64 hash) const
{
    // The index is built on the first call. TakeEntries marks it as built while it is empty, so
    // that no later call rebuilds it.
    if (!m_byHashBuilt) {
        m_byHash.reserve(m_entries.size());
        for (int i = 0; i < int(m_entries.size()); ++i)
            m_byHash.emplace_back(m_entries[size_t(i)].Hash, i);
        std::sort(m_byHash.begin(), m_byHash.end());
        m_byHashBuilt = true;
    }
    // Pairs sort by hash and then by index. (hash, 0) therefore lands on the lowest index with
    // that hash, which is the first such entry in table order.
    const auto it = std::lower_bound(m_byHash.begin(), m_byHash.end(), std::make_pair(hash, 0));
    return it != m_byHash.end() && it->first == hash ? it->second : -1;
}

QString TUopFile::EntryLabel(const TUopEntry &entry) const
{
    // The hash is written as 16 zero-padded hex digits.
    return QStringLiteral("entry %1 (hash %2)").arg(entry.Slot).arg(entry.Hash, 16, 16, QLatin1Char('0'));
}

QByteArray TUopFile::ReadDataHeader(const TUopEntry &entry)
{
    return readAt(entry.Offset, entry.HeaderLength, EntryLabel(entry));
}

QByteArray TUopFile::ReadEntry(const TUopEntry &entry)
{
    const QByteArray stored = readAt(entry.Offset + entry.HeaderLength, entry.StoredSize, EntryLabel(entry));
    if (entry.Compression == 0)
        return stored;
    if (entry.Compression != 1)
        throw EMulError(QStringLiteral("%1: %2 uses compression %3, which Tessarine cannot read")
                            .arg(m_name, EntryLabel(entry))
                            .arg(entry.Compression));
    QByteArray out(entry.Size, Qt::Uninitialized);
    uLongf length = uLongf(entry.Size);
    const int rc = uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(stored.constData()),
                              uLong(stored.size()));
    // A zlib stream that unpacks to fewer bytes than Size also fails, even when uncompress itself
    // succeeds.
    if (rc != Z_OK || length != uLongf(entry.Size))
        throw EMulError(QStringLiteral("%1: %2: its zlib stream does not unpack to its %3 bytes (zlib error %4)")
                            .arg(m_name, EntryLabel(entry))
                            .arg(entry.Size)
                            .arg(rc));
    return out;
}

void WriteUopFile(const QString &path, const std::vector<TUopNewEntry> &entries, int capacity)
{
    if (capacity <= 0)
        throw EMulError(QStringLiteral("%1: a block capacity of %2 slots cannot hold entries").arg(path).arg(capacity));
    // The whole container is built in memory and written in one go at the end.
    QByteArray out;
    TByteWriter w(out);
    const auto put64 = [&](qint64 v) {
        w.u32(quint32(quint64(v)));
        w.u32(quint32(quint64(v) >> 32));
    };
    const auto patch64 = [&](qsizetype at, qint64 v) {
        qToLittleEndian<quint32>(quint32(quint64(v)), out.data() + at);
        qToLittleEndian<quint32>(quint32(quint64(v) >> 32), out.data() + at + 4);
    };
    w.u32(TUopFile::Magic);
    w.i32(4);
    w.u32(TUopFile::Signature);
    put64(TUopFile::HeaderSize);
    w.i32(capacity);
    w.i32(qint32(entries.size()));
    w.zeros(TUopFile::HeaderSize - w.size());

    // Holds the position in `out` of the previous table's next field, to be patched once the
    // following table's offset is known. It is −1 before the first table.
    qsizetype previousNext = -1;
    // Each pass writes one table of up to `capacity` entries. For example, 250 entries with
    // capacity 100 give tables of 100, 100 and 50. An empty list still passes once and writes one
    // table with used count 0 and next 0.
    for (size_t first = 0; first < entries.size() || (first == 0 && entries.empty()); first += size_t(capacity)) {
        const size_t count = std::min(entries.size() - first, size_t(capacity));
        const qsizetype table = out.size();
        if (previousNext >= 0)
            patch64(previousNext, table);
        w.i32(qint32(count));
        previousNext = out.size();
        put64(0);
        const qsizetype records = out.size();
        // Zero records reserve the table's slots. Each used record is filled in once its entry's
        // offset is known, and unused slots stay zero.
        w.zeros(qsizetype(capacity) * TUopFile::RecordSize);
        for (size_t i = 0; i < count; ++i) {
            const TUopNewEntry &e = entries[first + i];
            QByteArray dataHeader;
            TByteWriter d(dataHeader);
            // The data header comes to 2 + 2 + 8 = 12 bytes, which matches the DataHeaderSize that
            // each record states.
            d.u16(3);
            d.u16(8);
            d.u32(quint32(quint64(e.TimeStamp)));
            d.u32(quint32(quint64(e.TimeStamp) >> 32));
            const qint64 offset = out.size();
            out += dataHeader;
            out += e.Bytes;
            QByteArray record;
            TByteWriter r(record);
            r.u32(quint32(quint64(offset)));
            r.u32(quint32(quint64(offset) >> 32));
            r.i32(TUopFile::DataHeaderSize);
            r.i32(qint32(e.Bytes.size()));
            // Stored and unpacked sizes are equal because the record declares compression 0.
            r.i32(qint32(e.Bytes.size()));
            r.u32(quint32(e.Hash));
            r.u32(quint32(e.Hash >> 32));
            // The Adler-32 covers only the data header. It starts from zlib's initial value.
            r.u32(
                quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(dataHeader.constData()), uInt(dataHeader.size()))));
            r.i16(0);
            // The replacement is exactly 34 bytes, so `out` keeps its length and `records` stays a
            // valid index.
            out.replace(records + qsizetype(i) * TUopFile::RecordSize, TUopFile::RecordSize, record);
        }
        if (entries.empty())
            break;
    }
    writeWholeFile(path, out);
}
