// UOP containers of newer clients: the header, the chain of block tables and the entries.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TStream;

// Bob Jenkins' lookup3 hashlittle2 over `size` bytes; c and b start from the
// given values and receive the two results.
void HashLittle2(const void *key, size_t size, quint32 &c, quint32 &b);
// The 64-bit name hash of UOP entries: hashlittle2 over the lower-case name
// with both initial values 0, (b << 32) | c.
quint64 UopHash(const QByteArray &name);

// One used slot of a block table. The wide fields come first, so that the
// tens of thousands a container holds take 48 bytes each, not 56.
struct TUopEntry
{
    qint64 RecordPos = 0; // file position of the 34-byte record
    qint64 Offset = 0;    // of the data header
    quint64 Hash = 0;
    int Slot = 0; // position among all slots, in table order (block × capacity + slot)
    qint32 HeaderLength = 0;
    qint32 StoredSize = 0;   // bytes behind the data header
    qint32 Size = 0;         // unpacked
    quint32 HeaderAdler = 0; // Adler-32 of the data header
    qint16 Compression = 0;  // 0 none, 1 zlib; 3 (a newer transform) is refused
};

// One block table of the chain: where it lies and the used count it states.
struct TUopTable
{
    qint64 Pos = 0;
    qint32 Used = 0;
};

// A container read once: the header and every table slot in memory, entry
// bytes on demand. Malformed tables raise EMulError naming the file and the
// table or slot; nothing is ever written by this class.
class TUopFile
{
public:
    static constexpr quint32 Magic = 0x0050594D; // "MYP\0"
    static constexpr quint32 Signature = 0xFD23EC43;
    static constexpr int HeaderSize = 40;
    static constexpr int RecordSize = 34;
    static constexpr int DataHeaderSize = 12;

    // Takes ownership of `stream` when `owns`.
    TUopFile(TStream *stream, bool owns);
    explicit TUopFile(const QString &path);
    ~TUopFile();
    TUopFile(const TUopFile &) = delete;
    TUopFile &operator=(const TUopFile &) = delete;

    const QString &Name() const { return m_name; }
    qint32 Version() const { return m_version; }
    qint32 BlockCapacity() const { return m_capacity; }
    qint32 FileCount() const { return m_fileCount; }
    // Used slots in table order.
    const std::vector<TUopEntry> &Entries() const { return m_entries; }
    // Hands the used slots over to a caller that keeps them longer than
    // this object; Entries() is empty afterwards and Find finds nothing.
    std::vector<TUopEntry> TakeEntries()
    {
        m_byHash.clear();
        m_byHashBuilt = true;
        std::vector<TUopEntry> entries;
        entries.swap(m_entries);
        return entries;
    }
    // The chain's block tables in chain order (entry slot / capacity indexes it).
    const std::vector<TUopTable> &Tables() const { return m_tables; }
    // Position in Entries() of the entry with this hash, or -1 (the first in
    // table order when several share it). The first call sorts the hashes,
    // so one TUopFile is not searched from two threads at once.
    int Find(quint64 hash) const;

    // The data header as stored (HeaderLength bytes).
    QByteArray ReadDataHeader(const TUopEntry &entry);
    // The unpacked entry bytes; EMulError naming the file and the entry for
    // an unknown compression, a zlib stream that fails or bytes past the end.
    QByteArray ReadEntry(const TUopEntry &entry);
    // `label` names the entry in messages (its name, or its hash).
    QString EntryLabel(const TUopEntry &entry) const;

private:
    void readTables();
    QByteArray readAt(qint64 pos, qint64 count, const QString &what);
    void readTable(int block, qint64 pos, QByteArray &buffer);
    void addEntries(int block, qint64 pos, const QByteArray &records);

    TStream *m_stream;
    bool m_owns;
    QString m_name;
    qint64 m_size = 0;
    qint32 m_version = 0;
    qint32 m_capacity = 0;
    qint32 m_fileCount = 0;
    std::vector<TUopEntry> m_entries;
    std::vector<TUopTable> m_tables;
    // Sorted by hash, built by the first Find: callers that walk Entries()
    // (as the indexed stores do) never pay for it.
    mutable std::vector<std::pair<quint64, int>> m_byHash;
    mutable bool m_byHashBuilt = false;
};

// One entry to write into a new container.
struct TUopNewEntry
{
    quint64 Hash = 0;
    QByteArray Bytes; // unpacked
    qint64 TimeStamp = 0;
};

// Writes a version-4 container: header, then per block a table of
// `capacity` slots followed by its entries' data headers and bytes, in the
// given order, uncompressed. The target is replaced only when complete.
void WriteUopFile(const QString &path, const std::vector<TUopNewEntry> &entries, int capacity = 100);
