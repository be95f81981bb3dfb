// The packed copy of a UOP container, and its crash-safe swap.
#include "UUopDefragment.h"

#include "ULogCategories.h"
#include "UMulError.h"
#include "USaveFileStream.h"
#include "UStream.h"
#include "UUopFile.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace {

// The 12-byte head before each table's records: a 32-bit used count, then the 64-bit offset of the
// next table.
constexpr qint64 TableHeadSize = 12; // int32 used, int64 next
// Pending output is written to the target once it reaches 1 MiB.
constexpr qsizetype BatchSize = 1 << 20;

struct TTable
{
    qint64 Position = 0;
    // Only the records: the 12-byte head is rebuilt on output, so it is not kept.
    QByteArray Records; // capacity × 34 bytes as stored
};

// Each table's records as stored, in chain order.
std::vector<TTable> readTables(TStream &source, const TUopFile &uop)
{
    // Each table is read past its head, taking capacity × 34 bytes. The TUopFile constructor has
    // already checked that every table fits the file, so these reads stay in bounds.
    std::vector<TTable> tables;
    for (const TUopTable &t : uop.Tables()) {
        source.seek(t.Pos + TableHeadSize, TSeekOrigin::Begin);
        tables.push_back({t.Pos, source.readBytes(qint64(uop.BlockCapacity()) * TUopFile::RecordSize)});
    }
    return tables;
}

// Offsets are stored as 8 little-endian bytes.
void put64(char *at, qint64 v)
{
    qToLittleEndian<quint64>(quint64(v), at);
}

} // namespace

TUopDefragResult WriteUopPacked(TStream &source, TStream &target, const TMulProgressEvent &progress)
{
    // Constructing the TUopFile walks and checks the whole chain and every record before anything
    // is written. The stream is not owned, so the caller's handle stays open afterwards.
    TUopFile uop(&source, false);
    const qint32 capacity = uop.BlockCapacity();
    const std::vector<TTable> tables = readTables(source, uop);
    const std::vector<TUopEntry> &entries = uop.Entries();

    TUopDefragResult result;
    result.Entries = int(entries.size());
    result.SizeBefore = source.size();

    source.seek(0, TSeekOrigin::Begin);
    // The header is copied as it is, except the first-table offset at byte 12. Setting it to 40
    // places the first table directly behind the header.
    QByteArray out = source.readBytes(TUopFile::HeaderSize);
    put64(out.data() + 12, TUopFile::HeaderSize);
    qint64 written = 0;
    const auto flush = [&] {
        target.writeBuffer(out.constData(), out.size());
        written += out.size();
        out.clear();
    };

    // With capacity 100, a table takes 12 + 100 × 34 = 3412 bytes.
    const qint64 tableSize = TableHeadSize + qint64(capacity) * TUopFile::RecordSize;
    size_t next = 0; // into entries, which are in slot order
    int done = 0;
    for (size_t t = 0; t < tables.size(); ++t) {
        const int firstSlot = int(t) * capacity;
        size_t end = next;
        // Table t holds the entries whose Slot lies in [t × capacity, (t + 1) × capacity). Because
        // entries are in slot order, they form one contiguous run starting at `next`.
        while (end < entries.size() && entries[end].Slot < firstSlot + capacity)
            ++end;
        // The table's records with the new offsets; the entries follow it.
        QByteArray records(qsizetype(capacity) * TUopFile::RecordSize, '\0');
        // Entry data starts right behind this table. For the first table, that is 0 + 40 + 3412 =
        // 3452. An entry with a 12-byte header and 500 stored bytes moves the next one to 3964.
        qint64 at = written + out.size() + tableSize;
        for (size_t i = next; i < end; ++i) {
            const TUopEntry &e = entries[i];
            const qsizetype r = qsizetype(e.Slot - firstSlot) * TUopFile::RecordSize;
            // The record is copied whole and only its first 8 bytes, the offset, are replaced.
            // Slots with no entry stay zero.
            memcpy(records.data() + r, tables[t].Records.constData() + r, TUopFile::RecordSize);
            put64(records.data() + r, at);
            at += qint64(e.HeaderLength) + e.StoredSize;
        }
        QByteArray head(TableHeadSize, '\0');
        qToLittleEndian<qint32>(qint32(end - next), head.data());
        // The next table follows this table's last entry; the last table gets 0, which ends the
        // chain. A table with no used slots points just past its own records.
        put64(head.data() + 4, t + 1 < tables.size() ? at : 0);
        out += head;
        out += records;
        for (size_t i = next; i < end; ++i) {
            const TUopEntry &e = entries[i];
            out += uop.ReadDataHeader(e);
            source.seek(e.Offset + e.HeaderLength, TSeekOrigin::Begin);
            out += source.readBytes(e.StoredSize);
            // Flushing happens only between entries, so one batch can exceed BatchSize by up to
            // one entry.
            if (out.size() >= BatchSize)
                flush();
            // Progress is reported every 256th entry, plus once more at the end with the full
            // count.
            if (progress && (++done % 256 == 0))
                progress(result.Entries, done);
        }
        next = end;
    }
    flush();
    // The size after is the count of bytes actually handed to the target.
    result.SizeAfter = written;
    if (progress)
        progress(result.Entries, result.Entries);
    return result;
}

TUopDefragResult DefragmentUopFile(TStream &source, const QString &path, const TMulProgressEvent &progress)
{
    TSaveFileStream target(path);
    const TUopDefragResult result = WriteUopPacked(source, target, progress);
    // Commit is reached only when WriteUopPacked returns normally; an exception passes straight by
    // it.
    target.Commit();
    qCInfo(lcCore).noquote() << QStringLiteral("%1: defragmented: %2 entries, %3 bytes before, %4 after")
                                    .arg(path)
                                    .arg(result.Entries)
                                    .arg(result.SizeBefore)
                                    .arg(result.SizeAfter);
    return result;
}
