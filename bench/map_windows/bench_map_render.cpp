// Map view benchmarks on a software OpenGL renderer: ISO frames (warm and cold materials), flat and radar frames,
// scrolling memory over a whole 6144 x 4096 facet, against replaying the same drawing calls into OpenGL.
#include "UArtProvider.h"
#include "UBlockList.h"
#include "UDemoArt.h"
#include "UDemoClient.h"
#include "UHueProvider.h"
#include "ULandTextureManager.h"
#include "ULandscape.h"
#include "UMapGLView.h"
#include "UMapRenderer.h"
#include "UMulManager.h"
#include "URadarProvider.h"
#include "UStatics.h"
#include "UStream.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UTileImages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Facet size in cells; a block is 8 × 8 cells.
constexpr int FacetWidth = 6144;
constexpr int FacetHeight = 4096;
// 4096 / 8 = 512 blocks per column.
constexpr int BlocksHigh = FacetHeight / 8;
constexpr int StaticsPerCell = 6;
// Statics bytes per block: 64 cells × 6 statics × 7 bytes = 2688.
constexpr int RunSize = 64 * StaticsPerCell * 7;

// A read-only stream whose bytes are computed: a whole facet without a
// gigabyte of files.
class TProceduralStream : public TStream
{
public:
    // unit: bytes per record; record(n, out) writes record n.
    TProceduralStream(qint64 size, int unit, std::function<void(qint64, char *)> record)
        : m_size(size)
        , m_unit(unit)
        , m_record(std::move(record))
        , m_buffer(std::size_t(unit), 0)
    {
    }
    // Copies up to count bytes from the current position, never past the end; at or past the end
    // it returns 0. A record that starts aligned and fits whole is written straight into the
    // caller's buffer; one cut by the start or end of the request is made in the scratch buffer
    // and only its slice copied. Example: unit 196, position 190, count 20 copies bytes 190..195
    // of record 0, then bytes 0..13 of record 1, both through the scratch buffer.
    qint64 read(void *buffer, qint64 count) override
    {
        const qint64 n = qMax<qint64>(0, qMin(count, m_size - m_pos));
        char *out = static_cast<char *>(buffer);
        for (qint64 i = 0; i < n;) {
            const qint64 at = m_pos + i;
            const qint64 rec = at / m_unit;
            const int within = int(at % m_unit);
            const int take = int(qMin<qint64>(m_unit - within, n - i));
            if (within == 0 && take == m_unit) {
                m_record(rec, out + i);
            } else {
                m_record(rec, m_buffer.data());
                std::copy_n(m_buffer.data() + within, take, out + i);
            }
            i += take;
        }
        m_pos += n;
        return n;
    }
    // Writes are ignored: the stream is read-only.
    qint64 write(const void *, qint64) override { return 0; }
    // The position is not clamped; read() returns 0 past the end.
    qint64 seek(qint64 offset, TSeekOrigin origin) override
    {
        m_pos = origin == TSeekOrigin::Begin ? offset : origin == TSeekOrigin::Current ? m_pos + offset : m_size + offset;
        return m_pos;
    }
    void setSize(qint64) override {}
    qint64 size() override { return m_size; }
    QString name() const override { return QStringLiteral("procedural"); }

private:
    qint64 m_size;
    int m_unit;
    qint64 m_pos = 0;
    std::function<void(qint64, char *)> m_record;
    // Room for one record, for partial reads.
    std::vector<char> m_buffer;
};

