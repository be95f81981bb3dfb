// Writers killed with SIGKILL at many points: the files read back exactly as
// before or exactly as after, never mixed; a patch run reads back as before.
// The same writers on a full disk, failing at each of their writes: the
// folder is exactly as before or exactly as after, nothing left behind.
#include "DataFile.h"
#include "KillSwitch.h"
#include "TestFiles.h"
#include "UArtProvider.h"
#include "UBufferedStreams.h"
#include "UCreateMap.h"
#include "ULocalization.h"
#include "UMassImport.h"
#include "UMultiMap.h"
#include "UPatchCreate.h"
#include "UPictureExport.h"
#include "URawProvider.h"
#include "USkerrow.h"
#include "USkerrowJournal.h"
#include "UStaticsDefrag.h"
#include "UStream.h"
#include "UUopDefragment.h"
#include "UUopFile.h"
#include "UUopPairs.h"
#include "UUopProviders.h"
#include "UVerdata.h"
#include "UVerdataMerge.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <gtest/gtest.h>

using namespace TestFiles;
using namespace KillSwitch;

namespace {

// Enough points to hit every phase of the writers; each costs a fork.
constexpr int MostKillPoints = 32;
// Each file-size limit costs a fork as well, so this caps the write-error sweep the same way.
constexpr int MostFileLimits = 32;

// Deterministic filler: byte i is seed + 7i modulo 256, so pattern(3, 1) is 01 08 0F. Different
// seeds give different bytes, so a moved or mixed-up entry shows.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((seed + i * 7) & 0xFF);
    return b;
}

// One 12-byte index record (lookup, size, extra); the preparers rely on that size when they copy
// records by offset.
QByteArray record(qint32 lookup, qint32 size, qint32 extra = 0)
{
    return indexRecord(lookup, size, extra);
}

// One sweep: `prepare` writes the before-state into a fresh directory,
// `operation` changes it, `check` judges the directory after a kill. The
// operation is first run to its end to count its calls and to learn the after-state.
struct Sweep
{
    const char *name;
    std::function<void(const QString &dir)> prepare;
    std::function<void(const QString &dir)> operation;
    // Returns an empty string when the state is acceptable.
    std::function<QString(const QString &dir, const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)> check;
};

// What differs from both states, for the failure message.
QString differences(const QMap<QString, QByteArray> &now, const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    // Lists only the files matching neither state, with their sizes or "missing", to show what a
    // failing run left behind.
    QStringList out;
    QStringList names = now.keys() + before.keys() + after.keys();
    names.removeDuplicates();
    for (const QString &n : names) {
        // Presence is compared as well as bytes, because value() returns an empty array for a
        // missing file and would otherwise equate it with an empty one.
        const bool asBefore = now.contains(n) == before.contains(n) && now.value(n) == before.value(n);
        const bool asAfter = now.contains(n) == after.contains(n) && now.value(n) == after.value(n);
        if (!asBefore && !asAfter)
            out << QStringLiteral("%1 (%2 bytes, %3 before, %4 after)")
                       .arg(n)
                       .arg(now.contains(n) ? QString::number(now.value(n).size()) : QStringLiteral("missing"))
                       .arg(before.contains(n) ? QString::number(before.value(n).size()) : QStringLiteral("missing"))
                       .arg(after.contains(n) ? QString::number(after.value(n).size()) : QStringLiteral("missing"));
    }
    return out.join(QStringLiteral(", "));
}

