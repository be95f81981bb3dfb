// Reading and writing a 3 MB localization file and a 4000 x 3000 multimap,
// each timed next to a plain read or write of the same bytes in the same run.
// Reading leaves the texts undecoded; LocalizationReadDecodeAll adds the
// first decoding of every text.
#include "BenchTiming.h"
#include "ULocalization.h"
#include "ULocalizationList.h"
#include "UMultiMap.h"
#include "UWholeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace {

using namespace BenchTiming;

void plainWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Every iteration times the baseline and then the operation, so that both
// see the same machine load; the reported time is the operation's.
template <typename Op, typename Baseline>
void timeAgainst(benchmark::State &state, qint64 fileBytes, Op op, Baseline baseline, qint64 pixels = 0)
{
    Seconds opTotal;
    Seconds baseTotal;
    qint64 n = 0;
    for (auto _ : state) {
        baseTotal += secondsOf(baseline);
        const Seconds t = secondsOf(op);
        state.SetIterationTime(t.wall);
        opTotal += t;
        ++n;
    }
    const double megabytes = double(fileBytes) / (1024.0 * 1024.0);
    const double perMB = 1000.0 / double(n) / megabytes;
    state.SetBytesProcessed(fileBytes * n);
    state.counters["file_MB"] = megabytes;
    state.counters["ms_per_MB"] = opTotal.wall * perMB;
    state.counters["plain_ms_per_MB"] = baseTotal.wall * perMB;
    state.counters["ratio"] = opTotal.wall / baseTotal.wall;
    state.counters["cpu_ms_per_MB"] = opTotal.cpu * perMB;
    state.counters["plain_cpu_ms_per_MB"] = baseTotal.cpu * perMB;
    state.counters["cpu_ratio"] = opTotal.cpu / baseTotal.cpu;
    if (pixels > 0)
        state.counters["ms_per_Mpixel"] = opTotal.wall / double(n) * 1000.0 / (double(pixels) / 1e6);
}

struct Fixtures
{
    QTemporaryDir dir;
    QString clilocPath;
    QByteArray clilocBytes;
    QList<TLocalizationEntry> entries;
    QString multimapPath;
    QByteArray multimapBytes;
    TMultiMap multimap;

    Fixtures()
    {
        // Texts of mixed length and script, as a client's message list has.
        static const QString words[] = {QStringLiteral("sword"),
                                        QStringLiteral("the"),
                                        QStringLiteral("~1_NAME~"),
                                        QStringLiteral("\u00FCber"),
                                        QStringLiteral("\u0434\u0432\u0435\u0440\u044C"),
                                        QStringLiteral("\u6B66\u5668"),
                                        QStringLiteral("guard"),
                                        QStringLiteral("of")};
        quint32 state = 1;
        qint64 size = 6;
        for (qint32 number = 500000; size < 3 * 1024 * 1024; ++number) {
            state = state * 1664525u + 1013904223u;
            const int count = 1 + int((state >> 20) % 24);
            QString text;
            for (int i = 0; i < count; ++i) {
                state = state * 1664525u + 1013904223u;
                text += words[(state >> 24) % 8] + u' ';
            }
            entries.append(TLocalizationEntry(number, 0, text));
            size += TLocalizationEntry::HeaderSize + text.toUtf8().size();
        }
        clilocPath = dir.filePath(QStringLiteral("Cliloc.enu"));
        saveLocalizationFile(clilocPath, entries);
        clilocBytes = plainRead(clilocPath);

        // Land masses with ragged coasts: long runs at sea, short ones ashore.
        QImage picture = TMultiMap::createPicture(4000, 3000);
        for (int y = 0; y < 3000; ++y) {
            uchar *line = picture.scanLine(y);
            for (int x = 0; x < 4000; ++x) {
                const double h =
                    std::sin(x * 0.004) * std::cos(y * 0.005) + 0.3 * std::sin((x + 2 * y) * 0.03) + 0.1 * std::sin(x * y * 0.0001);
                if (h > 0.35)
                    line[x >> 3] |= uchar(0x80 >> (x & 7));
            }
        }
        multimap.setBitmap(picture);
        multimapPath = dir.filePath(QStringLiteral("Multimap.rle"));
        multimap.saveToFile(multimapPath);
        multimapBytes = plainRead(multimapPath);
    }
};

Fixtures &fixtures()
{
    static Fixtures f;
    return f;
}

void LocalizationRead(benchmark::State &state)
{
    Fixtures &f = fixtures();
    timeAgainst(
        state, f.clilocBytes.size(), [&] { benchmark::DoNotOptimize(loadLocalizationFile(f.clilocPath)); },
        [&] { benchmark::DoNotOptimize(plainRead(f.clilocPath)); });
}

// Reading, then decoding every text once, as listing or filtering all of
// them does (texts stay undecoded until then).
void LocalizationReadDecodeAll(benchmark::State &state)
{
    Fixtures &f = fixtures();
    timeAgainst(
        state, f.clilocBytes.size(),
        [&] {
            const TLocalizationFile file = loadLocalizationFile(f.clilocPath);
            for (const TLocalizationEntry &entry : file.entries)
                benchmark::DoNotOptimize(entry.text());
        },
        [&] { benchmark::DoNotOptimize(plainRead(f.clilocPath)); });
}

// Finding a word in every text of a read file, which decodes each text.
void LocalizationSearch(benchmark::State &state)
{
    Fixtures &f = fixtures();
    TLocalizationList list;
    list.load(f.clilocPath);
    timeAgainst(
        state, f.clilocBytes.size(), [&] { benchmark::DoNotOptimize(list.searchText(QStringLiteral("\u0434\u0432\u0435\u0440\u044C s"))); },
        [&] { benchmark::DoNotOptimize(plainRead(f.clilocPath)); });
}

// Saving a file as it was read: every text is written from its bytes.
void LocalizationWriteUnedited(benchmark::State &state)
{
    Fixtures &f = fixtures();
    const QString out = f.dir.filePath(QStringLiteral("Cliloc.out"));
    const QList<TLocalizationEntry> entries = loadLocalizationFile(f.clilocPath).entries;
    timeAgainst(
        state, f.clilocBytes.size(), [&] { saveLocalizationFile(out, entries); }, [&] { plainWrite(out, f.clilocBytes); });
}

void LocalizationWrite(benchmark::State &state)
{
    Fixtures &f = fixtures();
    const QString out = f.dir.filePath(QStringLiteral("Cliloc.out"));
    timeAgainst(
        state, f.clilocBytes.size(), [&] { saveLocalizationFile(out, f.entries); }, [&] { plainWrite(out, f.clilocBytes); });
}

void MultimapRead(benchmark::State &state)
{
    Fixtures &f = fixtures();
    timeAgainst(
        state, f.multimapBytes.size(), [&] { benchmark::DoNotOptimize(TMultiMap::loadFromFile(f.multimapPath)); },
        [&] { benchmark::DoNotOptimize(plainRead(f.multimapPath)); }, 4000 * 3000);
}

void MultimapWrite(benchmark::State &state)
{
    Fixtures &f = fixtures();
    const QString out = f.dir.filePath(QStringLiteral("Multimap.out"));
    timeAgainst(
        state, f.multimapBytes.size(), [&] { f.multimap.saveToFile(out); }, [&] { plainWrite(out, f.multimapBytes); }, 4000 * 3000);
}

} // namespace

BENCHMARK(LocalizationRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizationReadDecodeAll)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizationSearch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizationWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LocalizationWriteUnedited)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MultimapRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MultimapWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
