// Map benchmarks: generation, statics defragmentation, draw lists and memory while reading a whole facet.
#include "UBufferedStreams.h"
#include "UCreateMap.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"
#include "UMapCells.h"
#include "UStaticsDefrag.h"
#include "UStream.h"
#include "UUndoStack.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Writes `bytes` in pieces of at most `chunk` bytes, truncating any earlier file; with `durable`
// the data is also synced to disk before the function returns. An empty array writes nothing and
// leaves an empty file.
void writeFile(const QString &path, const QByteArray &bytes, qsizetype chunk, bool durable = false)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The last piece is the remainder: 10 bytes in chunks of 4 go out as 4, 4 and 2.
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        f.write(bytes.constData() + at, qMin(chunk, bytes.size() - at));
    f.flush();
    if (durable)
        ::fdatasync(f.handle());
}

// Generating a 6144 x 4096 map against writing the same bytes in the same
// column-sized pieces. The generator makes its files durable before it
// replaces the old ones, so the baseline that counts syncs its files too;
// the unsynced write is reported beside it.
void BM_GenerateMap(benchmark::State &state)
{
    QTemporaryDir dir;
    // Each counter keeps the fastest iteration, so it starts far above any real time.
    double gen = 1e9, plain = 1e9, nosync = 1e9;
    for (auto _ : state) {
        TCreateMapOptions o;
        o.Directory = dir.path();
        o.Width = 6144;
        o.Height = 4096;
        o.Seed = 7;
        auto t = Clock::now();
        const TCreateMapFiles files = GenerateMap(o);
        gen = std::min(gen, seconds(t));

        // The generated map and index are read back so the baseline writes exactly the bytes the
        // generator produced.
        QFile m(files.Map), i(files.StaIdx);
        m.open(QIODevice::ReadOnly);
        i.open(QIODevice::ReadOnly);
        const QByteArray map = m.readAll(), index = i.readAll();
        // The baseline runs twice, unsynced then synced; the conditional assignment below picks
        // which counter the pass updates.
        for (bool durable : {false, true}) {
            t = Clock::now();
            // One column of blocks per piece: 4096 / 8 = 512 blocks of 196 bytes.
            writeFile(dir.filePath(QStringLiteral("plain.mul")), map, 512 * 196, durable);
            writeFile(dir.filePath(QStringLiteral("plainidx.mul")), index, index.size(), durable);
            // The statics file of a newly generated map is written empty here, so this call only
            // creates the file.
            writeFile(dir.filePath(QStringLiteral("plainsta.mul")), {}, 1, durable);
            (durable ? plain : nosync) = std::min(durable ? plain : nosync, seconds(t));
        }
    }
    state.counters["generate_s"] = gen;
    state.counters["plain_write_synced_s"] = plain;
    state.counters["plain_write_unsynced_s"] = nosync;
    state.counters["ratio"] = gen / plain;
}
BENCHMARK(BM_GenerateMap)->Iterations(3)->Unit(benchmark::kMillisecond);

