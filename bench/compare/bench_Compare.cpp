// Comparing two full-size synthetic clients against reading both clients' files once.
//
// Client A: an art pair of 0x14000 records (0xC000 used, 200 to 1,800 bytes,
// stored in a shuffled order), a gump pair of 0x10000 records (0x8000 used,
// up to 6 KB) and a 7168 x 4096 facet with about one static per block.
// Client B is A with 1% of the entries changed in place, 1% stored anew
// behind the data file's end and some blocks edited; BM_CompareDefragmented
// also stores B's art and gumps in ID order, so B is read out of A's order.
//
// Each benchmark divides its wall and thread CPU time by those of the
// baseline measured in the same run: every file of both clients read once,
// sequentially, in 1 MiB steps. The issue asks for at most 1.5. peak_rss_mb
// is the process's peak resident memory during the comparison alone. The
// data files are mapped, so it counts the page cache pages the comparison
// touched (shared with the system and given back under memory pressure);
// the heap the comparison allocates stays the same whatever the files' size.
#include "BenchTiming.h"
#include "UClientCompare.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <string>

namespace {

constexpr int ArtRecords = 0x14000;
constexpr int ArtUsed = 0xC000;
constexpr int GumpRecords = 0x10000;
constexpr int GumpUsed = 0x8000;
constexpr int FacetBlocks = (7168 / 8) * (4096 / 8);

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

struct TPair
{
    QByteArray Index;
    QByteArray Data;
};

// `used` entries of random bytes among `records`, stored in `order`.
TPair makePair(int records, int used, int minSize, int maxSize, std::mt19937 &rng, bool shuffled)
{
    std::vector<int> ids(static_cast<size_t>(records));
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), rng);
    ids.resize(size_t(used));
    if (!shuffled)
        std::sort(ids.begin(), ids.end());
    TPair p;
    p.Index = QByteArray(qsizetype(records) * 12, '\xFF');
    for (int id : ids) {
        const int size = minSize + int(rng() % unsigned(maxSize - minSize));
        char *r = p.Index.data() + qsizetype(id) * 12;
        qToLittleEndian<qint32>(qint32(p.Data.size()), r);
        qToLittleEndian<qint32>(size, r + 4);
        qToLittleEndian<qint32>(id & 0xFF, r + 8);
        const qsizetype at = p.Data.size();
        p.Data.resize(at + size);
        for (int i = 0; i < size; i += 4)
            qToLittleEndian<quint32>(quint32(rng()), p.Data.data() + at + std::min(i, size - 4));
    }
    return p;
}

// The same entries in ID order without gaps.
TPair defragmented(const TPair &p)
{
    TPair out;
    out.Index = p.Index;
    out.Data.reserve(p.Data.size());
    for (qsizetype r = 0; r < p.Index.size(); r += 12) {
        const qint32 lookup = qFromLittleEndian<qint32>(p.Index.constData() + r);
        const qint32 size = qFromLittleEndian<qint32>(p.Index.constData() + r + 4);
        if (lookup < 0)
            continue;
        qToLittleEndian<qint32>(qint32(out.Data.size()), out.Index.data() + r);
        out.Data.append(p.Data.constData() + lookup, size);
    }
    return out;
}

// 1% of the used entries changed in place, 1% stored again behind the end with new bytes.
void edit(TPair &p, std::mt19937 &rng)
{
    const qsizetype records = p.Index.size() / 12;
    for (int n = 0; n < int(records / 100); ++n) {
        char *r = p.Index.data() + qsizetype(rng() % quint32(records)) * 12;
        const qint32 lookup = qFromLittleEndian<qint32>(r);
        const qint32 size = qFromLittleEndian<qint32>(r + 4);
        if (lookup < 0)
            continue;
        if (n % 2 == 0) {
            p.Data[lookup + size / 2] = char(p.Data[lookup + size / 2] ^ 0x5A);
        } else {
            QByteArray copy = p.Data.mid(lookup, size);
            copy[0] = char(copy[0] ^ 1);
            qToLittleEndian<qint32>(qint32(p.Data.size()), r);
            p.Data += copy;
        }
    }
}

struct TClients
{
    QTemporaryDir Dir;
    QString A = Dir.filePath(QStringLiteral("a"));
    QString B = Dir.filePath(QStringLiteral("b"));
    QString BDefrag = Dir.filePath(QStringLiteral("b-defrag"));