// Three passes over fresh copies of the before-state: a full run to learn the call count and the
// after-state, a kill at each chosen call, and a file-size limit inside each recorded write.
void runSweep(const Sweep &s)
{
    QTemporaryDir root;
    const QString full = root.filePath(QStringLiteral("full"));
    QDir().mkpath(full);
    s.prepare(full);
    const auto before = Snapshot(full);
    // Limit -1 runs the operation to its end. That single run defines "after", so each operation
    // must produce the same bytes every time, as the fixed map seed does.
    const long total = RunChild([&] { s.operation(full); }, -1);
    ASSERT_GT(total, 0) << s.name;
    const auto after = Snapshot(full);
    // If the operation changed nothing, no kill could reveal a mixed state.
    ASSERT_NE(before, after) << s.name << ": the operation changed nothing";

    const QList<long> points = KillPoints(total, MostKillPoints);
    int killed = 0;
    for (long k : points) {
        const QString dir = root.filePath(QStringLiteral("k%1").arg(k));
        QDir().mkpath(dir);
        s.prepare(dir);
        // Every kill point lies within the counted total, so each child is expected to be killed;
        // `killed` counts those that were.
        if (RunChild([&] { s.operation(dir); }, k) == -1)
            ++killed;
        const QString problem = s.check(dir, before, after);
        EXPECT_TRUE(problem.isEmpty()) << s.name << " killed after call " << k << " of " << total << ": " << problem.toStdString();
        QDir(dir).removeRecursively();
    }
    std::printf("kill sweep %s: %ld file-changing calls, %d kill points, %d killed\n", s.name, total, int(points.size()), killed);
    EXPECT_GT(killed, 0) << s.name;

    // A full disk: the file size limit falls inside one write after the
    // other. The process lives on and must undo what it began, so the
    // whole folder (temporary files included) is as before or as after.
    const QString recorded = root.filePath(QStringLiteral("recorded"));
    QDir().mkpath(recorded);
    s.prepare(recorded);
    // One recorded run in its own folder learns where the writes go. FileLimits then places one
    // size limit inside each of them.
    const QList<qint64> limits = FileLimits(RecordWrites([&] { s.operation(recorded); }), MostFileLimits);
    int failed = 0;
    for (qint64 limit : limits) {
        const QString dir = root.filePath(QStringLiteral("w%1").arg(limit));
        QDir().mkpath(dir);
        s.prepare(dir);
        const bool ended = RunChildWithFileLimit([&] { s.operation(dir); }, limit);
        if (!ended)
            ++failed;
        const auto now = Snapshot(dir);
        EXPECT_TRUE(now == before || now == after)
            << s.name << " with files limited to " << limit << " bytes (" << (ended ? "ended" : "failed")
            << "): " << (now == before || now == after ? std::string() : differences(now, before, after).toStdString());
        // A run that reported an error must leave the folder exactly as before, temporary files
        // included.
        if (!ended) {
            EXPECT_TRUE(now == before) << s.name << " failed with files limited to " << limit
                                       << " bytes but changed the folder: " << differences(now, before, before).toStdString();
        }
        QDir(dir).removeRecursively();
    }
    std::printf("write-error sweep %s: %d size limits, %d failed\n", s.name, int(limits.size()), failed);
    // At least one limit must make the operation fail, or the sweep never exercised an error path.
    EXPECT_GT(failed, 0) << s.name;
}

// Each file exactly as before or exactly as after (temporary files aside).
QString wholeFiles(const QString &dir, const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after,
                   const QStringList &names)
{
    // Only the named files are judged, so temporary files left by a kill do not count.
    const auto now = Snapshot(dir);
    for (const QString &n : names) {
        const bool wasBefore = now.value(n) == before.value(n) && now.contains(n) == before.contains(n);
        const bool isAfter = now.value(n) == after.value(n) && now.contains(n) == after.contains(n);
        if (!wasBefore && !isAfter)
            return QStringLiteral("%1 is neither as before nor as after (%2 bytes)").arg(n).arg(now.value(n).size());
    }
    return {};
}

// Every used entry of an index/data pair with its bytes.
QMap<int, QByteArray> entries(const QString &idx, const QString &data)
{
    // Maps each used id to its bytes. Two pairs then compare equal when their entries do, wherever
    // the bytes sit in the data file, which is how a defragment can move data yet read back the
    // same.
    QMap<int, QByteArray> out;
    TRawIndexedProvider p(data, true, idx);
    for (int id = 0; id < p.IndexCount(); ++id) {
        if (!p.Exists(id))
            continue;
        std::unique_ptr<TMulBlock> b(p.GetBlock(id));
        b->ClearEvents();
        out.insert(id, static_cast<TRawBlock *>(b.get())->Bytes);
    }
    return out;
}