// A 40 MB statics file with 20 % gaps: runs in shuffled order, each
// followed by a gap a quarter of its size.
struct Fragmented
{
    // One 12-byte record per block: the run's offset, its size and a third field, each a
    // little-endian 32-bit value.
    QByteArray index;
    QByteArray data;
    // Bytes of statics in the runs, without the gaps; reported as used_MB.
    qint64 used = 0;
    Fragmented()
    {
        // 393216 / 4 = 98,304 blocks. Each run is 7 × 40..79 bytes (280 to 553) and, with its
        // quarter-size gap, about 520 bytes on average, so the 40 MB stop comes before every block
        // has been placed.
        const int blocks = 393216 / 4;
        // A fixed seed gives the same order and sizes on every run.
        QRandomGenerator random(11);
        std::vector<int> order(blocks);
        for (int n = 0; n < blocks; ++n)
            order[std::size_t(n)] = n;
        std::shuffle(order.begin(), order.end(), random);
        // Zeroed index: a size field still 0 afterwards marks a block the loop never reached,
        // since every placed run is at least 280 bytes.
        index.fill('\0', qsizetype(blocks) * 12);
        // Reserved above the 40 MB stop so the appends do not reallocate.
        data.reserve(42 << 20);
        for (int n : order) {
            const int size = 7 * int(random.bounded(40, 80));
            char rec[12];
            // The run's offset is where the data ends now, before its bytes are appended.
            qToLittleEndian<qint32>(qint32(data.size()), rec);
            qToLittleEndian<qint32>(size, rec + 4);
            qToLittleEndian<qint32>(0, rec + 8);
            std::memcpy(index.data() + qsizetype(n) * 12, rec, 12);
            // The run's bytes carry the block number cut to a char; gap bytes are 'g'.
            data.append(size, char(n));
            data.append(size / 4, 'g');
            used += size;
            // Checked after the append, so the file ends a little past 40 MB with a gap as its
            // last bytes.
            if (data.size() >= (40 << 20))
                break;
        }
        // Blocks not reached stay without statics.
        for (int n = 0; n < blocks; ++n)
            if (qFromLittleEndian<qint32>(index.constData() + qsizetype(n) * 12 + 4) == 0)
                qToLittleEndian<qint32>(-1, index.data() + qsizetype(n) * 12);
    }
};

void BM_DefragmentStatics(benchmark::State &state)
{
    // Built once, outside the timed loop; every pass restores the files from it.
    const Fragmented f;
    QTemporaryDir dir;
    const QString idx = dir.filePath(QStringLiteral("staidx.mul"));
    const QString sta = dir.filePath(QStringLiteral("statics.mul"));
    double defrag = 1e9, copy = 1e9;
    for (auto _ : state) {
        // Rewritten before each timed run so every run starts from the same fragmented layout.
        writeFile(idx, f.index, f.index.size());
        writeFile(sta, f.data, 1 << 20);
        {
            TBufferedReader index(new TFileStream(idx, TFileStream::Mode::ReadWriteShared), true);
            TFileStream statics(sta, TFileStream::Mode::ReadWriteShared);
            const auto t = Clock::now();
            // Only this call is timed; opening the files and closing them at the end of the scope
            // are not.
            DefragmentStatics(index, statics);
            defrag = std::min(defrag, seconds(t));
        }
        // Restored again so the baseline reads the fragmented layout, not the one just
        // defragmented.
        writeFile(idx, f.index, f.index.size());
        writeFile(sta, f.data, 1 << 20);
        {
            // Baseline: read every used run in index order, write them packed.
            const auto t = Clock::now();
            TFileStream in(sta, TFileStream::Mode::ReadOnlyShared);
            TFileStream out(dir.filePath(QStringLiteral("copy.mul")), TFileStream::Mode::CreateNew);
            QByteArray buffer;
            // Index order is block order, which the shuffle made unrelated to file order, so the
            // reads jump around the file.
            for (qsizetype at = 0; at < f.index.size(); at += 12) {
                const qint32 lookup = qFromLittleEndian<qint32>(f.index.constData() + at);
                const qint32 size = qFromLittleEndian<qint32>(f.index.constData() + at + 4);
                // Blocks the loop never reached carry -1 as offset and have no run.
                if (lookup == -1)
                    continue;
                const qsizetype pos = buffer.size();
                // Runs are gathered into one buffer and written with a single call.
                buffer.resize(pos + size);
                in.seek(lookup, TSeekOrigin::Begin);
                in.readBuffer(buffer.data() + pos, size);
            }
            out.writeBuffer(buffer.constData(), buffer.size());
            // The copy is forced to disk inside the timed part.
            out.flushToDisk();
            copy = std::min(copy, seconds(t));
        }
    }
    state.counters["file_MB"] = double(f.data.size()) / (1 << 20);
    state.counters["used_MB"] = double(f.used) / (1 << 20);
    state.counters["defrag_s"] = defrag;
    state.counters["copy_used_s"] = copy;
    // Above 1 when defragmenting costs more than copying the used bytes once.
    state.counters["ratio"] = defrag / copy;
}
BENCHMARK(BM_DefragmentStatics)->Iterations(3)->Unit(benchmark::kMillisecond);

