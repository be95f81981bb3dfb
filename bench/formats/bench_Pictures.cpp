// Decoding and encoding speed of art and gumps against a plain copy of the same bytes.
//
// Every benchmark reports MB/s of entry bytes and two counters, both in
// thread CPU time measured in the same run: x_memcpy, its time divided by the
// time a memcpy of the same entry bytes takes, and x_memcpy_decoded, divided
// by a memcpy of the decoded pixel bytes (width x height x 2 per entry).
#include "UArt.h"
#include "UGump.h"
#include "UStream.h"

#include <benchmark/benchmark.h>

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

// Thread CPU time: on a loaded machine wall time mostly measures the other processes.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Entry
{
    int id;
    qint32 lookup;
    qint32 size;
    qint32 extra;
    qint32 decoded; // bytes of the decoded 16-bit picture
};

// A data file in memory and its entries.
struct Corpus
{
    TMemoryStream data;
    std::vector<Entry> entries;
    qint64 bytes = 0;

    void add(int id, const QByteArray &entry, const QImage &picture, qint32 extra = 0)
    {
        const qint32 decoded = qint32(2 * qint64(picture.width()) * picture.height());
        entries.push_back({id, qint32(data.size()), qint32(entry.size()), extra, decoded});
        data.seek(0, TSeekOrigin::End);
        data.writeBytes(entry);
        bytes += entry.size();
    }
};

struct TIndexOf : TGenericIndex
{
    explicit TIndexOf(const Entry &e)
    {
        ID = e.id;
        Lookup = e.lookup;
        Size = e.size;
        Extra = e.extra;
    }
};

// A static item: an irregular blob on a transparent background, shaded so
// that neighbouring pixels differ as in drawn art.
QImage staticPicture(std::mt19937 &rng)
{
    const int w = 16 + int(rng() % 49), h = 16 + int(rng() % 81);
    QImage img(w, h, QImage::Format_RGB555);
    img.fill(0);
    const int hole = int(rng() % quint32(w));
    for (int y = 1; y < h; ++y) {
        auto *row = reinterpret_cast<quint16 *>(img.scanLine(y));
        const int half = std::max(1, (w / 2) * std::min(y, h - y) / std::max(1, h / 2));
        const int from = std::max(1, w / 2 - half), to = std::min(w, w / 2 + half);
        for (int x = from; x < to; ++x)
            if (x != hole || y % 3)
                row[x] = quint16(1 + ((x * 37 + y * 11 + int(rng() % 4)) & 0x7FFE));
    }
    return img;
}

// A gump: flat panels with gradients, so runs are a few pixels long.
QImage gumpPicture(std::mt19937 &rng)
{
    const int w = 40 + int(rng() % 361), h = 40 + int(rng() % 361);
    QImage img(w, h, QImage::Format_RGB555);
    const int band = 2 + int(rng() % 10);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<quint16 *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = quint16(((x / band) * 3 + (y / 4) * 5) & 0x7FFF);
    }
    return img;
}

const Corpus &landCorpus()
{
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 rng(1);
        QByteArray entry(TArt::LandEntrySize, Qt::Uninitialized);
        const QImage land(TArt::LandSize, TArt::LandSize, QImage::Format_RGB555);
        for (int id = 0; id < 0x4000; ++id) {
            for (int i = 0; i < TArt::LandEntrySize; i += 2)
                qToLittleEndian<quint16>(quint16(rng() & 0x7FFF), entry.data() + i);
            c.add(id, entry, land);
        }
        return c;
    }();
    return corpus;
}

const Corpus &staticCorpus()
{
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 rng(2);
        for (int i = 0; i < 0x4000; ++i) {
            TArt art(nullptr, nullptr, atStatic);
            art.Graphic = staticPicture(rng);
            art.RefreshBuffer();
            c.add(TArt::StaticBase + i, art.Buffer(), art.Graphic);
        }
        return c;
    }();
    return corpus;
}

const Corpus &gumpCorpus()
{
    static const Corpus corpus = [] {
        Corpus c;
        std::mt19937 rng(3);
        for (int id = 0; id < 3000; ++id) {
            TGump gump(0, 0);
            gump.Graphic = gumpPicture(rng);
            gump.RefreshBuffer();
            c.add(id, gump.Buffer(), gump.Graphic, qint32(gump.Graphic.width() << 16 | gump.Graphic.height()));
        }
        return c;
    }();
    return corpus;
}

// Seconds a memcpy of every entry of the corpus takes (best of five): of its
// entry bytes, or of as many bytes as its decoded picture holds.
double memcpySeconds(const Corpus &c, qint32 Entry::*bytes = &Entry::size)
{
    const char *base = c.data.constData();
    const auto by = [&](const Entry &a, const Entry &b) { return a.*bytes < b.*bytes; };
    const qint32 largest = (*std::max_element(c.entries.begin(), c.entries.end(), by)).*bytes;
    // The decoded copy reads from a source of its own: a picture may be
    // larger than its entry, and the corpus may end before it would.
    std::vector<char> source(static_cast<size_t>(largest), 1), target(static_cast<size_t>(largest));
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double start = cpuSeconds();
        for (const Entry &e : c.entries) {
            const char *from = bytes == &Entry::size ? base + e.lookup : source.data();
            std::memcpy(target.data(), from, size_t(e.*bytes));
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
        best = std::min(best, (cpuSeconds() - start));
    }
    return best;
}

