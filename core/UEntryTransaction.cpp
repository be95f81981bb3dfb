// All-or-nothing stores of many entries into one index/data file pair.
#include "UEntryTransaction.h"

#include "ULogCategories.h"
#include "UMulError.h"
#include "UMulProvider.h"

#include <QtEndian>
#include <limits>

TEntryTransaction::TEntryTransaction(TIndexedMulProvider &provider)
    : m_provider(provider)
{
}

void TEntryTransaction::Put(int id, const QByteArray &bytes, qint32 extra)
{
    auto it = m_entries.find(id);
    if (it != m_entries.end())
        m_bytes -= it->second.Bytes.size();
    m_entries[id] = TStaged{bytes, extra};
    m_bytes += bytes.size();
}

void TEntryTransaction::Commit()
{
    if (m_entries.empty())
        return;
    TStream &data = *m_provider.Data();
    TBufferedReader &index = *m_provider.Index();
    if (m_provider.ReadOnly())
        throw EMulError(QStringLiteral("%1: the file is open read-only; nothing was changed").arg(index.name()));

    const qint64 limit = m_provider.EntryLimit();
    const int firstId = m_entries.begin()->first;
    const int lastId = m_entries.rbegin()->first;
    for (int id : {firstId, lastId})
        if (id < 0 || id >= limit)
            throw EMulError(QStringLiteral("%1: entry %2 (0x%3) is outside the IDs the file takes (0 to 0x%4); nothing was changed")
                                .arg(index.name())
                                .arg(id)
                                .arg(QString::number(id, 16).toUpper())
                                .arg(QString::number(limit - 1, 16).toUpper()));

    const qint64 dataSize = data.size();
    if (dataSize + m_bytes > std::numeric_limits<qint32>::max())
        throw EMulError(QStringLiteral("%1: the %2 entries would grow the file past 2 GiB; nothing was changed")
                            .arg(data.name())
                            .arg(m_entries.size()));

    // The index region from the first changed record to the last, as it will
    // read afterwards. Growing the index completes a partial last record with
    // zeros and marks the records in between unused, as a single store does.
    const qint64 indexSize = index.size();
    const qint64 firstPos = m_provider.CalculateIndexOffset(firstId);
    const qint64 endPos = m_provider.CalculateIndexOffset(lastId) + TGenericIndex::RecordSize;
    const qint64 start = std::min(firstPos, indexSize);
    const qint64 end = std::max(endPos, indexSize);
    const QByteArray &cached = index.cachedBytes();
    const QByteArray oldRegion = cached.mid(qsizetype(start), qsizetype(std::min(end, indexSize) - start));
    QByteArray region = oldRegion;
    if (end > indexSize) {
        const qint64 whole = (indexSize + TGenericIndex::RecordSize - 1) / TGenericIndex::RecordSize * TGenericIndex::RecordSize;
        region.append(qsizetype(whole - indexSize), '\0');
        region.reserve(qsizetype(end - start));
        while (start + region.size() < end)
            region.append("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", TGenericIndex::RecordSize);
    }

    QByteArray added;
    added.reserve(qsizetype(m_bytes));
    for (const auto &[id, e] : m_entries) {
        char *r = region.data() + (m_provider.CalculateIndexOffset(id) - start);
        const bool used = !e.Bytes.isEmpty();
        qToLittleEndian<qint32>(used ? qint32(dataSize + added.size()) : -1, r);
        qToLittleEndian<qint32>(qint32(e.Bytes.size()), r + 4);
        qToLittleEndian<qint32>(e.Extra, r + 8);
        added += e.Bytes;
    }

    try {
        if (!added.isEmpty()) {
            data.seek(dataSize, TSeekOrigin::Begin);
            data.writeBuffer(added.constData(), added.size());
            // The index must never reach the disk ahead of the bytes it points at.
            data.flushToDisk();
        }
        index.seek(start, TSeekOrigin::Begin);
        index.writeBuffer(region.constData(), region.size());
        index.flushToDisk();
    } catch (...) {
        // Best effort: the error that got us here is what the caller hears.
        try {
            // The memory copy's length says nothing about how far a failed
            // write got in the file.
            if (end > indexSize)
                index.setSize(indexSize);
            index.seek(start, TSeekOrigin::Begin);
            index.writeBuffer(oldRegion.constData(), oldRegion.size());
        } catch (...) {
        }
        try {
            if (!added.isEmpty())
                data.setSize(dataSize);
        } catch (...) {
        }
        throw;
    }
    qCInfo(lcCore).noquote() << QStringLiteral("%1: stored %2 entries (0x%3 to 0x%4) in one transaction, %5 bytes appended")
                                    .arg(data.name())
                                    .arg(m_entries.size())
                                    .arg(QString::number(firstId, 16).toUpper(), QString::number(lastId, 16).toUpper())
                                    .arg(added.size());
    m_entries.clear();
    m_bytes = 0;
}
