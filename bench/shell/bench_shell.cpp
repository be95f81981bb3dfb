// Time until the "Mul Files" tree is ready, against a plain read of the same files.
#include "DataFile.h"
#include "ShellFixture.h"
#include "UApplication.h"
#include "UData.h"
#include "UMain.h"
#include "UWindowing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

struct TClient
{
    QTemporaryDir Dir;
    QString SettingsPath;
    QMap<QString, QString> Paths;

    TClient()
    {
        ShellFixture::TClientLayout layout;
        layout.UseEvery = 3;
        layout.NameEveryTile = true;
        layout.HueGroups = 375; // 3000 hues
        Paths = ShellFixture::WriteClient(Dir.path(), layout);
        SettingsPath = Dir.filePath(QStringLiteral("bench.dat"));
        TDataFile settings(SettingsPath);
        ShellFixture::WritePaths(settings, Paths);
    }
};

TClient &client()
{
    static TClient c;
    return c;
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Baseline: reading every byte of the nine files once.
void BM_ReadFiles(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString &path : std::as_const(client().Paths)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            total += file.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond);

// The loading sequence of a started main window: new providers and 140,000 tree nodes.
void BM_LoadProviders(benchmark::State &state)
{
    TdmMain data(client().SettingsPath, {});
    data.CreateForms();
    for (auto _ : state)
        frmMain->LoadProviders();
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}
BENCHMARK(BM_LoadProviders)->Unit(benchmark::kMillisecond);

// Start-up as the program does it: window creation, layout restore and the first load.
void BM_StartUntilTreeReady(benchmark::State &state)
{
    for (auto _ : state) {
        TdmMain data(client().SettingsPath, {});
        data.CreateForms();
        benchmark::DoNotOptimize(frmMain);
    }
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}
BENCHMARK(BM_StartUntilTreeReady)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &text, Windowing::TMessageButtons) {
        qWarning("unexpected message: %s", qPrintable(text));
        return Windowing::TMessageResult::Ok;
    });
    client();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
