// The art browser on 32,768 entries: time to the first painted screen, a scroll
// through every row painting each screen, the memory that takes; and static art
// decoding against memcpy of the decoded pixel bytes and of the entry bytes.
//
// Times are thread CPU time; every benchmark reports its baseline ratio
// measured in the same run.
#include "UApplication.h"
#include "UArt.h"
#include "UArtBrowser.h"
#include "UArtGrid.h"
#include "UArtProvider.h"
#include "UMulManager.h"
#include "UStream.h"
#include "UTileDataProvider.h"
#include "UTileDataTable.h"
#include "UWindowing.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double currentRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// A static item: a shaded blob on the transparent colour of its top-left pixel.
QImage staticPicture(std::mt19937 &rng)
{
    const int w = 16 + int(rng() % 49), h = 16 + int(rng() % 81);
    QImage img(w, h, QImage::Format_RGB555);
    img.fill(0);
    for (int y = 1; y < h; ++y) {
        auto *row = reinterpret_cast<quint16 *>(img.scanLine(y));
        const int half = std::max(1, (w / 2) * std::min(y, h - y) / std::max(1, h / 2));
        for (int x = std::max(1, w / 2 - half); x < std::min(w, w / 2 + half); ++x)
            row[x] = quint16(1 + ((x * 37 + y * 11 + int(rng() % 4)) & 0x7FFE));
    }
    return img;
}

// 512 distinct land and 512 distinct static entries; all 32,768 index
// records point at one of them, so every cell decodes a real picture.
struct TArtFiles
{
    QTemporaryDir Dir;
    QString Data = Dir.filePath(QStringLiteral("art.mul"));
    QString Index = Dir.filePath(QStringLiteral("artidx.mul"));
    std::vector<QByteArray> Statics;

    TArtFiles()
    {
        std::mt19937 rng(7);
        QByteArray data;
        std::vector<qint32> landAt, staticAt, staticSize;
        QByteArray land(TArt::LandEntrySize, Qt::Uninitialized);
        for (int i = 0; i < 512; ++i) {
            for (int b = 0; b < TArt::LandEntrySize; b += 2)
                qToLittleEndian<quint16>(quint16(rng() & 0x7FFF), land.data() + b);
            landAt.push_back(qint32(data.size()));
            data += land;
        }
        for (int i = 0; i < 512; ++i) {
            TArt art(nullptr, nullptr, atStatic);
            art.Graphic = staticPicture(rng);
            art.RefreshBuffer();
            staticAt.push_back(qint32(data.size()));
            staticSize.push_back(qint32(art.Buffer().size()));
            Statics.push_back(art.Buffer());
            data += art.Buffer();
        }
        QByteArray index(0x8000 * 12, '\0');
        for (int id = 0; id < 0x8000; ++id) {
            const bool isLand = id < 0x4000;
            const size_t n = size_t(id % 512);
            qToLittleEndian<qint32>(isLand ? landAt[n] : staticAt[n], index.data() + id * 12);
            qToLittleEndian<qint32>(isLand ? TArt::LandEntrySize : staticSize[n], index.data() + id * 12 + 4);
        }
        QFile d(Data);
        d.open(QIODevice::WriteOnly);
        d.write(data);
        QFile x(Index);
        x.open(QIODevice::WriteOnly);
        x.write(index);
    }
};

TArtFiles &files()
{
    static TArtFiles f;
    return f;
}

void loadArt()
{
    if (!MulManager)
        MulManager = new TMulManager;
    MulManager->SetArtProvider(new TArtProvider(files().Data, true, files().Index));
}

// Baseline: an empty window of the same size created and painted.
double emptyWindowSeconds()
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double start = cpuSeconds();
        QMainWindow window;
        window.resize(1024, 768);
        window.show();
        benchmark::DoNotOptimize(window.grab());
        best = std::min(best, cpuSeconds() - start);
    }
    return best;
}