// Draw lists over 100 x 100 cells with 6 statics in every cell. Cold: a new
// landscape (every block read from the files); warm: the same cells again
// with the drawn items locked as the screen buffer locks them.
class NoTiles : public TLandscapeTiles
{
public:
    // Tile data taken from the id's low bits: bit 0 gives the flags, bit 1 a height of 0 or 2, so
    // statics differ without real tile data.
    void StaticTileInfo(int tileId, quint32 &flags, int &height) override
    {
        flags = tileId & 1;
        height = tileId & 2;
    }
    // The id itself serves as radar colour.
    quint16 RadarColor(int id) override { return quint16(id); }
};

void BM_DrawList(benchmark::State &state)
{
    // 32 × 32 blocks are 256 × 256 cells; the cells drawn, 50 to 149 each way, all lie inside.
    const int bw = 32, bh = 32;
    // All-zero map blocks of 196 bytes each.
    QByteArray map(bw * bh * 196, '\0');
    QByteArray index, data;
    for (int n = 0; n < bw * bh; ++n) {
        char rec[12];
        qToLittleEndian<qint32>(qint32(data.size()), rec);
        // Every block's run holds 64 cells × 6 statics × 7 bytes = 2688 bytes, and the runs lie
        // back to back.
        qToLittleEndian<qint32>(64 * 6 * 7, rec + 4);
        qToLittleEndian<qint32>(0, rec + 8);
        index.append(rec, 12);
        // Record i goes to cell (i % 8, i / 8 % 8); i / 8 runs 0..47, so each of the 64 cells gets
        // 384 / 64 = 6 statics, with z = i % 40 and hue 0.
        for (int i = 0; i < 64 * 6; ++i) {
            char s[7];
            qToLittleEndian<quint16>(quint16(i * 37 % 0x3000), s);
            s[2] = char(i % 8);
            s[3] = char(i / 8 % 8);
            s[4] = char(i % 40);
            qToLittleEndian<qint16>(0, s + 5);
            data.append(s, 7);
        }
    }
    NoTiles tiles;
    double cold = 1e9, warm = 1e9;
    for (auto _ : state) {
        // A new landscape over memory streams each iteration, so the first pass reads every block.
        TMemoryStream m(map), i(index), d(data);
        TLandscape l(&m, bw, bh, &tiles, &i, &d);
        std::vector<TWorldItem *> locked;
        auto t = Clock::now();
        for (int y = 50; y < 150; ++y)
            for (int x = 50; x < 150; ++x)
                for (TWorldItem *item : l.GetDrawList(x, y, 127, -128)) {
                    item->SetLocked(true);
                    locked.push_back(item);
                }
        cold = std::min(cold, seconds(t));
        t = Clock::now();
        std::size_t count = 0;
        for (int y = 50; y < 150; ++y)
            for (int x = 50; x < 150; ++x)
                count += l.GetDrawList(x, y, 127, -128).size();
        warm = std::min(warm, seconds(t));
        benchmark::DoNotOptimize(count);
        // Unlocked before this iteration's landscape goes out of scope.
        for (TWorldItem *item : locked)
            item->SetLocked(false);
    }
    // 100 × 100 = 10,000 cells per pass.
    state.counters["cold_cells_per_s"] = 10000 / cold;
    state.counters["warm_cells_per_s"] = 10000 / warm;
}
BENCHMARK(BM_DrawList)->Iterations(5)->Unit(benchmark::kMillisecond);

