// All-or-nothing stores of many entries into one index/data file pair.
#pragma once

#include <QByteArray>
#include <map>

class TIndexedMulProvider;

// Collects new entries and writes them in one go. Nothing is written before
// Commit, and Commit checks every entry before the first byte: the new bytes
// go behind the data file's old end (old entries are never overwritten, so
// the old index stays valid while they are written), then the changed index
// records in a single write covering them all. A process killed at any
// point therefore leaves the old index or the new one, each pointing at
// complete bytes. When a write fails, the old index bytes are written back
// and the data file is cut to its old length before the error is passed on.
//
// Works on the provider's own streams, so the provider (and its memory copy
// of the index) reads the new entries at once. Index/data pairs only: a UOP
// container has its own safe path (see UMassImport).
class TEntryTransaction
{
public:
    explicit TEntryTransaction(TIndexedMulProvider &provider);

    // Stages entry `id` with its stored bytes (empty: the entry becomes
    // unused) and the record's Extra. A later Put for the same ID wins.
    void Put(int id, const QByteArray &bytes, qint32 extra);
    int Count() const { return int(m_entries.size()); }
    qint64 BytesStaged() const { return m_bytes; }

    // Writes everything staged (see the class comment). EMulError naming the
    // file and entry, with every file as it was, when an ID is outside the
    // file's range, the data file would pass 2 GiB, the provider is
    // read-only, or a write fails.
    void Commit();

private:
    struct TStaged
    {
        QByteArray Bytes;
        qint32 Extra = 0;
    };

    TIndexedMulProvider &m_provider;
    std::map<int, TStaged> m_entries;
    qint64 m_bytes = 0;
};
