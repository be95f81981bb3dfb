// Index lookups and defragmentation, against plain memory reads and file copies.
#include "URawProvider.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {

constexpr int kGumpEntries = 65536;

// Packs lookup, size and extra as three little-endian 32-bit fields into one 12-byte index record.
QByteArray record(qint32 lookup, qint32 size, qint32 extra)
{
    char b[12];
    qToLittleEndian(lookup, b);
    qToLittleEndian(size, b + 4);
    qToLittleEndian(extra, b + 8);
    return QByteArray(b, 12);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A full gump index: every third entry unused, 100-byte entries.
struct GumpPair
{
    // Declared before idx and data because their initialisers call dir.filePath, and members
    // initialise in declaration order; the directory and both files go away with the GumpPair.
    QTemporaryDir dir;
    QString idx = dir.filePath(QStringLiteral("gumpidx.mul"));
    QString data = dir.filePath(QStringLiteral("gumpart.mul"));
    GumpPair()
    {
        QByteArray index;
        for (int i = 0; i < kGumpEntries; ++i)
            index += i % 3 == 0 ? record(-1, 0, -1) : record(i * 100, 100, 0x00400040);
        writeFile(idx, index);
        writeFile(data, QByteArray(kGumpEntries * 100, 'g'));
    }
};

void BM_Exists(benchmark::State &state)
{
    // Built before the timed loop, so writing the fixture files is not measured.
    GumpPair pair;
    TRawIndexedProvider p(pair.data, true, pair.idx);
    int used = 0;
    for (auto _ : state)
        for (int id = 0; id < kGumpEntries; ++id)
            used += p.Exists(id);
    benchmark::DoNotOptimize(used);
    state.SetItemsProcessed(state.iterations() * kGumpEntries);
}
BENCHMARK(BM_Exists)->Unit(benchmark::kMillisecond);

void BM_GetBlockEx(benchmark::State &state)
{
    GumpPair pair;
    TRawIndexedProvider p(pair.data, true, pair.idx);
    int calls = 0;
    for (auto _ : state) {
        for (int id = 0; id < kGumpEntries; ++id) {
            // Skipping the unused IDs means every call reads a real entry, 43,690 per iteration.
            if (id % 3 == 0)
                continue;
            TMulBlock *block = nullptr;
            TGenericIndex *entry = nullptr;
            // The call fills both out-parameters; the caller releases them, the block through
            // Finished and the entry by delete.
            p.GetBlockEx(id, block, entry);
            block->Finished();
            delete entry;
            ++calls;
        }
    }
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_GetBlockEx)->Unit(benchmark::kMillisecond);

// 60 MB of data, 30 % of it in gaps between the entries.
struct FragmentedPair
{
    QTemporaryDir dir;
    QString idx = dir.filePath(QStringLiteral("artidx.mul"));
    QString data = dir.filePath(QStringLiteral("art.mul"));
    // Kept in memory so reset can rewrite both files before every iteration.
    QByteArray index, bytes;
    qint64 usedBytes = 0;
    FragmentedPair()
    {
        std::mt19937 rng(7);
        const qint64 total = 60LL << 20;
        while (bytes.size() < total) {
            // Entries of 500 to 3,499 bytes, each followed by a gap of 3/7 of its size: a 700-byte
            // entry gets 300 zero bytes, so gaps are 30 % of the file.
            const int size = 500 + int(rng() % 3000);
            const int gap = int(size * 3 / 7);
            index += record(qint32(bytes.size()), size, 0);
            bytes.append(size, char(rng()));
            bytes.append(gap, '\0');
            // Only entry bytes are counted, never gaps; the throughput figures of all three
            // benchmarks use this.
            usedBytes += size;
        }
    }
    // On disk before the timing starts, as a user's files are: otherwise
    // the first flush of the timed work also writes out this copy.
    void reset()
    {
        writeFile(idx, index);
        writeFile(data, bytes);
        for (const QString &path : {idx, data})
            TFileStream(path, TFileStream::Mode::ReadOnlyShared).flushToDisk();
    }
};

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_Defragment60MB(benchmark::State &state)
{
    FragmentedPair pair;
    long rssGrowth = 0;
    for (auto _ : state) {
        // Rewriting and flushing the files is kept out of the timing; the peak is read after it.
        state.PauseTiming();
        pair.reset();
        const long before = peakRssKb();
        state.ResumeTiming();
        // Constructed inside the timed part, so opening the pair counts toward the defragmentation
        // time.
        TRawIndexedProvider p(pair.data, false, pair.idx);
        p.Defragment();
        state.PauseTiming();
        // ru_maxrss is the peak of the whole process, so this difference is nonzero only when a
        // run raises the peak above every earlier one.
        rssGrowth = std::max(rssGrowth, peakRssKb() - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * pair.usedBytes);
    state.counters["data_MB"] = double(pair.bytes.size()) / (1 << 20);
    state.counters["peak_rss_growth_MB"] = double(rssGrowth) / 1024;
}
BENCHMARK(BM_Defragment60MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: copy the same used bytes from one file into another.
void BM_CopyUsedBytes60MB(benchmark::State &state)
{
    FragmentedPair pair;
    for (auto _ : state) {
        state.PauseTiming();
        pair.reset();
        state.ResumeTiming();
        TFileStream src(pair.data, TFileStream::Mode::ReadOnlyShared);
        TFileStream dst(pair.dir.filePath(QStringLiteral("copy.mul")), TFileStream::Mode::CreateNew);
        // One contiguous copy of usedBytes from the start of the source, with no gaps skipped or
        // index rewritten.
        dst.copyFrom(src, pair.usedBytes);
    }
    state.SetBytesProcessed(state.iterations() * pair.usedBytes);
}
BENCHMARK(BM_CopyUsedBytes60MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The crash-safe baseline: the same copy, then on disk before it counts as
// done, as every copy a defragmentation makes must be.
void BM_CopyUsedBytesSynced60MB(benchmark::State &state)
{
    FragmentedPair pair;
    for (auto _ : state) {
        state.PauseTiming();
        pair.reset();
        state.ResumeTiming();
        TFileStream src(pair.data, TFileStream::Mode::ReadOnlyShared);
        TFileStream dst(pair.dir.filePath(QStringLiteral("copy.mul")), TFileStream::Mode::CreateNew);
        dst.copyFrom(src, pair.usedBytes);
        // The only difference from the unsynced baseline: the copy waits until its bytes reach the
        // disk.
        dst.flushToDisk();
    }
    state.SetBytesProcessed(state.iterations() * pair.usedBytes);
}
BENCHMARK(BM_CopyUsedBytesSynced60MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
