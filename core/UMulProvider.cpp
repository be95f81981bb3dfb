// Providers: the store rule, listeners and defragmentation.
#include "UMulProvider.h"

#include "ULogCategories.h"
#include "UMulError.h"

#include <QtEndian>
#include <cstring>
#include <limits>
#include <vector>

namespace {
const char kChangedKey = 0;
const char kFinishedKey = 0;
} // namespace

TMulProvider::TMulProvider() = default;

TMulProvider::TMulProvider(TStream *data, bool readOnly)
    : m_data(data)
    , m_ownsData(false)
    , m_readOnly(readOnly)
{
}

TMulProvider::TMulProvider(const QString &path, bool readOnly)
    : m_data(OpenClientFile(path, readOnly))
    , m_ownsData(true)
    , m_readOnly(readOnly)
{
}

TMulProvider::~TMulProvider()
{
    if (m_ownsData)
        delete m_data;
}

TStream *TMulProvider::OpenClientFile(const QString &path, bool readOnly)
{
    return new TFileStream(path, readOnly ? TFileStream::Mode::ReadOnlyShared : TFileStream::Mode::ReadWriteShared);
}

qint64 TMulProvider::CalculateOffset(int id)
{
    throw EMulError(QStringLiteral("%1: entry %2 has no fixed position").arg(m_data ? m_data->name() : QString()).arg(id));
}

TMulBlock *TMulProvider::GetData(int id, qint64)
{
    throw EMulError(QStringLiteral("%1: entry %2 cannot be read by position").arg(m_data ? m_data->name() : QString()).arg(id));
}

void TMulProvider::SetData(int, qint64 offset, TMulBlock *block)
{
    if (m_readOnly)
        return;
    m_data->seek(offset, TSeekOrigin::Begin);
    block->Write(*m_data);
}

void TMulProvider::BindEvents(TMulBlock *block)
{
    std::weak_ptr<int> alive = m_alive;
    TMulProvider *self = this;
    block->OnChanged = TMulBlockEvent(this, &kChangedKey, [alive, self](TMulBlock *b) {
        if (alive.expired())
            throw EMulError(QStringLiteral("Entry %1 was not stored: its file has been closed since it was opened.").arg(b->ID));
        self->DoOnChanged(b);
    });
    block->OnFinished = TMulBlockEvent(this, &kFinishedKey, [alive, self](TMulBlock *b) {
        if (alive.expired())
            delete b;
        else
            self->DoOnFinished(b);
    });
}

TMulBlock *TMulProvider::GetBlock(int id)
{
    TMulBlock *block = GetData(id, CalculateOffset(id));
    BindEvents(block);
    return block;
}

void TMulProvider::SetBlock(int id, TMulBlock *block)
{
    if (m_readOnly)
        return;
    const qint64 offset = CalculateOffset(id);
    SetData(id, offset, block);
    qCInfo(lcCore).noquote()
        << QStringLiteral("%1: stored entry %2 (0x%3) at offset %4").arg(m_data->name()).arg(id).arg(id, 0, 16).arg(offset);
}

void TMulProvider::DoOnChanged(TMulBlock *block)
{
    SetBlock(block->ID, block);
    ChangeEvents.FireEvent(block);
}

void TMulProvider::DoOnFinished(TMulBlock *block)
{
    FinishedEvents.FireEvent(block);
    delete block;
}

// ---- TIndexedMulProvider

TIndexedMulProvider::TIndexedMulProvider(TStream *data, bool readOnly, TStream *index)
    : TMulProvider(data, readOnly)
    , m_index(new TBufferedReader(index, false))
{
}

TIndexedMulProvider::TIndexedMulProvider(const QString &dataPath, bool readOnly, const QString &indexPath)
    : TMulProvider(dataPath, readOnly)
{
    m_index = new TBufferedReader(OpenClientFile(indexPath, readOnly), true);
}

TIndexedMulProvider::~TIndexedMulProvider()
{
    delete m_index;
}

qint64 TIndexedMulProvider::CalculateIndexOffset(int id)
{
    const qint64 offset = qint64(id) * TGenericIndex::RecordSize;
    if (id < 0 || offset > std::numeric_limits<qint32>::max())
        throw EMulError(QStringLiteral("%1: entry ID %2 is out of range").arg(m_index->name()).arg(id));
    return offset;
}

TGenericIndex TIndexedMulProvider::ReadIndexEntry(int id)
{
    m_index->seek(CalculateIndexOffset(id), TSeekOrigin::Begin);
    return TGenericIndex(*m_index);
}

