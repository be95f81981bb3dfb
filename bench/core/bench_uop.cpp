// UOP containers: opening one of 81,884 art entries and reading every entry, each against its baseline.
#include "UStream.h"
#include "UUopFile.h"
#include "UUopPairs.h"
#include "UUopProviders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 81884;

QByteArray artName(int number)
{
    return "build/artlegacymul/" + QByteArray::number(number).rightJustified(8, '0') + ".tga";
}

// The same entries as a container and as an index/data pair.
struct Fixture
{
    QTemporaryDir dir;
    QString uop = dir.filePath(QStringLiteral("artLegacyMUL.uop"));
    QString idx = dir.filePath(QStringLiteral("artidx.mul"));
    QString data = dir.filePath(QStringLiteral("art.mul"));
    std::vector<qint64> tables; // positions of the block tables
    int capacity = 100;

    Fixture()
    {
        std::vector<TUopNewEntry> entries;
        QByteArray index, bytes;
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray entry(64 + (i % 7) * 16, char(i));
            entries.push_back({UopHash(artName(i)), entry, 0});
            char r[12];
            qToLittleEndian<qint32>(qint32(bytes.size()), r);
            qToLittleEndian<qint32>(qint32(entry.size()), r + 4);
            qToLittleEndian<qint32>(0, r + 8);
            index.append(r, 12);
            bytes += entry;
        }
        WriteUopFile(uop, entries, capacity);
        const auto write = [](const QString &path, const QByteArray &b) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(b);
        };
        write(idx, index);
        write(data, bytes);
        const TUopFile file(uop);
        for (const TUopTable &t : file.Tables())
            tables.push_back(t.Pos);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Processor time of this thread: the machine is shared, wall time is not ours.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds(const std::function<void()> &work)
{
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// The baseline of opening: the tables' bytes read once, nothing parsed.
void readTableBytes(const Fixture &f)
{
    TFileStream s(f.uop, TFileStream::Mode::ReadOnlyShared);
    for (qint64 t : f.tables) {
        s.seek(t, TSeekOrigin::Begin);
        benchmark::DoNotOptimize(s.readBytes(12 + qint64(f.capacity) * TUopFile::RecordSize));
    }
}

// Opened as the editor does until its Mul Files tree is ready: the provider
// the shell builds over the container, then the entry count and, for every
// ID, whether it exists. Returns the seconds of the two parts.
std::pair<double, double> openForTree(const Fixture &f)
{
    std::unique_ptr<TUopArtProvider> art;
    const double provider = seconds([&] { art = std::make_unique<TUopArtProvider>(f.uop, true); });
    const double tree = seconds([&] {
        const int count = art->EntryCount();
        int found = 0;
        for (int i = 0; i < count; ++i)
            found += art->Exists(i);
        benchmark::DoNotOptimize(found);
    });
    art.reset();
    return {provider, tree};
}

void BM_UopOpen(benchmark::State &state)
{
    Fixture &f = fixture();
    // The stores hash every possible entry name once per process (the
    // editor pays it on the first container it opens, never again): the
    // first opening, untimed, leaves the timed ones what every reopen costs.
    openForTree(f);
    double provider = 0, tree = 0, baseline = 0;
    for (auto _ : state) {
        const auto [p, t] = openForTree(f);
        provider += p;
        tree += t;
        baseline += seconds([&] { readTableBytes(f); });
    }
    state.counters["x_table_bytes"] = (provider + tree) / baseline;
    // Where the time goes: building the provider, then filling the tree.
    state.counters["x_provider"] = provider / baseline;
    state.counters["x_tree"] = tree / baseline;
}

void BM_UopTablesOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    double open = 0, baseline = 0;
    for (auto _ : state) {
        open += seconds([&] {
            TUopFile uop(f.uop);
            benchmark::DoNotOptimize(uop.Entries().size());
        });
        baseline += seconds([&] { readTableBytes(f); });
    }
    state.counters["x_table_bytes"] = open / baseline;
}
BENCHMARK(BM_UopTablesOnly)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UopOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UopReadEveryEntry(benchmark::State &state)
{
    Fixture &f = fixture();
    TUopFile uop(f.uop);
    TFileStream data(f.data, TFileStream::Mode::ReadOnlyShared);
    TFileStream idx(f.idx, TFileStream::Mode::ReadOnlyShared);
    const QByteArray index = idx.readBytes(idx.size());
    double fromUop = 0, fromPair = 0;
    for (auto _ : state) {
        fromUop += seconds([&] {
            for (const TUopEntry &e : uop.Entries())
                benchmark::DoNotOptimize(uop.ReadEntry(e));
        });
        fromPair += seconds([&] {
            for (int i = 0; i < kEntries; ++i) {
                const qint32 lookup = qFromLittleEndian<qint32>(index.constData() + i * 12);
                const qint32 size = qFromLittleEndian<qint32>(index.constData() + i * 12 + 4);
                data.seek(lookup, TSeekOrigin::Begin);
                benchmark::DoNotOptimize(data.readBytes(size));
            }
        });
    }
    state.counters["x_pair"] = fromUop / fromPair;
}
BENCHMARK(BM_UopReadEveryEntry)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