// Mixes three values into 32 bits; the same inputs always give the same result, so every read of a
// cell yields the same tile and statics.
quint32 hash(quint32 a, quint32 b, quint32 c)
{
    quint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Rolling hills: hardly a cell is flat, so most land is lit and textured.
int landZ(int x, int y)
{
    // Built once on first call: a sine along x and a cosine along y, so a height is the sum of two
    // entries, within -18..18. x must be below FacetWidth and y below FacetHeight.
    static const auto table = [] {
        std::vector<double> t(FacetWidth + FacetHeight);
        for (int i = 0; i < FacetWidth; ++i)
            t[std::size_t(i)] = 10 * std::sin(i / 6.0);
        for (int i = 0; i < FacetHeight; ++i)
            t[std::size_t(FacetWidth + i)] = 8 * std::cos(i / 5.0);
        return t;
    }();
    return int(std::lround(table[std::size_t(x)] + table[std::size_t(FacetWidth + y)]));
}

// The dense facet: demo land tiles on hills, six statics on every cell
// (trees, bushes, rocks, ...), a third of them hued.
struct TDenseFacet
{
    std::vector<int> land;
    // Tile numbers of the statics, at most 48.
    std::vector<int> statics;
    TProceduralStream map;
    TProceduralStream index;
    TProceduralStream data;

    // The streams cover the whole facet: 768 × 512 blocks of 196 map bytes, 12 index bytes and
    // 2688 statics bytes. Their record functions use this object, so it must not be copied or
    // moved, and records are made only when read, after land and statics are filled.
    explicit TDenseFacet(const TDemoCatalogue &c)
        : map(qint64(FacetWidth / 8) * BlocksHigh * 196, 196, [this](qint64 n, char *out) { mapBlock(n, out); })
        , index(qint64(FacetWidth / 8) * BlocksHigh * 12, 12, [](qint64 n, char *out) { indexEntry(n, out); })
        , data(qint64(FacetWidth / 8) * BlocksHigh * RunSize, 7, [this](qint64 r, char *out) { staticRecord(r, out); })
    {
        // Land ids of the four terrain kinds, in catalogue order.
        for (TDemoTerrain t : {TDemoTerrain::Grass, TDemoTerrain::Dirt, TDemoTerrain::Sand, TDemoTerrain::Rock})
            for (int id : c.landOf(t))
                land.push_back(id);
        // An area uses a few dozen kinds of statics and a handful of hues,
        // as a real town or forest does.
        for (const TDemoStaticTile &s : c.statics())
            if (statics.size() < 48)
                statics.push_back(s.number);
    }

    // Block n lies in column n / 512 and row n % 512, so blocks run column by column; cell i is at
    // (i % 8, i / 8) within it. The 4 header bytes are zero, then 3 bytes a cell: tile, then
    // height. Tiles change per 4 × 4-cell patch, since x / 4 and y / 4 feed the hash.
    void mapBlock(qint64 n, char *out) const
    {
        std::fill_n(out, 4, 0);
        for (int i = 0; i < 64; ++i) {
            const int x = int(n / BlocksHigh) * 8 + i % 8;
            const int y = int(n % BlocksHigh) * 8 + i / 8;
            const quint16 tile = quint16(land[hash(quint32(x / 4), quint32(y / 4), 1) % land.size()]);
            qToLittleEndian<quint16>(tile, out + 4 + 3 * i);
            out[4 + 3 * i + 2] = char(landZ(x, y));
        }
    }
    // Runs lie back to back, each 2688 bytes: block 2 starts at 2 × 2688 = 5376.
    static void indexEntry(qint64 n, char *out)
    {
        qToLittleEndian<qint32>(qint32(n * RunSize), out);
        qToLittleEndian<qint32>(RunSize, out + 4);
        qToLittleEndian<qint32>(0, out + 8);
    }
    // Record r belongs to block r / 384; within it six consecutive records share cell i, k
    // numbering them 0..5. Each static stands 3 × k above the land, clamped to the signed byte
    // range. When the hash is a multiple of 3 it gets one of eight hues, 1 + 7 × (0..7), so 1, 8,
    // ..., 50; otherwise hue 0.
    void staticRecord(qint64 r, char *out) const
    {
        const qint64 n = r / (64 * StaticsPerCell);
        const int rec = int(r % (64 * StaticsPerCell));
        const int i = rec / StaticsPerCell;
        const int k = rec % StaticsPerCell;
        const int x = int(n / BlocksHigh) * 8 + i % 8;
        const int y = int(n % BlocksHigh) * 8 + i / 8;
        const quint32 h = hash(quint32(x), quint32(y), quint32(k));
        qToLittleEndian<quint16>(quint16(statics[h % statics.size()]), out);
        out[2] = char(i % 8);
        out[3] = char(i / 8);
        out[4] = char(qBound(-128, landZ(x, y) + k * 3, 127));
        qToLittleEndian<qint16>(qint16(h % 3 == 0 ? 1 + int((h >> 8) % 8) * 7 : 0), out + 5);
    }
};

// One drawing call kept for replaying.
struct TCall
{
    // Begin keeps its primitive in `a` as a float; only Bind uses `texture`.
    enum Op : quint8 { Clear, Color, Bind, Unbind, LightOn, LightOff, Begin, End, Normal, Tex, Vertex, VertexI, Swap, Kept, Present } op;
    // Arguments in call order; vertices are kept as floats.
    float a, b, c, d;
    quint32 texture = 0;
};

// Passes every call on to the view and, while Record is set, keeps it, so
// that the same frame can be sent to OpenGL again without the landscape,
// draw lists and materials: the floor of a frame.
class TCallLog : public IMapCanvas
{
public:
    explicit TCallLog(TMapGLView *view)
        : m_view(view)
    {
    }
    // What Replay sends; filled only while Record is set.
    std::vector<TCall> Calls;
    bool Record = false;
    void Clear() override
    {
        add({TCall::Clear, 0, 0, 0, 0});
        m_view->Clear();
    }
    void Color4f(float r, float g, float b, float a) override
    {
        add({TCall::Color, r, g, b, a});
        m_view->Color4f(r, g, b, a);
    }
    void BindTexture(quint32 t) override
    {
        add({TCall::Bind, 0, 0, 0, 0, t});
        m_view->BindTexture(t);
    }
    void UnbindTexture() override
    {
        add({TCall::Unbind, 0, 0, 0, 0});
        m_view->UnbindTexture();
    }
    void EnableLighting() override
    {
        add({TCall::LightOn, 0, 0, 0, 0});
        m_view->EnableLighting();
    }
    void DisableLighting() override
    {
        add({TCall::LightOff, 0, 0, 0, 0});
        m_view->DisableLighting();
    }
    void Begin(TPrimitive p) override
    {
        add({TCall::Begin, float(int(p)), 0, 0, 0});
        m_view->Begin(p);
    }
    void End() override
    {
        add({TCall::End, 0, 0, 0, 0});
        m_view->End();
    }
    void Normal3f(float x, float y, float z) override
    {
        add({TCall::Normal, x, y, z, 0});
        m_view->Normal3f(x, y, z);
    }
    void TexCoord2f(float s, float t) override
    {
        add({TCall::Tex, s, t, 0, 0});
        m_view->TexCoord2f(s, t);
    }
    void Vertex2d(double x, double y) override
    {
        add({TCall::Vertex, float(x), float(y), 0, 0});
        m_view->Vertex2d(x, y);
    }
    void Vertex2i(int x, int y) override
    {
        add({TCall::VertexI, float(x), float(y), 0, 0});
        m_view->Vertex2i(x, y);
    }
    void SwapBuffers() override
    {
        add({TCall::Swap, 0, 0, 0, 0});
        m_view->SwapBuffers();
    }
    // Texture creation and deletion and the kept-frame queries are forwarded but not logged, so a
    // replay binds the texture ids the recorded frame used.
    quint32 CreateTexture(const QImage &p, bool m) override { return m_view->CreateTexture(p, m); }
    void DeleteTexture(quint32 t) override { m_view->DeleteTexture(t); }
    QSize KeptFrameSize() const override { return m_view->KeptFrameSize(); }
    quint64 KeptFrameSerial() const override { return m_view->KeptFrameSerial(); }
    void DrawIntoKept(const QRect &clip) override
    {
        add({TCall::Kept, float(clip.x()), float(clip.y()), float(clip.width()), float(clip.height())});
        m_view->DrawIntoKept(clip);
    }
    void PresentKept(int x, int y) override
    {
        add({TCall::Present, float(x), float(y), 0, 0});
        m_view->PresentKept(x, y);
    }

    // Sends every recorded call, in order and with its recorded arguments, to `to`.
    void Replay(IMapCanvas &to) const
    {
        for (const TCall &c : Calls) {
            switch (c.op) {
            case TCall::Clear:
                to.Clear();
                break;
            case TCall::Color:
                to.Color4f(c.a, c.b, c.c, c.d);
                break;
            case TCall::Bind:
                to.BindTexture(c.texture);
                break;
            case TCall::Unbind:
                to.UnbindTexture();
                break;
            case TCall::LightOn:
                to.EnableLighting();
                break;
            case TCall::LightOff:
                to.DisableLighting();
                break;
            case TCall::Begin:
                to.Begin(TPrimitive(int(c.a)));
                break;
            case TCall::End:
                to.End();
                break;
            case TCall::Normal:
                to.Normal3f(c.a, c.b, c.c);
                break;
            case TCall::Tex:
                to.TexCoord2f(c.a, c.b);
                break;
            case TCall::Vertex:
                to.Vertex2d(c.a, c.b);
                break;
            case TCall::VertexI:
                to.Vertex2i(int(c.a), int(c.b));
                break;
            case TCall::Swap:
                to.SwapBuffers();
                break;
            case TCall::Kept:
                to.DrawIntoKept(QRect(int(c.a), int(c.b), int(c.c), int(c.d)));
                break;
            case TCall::Present:
                to.PresentKept(int(c.a), int(c.b));
                break;
            }
        }
    }

private:
    // Keeps a call only while Record is set; each caller forwards it to the view either way.
    void add(const TCall &c)
    {
        if (Record)
            Calls.push_back(c);
    }
    TMapGLView *m_view;
};

// Resident set size in KiB from the VmRSS line, as residentKB reads it; 0 when the line is
// missing.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Everything a map editor holds for drawing, on the one GL view.
struct TBench
{
    TMapGLView *view = nullptr;
    std::unique_ptr<TDenseFacet> facet;
    std::unique_ptr<TLandscapeTiles> tiles;
    std::unique_ptr<TLandscape> landscape;
    std::unique_ptr<ITileImages> images;
    std::unique_ptr<TLandTextureManager> textures;
    // The items drawn, where Find() looks up the item under a point.
    TScreenBuffer screen;
    std::unique_ptr<TMapRenderer> renderer;
    std::unique_ptr<TCallLog> log;
    TViewState state;
    TRenderTimes times;

    // The renderer draws through the log, which records only when asked.
    void build() { renderer = std::make_unique<TMapRenderer>(*log, *landscape, *textures, screen, *images); }
    // Rebuilds the land texture manager and the renderer and empties the screen buffer, so the
    // next frame makes every material anew. The renderer goes first because it holds a reference
    // to the old manager; the view's context is current throughout.
    void freshMaterials()
    {
        view->makeCurrent();
        renderer.reset();
        screen.Clear();
        textures = std::make_unique<TLandTextureManager>(view, images.get());
        build();
        view->doneCurrent();
    }
    // Replays the calls of the frame that before() leads to, as often as
    // the benchmark runs: what that frame costs OpenGL alone.
    void recordFrame(const std::function<void()> &before)
    {
        // before() runs unrecorded; only the one frame after it is kept, replacing any earlier
        // log.
        before();
        log->Calls.clear();
        log->Record = true;
        frame();
        log->Record = false;
    }
    // Shows the kept frame; returns wall ms and appends its CPU ms to cpu.
    double present()
    {
        const double c = processCpuMs();
        const auto t = Clock::now();
        view->PresentNow();
        cpu.push_back(processCpuMs() - c);
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }
    // The process's CPU time (all of the software renderer's threads) in
    // milliseconds: on a loaded machine wall times swing, this does not.
    static double processCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
    }
    // CPU ms of every frame() and present() call, in order; report() reads the latest and empties
    // it.
    std::vector<double> cpu;
    // One frame into the widget's frame buffer, finished.
    double frame()
    {
        // Renders one frame; returns wall ms and appends its CPU ms to cpu.
        const double c = processCpuMs();
        const auto t = Clock::now();
        view->RenderNow();
        cpu.push_back(processCpuMs() - c);
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    }
};

