// Second-kind patches of 2,000 changed art entries in a full-size art pair:
// creating one against the client comparison plus packing the payload, and
// applying one against writing the changed bytes with one fsync plus hashing
// the target files.
#include "BenchTiming.h"
#include "TessPatch.h"
#include "UClientCompare.h"
#include "UPatchCreate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr int ArtEntries = 0x14000;
constexpr int Changed = 2000;

// Aborts on an open failure or a short write, so a benchmark never runs against a partly written
// file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// Appends one 12-byte index record of three little-endian 32-bit values: the offset into the art
// data, the entry size, and the extra field.
void record(QByteArray &index, qint32 lookup, qint32 size, qint32 extra)
{
    char r[12];
    qToLittleEndian(lookup, r);
    qToLittleEndian(size, r + 4);
    qToLittleEndian(extra, r + 8);
    index.append(r, 12);
}

void copyFolder(const QString &from, const QString &to)
{
    // The destination is cleared first because QFile::copy does not overwrite an existing file and
    // would return false on the second iteration.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            std::abort();
}

// A full-size art pair (0x14000 entries, 0.5 to 1.5 KB each, about 80 MB)
// and a copy in which 2,000 entries changed: half in place, half larger
// (appended).
struct Clients
{
    QTemporaryDir dir;
    QString original = dir.filePath(QStringLiteral("original"));
    QString modified = dir.filePath(QStringLiteral("modified"));
    // The changed entries' positions and bytes as the patch writes them.
    std::vector<std::pair<qint64, QByteArray>> writes;

    Clients()
    {
        // A fixed seed makes the sizes and bytes identical on every run, so payload sizes and
        // ratios are comparable between runs.
        std::mt19937 rng(11);
        QByteArray index, art;
        index.reserve(ArtEntries * 12);
        // Entry sizes range from 512 to 1535 bytes and average about 1024, so this reservation
        // covers the art data without repeated growth.
        art.reserve(qsizetype(ArtEntries) * 1024);
        std::vector<std::pair<qint32, qint32>> places;
        // Entries are laid back to back, so each offset is the art size before that entry's bytes
        // are appended.
        for (int id = 0; id < ArtEntries; ++id) {
            const int size = 512 + int(rng() % 1024);
            places.push_back({qint32(art.size()), size});
            record(index, qint32(art.size()), size, 0);
            for (int i = 0; i < size; ++i)
                art.append(char(rng()));
        }
        QDir().mkpath(original);
        writeFile(original + QStringLiteral("/artidx.mul"), index);
        writeFile(original + QStringLiteral("/art.mul"), art);
        // Both clients get identical hues bytes, so the comparison finds differences only in the
        // art pair.
        writeFile(original + QStringLiteral("/hues.mul"), QByteArray(3000 * 88 / 8 * 8, '\1'));

        QByteArray modIndex = index, modArt = art;
        for (int n = 0; n < Changed; ++n) {
            // With 0x14000 entries and 2,000 changes the step is 40, so the changed ids are 0, 40,
            // 80 and so on up to 79960.
            const int id = int(n * (ArtEntries / Changed));
            const bool grows = n % 2 == 1;
            // Odd n grows the entry by 200 bytes and even n shrinks it by 10; a shrunk entry keeps
            // at least 502 bytes because every size is at least 512.
            const qint32 size = places[size_t(id)].second + (grows ? 200 : -10);
            QByteArray bytes(size, '\0');
            for (char &c : bytes)
                c = char(rng());
            // A grown entry's offset is taken before the append, so it points at the first
            // appended byte; a shrunk entry keeps its old offset.
            const qint32 at = grows ? qint32(modArt.size()) : places[size_t(id)].first;
            // Replacing size bytes with size bytes leaves the art length unchanged, so only grown
            // entries move the end of the file.
            if (grows)
                modArt += bytes;
            else
                modArt.replace(at, size, bytes);
            char r[12];
            qToLittleEndian(at, r);
            qToLittleEndian(size, r + 4);
            qToLittleEndian(qint32(0), r + 8);
            modIndex.replace(qsizetype(id) * 12, 12, QByteArray(r, 12));
            // Writes are pushed in pairs, art bytes first and the index record second, and
            // BM_ApplyPatch relies on this order when it picks the file by index parity.
            writes.push_back({at, bytes});
            writes.push_back({qint64(id) * 12, QByteArray(r, 12)});
        }
        QDir().mkpath(modified);
        writeFile(modified + QStringLiteral("/artidx.mul"), modIndex);
        writeFile(modified + QStringLiteral("/art.mul"), modArt);
        writeFile(modified + QStringLiteral("/hues.mul"), QByteArray(3000 * 88 / 8 * 8, '\1'));
    }
};