void finish(benchmark::State &state, const Corpus &c, double seconds, int passes)
{
    state.SetBytesProcessed(c.bytes * passes);
    state.counters["x_memcpy"] = (seconds / passes) / memcpySeconds(c);
    state.counters["x_memcpy_decoded"] = (seconds / passes) / memcpySeconds(c, &Entry::decoded);
}

// The baseline on its own: a memcpy of every entry.
void BM_Memcpy(benchmark::State &state, const Corpus &(*corpus)())
{
    const Corpus &c = corpus();
    const char *base = c.data.constData();
    std::vector<char> target(
        size_t(std::max_element(c.entries.begin(), c.entries.end(), [](auto &a, auto &b) { return a.size < b.size; })->size));
    for (auto _ : state) {
        for (const Entry &e : c.entries) {
            std::memcpy(target.data(), base + e.lookup, size_t(e.size));
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(c.bytes * qint64(state.iterations()));
}

void BM_ArtDecode(benchmark::State &state, const Corpus &(*corpus)(), TArtType type)
{
    Corpus &c = const_cast<Corpus &>(corpus());
    double seconds = 0;
    int passes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        for (const Entry &e : c.entries) {
            const TIndexOf index(e);
            TArt art(&c.data, &index, type);
            benchmark::DoNotOptimize(art.Graphic.constBits());
        }
        seconds += (cpuSeconds() - start);
        ++passes;
    }
    finish(state, c, seconds, passes);
}

// The share of a decode no decoder avoids: allocating each entry's picture,
// clearing it and freeing it again, without reading the entry.
void BM_PictureAlloc(benchmark::State &state, const Corpus &(*corpus)())
{
    const Corpus &c = corpus();
    std::vector<QSize> sizes;
    for (const Entry &e : c.entries) {
        const char *at = c.data.constData() + e.lookup;
        sizes.emplace_back(qFromLittleEndian<qint16>(at + 4), qFromLittleEndian<qint16>(at + 6));
    }
    double seconds = 0;
    int passes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        for (const QSize &size : sizes) {
            QImage picture(size, QImage::Format_RGB555);
            std::memset(picture.bits(), 0, size_t(picture.sizeInBytes()));
            benchmark::DoNotOptimize(picture.constBits());
        }
        seconds += (cpuSeconds() - start);
        ++passes;
    }
    finish(state, c, seconds, passes);
}

// Decodes a chunk untimed, then times encoding it; the pictures of the whole
// file are never held at once.
template <class Block, class Make> void encodeAll(benchmark::State &state, Corpus &c, Make make)
{
    constexpr size_t kChunk = 256;
    double seconds = 0;
    int passes = 0;
    std::vector<std::unique_ptr<Block>> blocks;
    for (auto _ : state) {
        for (size_t first = 0; first < c.entries.size(); first += kChunk) {
            state.PauseTiming();
            blocks.clear();
            for (size_t i = first; i < std::min(c.entries.size(), first + kChunk); ++i)
                blocks.emplace_back(make(c.entries[i]));
            state.ResumeTiming();
            const double start = cpuSeconds();
            for (auto &b : blocks)
                benchmark::DoNotOptimize(b->GetSize());
            seconds += (cpuSeconds() - start);
        }
        ++passes;
    }
    finish(state, c, seconds, passes);
}

void BM_ArtEncode(benchmark::State &state, const Corpus &(*corpus)(), TArtType type)
{
    Corpus &c = const_cast<Corpus &>(corpus());
    encodeAll<TArt>(state, c, [&](const Entry &e) {
        const TIndexOf index(e);
        return std::make_unique<TArt>(&c.data, &index, type);
    });
}

void BM_GumpDecode(benchmark::State &state)
{
    Corpus &c = const_cast<Corpus &>(gumpCorpus());
    double seconds = 0;
    int passes = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        for (const Entry &e : c.entries) {
            TGump gump(c.data, TIndexOf(e));
            benchmark::DoNotOptimize(gump.Graphic.constBits());
        }
        seconds += (cpuSeconds() - start);
        ++passes;
    }
    finish(state, c, seconds, passes);
}

void BM_GumpEncode(benchmark::State &state)
{
    Corpus &c = const_cast<Corpus &>(gumpCorpus());
    encodeAll<TGump>(state, c, [&](const Entry &e) { return std::make_unique<TGump>(c.data, TIndexOf(e)); });
}

} // namespace

BENCHMARK_CAPTURE(BM_Memcpy, land, landCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArtDecode, land, landCorpus, atLand)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArtEncode, land, landCorpus, atLand)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, static, staticCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArtDecode, static, staticCorpus, atStatic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PictureAlloc, static, staticCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ArtEncode, static, staticCorpus, atStatic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, gump, gumpCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GumpEncode)->Unit(benchmark::kMillisecond);