// Set in main before any benchmark runs; every benchmark works on this one instance.
TBench *bench = nullptr;

// Sorts a copy; for an even count it takes the upper middle element; 0 when empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State &state, const std::vector<double> &frames)
{
    // The CPU time of the frames just measured.
    const std::size_t n = std::min(frames.size(), bench->cpu.size());
    // The last n CPU samples, one per frame measured, so samples of warm-up frames pushed before
    // them are left out.
    state.counters["cpu_median_ms"] = median(std::vector<double>(bench->cpu.end() - std::ptrdiff_t(n), bench->cpu.end()));
    bench->cpu.clear();
    state.counters["median_ms"] = median(frames);
    // The 0.001 ms floor keeps the division finite when the median is 0.
    state.counters["fps"] = 1000.0 / std::max(0.001, median(frames));
}

// before(), then one timed frame; the frame's wall time becomes the iteration's manual time.
void runFrames(benchmark::State &state, const std::function<void()> &before)
{
    bench->cpu.clear();
    std::vector<double> frames;
    for (auto _ : state) {
        before();
        const double ms = bench->frame();
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, frames);
}

constexpr int CentreX = 3000;
constexpr int CentreY = 2000;

void isoView()
{
    // A 1280 × 720 view centred on (3000, 2000); Paint renders the current state, so later changes
    // to bench->state take effect on the next frame.
    bench->state = TViewState{1280, 720, CentreX, CentreY};
    bench->view->Paint = [] { bench->renderer->Render(bench->state); };
}