int TIndexedMulProvider::IndexCount() const
{
    return static_cast<int>((m_index->size() + TGenericIndex::RecordSize - 1) / TGenericIndex::RecordSize);
}

TMulBlock *TIndexedMulProvider::GetBlock(int id)
{
    TMulBlock *block = nullptr;
    TGenericIndex *entry = nullptr;
    GetBlockEx(id, block, entry);
    delete entry;
    return block;
}

void TIndexedMulProvider::GetBlockEx(int id, TMulBlock *&block, TGenericIndex *&entry)
{
    m_index->seek(CalculateIndexOffset(id), TSeekOrigin::Begin);
    auto index = std::make_unique<TGenericIndex>(*m_index);
    index->ID = id;
    block = GetData(id, *index);
    BindEvents(block);
    entry = index.release();
}

bool TIndexedMulProvider::Exists(int id)
{
    return ReadIndexEntry(id).Lookup != -1;
}

qint64 TIndexedMulProvider::EntryLimit()
{
    return std::numeric_limits<qint32>::max() / TGenericIndex::RecordSize;
}

void TIndexedMulProvider::SetBlock(int id, TMulBlock *block)
{
    if (m_readOnly)
        return;
    const qint64 limit = EntryLimit();
    if (id < 0 || id >= limit)
        throw EMulError(QStringLiteral("%1: entry %2 (0x%3) is outside the IDs the file takes (0 to 0x%4); nothing was changed")
                            .arg(m_index->name())
                            .arg(id)
                            .arg(QString::number(id, 16).toUpper())
                            .arg(QString::number(limit - 1, 16).toUpper()));
    const qint64 recordPos = CalculateIndexOffset(id);
    const qint64 indexSize = m_index->size();
    // Clearing an entry the index does not reach yet has nothing to clear.
    if (recordPos >= indexSize && block->GetSize() == 0)
        return;

    TGenericIndex entry = ReadIndexEntry(id);
    // What a failure has to put back: the data file's length and the bytes
    // an in-place write may cover.
    const qint64 dataSize = m_data->size();
    const qint32 oldLookup = entry.Lookup;
    QByteArray oldBytes;
    if (entry.Lookup >= 0 && entry.Size > 0 && entry.Lookup < dataSize) {
        m_data->seek(entry.Lookup, TSeekOrigin::Begin);
        oldBytes = m_data->readBytes(std::min<qint64>(entry.Size, dataSize - entry.Lookup));
    }
    try {
        SetData(id, entry, block);
        entry.Extra = GetExtra(id, block, entry.Extra);
        // Data first, index last. Growing the index writes the records in
        // between as unused, and everything in one write.
        QByteArray record;
        qint64 at = recordPos;
        if (recordPos > indexSize) {
            at = indexSize;
            const qint64 whole = (indexSize + TGenericIndex::RecordSize - 1) / TGenericIndex::RecordSize * TGenericIndex::RecordSize;
            record = QByteArray(qsizetype(whole - indexSize), '\0');
            for (qint64 r = whole; r < recordPos; r += TGenericIndex::RecordSize)
                record += QByteArray("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", TGenericIndex::RecordSize);
        }
        TMemoryStream fields;
        entry.Write(fields);
        record += fields.bytes();
        m_index->seek(at, TSeekOrigin::Begin);
        m_index->writeBuffer(record.constData(), record.size());
        qCInfo(lcCore).noquote() << QStringLiteral("%1: stored entry %2 (0x%3): %4 bytes at offset %5")
                                        .arg(m_data->name())
                                        .arg(id)
                                        .arg(id, 0, 16)
                                        .arg(entry.Size)
                                        .arg(entry.Lookup);
    } catch (...) {
        restoreAfterFailedStore(oldLookup, oldBytes, dataSize, recordPos, indexSize);
        throw;
    }
}

