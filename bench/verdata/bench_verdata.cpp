// Benchmarks of the verdata merge and statics-to-verdata, each as a ratio to reading its input once.
#include "UStaticsToVerdata.h"
#include "UVerdataMerge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// Writes v as four little-endian bytes. Every field of the generated headers and index records
// goes through here.
void put32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A file that cannot be opened, or that takes fewer bytes than given, aborts the whole run, so no
// ratio is ever computed from a partial input.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// The baseline: every input byte read once, from the same (warm) cache.
qint64 readOnce(const QStringList &paths)
{
    qint64 total = 0;
    for (const QString &p : paths) {
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        // Only the byte count is kept. It later sizes the write yardstick, so both yardsticks
        // cover the same amount of data.
        total += f.readAll().size();
    }
    return total;
}

// A second yardstick: the same bytes written once as a whole file through
// the commit-on-success path every whole-file writer uses.
void writeOnce(const QString &path, qint64 bytes)
{
    // One 1 MiB buffer is built on the first call and reused. The last write is cut to what is
    // left; for example, 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    static const QByteArray chunk(1 << 20, 'w');
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    for (qint64 done = 0; done < bytes; done += chunk.size())
        f.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done));
    // Nothing reaches the target path until commit, and a failed commit aborts the run.
    if (!f.commit())
        std::abort();
}

// 20 verdata files of 5 MB: art-sized entries whose IDs overlap between
// files, so the duplicate search and the sort have work to do.
struct MergeInputs
{
    QTemporaryDir dir;
    QStringList files;
    MergeInputs()
    {
        // A fixed seed gives the same twenty files on every run, so ratios from separate runs can
        // be compared.
        std::mt19937 rng(7);
        for (int f = 0; f < 20; ++f) {
            QByteArray headers, data;
            int count = 0;
            std::vector<std::pair<qint32, QByteArray>> entries;
            // The loop stops once headers and data reach 5 MiB less 4096. One entry adds at most
            // 4095 data bytes and 20 header bytes, so each file ends within a few bytes of 5 MiB,
            // plus its 4-byte count.
            while (data.size() + headers.size() < 5 * 1024 * 1024 - 4096) {
                // Sizes fall in 512..4095 and IDs in 0..29999. With roughly 2000 entries per file,
                // IDs repeat both within a file and across files.
                const int size = 512 + int(rng() % 3584);
                const qint32 id = qint32(rng() % 30000);
                // Each entry is filled with one random byte value repeated.
                QByteArray bytes(size, char(rng()));
                data += bytes;
                // These zero bytes only count the header size for the loop's limit. The real
                // records are built afterwards from entries.
                headers.append(20, '\0');
                entries.push_back({id, bytes});
                ++count;
            }
            QByteArray out;
            put32(out, count);
            // The first data byte follows the 4-byte count and one 20-byte record per entry. For
            // example, count 2000 puts it at offset 40004.
            qint32 lookup = 4 + 20 * count;
            for (const auto &[id, bytes] : entries) {
                // Each record holds five 32-bit fields: the constant 4, the ID, the data offset,
                // the length and 0.
                put32(out, 4);
                put32(out, id);
                put32(out, lookup);
                put32(out, qint32(bytes.size()));
                put32(out, 0);
                // Offsets grow by each entry's length, so the data blocks lie back to back in
                // header order.
                lookup += qint32(bytes.size());
            }
            out += data;
            const QString path = dir.filePath(QStringLiteral("v%1.mul").arg(f));
            writeFile(path, out);
            files << path;
        }
    }
};