QString sameEntries(const QString &dir, const QMap<int, QByteArray> &expected, const char *idx, const char *data)
{
    // Any error while reading becomes the failure message, so a half-written pair that cannot be
    // read fails the check instead of ending the test.
    try {
        const auto now = entries(QDir(dir).filePath(QString::fromLatin1(idx)), QDir(dir).filePath(QString::fromLatin1(data)));
        if (now != expected)
            return QStringLiteral("the entries read back differently");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST(KillSweeps, WholeFileWritersLeaveTheOldOrTheNewFile)
{
    runSweep({"localization",
              [](const QString &dir) {
                  // The before-state is one entry; the after-state's 2000 entries make the save
                  // large enough to take several file calls.
                  writeAll(dir + QStringLiteral("/cliloc.enu"), encodeLocalization({{1, 0, QStringLiteral("old")}}, QStringLiteral("old")));
              },
              [](const QString &dir) {
                  QList<TLocalizationEntry> list;
                  for (int i = 0; i < 2000; ++i)
                      list.append({i, quint8(i & 1), QStringLiteral("entry %1").arg(i)});
                  saveLocalizationFile(dir + QStringLiteral("/cliloc.enu"), list);
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("cliloc.enu")});
              }});

    runSweep({"multimap",
              [](const QString &dir) { writeAll(dir + QStringLiteral("/multimap.rle"), le32(1) + le32(1) + QByteArray(1, '\x81')); },
              [](const QString &dir) {
                  // Setting every (1 + y % 5)-th pixel varies each row, so the saved file is more
                  // than a trivial run.
                  QImage picture = TMultiMap::createPicture(300, 200);
                  for (int y = 0; y < 200; ++y)
                      for (int x = 0; x < 300; x += 1 + y % 5)
                          picture.setPixel(x, y, 1);
                  TMultiMap map;
                  map.setBitmap(picture);
                  map.saveToFile(dir + QStringLiteral("/multimap.rle"));
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("multimap.rle")});
              }});

    runSweep({"verdata merge",
              [](const QString &dir) {
                  TMemoryStream a, b;
                  std::vector<std::unique_ptr<TVerdataIndex>> headers;
                  std::vector<std::unique_ptr<TRawBlock>> blocks;
                  std::vector<TVerdataIndex *> ha, hb;
                  std::vector<const TMulBlock *> ba, bb;
                  // 300 blocks with FileID alternating 4 and 12, the first 150 in a.mul and the
                  // rest in b.mul. Sizes of 50 to 66 bytes and per-block seeds keep the entries
                  // distinct.
                  for (int i = 0; i < 300; ++i) {
                      headers.push_back(std::make_unique<TVerdataIndex>());
                      headers.back()->FileID = quint8(i % 2 ? 4 : 12);
                      headers.back()->BlockID = i;
                      blocks.push_back(std::make_unique<TRawBlock>(pattern(50 + i % 17, i)));
                      (i < 150 ? ha : hb).push_back(headers.back().get());
                      (i < 150 ? ba : bb).push_back(blocks.back().get());
                  }
                  WriteVerdataBlock(a, ha, ba);
                  WriteVerdataBlock(b, hb, bb);
                  writeAll(dir + QStringLiteral("/a.mul"), a.bytes());
                  writeAll(dir + QStringLiteral("/b.mul"), b.bytes());
                  writeAll(dir + QStringLiteral("/verdata.mul"), QByteArray("old merge"));
              },
              [](const QString &dir) {
                  // Merged in the order b then a, replacing the placeholder verdata.mul.
                  MergeVerdata({dir + QStringLiteral("/b.mul"), dir + QStringLiteral("/a.mul")}, dir + QStringLiteral("/verdata.mul"));
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("verdata.mul")});
              }});

    runSweep({"map generation",
              [](const QString &dir) {
                  for (const char *n : {"/map2.mul", "/staidx2.mul", "/statics2.mul"})
                      writeAll(dir + QString::fromLatin1(n), QByteArray("old"));
              },
              [](const QString &dir) {
                  TCreateMapOptions o;
                  o.Directory = dir;
                  o.Width = 128;
                  o.Height = 64;
                  o.Suffix = 2;
                  o.Seed = 9;
                  // The fixed seed makes every child generate the same map, which the single
                  // after-state requires.
                  GenerateMap(o);
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after,
                                    {QStringLiteral("map2.mul"), QStringLiteral("staidx2.mul"), QStringLiteral("statics2.mul")});
              }});
}