void TIndexedMulProvider::restoreAfterFailedStore(qint64 lookup, const QByteArray &oldBytes, qint64 dataSize, qint64 recordPos,
                                                  qint64 indexSize)
{
    // Best effort: the error that got us here is what the caller hears.
    // Only what differs is written back: over a container, writing an
    // entry's old bytes and record again is a store of its own, which
    // stamps the entry anew.
    try {
        if (m_data->size() > dataSize)
            m_data->setSize(dataSize);
        if (!oldBytes.isEmpty()) {
            m_data->seek(lookup, TSeekOrigin::Begin);
            if (m_data->readBytes(oldBytes.size()) != oldBytes) {
                m_data->seek(lookup, TSeekOrigin::Begin);
                m_data->writeBytes(oldBytes);
            }
        }
    } catch (...) {
    }
    try {
        // The memory copy is ahead of the file only where a write succeeded
        // on both; put the old record back and the old length.
        if (m_index->size() > indexSize)
            m_index->setSize(indexSize);
        if (recordPos < indexSize) {
            const QByteArray old = m_index->cachedBytes().mid(qsizetype(recordPos), TGenericIndex::RecordSize);
            TStream &file = *m_index->Stream();
            file.seek(recordPos, TSeekOrigin::Begin);
            QByteArray stored(old.size(), Qt::Uninitialized);
            if (file.read(stored.data(), stored.size()) != stored.size() || stored != old) {
                m_index->seek(recordPos, TSeekOrigin::Begin);
                m_index->writeBuffer(old.constData(), old.size());
            }
        }
    } catch (...) {
    }
}

void TIndexedMulProvider::SetData(int, TGenericIndex &entry, TMulBlock *block)
{
    if (m_readOnly)
        return;
    const int n = block->GetSize();
    if (n == 0) {
        entry.Lookup = -1;
        entry.Extra = -1;
    } else if (n > entry.Size || entry.Lookup == -1 || entry.Lookup < 0) {
        const qint64 end = m_data->seek(0, TSeekOrigin::End);
        if (end > std::numeric_limits<qint32>::max() - n)
            throw EMulError(QStringLiteral("%1: appending entry %2 would grow the file past 2 GiB").arg(m_data->name()).arg(block->ID));
        entry.Lookup = static_cast<qint32>(end);
        block->Write(*m_data);
    } else {
        m_data->seek(entry.Lookup, TSeekOrigin::Begin);
        block->Write(*m_data);
    }
    entry.Size = n;
}

qint32 TIndexedMulProvider::GetExtra(int, TMulBlock *, qint32 current)
{
    return current;
}

QByteArray TIndexedMulProvider::ReadEntryBytes(int id, const TGenericIndex &entry)
{
    const qint64 dataSize = m_data->size();
    if (entry.Lookup < 0 || entry.Size < 0 || qint64(entry.Lookup) + entry.Size > dataSize)
        throw EMulError(QStringLiteral("%1: entry %2 (0x%3) points outside the file (offset %4, size %5, file size %6)")
                            .arg(m_data->name())
                            .arg(id)
                            .arg(id, 0, 16)
                            .arg(entry.Lookup)
                            .arg(entry.Size)
                            .arg(dataSize));
    m_data->seek(entry.Lookup, TSeekOrigin::Begin);
    return m_data->readBytes(entry.Size);
}

namespace {

struct TDefragMove
{
    int id;
    qint64 from;
    qint64 to;
    qint32 size;
};

// Copies count bytes from offset `from` to offset `to` of one stream.
void copyWithin(TStream &s, qint64 from, qint64 to, qint64 count, QByteArray &buffer)
{
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, buffer.size());
        s.seek(from, TSeekOrigin::Begin);
        s.readBuffer(buffer.data(), n);
        s.seek(to, TSeekOrigin::Begin);
        s.writeBuffer(buffer.constData(), n);
        from += n;
        to += n;
        count -= n;
    }
}

} // namespace