// Two statics file pairs of about 40 MB, 1 % of the blocks differing.
struct StaticsInputs
{
    QTemporaryDir dir;
    QString original, modified;
    QStringList all;
    StaticsInputs()
    {
        std::mt19937 rng(11);
        QByteArray statics, index, modStatics, modIndex;
        const qint64 target = 40LL * 1024 * 1024;
        qint32 block = 0;
        while (statics.size() < target) {
            // Between 0 and 19 items of 7 bytes each. A block with no items gets the record -1, 0,
            // 0 and no data.
            const int items = int(rng() % 20);
            if (items == 0) {
                put32(index, -1), put32(index, 0), put32(index, 0);
            } else {
                // The index record holds the data offset, the length (items × 7) and 0, in 12
                // bytes.
                put32(index, qint32(statics.size())), put32(index, items * 7), put32(index, 0);
                for (int i = 0; i < items * 7; ++i)
                    statics.append(char(rng()));
            }
            ++block;
        }
        modStatics = statics;
        modIndex = index;
        // Every 100th block is changed, which is the 1 %. A block with data gets one byte flipped;
        // an empty block gets the third field of its index record set to 5.
        for (qint32 b = 0; b < block; b += 100) {
            // Block b's record starts at b × 12, because each index record is three 32-bit fields.
            const qint32 lookup = qFromLittleEndian<qint32>(modIndex.constData() + b * 12);
            if (lookup >= 0)
                modStatics[lookup] = char(modStatics[lookup] ^ 0x5A);
            else
                qToLittleEndian<qint32>(5, modIndex.data() + b * 12 + 8);
        }
        original = dir.filePath(QStringLiteral("orig_statics0.mul"));
        modified = dir.filePath(QStringLiteral("mod_statics0.mul"));
        writeFile(original, statics);
        writeFile(dir.filePath(QStringLiteral("orig_staidx0.mul")), index);
        writeFile(modified, modStatics);
        writeFile(dir.filePath(QStringLiteral("mod_staidx0.mul")), modIndex);
        all = {original, dir.filePath(QStringLiteral("orig_staidx0.mul")), modified, dir.filePath(QStringLiteral("mod_staidx0.mul"))};
    }
};

void BM_MergeTwentyFiles(benchmark::State &state)
{
    static MergeInputs inputs;
    const QString out = inputs.dir.filePath(QStringLiteral("merged.mul"));
    double baseline = 0, withWrite = 0, work = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const qint64 bytes = readOnce(inputs.files);
        // The timer is not restarted here, so withWrite below covers the read plus the write.
        baseline += double(t.nsecsElapsed());
        writeOnce(inputs.dir.filePath(QStringLiteral("plain.bin")), bytes);
        withWrite += double(t.nsecsElapsed());
        // Only the merge's time is handed to SetIterationTime. With UseManualTime that is the time
        // the benchmark reports.
        t.restart();
        benchmark::DoNotOptimize(MergeVerdata(inputs.files, out));
        const double ns = double(t.nsecsElapsed());
        work += ns;
        state.SetIterationTime(ns / 1e9);
    }
    // Both ratios divide times summed over all iterations, not per-iteration averages.
    state.counters["ratio_to_read_once"] = work / baseline;
    state.counters["ratio_to_read_and_write_once"] = work / withWrite;
    // Bytes processed uses the nominal 20 × 5 MiB per iteration, not the exact generated sizes.
    state.SetBytesProcessed(int64_t(state.iterations()) * 20 * 5 * 1024 * 1024);
}
BENCHMARK(BM_MergeTwentyFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StaticsToVerdata(benchmark::State &state)
{
    // The function-local static builds the 40 MB pair once. It stays in its temporary directory
    // until the program exits, so every iteration reads the same files.
    static StaticsInputs inputs;
    const QString out = inputs.dir.filePath(QStringLiteral("verdata.mul"));
    double baseline = 0, work = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The yardstick reads all four files: both statics files and both index files.
        benchmark::DoNotOptimize(readOnce(inputs.all));
        baseline += double(t.nsecsElapsed());
        t.restart();
        benchmark::DoNotOptimize(StaticsToVerdata(inputs.original, inputs.modified, out));
        const double ns = double(t.nsecsElapsed());
        work += ns;
        state.SetIterationTime(ns / 1e9);
    }
    state.counters["ratio_to_read_once"] = work / baseline;
}
BENCHMARK(BM_StaticsToVerdata)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