TEST(KillSweeps, ContainerPairSettingsAndPictureWritersLeaveTheOldOrTheNewFiles)
{
    // 40 art entries of a few kilobytes, packed into a container once.
    auto prepareContainer = [](const QString &dir) {
        std::vector<TUopNewEntry> list;
        // 40 entries with ids 0, 3, …, 117 and sizes 2000 + 50·id bytes.
        for (int id = 0; id < 40; ++id)
            list.push_back({UopEntryHash(TUopKind::Art, id * 3), pattern(2000 + id * 50, id), 0});
        WriteUopFile(dir + QStringLiteral("/artLegacyMUL.uop"), list, 16);
    };
    runSweep({"container to index and data",
              [&](const QString &dir) {
                  prepareContainer(dir);
                  writeAll(dir + QStringLiteral("/art.mul"), QByteArray("old data"));
              },
              [](const QString &dir) {
                  UnpackUop(dir + QStringLiteral("/artLegacyMUL.uop"), dir + QStringLiteral("/artidx.mul"),
                            dir + QStringLiteral("/art.mul"), TUopKind::Art, 0, 200);
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("art.mul"), QStringLiteral("artidx.mul")});
              }});

    runSweep({"index and data to container",
              [&](const QString &dir) {
                  QByteArray index, data;
                  for (int id = 0; id < 40; ++id) {
                      // Entries are stored back to back: each lookup is the data size so far.
                      index += record(qint32(data.size()), 1500 + id * 40, 0);
                      data += pattern(1500 + id * 40, id);
                  }
                  writeAll(dir + QStringLiteral("/artidx.mul"), index);
                  writeAll(dir + QStringLiteral("/art.mul"), data);
                  writeAll(dir + QStringLiteral("/artLegacyMUL.uop"), QByteArray("old container"));
              },
              [](const QString &dir) {
                  PackUop(dir + QStringLiteral("/artidx.mul"), dir + QStringLiteral("/art.mul"), dir + QStringLiteral("/artLegacyMUL.uop"),
                          TUopKind::Art, 0);
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("artLegacyMUL.uop")});
              }});

    runSweep({"settings file",
              [](const QString &dir) {
                  TDataFile file(dir + QStringLiteral("/tessarine.dat"));
                  for (int i = 0; i < 9; ++i)
                      file.WriteString(QStringLiteral("Paths"), QStringLiteral("Path%1").arg(i),
                                       QStringLiteral("C:\\client\\file%1.mul").arg(i));
              },
              [](const QString &dir) {
                  TDataFile file(dir + QStringLiteral("/tessarine.dat"));
                  // Path3 grows to 3000 characters, so the saved settings file is rewritten much
                  // larger than before.
                  file.WriteString(QStringLiteral("Paths"), QStringLiteral("Path3"), QString(3000, u'x'));
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("tessarine.dat")});
              }});

    runSweep({"picture export", [](const QString &dir) { writeAll(dir + QStringLiteral("/art-0x4000.png"), QByteArray("old picture")); },
              [](const QString &dir) {
                  QImage picture(200, 150, QImage::Format_RGB555);
                  for (int y = 0; y < 150; ++y)
                      for (int x = 0; x < 200; ++x)
                          picture.setPixel(x, y, qRgb((x * 37 + y) & 0xFF, (y * 11) & 0xFF, (x ^ y) & 0xFF));
                  PictureExport::WritePicture(picture, dir + QStringLiteral("/art-0x4000.png"), QStringLiteral("png"));
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("art-0x4000.png")});
              }});
}