void TIndexedMulProvider::Defragment(const TMulProgressEvent &progress)
{
    if (m_readOnly)
        return;

    // Plan the new layout from the in-memory index and refuse before touching
    // anything when a used record cannot be copied.
    QByteArray records = m_index->cachedBytes();
    const QByteArray oldRecords = records;
    const int count = IndexCount();
    records.resize(qsizetype(count) * TGenericIndex::RecordSize, '\0');
    const qint64 dataSize = m_data->size();
    std::vector<TDefragMove> moves;
    qint64 newSize = 0;
    for (int id = 0; id < count; ++id) {
        const char *r = records.constData() + qsizetype(id) * TGenericIndex::RecordSize;
        const qint32 lookup = qFromLittleEndian<qint32>(r);
        const qint32 size = qFromLittleEndian<qint32>(r + 4);
        if (lookup == -1)
            continue;
        if (lookup < 0 || size < 0 || qint64(lookup) + size > dataSize)
            throw EMulError(QStringLiteral("%1: cannot defragment: entry %2 (0x%3) has offset %4 and size %5, outside the "
                                           "data file of %6 bytes; nothing was changed")
                                .arg(m_data->name())
                                .arg(id)
                                .arg(id, 0, 16)
                                .arg(lookup)
                                .arg(size)
                                .arg(dataSize));
        moves.push_back({id, lookup, newSize, size});
        newSize += size;
    }
    if (newSize > std::numeric_limits<qint32>::max())
        throw EMulError(QStringLiteral("%1: cannot defragment: the entries need more than 2 GiB; nothing was changed").arg(m_data->name()));

    auto setLookups = [&](qint64 base) {
        for (const TDefragMove &m : moves)
            qToLittleEndian<qint32>(static_cast<qint32>(base + m.to), records.data() + qsizetype(m.id) * TGenericIndex::RecordSize);
        // One write: a killed process leaves either the old or the new table.
        m_index->seek(0, TSeekOrigin::Begin);
        m_index->writeBuffer(records.constData(), records.size());
    };

    // Phase 1: copy every entry, packed, behind the old data. The old bytes
    // and the old index stay valid until the index is switched over.
    const qint64 staging = std::max(dataSize, newSize);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    try {
        // Entries usually lie in the file in ID order with small gaps
        // between them: a run of them is read with one call, gaps included,
        // packed in memory and written with one call, instead of a read per
        // entry. A run ends at an entry that lies before the previous one's
        // end (out of order or shared), after a long gap, or at the buffer's
        // size; an entry larger than the buffer is copied on its own.
        constexpr qint64 LongestGapRead = 64 << 10;
        qint64 stagedEnd = staging;
        qint64 reported = 0;
        std::size_t i = 0;
        while (i < moves.size()) {
            const TDefragMove &first = moves[i];
            std::size_t j = i + 1;
            if (first.size > buffer.size()) {
                copyWithin(*m_data, first.from, stagedEnd, first.size, buffer);
                stagedEnd += first.size;
            } else {
                const qint64 start = first.from;
                qint64 end = first.from + first.size;
                for (; j < moves.size(); ++j) {
                    const TDefragMove &m = moves[j];
                    if (m.from < end || m.from - end > LongestGapRead || m.from + m.size - start > buffer.size())
                        break;
                    end = m.from + m.size;
                }
                m_data->seek(start, TSeekOrigin::Begin);
                m_data->readBuffer(buffer.data(), end - start);
                qsizetype packed = 0;
                for (std::size_t k = i; k < j; ++k) {
                    // Runs only move down: memmove copes with the overlap.
                    std::memmove(buffer.data() + packed, buffer.constData() + (moves[k].from - start), size_t(moves[k].size));
                    packed += moves[k].size;
                }
                m_data->seek(stagedEnd, TSeekOrigin::Begin);
                m_data->writeBuffer(buffer.constData(), packed);
                stagedEnd += packed;
            }
            i = j;
            const qint64 pos = qint64(moves[j - 1].id + 1) * TGenericIndex::RecordSize;
            if (progress && pos / 1200 != reported / 1200) {
                progress(static_cast<int>(m_index->size()), static_cast<int>(pos));
                reported = pos;
            }
        }
        m_data->flushToDisk();
    } catch (...) {
        try {
            m_data->setSize(dataSize);
        } catch (...) {
        }
        throw;
    }

    // Phase 2: point the index at the staged copies, move them down to the
    // start of the file, point the index at their final place, cut the file.
    // Only the first index write can meet a full disk (or a size limit)
    // first: every later write lands where an earlier one already did. A
    // table written part-way is put back and the staged copies dropped, so
    // both files are as before.
    try {
        setLookups(staging);
    } catch (...) {
        try {
            m_index->seek(0, TSeekOrigin::Begin);
            m_index->writeBuffer(oldRecords.constData(), oldRecords.size());
            if (m_index->size() != oldRecords.size())
                m_index->setSize(oldRecords.size());
        } catch (...) {
            // What could not be written back was not changed either.
        }
        try {
            m_data->setSize(dataSize);
        } catch (...) {
        }
        throw;
    }
    m_index->flushToDisk();
    copyWithin(*m_data, staging, 0, newSize, buffer);
    m_data->flushToDisk();
    setLookups(0);
    m_index->flushToDisk();
    m_data->setSize(newSize);
    if (progress)
        progress(static_cast<int>(m_index->size()), static_cast<int>(m_index->size()));
    qCInfo(lcCore).noquote() << QStringLiteral("%1: defragmented: %2 entries, %3 bytes before, %4 after")
                                    .arg(m_data->name())
                                    .arg(moves.size())
                                    .arg(dataSize)
                                    .arg(newSize);
}
