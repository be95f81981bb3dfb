// Multis: drawing 3,700 and 16,700 components on the software canvas after the first draw, against blitting the
// same pictures with no order or material work; opening the list of 8,000 entries, against reading both files.
#include "BenchTiming.h"
#include "UArtProvider.h"
#include "UDemoClient.h"
#include "UHueProvider.h"
#include "UImageCanvas.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMaterial.h"
#include "UMulManager.h"
#include "UMulti.h"
#include "UMultiModel.h"
#include "UMultiRenderer.h"
#include "UTileDataProvider.h"
#include "UTileImages.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>
#include <vector>

using BenchTiming::secondsOf;

namespace {

// The demo client's art, tile data and hues, made once.
struct Client
{
    QTemporaryDir dir;
    TMulManager manager;
    // MakeProviderImages gets the address of this member, so a Client must stay where it was made;
    // get() holds the single instance.
    TMulManager *managerPtr = &manager;
    std::unique_ptr<ITileImages> images;
    std::unique_ptr<TLandscapeTiles> tiles;

    Client()
    {
        // The demo files are written before any provider opens them.
        WriteDemoClient(dir.path());
        manager.SetArtProvider(new TArtProvider(dir.filePath(QStringLiteral("art.mul")), true, dir.filePath(QStringLiteral("artidx.mul"))));
        manager.SetTileDataProvider(new TTileDataProvider(dir.filePath(QStringLiteral("tiledata.mul")), true));
        manager.SetHueProvider(new THueProvider(dir.filePath(QStringLiteral("hues.mul")), true));
        images = MakeProviderImages(&managerPtr);
        tiles = MakeProviderTiles(manager.TileDataProvider(), nullptr);
    }
    static Client &get()
    {
        // Made on first use and kept for the whole process, so every benchmark shares one set of
        // providers.
        static Client client;
        return client;
    }
};

// A building of `count` components: floors of square rings and filled
// floors, a hundred different tiles, several components a cell as houses have.
std::vector<TMultiComponent> building(int count)
{
    std::vector<TMultiComponent> out;
    out.reserve(std::size_t(count));
    // A floor is side × side cells and each wall cell gets a second component 10 higher: with side
    // 20 a floor holds 400 + 76 = 476 components, so 3,700 fill seven floors and part of an
    // eighth; with side 40 a floor holds 1,600 + 156 = 1,756.
    const int side = count > 5000 ? 40 : 20;
    // Floors are 20 apart; every loop stops as soon as count is reached, so exactly count
    // components come out.
    for (int z = 0; int(out.size()) < count; z += 20) {
        for (int y = -side / 2; y < side / 2 && int(out.size()) < count; ++y)
            for (int x = -side / 2; x < side / 2 && int(out.size()) < count; ++x) {
                // A wall cell lies on the outer ring: x or y at -side / 2 or at side / 2 - 1.
                const bool wall = x == -side / 2 || y == -side / 2 || x == side / 2 - 1 || y == side / 2 - 1;
                const quint16 tile = quint16(1 + (wall ? (x * 7 + y * 3) % 40 : 60 + (x + y) % 60));
                out.push_back({tile, qint16(x), qint16(y), qint16(z), 1, 0});
                if (wall && int(out.size()) < count)
                    out.push_back({quint16(tile + 1), qint16(x), qint16(y), qint16(z + 10), 1, 0});
            }
    }
    return out;
}

void drawMulti(benchmark::State &state)
{
    Client &client = Client::get();
    const std::vector<TMultiComponent> components = building(int(state.range(0)));
    // A 1 × 1 canvas is enough for measuring the extent; it is resized below to the picture.
    TImageCanvas canvas(QSize(1, 1), Qt::black);
    TLandTextureManager textures(&canvas, client.images.get());
    TMultiRenderer renderer(canvas, textures, *client.images, *client.tiles);
    renderer.SetComponents(components);
    TMultiViewState view;
    const QRect extent = renderer.Extent(view);
    canvas.Resize(extent.size());
    // Shifting by the extent's top-left puts the picture's corner at (0, 0) on the canvas.
    view.Origin = -extent.topLeft();
    // The first draw is timed apart from the warm ones.
    const double first = secondsOf([&] { renderer.Render(view); }).wall;

    // The baseline: the same pictures at the same places, blitted straight
    // from a list made beforehand, as no drawing could beat.
    struct Blit
    {
        QPoint at;
        const QImage *picture;
    };
    std::vector<Blit> blits;
    // The sprites of that first render give each picture and its place.
    for (const TMultiSprite &s : renderer.Sprites())
        blits.push_back({s.Rect.topLeft() + view.Origin, &s.Material->Pixels()});
    std::vector<QImage> premultiplied;
    // Reserved so the push_backs never reallocate, as each blit keeps a pointer to its converted
    // image.
    premultiplied.reserve(blits.size());
    for (Blit &b : blits) {
        // Converted once beforehand so the baseline blits need no format conversion.
        premultiplied.push_back(b.picture->convertToFormat(QImage::Format_ARGB32_Premultiplied));
        b.picture = &premultiplied.back();
    }
    QImage target(extent.size(), QImage::Format_ARGB32_Premultiplied);

    double draw = 0, blit = 0, worst = 0;
    for (auto _ : state) {
        const double d = secondsOf([&] {
                             renderer.Render(view);
                             // Touching the canvas bits keeps the render from being treated as
                             // unused.
                             benchmark::DoNotOptimize(canvas.Image().constBits());
                         }).wall;
        draw += d;
        worst = std::max(worst, d);
        blit += secondsOf([&] {
                    // The baseline also clears its target on every pass.
                    target.fill(Qt::black);
                    QPainter p(&target);
                    for (const Blit &b : blits)
                        p.drawImage(b.at, *b.picture);
                }).wall;
    }
    const double n = double(state.iterations());
    state.counters["components"] = double(components.size());
    state.counters["drawn"] = double(renderer.Sprites().size());
    state.counters["picture_px"] = double(extent.width()) * extent.height();
    state.counters["first_ms"] = first * 1000;
    state.counters["warm_ms"] = draw / n * 1000;
    state.counters["warm_worst_ms"] = worst * 1000;
    state.counters["blit_ms"] = blit / n * 1000;
    // Summed warm draws over summed blits.
    state.counters["ratio"] = draw / blit;
}
BENCHMARK(drawMulti)->Arg(3700)->Arg(16700)->Iterations(10)->Unit(benchmark::kMillisecond);

void openList(benchmark::State &state)
{
    constexpr int Entries = 8000;
    QTemporaryDir dir;
    const QString dataPath = dir.filePath(QStringLiteral("multi.mul"));
    const QString indexPath = dir.filePath(QStringLiteral("multi.idx"));
    // Both files are created empty first; failing to create either throws and ends the benchmark.
    for (const QString &path : {dataPath, indexPath}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create " + path.toStdString());
    }
    {
        // The writing provider lives only in this scope, so the files are finished before the
        // timed opens.
        TMultiProvider p(dataPath, false, indexPath, 16, 16);
        TMulti multi(16);
        for (int id = 0; id < Entries; ++id) {
            multi.ID = id;
            // Entries get 10 to 99 components: 10 + id % 90.
            multi.SetComponents(building(10 + id % 90));
            p.SetBlock(id, &multi);
        }
    }
    double open = 0, read = 0;
    int rows = 0;
    for (auto _ : state) {
        open += secondsOf([&] {
                    // Timed: opening the files for reading and filling the list model from the
                    // summaries.
                    TMultiProvider p(dataPath, true, indexPath, std::nullopt, 12);
                    TMultiListModel model;
                    model.SetSummaries(p.Summaries());
                    rows = model.rowCount();
                }).wall;
        read += secondsOf([&] {
                    // Baseline: reading both files whole.
                    benchmark::DoNotOptimize(BenchTiming::plainRead(dataPath).size() + BenchTiming::plainRead(indexPath).size());
                }).wall;
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["open_ms"] = open / n * 1000;
    state.counters["read_ms"] = read / n * 1000;
    state.counters["ratio"] = open / read;
}
BENCHMARK(openList)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