TEST(KillSweeps, DefragmentsKeepEveryEntryReadable)
{
    // 60 entries with gaps between them and a shared run, some unused; then
    // `unusedTail` unused records, which make the index larger than the data
    // (so that a full disk can first meet the index).
    auto preparePair = [](const QString &dir, const char *idx, const char *data, int itemSize, int unusedTail = 0) {
        // The data starts with 10 filler bytes, and each entry is followed by 5 more, which leaves
        // gaps for the defragment to close. Ids with id % 7 == 3 are unused. Entry sizes are
        // itemSize·(1 + id % 4): id 5 with itemSize 11 is 22 bytes.
        QByteArray index, bytes = pattern(10, 99);
        for (int id = 0; id < 60; ++id) {
            if (id % 7 == 3) {
                index += record(-1, 0);
                continue;
            }
            const int n = itemSize * (1 + id % 4);
            index += record(qint32(bytes.size()), n, id);
            bytes += pattern(n, id) + pattern(5, 1);
        }
        // Record 59 was unused (59 % 7 == 3). Copying record 1's 12 bytes over it makes both point
        // at one data run.
        index.replace(12 * 59, 12, index.mid(12 * 1, 12)); // entry 59 shares entry 1's run
        for (int i = 0; i < unusedTail; ++i)
            index += record(-1, 0);
        writeAll(dir + u'/' + QLatin1String(idx), index);
        writeAll(dir + u'/' + QLatin1String(data), bytes);
    };

    QTemporaryDir reference;
    preparePair(reference.path(), "soundidx.mul", "sound.mul", 11, 400);
    // The expected entries come from an identical prepared pair. A defragment rewrites the files
    // but keeps every entry, so the check compares entries rather than bytes.
    const auto soundEntries = entries(reference.filePath(QStringLiteral("soundidx.mul")), reference.filePath(QStringLiteral("sound.mul")));
    runSweep({"raw defragment", [&](const QString &dir) { preparePair(dir, "soundidx.mul", "sound.mul", 11, 400); },
              [](const QString &dir) {
                  TRawIndexedProvider p(dir + QStringLiteral("/sound.mul"), false, dir + QStringLiteral("/soundidx.mul"));
                  p.Defragment();
              },
              [&](const QString &dir, const auto &, const auto &) { return sameEntries(dir, soundEntries, "soundidx.mul", "sound.mul"); }});

    // Statics get no unused tail, so their index stays smaller than the data.
    preparePair(reference.path(), "staidx0.mul", "statics0.mul", 7);
    const auto staticsEntries =
        entries(reference.filePath(QStringLiteral("staidx0.mul")), reference.filePath(QStringLiteral("statics0.mul")));
    runSweep(
        {"statics defragment", [&](const QString &dir) { preparePair(dir, "staidx0.mul", "statics0.mul", 7); },
         [](const QString &dir) {
             TBufferedReader index(new TFileStream(dir + QStringLiteral("/staidx0.mul"), TFileStream::Mode::ReadWriteShared), true);
             TFileStream statics(dir + QStringLiteral("/statics0.mul"), TFileStream::Mode::ReadWriteShared);
             DefragmentStatics(index, statics);
         },
         [&](const QString &dir, const auto &, const auto &) { return sameEntries(dir, staticsEntries, "staidx0.mul", "statics0.mul"); }});
}

TEST(KillSweeps, AContainerDefragmentLeavesTheOldOrThePackedFile)
{
    // 60 entries (2.7 MB, so the copy takes several writes) over three block
    // tables; every third one moved to the end
    // of the file, as a store that no longer fits leaves it.
    const auto prepare = [](const QString &dir) {
        std::vector<TUopNewEntry> list;
        for (int id = 0; id < 60; ++id)
            list.push_back({UopEntryHash(TUopKind::Art, id), pattern(30000 + id * 500, id), 1000 + id});
        const QString path = dir + QStringLiteral("/artLegacyMUL.uop");
        WriteUopFile(path, list, 25);
        QByteArray bytes = readAll(path);
        const std::vector<TUopEntry> stored = TUopFile(path).Entries();
        // Every third entry (0, 3, 6, …) is copied, header and data, to the end of the file. Its
        // record's 64-bit little-endian offset is patched to the copy, leaving the old bytes
        // unused in place.
        for (size_t i = 0; i < stored.size(); i += 3) {
            const TUopEntry &e = stored[i];
            const qint64 moved = bytes.size();
            bytes += bytes.mid(e.Offset, e.HeaderLength + e.StoredSize);
            qToLittleEndian<qint64>(moved, bytes.data() + e.RecordPos);
        }
        writeAll(path, bytes);
    };
    runSweep({"container defragment", prepare,
              [](const QString &dir) {
                  const QString path = dir + QStringLiteral("/artLegacyMUL.uop");
                  TFileStream file(path, TFileStream::Mode::ReadWriteShared);
                  DefragmentUopFile(file, path);
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  return wholeFiles(dir, before, after, {QStringLiteral("artLegacyMUL.uop")});
              }});
}