// Resident set size of this process in kB, from the VmRSS line of /proc/self/status; 0 when the
// line is missing.
long residentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Reads every map and static block of a 6144 x 4096 facet once: memory must
// stay bounded by the cache, not grow with the map.
void BM_ReadWholeFacet(benchmark::State &state)
{
    QTemporaryDir dir;
    TCreateMapOptions o;
    o.Directory = dir.path();
    o.Width = 6144;
    o.Height = 4096;
    o.Seed = 3;
    // Generated once, outside the loop; only reading is measured.
    const TCreateMapFiles files = GenerateMap(o);
    long peak = 0, base = 0;
    for (auto _ : state) {
        TFileStream map(files.Map, TFileStream::Mode::ReadOnlyShared);
        TBufferedReader index(new TFileStream(files.StaIdx, TFileStream::Mode::ReadOnlyShared), true);
        TFileStream statics(files.Statics, TFileStream::Mode::ReadOnlyShared);
        NoTiles tiles;
        // Sampled after the streams are open but before the landscape exists, so the growth counts
        // the landscape and its cache.
        base = residentKB();
        // 6144 / 8 = 768 by 4096 / 8 = 512 blocks.
        TLandscape l(&map, 768, 512, &tiles, &index, &statics);
        for (int bx = 0; bx < 768; ++bx) {
            for (int by = 0; by < 512; ++by) {
                benchmark::DoNotOptimize(l.GetMapBlock(bx, by, true));
                benchmark::DoNotOptimize(l.GetStaticBlock(bx, by, true));
            }
            // Sampled every 16 columns, 48 times, plus once after the last column.
            if (bx % 16 == 0)
                peak = std::max(peak, residentKB());
        }
        peak = std::max(peak, residentKB());
    }
    state.counters["rss_growth_MB"] = double(peak - base) / 1024;
    // 768 × 512 map blocks plus as many static blocks: 786,432.
    state.counters["blocks"] = 768.0 * 512 * 2;
}
BENCHMARK(BM_ReadWholeFacet)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cells of a whole 2304 x 1600 facet as JSON, streamed from the map file
// to /dev/null, against writing the same JSON bytes there in the same
// pieces. Reported: the ratio and the memory the query added.
void BM_MapCellsJson(benchmark::State &state)
{
    QTemporaryDir dir;
    TCreateMapOptions o;
    o.Directory = dir.path();
    o.Width = 2304;
    o.Height = 1600;
    o.Seed = 5;
    const TCreateMapFiles files = GenerateMap(o);
    // One handle to /dev/null serves every query and baseline below.
    std::FILE *null = std::fopen("/dev/null", "wb");
    QByteArray json;
    {
        TFileStream map(files.Map, TFileStream::Mode::ReadOnlyShared);
        // The JSON is produced once into memory, untimed, so the baselines write exactly the same
        // bytes. 288 × 200 blocks are 2304 × 1600 cells, and the last two coordinates are
        // inclusive: 0..2303 and 0..1599.
        WriteMapCellsJson(map, 288, 200, 0, 0, 2303, 1599, [&](const char *d, qsizetype n) { json.append(d, n); });
    }
    const QString target = dir.filePath(QStringLiteral("cells.json"));
    double query = 0, baseline = 0, queryToFile = 0, baselineToFile = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        {
            TFileStream map(files.Map, TFileStream::Mode::ReadOnlyShared);
            WriteMapCellsJson(map, 288, 200, 0, 0, 2303, 1599, [&](const char *d, qsizetype n) { std::fwrite(d, 1, size_t(n), null); });
        }
        // Times add up over the iterations; the ratios divide sums, and us_per_cell divides by the
        // iteration count.
        query += seconds(t);
        t = Clock::now();
        // Baseline pieces are 64 KiB; the last one is the remainder.
        for (qsizetype at = 0; at < json.size(); at += 64 * 1024)
            std::fwrite(json.constData() + at, 1, size_t(std::min<qsizetype>(64 * 1024, json.size() - at)), null);
        baseline += seconds(t);
        // The usual use: the answer redirected into a file.
        t = Clock::now();
        {
            // Opening and closing the file are inside the timed part, for the query and its
            // baseline alike.
            std::FILE *f = std::fopen(target.toLocal8Bit().constData(), "wb");
            TFileStream map(files.Map, TFileStream::Mode::ReadOnlyShared);
            WriteMapCellsJson(map, 288, 200, 0, 0, 2303, 1599, [&](const char *d, qsizetype n) { std::fwrite(d, 1, size_t(n), f); });
            std::fclose(f);
        }
        queryToFile += seconds(t);
        t = Clock::now();
        {
            std::FILE *f = std::fopen(target.toLocal8Bit().constData(), "wb");
            for (qsizetype at = 0; at < json.size(); at += 64 * 1024)
                std::fwrite(json.constData() + at, 1, size_t(std::min<qsizetype>(64 * 1024, json.size() - at)), f);
            std::fclose(f);
        }
        baselineToFile += seconds(t);
    }
    // Memory, sampled in a run of its own so that sampling costs no time above.
    long peak = 0;
    {
        // Taken before the map is opened, so the growth includes the stream as well as the query.
        const long base = residentKB();
        int calls = 0;
        TFileStream map(files.Map, TFileStream::Mode::ReadOnlyShared);
        WriteMapCellsJson(map, 288, 200, 0, 0, 2303, 1599, [&](const char *d, qsizetype n) {
            std::fwrite(d, 1, size_t(n), null);
            if (++calls % 16 == 0)
                peak = std::max(peak, residentKB() - base);
        });
    }
    // The file written in the loop is removed here; the temporary directory takes the rest.
    QFile::remove(target);
    state.counters["ratio_to_writing_the_json_to_a_file"] = queryToFile / baselineToFile;
    state.counters["ratio_to_writing_the_json_to_dev_null"] = query / baseline;
    // 2304 × 1600 = 3,686,400 cells per query.
    state.counters["us_per_cell"] = query * 1e6 / double(state.iterations()) / (2304.0 * 1600);
    state.counters["json_MB"] = double(json.size()) / (1 << 20);
    state.counters["rss_growth_MB"] = double(peak) / 1024;
}
BENCHMARK(BM_MapCellsJson)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A map editor's command: a recorded change played back and forth.
class TChangeCommand : public TUndoCommand
{
public:
    // Takes sole ownership of the recorded change.
    explicit TChangeCommand(std::unique_ptr<TLandscapeChange> change)
        : m_change(std::move(change))
    {
    }
    // The command object's own size plus what the change reports.
    qint64 Bytes() const override { return qint64(sizeof *this) + m_change->Bytes(); }

protected:
    // Undo and Redo forward to the change.
    void Undo() override { m_change->Undo(); }
    void Redo() override { m_change->Redo(); }

private:
    std::unique_ptr<TLandscapeChange> m_change;
};