// A whole frame (the view forgets what it kept), with where its time goes.
void BM_IsoWarm(benchmark::State &state)
{
    isoView();
    bench->frame(); // warms the materials and the block cache
    bench->times = {};
    // Times are gathered only from here and detached after the loop, so later frames add nothing.
    bench->renderer->Times = &bench->times;
    bench->cpu.clear();
    std::vector<double> frames;
    for (auto _ : state) {
        // Invalidated each time so every frame is drawn whole.
        bench->renderer->Invalidate();
        const double ms = bench->frame();
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    bench->renderer->Times = nullptr;
    report(state, frames);
    const double n = double(frames.size());
    // Divided by 1e6 and the frame count, the totals become ms per frame.
    const double lists = double(bench->times.DrawLists) / 1e6 / n;
    const double materials = double(bench->times.Materials) / 1e6 / n;
    const double calls = double(bench->times.Calls) / 1e6 / n;
    state.counters["items"] = double(bench->times.Items) / n;
    state.counters["drawlists_ms"] = lists;
    state.counters["materials_ms"] = materials;
    state.counters["calls_ms"] = calls;
    // What the three parts leave over, never below 0.
    state.counters["finish_ms"] = std::max(0.0, median(frames) - lists - materials - calls);
    state.counters["gl_batches"] = bench->view->LastDrawCalls();
}

// Each action as the editor meets it: what it changes, then the paint.
struct TAction
{
    const char *name;
    std::function<void()> before;
};

// Shared by editCell and the hover positions; it only grows.
int step = 0;

// Scrolls alternate there and back, so the view stays in the warm area.
void scrollCell()
{
    // X alternates between 3000 and 3001.
    bench->state.X = bench->state.X == CentreX ? CentreX + 1 : CentreX;
}

void scrollScreen()
{
    // 29 cells along the screen's x axis are 1276 pixels.
    const int d = bench->state.X == CentreX ? 29 : 0;
    // Alternates between (3000, 2000) and (3029, 1971): moving X up and Y down by the same amount.
    bench->state.X = CentreX + d;
    bench->state.Y = CentreY - d;
}

// One static at the centre goes up and down again: a one-cell edit.
void editCell()
{
    // Every cell of the dense facet has six statics, so front() exists. The first goes up 5 on odd
    // steps and down 5 on even ones, so two calls restore it.
    std::vector<TStaticItem *> *list = bench->landscape->GetStaticList(CentreX, CentreY);
    TStaticItem *item = list->front();
    bench->landscape->ElevateStatic(item, item->Z() + ((++step & 1) ? 5 : -5));
}

void runAction(benchmark::State &state, const std::function<void()> &before)
{
    isoView();
    // A whole frame first, so the timed frames are the action's own redraws against a kept frame.
    bench->renderer->Invalidate();
    bench->frame();
    std::vector<double> frames;
    qint64 pixels = 0;
    qint64 parts = 0;
    qint64 replayed = 0;
    bench->cpu.clear();
    bench->times = {};
    bench->renderer->Times = &bench->times;
    for (auto _ : state) {
        before();
        const double ms = bench->frame();
        frames.push_back(ms);
        // Redraw figures are summed here and averaged below; max(1, ...) guards a run with no
        // frames.
        pixels += bench->renderer->LastRedraw().Pixels;
        parts += bench->renderer->LastRedraw().Parts;
        replayed += bench->renderer->LastRedraw().CellsReplayed;
        state.SetIterationTime(ms / 1000.0);
    }
    bench->renderer->Times = nullptr;
    state.counters["parts"] = double(parts) / double(std::max<std::size_t>(1, frames.size()));
    state.counters["cells_replayed"] = double(replayed) / double(std::max<std::size_t>(1, frames.size()));
    report(state, frames);
    const double n = double(std::max<std::size_t>(1, frames.size()));
    // In a kept frame: the cells' check, the cells drawn anew, the parts replayed and shown.
    state.counters["check_ms"] = double(bench->times.DrawLists) / 1e6 / n;
    state.counters["rebuild_ms"] = double(bench->times.Materials) / 1e6 / n;
    state.counters["replay_ms"] = double(bench->times.Calls) / 1e6 / n;
    state.counters["redrawn_pixels"] = double(pixels) / double(std::max<std::size_t>(1, frames.size()));
}

void BM_IsoScrollCell(benchmark::State &state)
{
    runAction(state, scrollCell);
}
void BM_IsoScrollScreen(benchmark::State &state)
{
    runAction(state, scrollScreen);
}
void BM_IsoEditCell(benchmark::State &state)
{
    runAction(state, editCell);
}

// The mouse moves over the view: the item under it is found, and the kept
// frame is shown again for what is drawn over it.
void BM_IsoHover(benchmark::State &state)
{
    isoView();
    bench->frame();
    std::vector<double> frames;
    int found = 0;
    bench->cpu.clear();
    for (auto _ : state) {
        const double c = TBench::processCpuMs();
        const auto t = Clock::now();
        // Points cycle through x 200..1099 and y 100..599 as step grows.
        const QPoint p(200 + (++step * 37) % 900, 100 + (step * 53) % 500);
        found += bench->screen.Find(p) != nullptr;
        // The kept frame is shown again; nothing is rendered.
        bench->view->PresentNow();
        bench->cpu.push_back(TBench::processCpuMs() - c);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, frames);
    state.counters["found"] = found;
}

// The floors: the calls of the same frame replayed into OpenGL.
void replayFloor(benchmark::State &state, const std::function<void()> &before)
{
    isoView();
    bench->renderer->Invalidate();
    bench->frame();
    // Records the frame that follows before(), after a whole warm frame.
    bench->recordFrame(before);
    TCallLog *log = bench->log.get();
    const std::vector<TCall> calls = log->Calls;
    // Paint now replays the recorded calls instead of rendering, restoring the log's list from the
    // copy each time. The lambda holds `calls` by reference, so isoView() below must replace Paint
    // before this function returns.
    bench->view->Paint = [log, &calls] {
        log->Calls = calls;
        log->Replay(*bench->view);
    };
    runFrames(state, [] {});
    state.counters["calls"] = double(calls.size());
    // Back to normal painting and a whole next frame for the following benchmark.
    log->Calls.clear();
    isoView();
    bench->renderer->Invalidate();
}

void BM_IsoReplayBaseline(benchmark::State &state)
{
    // Invalidated before recording, so the recorded frame is a whole one.
    replayFloor(state, [] { bench->renderer->Invalidate(); });
}
void BM_IsoScrollCellFloor(benchmark::State &state)
{
    replayFloor(state, scrollCell);
}
void BM_IsoScrollScreenFloor(benchmark::State &state)
{
    replayFloor(state, scrollScreen);
}
void BM_IsoEditCellFloor(benchmark::State &state)
{
    replayFloor(state, editCell);
}
void BM_IsoHoverFloor(benchmark::State &state)
{
    // Showing the kept frame is all OpenGL does for a hover.
    isoView();
    bench->frame();
    std::vector<double> frames;
    for (auto _ : state) {
        // present() pushes its own CPU sample for report().
        const double ms = bench->present();
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, frames);
}

void BM_IsoColdMaterials(benchmark::State &state)
{
    bench->state = TViewState{1280, 720, 3000, 2000};
    bench->view->Paint = [] { bench->renderer->Render(bench->state); };
    std::vector<double> frames;
    int made = 0;
    for (auto _ : state) {
        // The rebuild is left out of the timing; the manual time is the frame's alone anyway.
        state.PauseTiming();
        bench->freshMaterials();
        state.ResumeTiming();
        const double ms = bench->frame();
        frames.push_back(ms);
        // Read from the new manager, so it counts what this one frame made.
        made = bench->textures->MaterialsMade();
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, frames);
    state.counters["materials_made"] = made;
}

void BM_Flat(benchmark::State &state)
{
    bench->state = TViewState{1280, 720, 3000, 2000, TViewKind::Flat};
    bench->view->Paint = [] { bench->renderer->Render(bench->state); };
    // One untimed frame first.
    bench->frame();
    runFrames(state, [] {});
}

void BM_Radar(benchmark::State &state)
{
    bench->state = TViewState{1280, 720, 3000, 2000, TViewKind::Radar};
    bench->view->Paint = [] { bench->renderer->Render(bench->state); };
    bench->frame();
    runFrames(state, [] {});
}

// Scrolls along the whole width and then the whole height of the facet in
// ISO; memory stays bounded by the block cache and the material caches.
void BM_IsoScrollWholeFacet(benchmark::State &state)
{
    bench->view->Paint = [] { bench->renderer->Render(bench->state); };
    long before = 0, peak = 0, after = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        // Taken before scrolling, with whatever earlier benchmarks left in the caches.
        before = residentKiB();
        bench->state = TViewState{1280, 720, 0, 2000};
        // X at 0, 256, ... 5888: 24 frames along x at Y 2000, then 16 along y at X 3000, 40 in
        // all.
        for (int x = 0; x < FacetWidth; x += 256) {
            bench->state.X = x;
            frames.push_back(bench->frame());
            peak = std::max(peak, residentKiB());
        }
        bench->state.X = 3000;
        for (int y = 0; y < FacetHeight; y += 256) {
            bench->state.Y = y;
            frames.push_back(bench->frame());
            peak = std::max(peak, residentKiB());
        }
        after = residentKiB();
    }
    report(state, frames);
    state.counters["frames"] = double(frames.size());
    state.counters["rss_before_MiB"] = double(before) / 1024;
    state.counters["rss_peak_MiB"] = double(peak) / 1024;
    state.counters["rss_after_MiB"] = double(after) / 1024;
    // Blocks the landscape holds at the end, in both its stores.
    state.counters["blocks_loaded"] = bench->landscape->CachedCount() + bench->landscape->PersistentCount();
}

} // namespace

