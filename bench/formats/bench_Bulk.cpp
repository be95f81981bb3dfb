// Mass import of 2,000 static pictures against its own parts: decoding the PNGs and encoding the art alone, plus one synced write.
//
// BM_MassImport imports 2,000 PNG pictures (44 x 44 to 200 x 200) into a
// full-size synthetic art pair (0x14000 index records, 0x8000 of them used)
// through plan, check and the transaction. Its counter x_baseline divides
// its thread CPU time by that of the baseline measured in the same run: the
// same pictures decoded from PNG and encoded as art in memory, plus one
// write of the encoded bytes to a file with fsync. The issue asks for at
// most 2.
#include "BenchTiming.h"
#include "UArt.h"
#include "UArtProvider.h"
#include "UMassImport.h"
#include "UStream.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <random>
#include <unistd.h>

namespace {

constexpr int Pictures = 2000;
constexpr int FirstId = 0x8000;

struct TBulkFiles
{
    QTemporaryDir Dir;
    QString Folder = Dir.filePath(QStringLiteral("pictures"));
    QString Client = Dir.filePath(QStringLiteral("client"));
    QByteArray Index;
    QByteArray Data;

    TBulkFiles()
    {
        std::mt19937 rng(11);
        QDir().mkpath(Folder);
        for (int i = 0; i < Pictures; ++i) {
            const int w = 44 + int(rng() % 157), h = 44 + int(rng() % 157);
            QImage img(w, h, QImage::Format_RGB32);
            img.fill(Qt::black);
            for (int y = 1; y < h; ++y) {
                auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
                const int half = std::max(1, (w / 2) * std::min(y, h - y) / std::max(1, h / 2));
                for (int x = std::max(1, w / 2 - half); x < std::min(w, w / 2 + half); ++x)
                    row[x] = qRgb((x * 7 + i) & 0xF8, (y * 5) & 0xF8, int(rng() % 4) * 64);
            }
            img.save(QStringLiteral("%1/art-0x%2.png").arg(Folder).arg(FirstId + i, 4, 16, QLatin1Char('0')), "PNG");
        }
        // 0x8000 used entries of 200 filler bytes each; the rest of 0x14000 unused.
        Index = QByteArray(0x14000 * 12, '\xFF');
        for (int id = 0; id < 0x8000; ++id) {
            qToLittleEndian<qint32>(id * 200, Index.data() + id * 12);
            qToLittleEndian<qint32>(200, Index.data() + id * 12 + 4);
            qToLittleEndian<qint32>(0, Index.data() + id * 12 + 8);
        }
        Data = QByteArray(0x8000 * 200, '\x11');
    }

    void freshClient() const
    {
        QDir().mkpath(Client);
        for (const auto &[name, bytes] : {std::pair{QStringLiteral("/artidx.mul"), Index}, std::pair{QStringLiteral("/art.mul"), Data}}) {
            QFile f(Client + name);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(bytes);
        }
    }
};

TBulkFiles &files()
{
    static TBulkFiles f;
    return f;
}

// Decode + encode alone, then one synced write of what they gave.
double baselineSeconds()
{
    const QStringList names = QDir(files().Folder).entryList(QDir::Files, QDir::Name);
    double best = 1e9;
    for (int round = 0; round < 2; ++round) {
        const double seconds = BenchTiming::secondsOf([&] {
                                   QByteArray added;
                                   for (const QString &n : names) {
                                       TArt art(nullptr, nullptr, atStatic);
                                       art.Graphic = QImageReader(files().Folder + u'/' + n).read();
                                       TMemoryStream out;
                                       art.Write(out);
                                       added += out.bytes();
                                   }
                                   QFile f(files().Dir.filePath(QStringLiteral("baseline.bin")));
                                   f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                                   f.write(added);
                                   f.flush();
                                   ::fsync(f.handle());
                               }).cpu;
        best = std::min(best, seconds);
    }
    return best;
}

void BM_MassImport(benchmark::State &state)
{
    const double baseline = baselineSeconds();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files().freshClient();
        state.ResumeTiming();
        total += BenchTiming::secondsOf([&] {
                     TArtProvider p(files().Client + QStringLiteral("/art.mul"), false, files().Client + QStringLiteral("/artidx.mul"));
                     MassImport::TPlan plan = MassImport::PlanFolder(files().Folder, MassImport::TKind::Art);
                     MassImport::Check(plan, p);
                     if (MassImport::Import(plan, p).Imported != Pictures)
                         state.SkipWithError("not every picture was imported");
                 }).cpu;
        ++runs;
    }
    state.counters["baseline_ms"] = baseline * 1000;
    state.counters["import_ms"] = total / runs * 1000;
    state.counters["x_baseline"] = total / runs / baseline;
}

BENCHMARK(BM_MassImport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