// Creation (which lists every existing ID) until the first screen of cells
// of a 1024 x 768 window is painted.
void BM_ArtBrowserFirstScreen(benchmark::State &state)
{
    loadArt();
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        TfrmArtBrowser browser;
        browser.resize(1024, 768);
        browser.show();
        benchmark::DoNotOptimize(browser.grab());
        seconds += cpuSeconds() - start;
        ++runs;
    }
    state.counters["ms"] = seconds / runs * 1000.0;
    state.counters["x_empty_window"] = (seconds / runs) / emptyWindowSeconds();
}

// Scrolls from the first to the last row one screen at a time, painting
// each screen; memory is read after the first screen, half way and at the end.
void BM_ArtBrowserScrollAll(benchmark::State &state)
{
    loadArt();
    TfrmArtBrowser browser;
    browser.resize(1024, 768);
    browser.show();
    TArtGrid *grid = browser.dgArt;
    QWidget *viewport = grid->viewport();
    benchmark::DoNotOptimize(viewport->grab());
    const double firstScreen = currentRssMiB();
    double half = 0;
    double seconds = 0;
    int screens = 0;
    for (auto _ : state) {
        QScrollBar *bar = grid->verticalScrollBar();
        const int page = std::max(1, bar->pageStep());
        const double start = cpuSeconds();
        for (int top = 0; top <= bar->maximum(); top += page) {
            bar->setValue(top);
            benchmark::DoNotOptimize(viewport->grab());
            ++screens;
            if (half == 0 && top >= bar->maximum() / 2)
                half = currentRssMiB();
        }
        seconds += cpuSeconds() - start;
    }
    state.counters["screens"] = screens;
    state.counters["ms_per_screen"] = seconds / screens * 1000.0;
    state.counters["cells"] = double(grid->ColumnCount() * (viewport->height() / TArtGrid::Cell + 1));
    state.counters["rss_first_MiB"] = firstScreen;
    state.counters["rss_half_MiB"] = half;
    state.counters["rss_end_MiB"] = currentRssMiB();
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

// Decoding every static entry against two copies: of the entry bytes and of
// the decoded pixel bytes (width x height x 2, the picture the decoder fills).
void BM_StaticArtDecode(benchmark::State &state)
{
    const std::vector<QByteArray> &entries = files().Statics;
    TMemoryStream data;
    std::vector<std::unique_ptr<TGenericIndex>> index;
    std::vector<qsizetype> decodedBytes;
    qint64 entryBytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto e = std::make_unique<TGenericIndex>();
        e->ID = int(0x4000 + i);
        e->Lookup = qint32(data.size());
        e->Size = qint32(entries[i].size());
        data.seek(0, TSeekOrigin::End);
        data.writeBytes(entries[i]);
        entryBytes += e->Size;
        const int w = qFromLittleEndian<quint16>(entries[i].constData() + 4);
        const int h = qFromLittleEndian<quint16>(entries[i].constData() + 6);
        decodedBytes.push_back(qsizetype(w) * h * 2);
        index.push_back(std::move(e));
    }
    const auto copySeconds = [&](bool decoded) {
        std::vector<char> source(1 << 16), target(1 << 16);
        double best = 1e9;
        for (int round = 0; round < 9; ++round) {
            const double start = cpuSeconds();
            for (size_t i = 0; i < entries.size(); ++i) {
                const size_t n = decoded ? size_t(decodedBytes[i]) : size_t(entries[i].size());
                std::memcpy(target.data(), decoded ? source.data() : entries[i].constData(), n);
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            }
            best = std::min(best, cpuSeconds() - start);
        }
        return best;
    };
    double seconds = 0;
    int passes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        for (const auto &e : index) {
            TArt art(&data, e.get(), atStatic);
            benchmark::DoNotOptimize(art.Graphic.constBits());
        }
        seconds += cpuSeconds() - start;
        ++passes;
    }
    state.SetBytesProcessed(entryBytes * passes);
    state.counters["x_memcpy_decoded"] = (seconds / passes) / copySeconds(true);
    state.counters["x_memcpy_entry"] = (seconds / passes) / copySeconds(false);
}