int main(int argc, char **argv)
{
    // Needed before any widget or GL view is made.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    WriteDemoClient(dir.path());
    auto path = [&](const char *name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); };
    // The global manager must hold every provider before MakeProviderImages and MakeProviderTiles
    // read it below.
    MulManager = new TMulManager;
    MulManager->SetArtProvider(new TArtProvider(path("art.mul"), true, path("artidx.mul")));
    MulManager->SetTexmapProvider(new TTexmapProvider(path("texmaps.mul"), true, path("texidx.mul")));
    MulManager->SetTileDataProvider(new TTileDataProvider(path("tiledata.mul"), true));
    MulManager->SetHueProvider(new THueProvider(path("hues.mul"), true));
    MulManager->SetRadarProvider(new TRadarProvider(path("radarcol.mul"), true));

    // b is declared before view and so is destroyed after it; its GL-related members are therefore
    // released explicitly at the end, while the view still exists.
    TBench b;
    bench = &b;
    TMapGLView view;
    view.resize(1280, 720);
    // For the figures of a view that draws every frame whole.
    if (qEnvironmentVariableIsSet("TESS_BENCH_WHOLE_FRAMES"))
        view.SetKeepFrame(false);
    // For the figures of drawing in the callers' order, without the depth test.
    if (qEnvironmentVariableIsSet("TESS_BENCH_PAINTER_ORDER"))
        view.SetDepthOrder(false);
    view.show();
    // Processes events in 50 ms slices until the view has a valid GL context, before anything is
    // built on it.
    while (!view.context() || !view.isValid())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    b.view = &view;
    // The catalogue is a temporary; the facet copies the ids it needs.
    b.facet = std::make_unique<TDenseFacet>(TDemoCatalogue());
    b.tiles = MakeProviderTiles(MulManager->TileDataProvider(), MulManager->RadarProvider());
    // The landscape reads the facet's computed streams: 768 × 512 blocks.
    b.landscape = std::make_unique<TLandscape>(&b.facet->map, FacetWidth / 8, BlocksHigh, b.tiles.get(), &b.facet->index, &b.facet->data);
    b.images = MakeProviderImages(&MulManager);
    b.textures = std::make_unique<TLandTextureManager>(&view, b.images.get());
    b.log = std::make_unique<TCallLog>(&view);
    // Built last: the renderer needs the log, landscape, textures and images.
    b.build();

    // Registered before Initialize so command-line filters apply; each one reports the manual time
    // set by SetIterationTime.
    benchmark::RegisterBenchmark("IsoWarm_1280x720", BM_IsoWarm)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IsoReplayBaseline_1280x720", BM_IsoReplayBaseline)
        ->UseManualTime()
        ->Iterations(30)
        ->Unit(benchmark::kMillisecond);
    const std::pair<const char *, void (*)(benchmark::State &)> actions[] = {
        {"IsoScrollCell_1280x720", BM_IsoScrollCell},
        {"IsoScrollCellFloor_1280x720", BM_IsoScrollCellFloor},
        {"IsoScrollScreen_1280x720", BM_IsoScrollScreen},
        {"IsoScrollScreenFloor_1280x720", BM_IsoScrollScreenFloor},
        {"IsoEditCell_1280x720", BM_IsoEditCell},
        {"IsoEditCellFloor_1280x720", BM_IsoEditCellFloor},
        {"IsoHover_1280x720", BM_IsoHover},
        {"IsoHoverFloor_1280x720", BM_IsoHoverFloor},
    };
    for (const auto &[name, fn] : actions)
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IsoColdMaterials_1280x720", BM_IsoColdMaterials)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Flat_1280x720", BM_Flat)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Radar_1280x720", BM_Radar)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IsoScrollWholeFacet_1280x720", BM_IsoScrollWholeFacet)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // With the context current, the renderer is dropped before the screen buffer and the textures
    // it refers to.
    view.makeCurrent();
    b.renderer.reset();
    b.screen.Clear();
    b.textures.reset();
    view.doneCurrent();
    // Then the landscape and the global manager; the pointer is cleared once the manager is
    // deleted.
    b.landscape.reset();
    delete MulManager;
    MulManager = nullptr;
    return 0;
}