    TClients()
    {
        std::mt19937 rng(28);
        for (const QString &d : {A, B, BDefrag})
            QDir().mkpath(d);
        const auto writeBoth = [&](const char *data, const char *index, TPair a, bool shuffled) {
            writeFile(A + u'/' + QLatin1String(data), a.Data);
            writeFile(A + u'/' + QLatin1String(index), a.Index);
            edit(a, rng);
            writeFile(B + u'/' + QLatin1String(data), a.Data);
            writeFile(B + u'/' + QLatin1String(index), a.Index);
            const TPair d = shuffled ? defragmented(a) : a;
            writeFile(BDefrag + u'/' + QLatin1String(data), d.Data);
            writeFile(BDefrag + u'/' + QLatin1String(index), d.Index);
        };
        writeBoth("art.mul", "artidx.mul", makePair(ArtRecords, ArtUsed, 200, 1800, rng, true), true);
        writeBoth("gumpart.mul", "gumpidx.mul", makePair(GumpRecords, GumpUsed, 500, 6000, rng, true), true);

        // The facet: map blocks of random cells, statics of 7-byte records.
        QByteArray map(qsizetype(FacetBlocks) * 196, '\0');
        for (qsizetype i = 0; i < map.size(); i += 4)
            qToLittleEndian<quint32>(quint32(rng()), map.data() + i);
        TPair statics = makePair(FacetBlocks, FacetBlocks * 2 / 3, 7, 15, rng, false);
        writeFile(A + QStringLiteral("/map0.mul"), map);
        writeFile(A + QStringLiteral("/staidx0.mul"), statics.Index);
        writeFile(A + QStringLiteral("/statics0.mul"), statics.Data);
        for (int n = 0; n < 5000; ++n)
            map[qsizetype(rng() % quint32(FacetBlocks)) * 196 + 10] ^= 0x33;
        edit(statics, rng);
        for (const QString &d : {B, BDefrag}) {
            writeFile(d + QStringLiteral("/map0.mul"), map);
            writeFile(d + QStringLiteral("/staidx0.mul"), statics.Index);
            writeFile(d + QStringLiteral("/statics0.mul"), statics.Data);
        }
    }
};

TClients &clients()
{
    static TClients c;
    return c;
}

// Every file of both folders read once, in 1 MiB steps.
BenchTiming::Seconds baseline(const QString &a, const QString &b)
{
    BenchTiming::Seconds best{1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        const BenchTiming::Seconds s = BenchTiming::secondsOf([&] {
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            quint64 sum = 0;
            for (const QString &dir : {a, b})
                for (const QString &name : QDir(dir).entryList(QDir::Files)) {
                    QFile f(dir + u'/' + name);
                    f.open(QIODevice::ReadOnly);
                    qint64 n = 0;
                    while ((n = f.read(buffer.data(), buffer.size())) > 0)
                        sum += quint8(buffer[0]);
                }
            benchmark::DoNotOptimize(sum);
        });
        best.wall = std::min(best.wall, s.wall);
        best.cpu = std::min(best.cpu, s.cpu);
    }
    return best;
}

double peakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void runCompare(benchmark::State &state, const QString &b)
{
    const QString &a = clients().A;
    const BenchTiming::Seconds base = baseline(a, b);
    BenchTiming::Seconds total;
    int runs = 0;
    double peak = 0;
    for (auto _ : state) {
        resetPeakRss();
        const double before = peakRssMb();
        total += BenchTiming::secondsOf([&] {
            const ClientCompare::TResult r = ClientCompare::Compare(a, b);
            if (r.Find(QStringLiteral("art")) == nullptr || !r.Problems.isEmpty())
                state.SkipWithError("the comparison did not compare art");
            benchmark::DoNotOptimize(r.Kinds.size());
        });
        peak = std::max(peak, peakRssMb() - before);
        ++runs;
    }
    state.counters["baseline_ms"] = base.wall * 1000;
    state.counters["compare_ms"] = total.wall / runs * 1000;
    state.counters["x_baseline"] = total.wall / runs / base.wall;
    state.counters["x_baseline_cpu"] = total.cpu / runs / base.cpu;
    state.counters["peak_rss_mb"] = peak;
}

void BM_CompareSameOrder(benchmark::State &state)
{
    runCompare(state, clients().B);
}

void BM_CompareDefragmented(benchmark::State &state)
{
    runCompare(state, clients().BDefrag);
}

BENCHMARK(BM_CompareSameOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompareDefragmented)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
