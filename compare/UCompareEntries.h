// The pieces of a client comparison: reading entries in file order and comparing them byte for byte.
#pragma once

#include "UClientCompare.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QtEndian>
#include <memory>
#include <vector>

class TStream;

namespace ClientCompare::Detail {

// Thrown through the comparison when the progress callback cancels.
struct TCancelled
{
};

// Counts the bytes read against the total and asks the callback whether to
// go on, at most every few hundred kilobytes so the callback stays cheap.
class TTicker
{
public:
    explicit TTicker(const TProgress &progress)
        : m_progress(progress)
    {
    }
    void SetTotal(qint64 total) { m_total = total; }
    void Add(qint64 bytes);
    void Finish();

private:
    const TProgress &m_progress;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_reported = 0;
};

// A plain file mapped read-only, for entries read out of file order: they
// are compared straight from the page cache instead of each being read on
// its own. (Entries read in file order go through a small buffer instead,
// which the kernel fills faster than the mapping's page faults.) Left
// unmapped where mapping fails (an empty file, a file system that cannot
// map); the readers then read.
class TMappedFile
{
public:
    explicit TMappedFile(const QString &path);
    bool IsMapped() const { return m_data != nullptr; }
    const char *Data() const { return reinterpret_cast<const char *>(m_data); }
    qint64 Size() const { return m_size; }
    // Sets up the whole mapping at once where the system can, for a file
    // about to be read all over: one call instead of a page fault at each
    // new place.
    void Populate();

private:
    QFile m_file;
    uchar *m_data = nullptr;
    qint64 m_size = 0;
};

// Reads ranges of a stream that mostly come one after the other: a run of
// forward reads is served from one buffer refilled in steps small enough to
// stay in the processor's cache (a data file sorted by Lookup is read
// sequentially, once); a jump elsewhere leaves the run's buffer as it is
// and takes just the range asked for from the file's mapping (or reads it,
// where there is none). Only the buffer is held, never the file.
class TWindowReader
{
public:
    // The size of a run's reads; a range up to this size is served from one.
    static constexpr qint64 WindowSize = 256 * 1024;
    // `chunked` false reads every range on its own (streams that are not
    // plain files, such as a container's entry view). `mapPath`, the
    // stream's file, is mapped at the first jump.
    TWindowReader(TStream &stream, bool chunked, TTicker &ticker, const QString &mapPath = {});
    // The `count` bytes at `pos`; EMulError naming the stream and the item
    // ("entry 5 (0x5)", `what` being "entry") when they lie (partly) outside
    // it. Valid until the next call.
    QByteArrayView View(qint64 pos, qint64 count, const char *what, int id);
    // For a file read all over rather than in runs: every range is taken
    // from the mapping from now on, which is set up whole at once. False
    // where the file cannot be mapped (its ranges are then read as before).
    bool ServeAllFromMapping();
    bool ServesAllFromMapping() const { return m_allMapped; }
    // How many bytes from `pos` on one View can serve without reading
    // again what the window already holds: the rest of the window where
    // `pos` lies in it, else a whole window's worth.
    qint64 Ahead(qint64 pos) const
    {
        if (m_allMapped)
            return m_size - pos;
        const qint64 windowEnd = m_windowStart + m_window.size();
        return pos >= m_windowStart && pos < windowEnd ? windowEnd - pos : WindowSize;
    }
    // Over a mapping, starts fetching the first bytes of a range that a
    // later View asks for, so that the wait for memory overlaps other work.
    void Prefetch(qint64 pos, qint64 count) const;
    qint64 Size() const { return m_size; }

private:
    const char *mapping();

    TStream &m_stream;
    bool m_chunked;
    TTicker &m_ticker;
    QString m_mapPath;
    std::unique_ptr<TMappedFile> m_map;
    bool m_allMapped = false;
    qint64 m_size;
    QByteArray m_window;
    qint64 m_windowStart = 0;
    // Where the run's last range and the last jump's range ended; -1: none yet.
    qint64 m_runEnd = -1;
    qint64 m_jumpEnd = -1;
    QByteArray m_single;
};

// One index record as the comparison needs it.
struct TRecord
{
    qint32 Lookup = -1;
    qint32 Size = 0;
    qint32 Extra = 0;
    bool Used() const { return Lookup >= 0 && Size > 0; }
};

// One side of an index/data kind: its index as stored, read record by
// record where needed (no second copy of it is made), and its data stream.
struct TIndexedSide
{
    QByteArray Index;
    // Records past this count (or past the index's end) read as unused;
    // -1: as many as the index holds.
    qint64 Count = -1;
    TStream *Data = nullptr;
    bool Chunked = true;
    // Data's file, when it is a plain file: mapped for entries read out of
    // its order.
    QString DataPath;

    qint64 RecordCount() const { return Count >= 0 ? Count : Index.size() / 12; }
    TRecord Record(qint64 i) const
    {
        TRecord r;
        if ((i + 1) * 12 > Index.size())
            return r;
        const auto *p = reinterpret_cast<const uchar *>(Index.constData()) + i * 12;
        r.Lookup = qFromLittleEndian<qint32>(p);
        r.Size = qFromLittleEndian<qint32>(p + 4);
        r.Extra = qFromLittleEndian<qint32>(p + 8);
        return r;
    }
};

// Fills diff.Changed/Added/Removed. Entries used on both sides with equal
// Size and (when `compareExtra`) equal Extra are compared byte for byte:
// A's data file is read once in its Lookup order, B's alongside where its
// order is the same and from its mapping where it is not.
void CompareIndexed(const TIndexedSide &a, const TIndexedSide &b, bool compareExtra, TKindDiff &diff, TTicker &ticker);

} // namespace ClientCompare::Detail