TEST(KillSweeps, AKilledPatchRunIsUndoneByTheJournal)
{
    QByteArray payload;
    {
        std::vector<std::unique_ptr<TVerdataIndex>> headers;
        std::vector<std::unique_ptr<TRawBlock>> blocks;
        std::vector<TVerdataIndex *> h;
        std::vector<const TMulBlock *> b;
        auto add = [&](quint8 kind, qint32 block, const QByteArray &bytes) {
            headers.push_back(std::make_unique<TVerdataIndex>());
            headers.back()->FileID = kind;
            headers.back()->BlockID = block;
            blocks.push_back(std::make_unique<TRawBlock>(bytes));
            h.push_back(headers.back().get());
            b.push_back(blocks.back().get());
        };
        // Art blocks 0, 5, …, 25 against a 20-record index of 40-byte slots: 20 and 25 lie past
        // the index, and sizes 20, 29 and 38 fit a slot while 47, 56 and 65 do not. Tile data
        // blocks 0x4000 to 0x4005 are 37 bytes each.
        for (int i = 0; i < 6; ++i) {
            add(4, i * 5, pattern(20 + i * 9, i));    // art: in place, appended, index grown
            add(30, 0x4000 + i, pattern(37, 50 + i)); // tile data, in place
        }
        TMemoryStream out;
        WriteVerdataBlock(out, h, b);
        payload = out.bytes();
    }
    auto prepare = [&](const QString &dir) {
        QByteArray index, art;
        for (int id = 0; id < 20; ++id) {
            index += record(qint32(art.size()), 40, 0);
            art += pattern(40, id + 100);
        }
        writeAll(dir + QStringLiteral("/artidx.mul"), index);
        writeAll(dir + QStringLiteral("/art.mul"), art);
        writeAll(dir + QStringLiteral("/tiledata.mul"), pattern(428036 + 16 * 37, 3));
        // The program is 500 bytes of filler, then the payload, then le32(500), the offset at
        // which the payload begins.
        writeAll(dir + QStringLiteral("/Patch.exe"), pattern(500, 1) + payload + le32(500));
    };
    auto apply = [](const QString &dir) { ApplyPatchProgram(dir + QStringLiteral("/Patch.exe"), dir, nullptr, nullptr); };
    runSweep({"patch application", prepare, apply, [&](const QString &dir, const auto &before, const auto &after) {
                  const auto now = Snapshot(dir);
                  // A finished run passes as is. Anything else, including a kill before the first
                  // change, must come back exactly as before once the journal is played back.
                  if (now == after)
                      return QString();
                  // The next start plays the journal back first.
                  try {
                      TPatchJournal::Recover(dir);
                  } catch (const std::exception &e) {
                      return QString::fromUtf8(e.what());
                  }
                  return Snapshot(dir) == before ? QString()
                                                 : QStringLiteral("the client files differ from before after playing back the journal");
              }});
}