// Generates the facet on the first call only and returns the same files afterwards, so both
// arguments of BM_UndoEdits share it; `dir` must outlive every use, which is why the caller keeps
// it static.
const TCreateMapFiles &largeFacet(const QTemporaryDir &dir)
{
    static TCreateMapFiles files;
    // An empty map path means nothing has been generated yet.
    if (files.Map.isEmpty()) {
        TCreateMapOptions o;
        o.Directory = dir.path();
        o.Width = 6144;
        o.Height = 4096;
        o.Seed = 5;
        files = GenerateMap(o);
    }
    return files;
}

// Undo on a 6144 x 4096 facet: 10,000 single-cell draws, or 100 pastes of
// 1,000 statics, each its own command. Reported: the stack's memory, one
// undo (median, 99th percentile, slowest), and undoing everything against making the edits
// in the first place (the baseline, same run).
void BM_UndoEdits(benchmark::State &state)
{
    // Argument 1 runs the pastes, 0 the single-cell draws.
    const bool pastes = state.range(0) == 1;
    // Static so the facet's files survive between the two benchmark arguments.
    static QTemporaryDir dir;
    const TCreateMapFiles &files = largeFacet(dir);
    double edit = 0, undoAll = 0, redoAll = 0;
    std::vector<double> each;
    qint64 bytes = 0;
    for (auto _ : state) {
        TFileStream map(files.Map, TFileStream::Mode::ReadOnlyShared);
        TBufferedReader index(new TFileStream(files.StaIdx, TFileStream::Mode::ReadOnlyShared), true);
        TFileStream statics(files.Statics, TFileStream::Mode::ReadOnlyShared);
        NoTiles tiles;
        // Each iteration opens a new landscape over the same files.
        TLandscape l(&map, 768, 512, &tiles, &index, &statics);
        TUndoStack stack;
        stack.SetByteLimit(qint64(256) * 1024 * 1024);
        QRandomGenerator rng(9);
        auto t = Clock::now();
        const int commands = pastes ? 100 : 10000;
        for (int c = 0; c < commands; ++c) {
            // Each touch below comes before the edit it covers, so the change sees the state
            // before that edit.
            auto change = std::make_unique<TLandscapeChange>(l);
            if (pastes) {
                // A clipboard of 1,000 statics spread over 64 x 64 cells.
                const int ox = int(rng.bounded(6144 - 64)), oy = int(rng.bounded(4096 - 64));
                for (int i = 0; i < 1000; ++i) {
                    const int x = ox + int(rng.bounded(64)), y = oy + int(rng.bounded(64));
                    // Statics are touched per block: cell (x, y) lies in block (x / 8, y / 8).
                    change->TouchStatics(x / 8, y / 8);
                    l.AddStatic(new TStaticItem(quint16(rng.bounded(0x4000)), qint16(x), qint16(y), qint8(rng.bounded(20)), 0));
                }
            } else {
                const int x = int(rng.bounded(6144)), y = int(rng.bounded(4096));
                change->TouchCell(x, y);
                l.GetMapCell(x, y)->SetTileID(quint16(rng.bounded(0x4000)));
            }
            // Finished, then pushed as a command that is already done.
            change->Finish();
            stack.PushDone(new TChangeCommand(std::move(change)));
        }
        edit = seconds(t);
        // Taken after all edits, before any undo.
        bytes = stack.Bytes();
        t = Clock::now();
        each.clear();
        while (stack.canUndo()) {
            const auto one = Clock::now();
            stack.undo();
            // Each undo is timed on its own for the percentiles below.
            each.push_back(seconds(one));
        }
        undoAll = seconds(t);
        // After undoing every command the landscape must report no changes; otherwise the run is
        // marked failed.
        if (l.HasChanges())
            state.SkipWithError("undoing everything left changes behind");
        t = Clock::now();
        while (stack.canRedo())
            stack.redo();
        redoAll = seconds(t);
    }
    state.counters["stack_MB"] = double(bytes) / (1024 * 1024);
    std::sort(each.begin(), each.end());
    // With 10,000 draws the median is sorted entry 5,000 and the 99th percentile entry 9,900; with
    // 100 pastes they are entries 50 and 99, so p99 equals the maximum.
    state.counters["undo_median_ms"] = each[each.size() / 2] * 1000;
    state.counters["undo_p99_ms"] = each[each.size() * 99 / 100] * 1000;
    state.counters["undo_max_ms"] = each.back() * 1000;
    state.counters["edit_s"] = edit;
    state.counters["undo_all_s"] = undoAll;
    state.counters["redo_all_s"] = redoAll;
    // Above 1 when undoing everything takes longer than making the edits did.
    state.counters["undo_all_ratio"] = undoAll / edit;
}
BENCHMARK(BM_UndoEdits)->Arg(0)->Arg(1)->ArgNames({"pastes"})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