Clients &clients()
{
    // Built once on first use, so the roughly 80 MB pair is generated before the first timed part
    // and shared by both benchmarks.
    static Clients c;
    return c;
}

void BM_CreatePatch(benchmark::State &state)
{
    Clients &c = clients();
    double work = 0, baseline = 0;
    qint64 stored = 0;
    for (auto _ : state) {
        // The baseline is timed separately and accumulated, so the ratio compares total patch
        // creation time with total compare-and-pack time over all iterations.
        baseline += BenchTiming::secondsOf([&] {
                        const ClientCompare::TResult r = ClientCompare::Compare(c.original, c.modified);
                        benchmark::DoNotOptimize(r.Kinds.size());
                        // Packing the changed entries' bytes, as the payload must be.
                        QByteArray bytes;
                        for (const auto &[at, b] : c.writes)
                            bytes += b;
                        // compressBound gives the worst-case output size; compress2 then lowers n
                        // to the bytes actually produced.
                        uLongf n = compressBound(uLong(bytes.size()));
                        QByteArray out(qsizetype(n), '\0');
                        compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(bytes.constData()),
                                  uLong(bytes.size()), Z_DEFAULT_COMPRESSION);
                        benchmark::DoNotOptimize(n);
                    }).wall;
        const double seconds = BenchTiming::secondsOf([&] {
                                   const TessPatch::TBytes payload = TessPatch::EncodePayload(BuildPatchPayload(c.original, c.modified));
                                   // Only the last iteration's payload size is kept, because every
                                   // iteration builds the same payload.
                                   stored = qint64(payload.size());
                               }).wall;
        work += seconds;
        // With manual time, only patch creation counts as the iteration time; the baseline only
        // feeds the ratio counter.
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_compare_and_pack"] = work / baseline;
    state.counters["payload_bytes"] = double(stored);
}
BENCHMARK(BM_CreatePatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ApplyPatch(benchmark::State &state)
{
    Clients &c = clients();
    // The payload is built once outside the loop, so the timed apply excludes patch creation.
    const TessPatch::TPayload payload = BuildPatchPayload(c.original, c.modified);
    const QString target = clients().dir.filePath(QStringLiteral("target"));
    const QString plain = clients().dir.filePath(QStringLiteral("plain"));
    double work = 0, baseline = 0, hashing = 0;
    for (auto _ : state) {
        // Both folders are recopied from the original on every iteration, because the previous
        // iteration already changed them.
        copyFolder(c.original, plain);
        copyFolder(c.original, target);
        // The copies on disk first: an fsync in the timed part must not pay for writing them.
        ::sync();
        baseline += BenchTiming::secondsOf([&] {
                        // The changed bytes written where they go, one fsync, and the target files hashed once.
                        const int art = ::open((plain + QStringLiteral("/art.mul")).toLocal8Bit().constData(), O_RDWR);
                        const int idx = ::open((plain + QStringLiteral("/artidx.mul")).toLocal8Bit().constData(), O_RDWR);
                        for (size_t i = 0; i < c.writes.size(); ++i) {
                            const auto &[at, bytes] = c.writes[i];
                            // Even entries go to art.mul and odd entries to artidx.mul; grown
                            // entries lie past the original end of the file, so pwrite extends it.
                            if (::pwrite(i % 2 == 0 ? art : idx, bytes.constData(), size_t(bytes.size()), off_t(at)) != bytes.size())
                                std::abort();
                        }
                        ::fsync(art);
                        ::fsync(idx);
                        ::close(art);
                        ::close(idx);
                        for (const char *name : {"/art.mul", "/artidx.mul"})
                            benchmark::DoNotOptimize(TessPatch::Sha256OfFile((plain + QLatin1String(name)).toStdString()));
                    }).wall;
        // The apply must hash the targets twice: before it writes (is this the
        // original?) and after (is the result the recorded one?).
        hashing += BenchTiming::secondsOf([&] {
                       // The plain files are hashed once more after the baseline, so baseline plus
                       // hashing covers the two hash passes an apply performs.
                       for (const char *name : {"/art.mul", "/artidx.mul"})
                           benchmark::DoNotOptimize(TessPatch::Sha256OfFile((plain + QLatin1String(name)).toStdString()));
                   }).wall;
        const double seconds = BenchTiming::secondsOf([&] {
                                   // Any outcome other than Applied aborts, so the reported time
                                   // is always that of a completed apply.
                                   if (TessPatch::Apply(payload, target.toStdString()) != TessPatch::TOutcome::Applied)
                                       std::abort();
                               }).wall;
        work += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio_to_write_fsync_and_hash"] = work / baseline;
    // The second ratio compares the apply with a baseline that also pays for hashing twice.
    state.counters["ratio_to_write_fsync_and_hash_twice"] = work / (baseline + hashing);
}
BENCHMARK(BM_ApplyPatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