TEST(KillSweeps, AKilledSecondKindPatchRunIsUndoneByItsJournal)
{
    // The original: an art pair, hues, and a file the patch removes; the
    // modified client changes entries in place and appended, grows the
    // index, changes hue bytes, adds a file and removes one.
    QTemporaryDir sources;
    const QString original = sources.filePath(QStringLiteral("original")), modified = sources.filePath(QStringLiteral("modified"));
    auto writeOriginal = [](const QString &dir) {
        QByteArray index, art;
        for (int id = 0; id < 20; ++id) {
            index += record(qint32(art.size()), 40, id);
            art += pattern(40, id + 100);
        }
        writeAll(dir + QStringLiteral("/artidx.mul"), index);
        writeAll(dir + QStringLiteral("/art.mul"), art);
        writeAll(dir + QStringLiteral("/hues.mul"), pattern(3000, 7));
        writeAll(dir + QStringLiteral("/old.txt"), pattern(300, 8));
    };
    QDir().mkpath(original);
    QDir().mkpath(modified);
    writeOriginal(original);
    writeOriginal(modified);
    {
        TRawIndexedProvider p(modified + QStringLiteral("/art.mul"), false, modified + QStringLiteral("/artidx.mul"));
        // The modified client replaces art ids 0, 5, …, 25 with 20- to 65-byte blocks. The
        // original's 20-record index of 40-byte entries makes some fit, some grow, and 20 and 25
        // extend the index.
        for (int i = 0; i < 6; ++i) {
            TRawBlock block(pattern(20 + i * 9, i));
            p.SetBlock(i * 5, &block);
        }
    }
    QByteArray hues = readAll(modified + QStringLiteral("/hues.mul"));
    // Two hue ranges change: bytes 100 to 149 and 2000 to 2009.
    hues.replace(100, 50, pattern(50, 9));
    hues.replace(2000, 10, pattern(10, 10));
    writeAll(modified + QStringLiteral("/hues.mul"), hues);
    writeAll(modified + QStringLiteral("/new.txt"), pattern(500, 11));
    QFile::remove(modified + QStringLiteral("/old.txt"));
    // The payload is the difference between the two folders, so applying it to a copy of the
    // original must produce the modified folder.
    const TessPatch::TBytes payload = TessPatch::EncodePayload(BuildPatchPayload(original, modified));
    const QByteArray program =
        pattern(500, 1) + QByteArray(reinterpret_cast<const char *>(payload.data()), qsizetype(payload.size())) + le32(500);

    auto prepare = [&](const QString &dir) {
        writeOriginal(dir);
        writeAll(dir + QStringLiteral("/Patch.exe"), program);
    };
    auto apply = [](const QString &dir) { TessPatch::ApplyProgram((dir + QStringLiteral("/Patch.exe")).toStdString(), dir.toStdString()); };
    runSweep({"second-kind patch application", prepare, apply, [&](const QString &dir, const auto &before, const auto &after) {
                  if (Snapshot(dir) == after)
                      return QString();
                  // The next start plays the journal back first.
                  try {
                      TessPatch::RecoverJournal(dir.toStdString());
                  } catch (const std::exception &e) {
                      return QString::fromUtf8(e.what());
                  }
                  // differences against before twice lists every file not restored by the journal.
                  return Snapshot(dir) == before ? QString()
                                                 : QStringLiteral("the client files differ from before after playing back the journal: ") +
                                                       differences(Snapshot(dir), before, before);
              }});
}

namespace {

// Pictures for art 0x4000..: every third replaces a used entry, the rest are new.
void writePictures(const QString &folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage image(20 + i % 30, 30 + i % 17, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 9 + i) & 0xFF, (y * 5) & 0xFF, 0x80));
        // Files are named by hex id, 0x4000 + 3i: i = 2 gives 0x4006.png. Sizes vary from 20×30
        // upward.
        image.save(QStringLiteral("%1/0x%2.png").arg(folder).arg(0x4000 + i * 3, 0, 16));
    }
}

// Every entry of a container by hash, unpacked.
QMap<quint64, QByteArray> containerEntries(const QString &path)
{
    TUopFile uop(path);
    QMap<quint64, QByteArray> out;
    // Keyed by hash and unpacked through ReadEntry, so two containers compare by content, not by
    // layout or stamps.
    for (const TUopEntry &e : uop.Entries())
        out.insert(e.Hash, uop.ReadEntry(e));
    return out;
}

void importFolder(TIndexedMulProvider &p, const QString &folder)
{
    // Plans the folder, checks the plan against the provider, then imports; Check runs before any
    // file is touched.
    MassImport::TPlan plan = MassImport::PlanFolder(folder, MassImport::TKind::Art);
    MassImport::Check(plan, p);
    MassImport::Import(plan, p);
}

} // namespace