// A wide tile data file with 0x10000 named static records.
QString &tileDataPath()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("tiledata.mul"));
        QByteArray bytes(TTileDataProvider::WideFileSize, '\0');
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        TTileDataProvider p(path, false);
        for (int id = 0x4000; id < p.Count(); id += 3) {
            std::unique_ptr<TTileData> t(static_cast<TTileData *>(p.TileData(id)->Clone()));
            t->TileName = QByteArray("item ") + QByteArray::number(id);
            // Bit 6 stays clear: the bulk benchmark sets and clears it on every record.
            t->Flags = (quint64(id) * 2654435761u) & ~quint64(0x40);
            p.SetBlock(id, t.get());
        }
    }
    return path;
}

void loadTileData()
{
    if (!MulManager)
        MulManager = new TMulManager;
    if (!MulManager->TileDataProvider())
        MulManager->SetTileDataProvider(new TTileDataProvider(tileDataPath(), false));
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The table opened on 0x10000 statics and scrolled to its end (the issue asks < 100 ms).
void BM_TileDataTableOpenAndScroll(benchmark::State &state)
{
    loadTileData();
    double cpu = 0, wall = 0;
    int runs = 0;
    for (auto _ : state) {
        const double c = cpuSeconds(), w = wallSeconds();
        TfrmTileDataTable window;
        window.resize(900, 520);
        window.show();
        QApplication::processEvents();
        window.tvTiles->scrollToBottom();
        window.tvTiles->viewport()->repaint();
        QApplication::processEvents();
        cpu += cpuSeconds() - c;
        wall += wallSeconds() - w;
        ++runs;
    }
    state.counters["cpu_ms"] = cpu / runs * 1000;
    state.counters["wall_ms"] = wall / runs * 1000;
    state.counters["x_empty_window"] = (cpu / runs) / emptyWindowSeconds();
}

// One flag set on 10,000 selected rows (the issue asks < 200 ms); baseline:
// the same records written in place one by one without the table.
void BM_TileDataBulkFlag(benchmark::State &state)
{
    loadTileData();
    TfrmTileDataTable window;
    window.resize(900, 520);
    window.show();
    QApplication::processEvents();
    const QModelIndex first = window.Filter->mapFromSource(window.Model->index(0x4000, 0));
    const QModelIndex last = window.Filter->mapFromSource(window.Model->index(0x4000 + 9999, 0));
    window.tvTiles->selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    double cpu = 0, wall = 0;
    int runs = 0;
    bool on = true;
    for (auto _ : state) {
        const double c = cpuSeconds(), w = wallSeconds();
        if (window.SetFlagOnSelection(6, on) != 10000)
            state.SkipWithError("not every record was written");
        QApplication::processEvents();
        cpu += cpuSeconds() - c;
        wall += wallSeconds() - w;
        on = !on;
        ++runs;
    }
    // Baseline: 10,000 records of 41 bytes written in place, one pwrite each.
    QFile f(tileDataPath());
    f.open(QIODevice::ReadWrite);
    const QByteArray record(41, '\1');
    const double c = cpuSeconds();
    for (int i = 0; i < 10000; ++i)
        if (::pwrite(f.handle(), record.constData(), 41, off_t(TTileDataProvider::WideStaticSectionStart + 4 + qint64(i) * 41)) != 41)
            state.SkipWithError("baseline write failed");
    const double baseline = cpuSeconds() - c;
    state.counters["cpu_ms"] = cpu / runs * 1000;
    state.counters["wall_ms"] = wall / runs * 1000;
    state.counters["x_plain_writes"] = (cpu / runs) / baseline;
}

BENCHMARK(BM_TileDataTableOpenAndScroll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TileDataBulkFlag)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ArtBrowserFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtBrowserScrollAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StaticArtDecode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    Windowing::SetMessageHandler([](Windowing::TMessageKind, const QString &, const QString &text, Windowing::TMessageButtons) {
        qWarning("unexpected message: %s", qPrintable(text));
        return Windowing::TMessageResult::Ok;
    });
    files();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete MulManager;
    MulManager = nullptr;
    return 0;
}