TEST(KillSweeps, AMassImportLeavesTheOldOrTheNewEntries)
{
    // A pair: entries as before or as after; the index file byte for byte.
    auto preparePair = [](const QString &dir) {
        QByteArray index, art;
        // The index covers ids 0 to 0x4027. Only even ids from 0x4000 hold 40-byte entries; all
        // others are unused records.
        for (int id = 0; id < 0x4000 + 40; ++id) {
            if (id < 0x4000 || id % 2) {
                index += record(-1, 0, 0);
                continue;
            }
            index += record(qint32(art.size()), 40, 0);
            art += pattern(40, id);
        }
        writeAll(dir + QStringLiteral("/artidx.mul"), index);
        writeAll(dir + QStringLiteral("/art.mul"), art);
        writePictures(dir + QStringLiteral("/pictures"), 30);
    };
    QTemporaryDir reference;
    preparePair(reference.path());
    // The expected before and after entries come from running the import once in a reference
    // folder, since the entries are judged rather than art.mul's bytes.
    const auto entriesBefore = entries(reference.filePath(QStringLiteral("artidx.mul")), reference.filePath(QStringLiteral("art.mul")));
    {
        TArtProvider p(reference.filePath(QStringLiteral("art.mul")), false, reference.filePath(QStringLiteral("artidx.mul")));
        importFolder(p, reference.filePath(QStringLiteral("pictures")));
    }
    const auto entriesAfter = entries(reference.filePath(QStringLiteral("artidx.mul")), reference.filePath(QStringLiteral("art.mul")));
    runSweep({"mass import", preparePair,
              [](const QString &dir) {
                  TArtProvider p(dir + QStringLiteral("/art.mul"), false, dir + QStringLiteral("/artidx.mul"));
                  importFolder(p, dir + QStringLiteral("/pictures"));
              },
              [&](const QString &dir, const auto &before, const auto &after) {
                  // The index must match byte for byte before the entries are compared.
                  const QString problem = wholeFiles(dir, before, after, {QStringLiteral("artidx.mul")});
                  if (!problem.isEmpty())
                      return problem;
                  const bool wasBefore = sameEntries(dir, entriesBefore, "artidx.mul", "art.mul").isEmpty();
                  return wasBefore || sameEntries(dir, entriesAfter, "artidx.mul", "art.mul").isEmpty()
                             ? QString()
                             : QStringLiteral("the entries are neither as before nor as after");
              }});

    // A container: the old file or the imported one, whole.
    runSweep({"mass import into a container",
              [](const QString &dir) {
                  std::vector<TUopNewEntry> list;
                  // 20 entries at even ids from 0x4000, each four zero bytes followed by 300
                  // pattern bytes.
                  for (int id = 0x4000; id < 0x4000 + 40; id += 2)
                      list.push_back({UopEntryHash(TUopKind::Art, id), QByteArray(4, '\0') + pattern(300, id), 0});
                  WriteUopFile(dir + QStringLiteral("/artLegacyMUL.uop"), list, 16);
                  writePictures(dir + QStringLiteral("/pictures"), 30);
              },
              [](const QString &dir) {
                  TUopArtProvider p(dir + QStringLiteral("/artLegacyMUL.uop"), false);
                  importFolder(p, dir + QStringLiteral("/pictures"));
              },
              [](const QString &dir, const auto &before, const auto &after) {
                  // Stores stamp each data header with the time of the save,
                  // so a finished run is compared by its entries.
                  const QString name = QStringLiteral("artLegacyMUL.uop");
                  if (Snapshot(dir).value(name) == before.value(name))
                      return QString();
                  QTemporaryDir finished;
                  // containerEntries reads from a path, so the finished bytes are written to a
                  // temporary folder and compared entry by entry.
                  writeAll(finished.filePath(name), after.value(name));
                  try {
                      return containerEntries(dir + u'/' + name) == containerEntries(finished.filePath(name))
                                 ? QString()
                                 : QStringLiteral("%1 is neither as before nor as after").arg(name);
                  } catch (const std::exception &e) {
                      return QString::fromUtf8(e.what());
                  }
              }});
}
