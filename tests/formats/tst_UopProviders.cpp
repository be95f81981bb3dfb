// Art and gump providers over UOP containers, and the map container as one stream.
#include "FormatFixtures.h"
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UMulError.h"
#include "UStream.h"
#include "UUopDefragment.h"
#include "UUopFile.h"
#include "UUopMapStream.h"
#include "UUopPairs.h"
#include "UUopProviders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace FormatFixtures;
using namespace TestFiles;

namespace {

// Builds eight bytes from two le32 calls, the low 32 bits first and then the high 32, so
// 0x0102030405060708 becomes le32(0x05060708) followed by le32(0x01020304).
QByteArray le64(quint64 v)
{
    return le32(qint32(quint32(v))) + le32(qint32(quint32(v >> 32)));
}

// Adler-32 of the whole array, seeded with zlib's starting value adler32(0, nullptr, 0). The tests
// compare record HeaderAdler fields against this value.
quint32 adler(const QByteArray &b)
{
    return quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

QByteArray deflate7(const QByteArray &plain)
{
    uLongf n = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), 7);
    out.resize(qsizetype(n));
    return out;
}

// Inflates into a buffer of exactly `size` bytes. Any result other than Z_OK, including output
// that does not fit, returns an empty array, so a bad entry fails the comparison instead of
// yielding a partial buffer.
QByteArray inflate(const QByteArray &stored, int size)
{
    QByteArray out(size, '\0');
    uLongf n = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(stored.constData()), uLong(stored.size())) !=
        Z_OK)
        return {};
    return out;
}

// One table slot of a hand-made container; no value is an unused slot.
struct Slot
{
    // The 64-bit name hash written into the slot's record; the providers find entries by this
    // value.
    quint64 Hash = 0;
    // The uncompressed entry bytes; their size goes in the record's plain-size field.
    QByteArray Plain;
    qint16 Compression = 0;
};

// A container laid out table by table, each table followed by its entries.
QByteArray container(const std::vector<std::vector<std::optional<Slot>>> &tables, int capacity)
{
    const QByteArray dataHeader = le16(3) + le16(8) + le64(0x0102030405060708ull);
    // Counts the present slots across all tables; the header stores this total as its file count.
    int files = 0;
    for (const auto &t : tables)
        for (const auto &s : t)
            files += s ? 1 : 0;
    // Header: three fixed words, then the 64-bit offset 40 of the first table, the slot capacity
    // per table and the file count, 28 bytes in all.
    QByteArray out = le32(0x0050594D) + le32(4) + le32(qint32(0xFD23EC43)) + le64(40) + le32(capacity) + le32(files);
    // Zero padding to 40 bytes, so the first table starts exactly at the offset the header names.
    out += QByteArray(40 - out.size(), '\0');
    for (size_t ti = 0; ti < tables.size(); ++ti) {
        // Remembers where this table begins, so its next-table field at table + 4 can be patched
        // once the table's entries are written.
        const qsizetype table = out.size();
        int used = 0;
        for (const auto &s : tables[ti])
            used += s ? 1 : 0;
        // Table header: the used count, then a 64-bit next-table offset left at 0. A zero offset
        // ends the chain, so only the last table keeps it.
        out += le32(used) + le64(0);
        const qsizetype records = out.size();
        // Reserves `capacity` 34-byte records as zeros. The record layout is offset 8 + header
        // length 4 + stored size 4 + plain size 4 + hash 8 + Adler 4 + compression 2. Unused slots
        // stay all-zero records.
        out += QByteArray(qsizetype(capacity) * 34, '\0');
        for (size_t i = 0; i < tables[ti].size(); ++i) {
            if (!tables[ti][i])
                continue;
            const Slot &s = *tables[ti][i];
            const QByteArray stored = s.Compression == 1 ? deflate7(s.Plain) : s.Plain;
            // Each entry is appended right after its own table's records and the entries before
            // it, so every table is followed by its entries.
            const qint64 at = out.size();
            out += dataHeader + stored;
            const QByteArray rec = le64(quint64(at)) + le32(12) + le32(qint32(stored.size())) + le32(qint32(s.Plain.size())) +
                                   le64(s.Hash) + le32(qint32(adler(dataHeader))) + le16(quint16(s.Compression));
            // Slot i's record sits at records + i * 34. Record order therefore follows vector
            // order, and std::nullopt leaves a gap at that slot number.
            out.replace(records + qsizetype(i) * 34, 34, rec);
        }
        // For every table but the last, the next-table offset becomes the current end, where the
        // next table is about to start. With capacity 3, the first table's records end at 40 + 12
        // + 102 = 154, and its entries follow from there.
        if (ti + 1 < tables.size())
            out.replace(table + 4, 8, le64(quint64(out.size())));
    }
    return out;
}

// Masking each channel with 0xF8 leaves only its top five bits set; the seed shifts red and green
// so that equal-sized pictures differ.
QImage pattern(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 8 + seed * 40) & 0xF8, (y * 8 + seed) & 0xF8, ((x + y) * 8) & 0xF8));
    return img;
}

// The classic entry bytes of a gump picture, and its index Extra.
QByteArray gumpBytes(const QImage &img)
{
    // Sets Graphic first and then calls RefreshBuffer, so Buffer returns bytes encoded from this
    // picture.
    TGump gump(0, 0);
    gump.Graphic = img;
    gump.RefreshBuffer();
    return gump.Buffer();
}

qint32 extraOf(int w, int h)
{
    return qint32((quint32(w) << 16) | quint32(h));
}

QByteArray gumpUopEntry(const QImage &img)
{
    return le32(img.width()) + le32(img.height()) + gumpBytes(img);
}

// The gump as the provider decodes it, encoded again (pixel formats aside).
QByteArray gumpImage(TGumpProvider &p, int id)
{
    // The unique_ptr deletes the block GetBlock returns. Encoding the decoded Graphic again lets
    // two providers be compared without regard to the QImage pixel format.
    std::unique_ptr<TMulBlock> b(p.GetBlock(id));
    return gumpBytes(static_cast<TGump *>(b.get())->Graphic);
}

// Stores `img` as gump `id` through a provider over `path`.
void storeGump(const QString &path, int id, const QImage &img)
{
    TUopGumpProvider p(path, false);
    TMulBlock *block = p.GetBlock(id);
    static_cast<TGump *>(block)->Graphic = img;
    // The file is read back right after storeGump returns, so this OnChanged then OnFinished pair
    // on the block is what has to make the provider write the picture.
    block->OnChanged(block);
    block->OnFinished(block);
}

QByteArray dataHeaderAt(const QByteArray &file, const TUopEntry &e)
{
    // The data header of an entry: HeaderLength bytes starting at its Offset.
    return file.mid(e.Offset, e.HeaderLength);
}

} // namespace

TEST(UopProviders, ArtAndGumpsReadAsFromThePair)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    // Gumps 0, 2 and 0x10005 (past the classic count) in a pair; packed into a container.
    const QList<QPair<int, QImage>> gumps = {{0, pattern(5, 3, 1)}, {2, pattern(9, 4, 2)}, {0x10005, pattern(2, 7, 3)}};
    // 0x10006 records of twelve 0xFF bytes cover ids 0 to 0x10005. Only the three records replaced
    // below describe entries.
    QByteArray gIdx(0x10006 * 12, char(0xFF)), gMul;
    for (const auto &[id, img] : gumps) {
        // Each record's lookup is the running offset in gMul, and its size is the classic byte
        // count of the picture.
        gIdx.replace(id * 12, 12, indexRecord(qint32(gMul.size()), qint32(gumpBytes(img).size()), extraOf(img.width(), img.height())));
        gMul += gumpBytes(img);
    }
    writeAll(d + "gumpidx.mul", gIdx);
    writeAll(d + "gumpart.mul", gMul);
    PackUop(d + "gumpidx.mul", d + "gumpart.mul", d + "gumpartLegacyMUL.uop", TUopKind::Gump, 0);

    const QByteArray land = landEntry([](int x, int y) { return quint16(0x8000 | (x * 32 + y)); });
    const QByteArray stat = staticEntry(0x1234, 2, {run(0, {0x7C00, 0x03E0}) + rowEnd(), run(1, {0x001F}) + rowEnd()});
    // The art index covers 0x8000 ids. Id 1 points at the land entry at offset 0, and id 0x4001
    // points at the static entry placed right after it.
    QByteArray aIdx(0x8000 * 12, char(0xFF));
    aIdx.replace(1 * 12, 12, indexRecord(0, qint32(land.size()), 0));
    aIdx.replace(0x4001 * 12, 12, indexRecord(qint32(land.size()), qint32(stat.size()), 0));
    writeAll(d + "artidx.mul", aIdx);
    writeAll(d + "art.mul", land + stat);
    PackUop(d + "artidx.mul", d + "art.mul", d + "artLegacyMUL.uop", TUopKind::Art, 0);
    const QByteArray uopBefore = readAll(d + "gumpartLegacyMUL.uop");

    {
        TGumpProvider pair(d + "gumpart.mul", true, d + "gumpidx.mul");
        TUopGumpProvider uop(d + "gumpartLegacyMUL.uop", true);
        EXPECT_EQ(uop.EntryCount(), pair.EntryCount());
        // The ids mix present, absent and out-of-range cases: 1 and 3 are gaps, 0xFFFF ends the
        // classic range, 0x10004 is absent, 0x10005 is present and 0x10006 is past the index. For
        // each one the container provider must agree with the pair.
        for (int id : {0, 1, 2, 3, 0xFFFF, 0x10004, 0x10005, 0x10006}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(uop.Exists(id), pair.Exists(id));
            EXPECT_EQ(uop.ReadIndexEntry(id).Extra, pair.ReadIndexEntry(id).Extra);
            EXPECT_EQ(uop.ReadIndexEntry(id).Size, pair.ReadIndexEntry(id).Size);
        }
        for (const auto &[id, img] : gumps)
            EXPECT_EQ(gumpImage(uop, id), gumpImage(pair, id));
        EXPECT_FALSE(uop.Exists(1));

        TArtProvider artPair(d + "art.mul", true, d + "artidx.mul");
        TUopArtProvider artUop(d + "artLegacyMUL.uop", true);
        EXPECT_EQ(artUop.EntryCount(), artPair.EntryCount());
        for (int id : {0, 1, 2, 0x4000, 0x4001, 0x7FFF, 0x8000}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(artUop.Exists(id), artPair.Exists(id));
            // Both results are dereferenced for every id, including absent ones and 0x8000, so
            // GetArt is expected to return an object even where Exists is false.
            std::unique_ptr<TArt> a(artUop.GetArt(id, 0, nullptr, false)), b(artPair.GetArt(id, 0, nullptr, false));
            EXPECT_EQ(a->Graphic, b->Graphic);
        }
    }
    EXPECT_EQ(readAll(d + "gumpartLegacyMUL.uop"), uopBefore);
}

TEST(UopProviders, StoreInPlaceAppendedNewSlotNewBlock)
{
    const QImage a = pattern(8, 4, 1), b = pattern(6, 6, 2), small = pattern(2, 2, 3), big = pattern(30, 20, 4), fresh = pattern(3, 5, 5);
    // Hashes of gumps 10 and 20, held in slots 0 and 2 of the single table.
    const quint64 hA = UopEntryHash(TUopKind::Gump, 10), hB = UopEntryHash(TUopKind::Gump, 20);
    struct Case
    {
        const char *name;
        int id;
        QImage img;
        bool slotFree; // the first table has an unused slot
        // A growth of -1 means the size must not change. "in place" fits the 2x2 picture into the
        // 8x4 picture's bytes. "appended" adds a 12-byte data header plus the entry. "new slot"
        // fills the free slot. "new block" also adds a table of 12 + 3 * 34 = 114 bytes.
        qint64 growth; // of the file, given stored size s
        int tables;
    };
    const int cap = 3;
    const Case cases[] = {
        {"in place", 10, small, true, -1, 1},
        {"appended", 10, big, true, 12 + gumpUopEntry(big).size(), 1},
        {"new slot", 30, fresh, true, 12 + gumpUopEntry(fresh).size(), 1},
        {"new block", 30, fresh, false, 12 + gumpUopEntry(fresh).size() + 12 + cap * 34, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/gumpartLegacyMUL.uop";
        std::vector<std::optional<Slot>> table = {Slot{hA, gumpUopEntry(a)}, std::nullopt, Slot{hB, gumpUopEntry(b)}};
        // Fills the middle slot with gump 0, so the table has no free slot and id 30 needs a
        // second table.
        if (!c.slotFree)
            table[1] = Slot{UopEntryHash(TUopKind::Gump, 0), gumpUopEntry(b)};
        writeAll(path, container({table}, cap));
        const QByteArray before = readAll(path);
        const qint64 offsetBefore = TUopFile(path).Entries()[0].Offset;

        storeGump(path, c.id, c.img);

        const QByteArray after = readAll(path);
        if (c.growth < 0)
            EXPECT_EQ(after.size(), before.size());
        else
            EXPECT_EQ(after.size(), before.size() + c.growth);
        TUopFile uop(path);
        // The header's file count must stay in step with the records actually used after every
        // kind of store.
        EXPECT_EQ(uop.FileCount(), int(uop.Entries().size()));
        const int at = uop.Find(UopEntryHash(TUopKind::Gump, c.id));
        ASSERT_GE(at, 0);
        const TUopEntry &e = uop.Entries()[size_t(at)];
        EXPECT_EQ(uop.ReadEntry(e), gumpUopEntry(c.img));
        // The store writes a fresh data header, so the record's Adler-32 must match the new bytes
        // at the entry's offset.
        EXPECT_EQ(e.HeaderAdler, adler(dataHeaderAt(after, e)));
        EXPECT_NE(dataHeaderAt(after, e).mid(4), le64(0x0102030405060708ull)); // a new time stamp
        // Slots are numbered across tables, so Slot / cap + 1 is the table number; with cap 3,
        // slot 4 lies in table 2.
        EXPECT_EQ(e.Slot / cap + 1, c.tables);
        if (c.growth < 0)
            EXPECT_EQ(e.Offset, offsetBefore);
        else
            EXPECT_GE(e.Offset, before.size());

        // A fresh provider sees the new picture, the others unchanged.
        TUopGumpProvider p(path, true);
        EXPECT_EQ(gumpImage(p, c.id), gumpBytes(c.img));
        EXPECT_EQ(p.ReadIndexEntry(c.id).Extra, extraOf(c.img.width(), c.img.height()));
        EXPECT_EQ(gumpImage(p, 20), gumpBytes(b));
        // When id is 10, gump 10 was already checked above as the new picture.
        if (c.id != 10) {
            EXPECT_EQ(gumpImage(p, 10), gumpBytes(a));
        }
    }
}

TEST(UopProviders, AContainerWithoutTablesGetsItsFirstOne)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    // The header alone: no block table, the chain ends at once.
    QByteArray header = le32(0x0050594D) + le32(4) + le32(qint32(0xFD23EC43)) + le64(0) + le32(1) + le32(0);
    header += QByteArray(40 - header.size(), '\0');
    writeAll(path, header);
    const QImage img = pattern(5, 3, 1);
    storeGump(path, 2, img);
    TUopFile uop(path);
    // The new table's first slot, 0, holds the only entry.
    ASSERT_EQ(uop.Entries().size(), 1u);
    EXPECT_EQ(uop.FileCount(), 1);
    EXPECT_EQ(uop.Entries()[0].Slot, 0);
    EXPECT_EQ(uop.ReadEntry(uop.Entries()[0]), gumpUopEntry(img));
    TUopGumpProvider p(path, true);
    EXPECT_EQ(gumpImage(p, 2), gumpBytes(img));
}

TEST(UopProviders, SeveralStoresInOneSessionReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    // Capacity 1 with gump 1 already in place, so gump 7 can only go into a second table.
    writeAll(path, container({{Slot{UopEntryHash(TUopKind::Gump, 1), gumpUopEntry(pattern(4, 4, 1))}}}, 1));
    // One provider serves all rounds, so each read must see the writes made earlier in the same
    // session.
    auto p = std::make_unique<TUopGumpProvider>(path, false);
    const QImage images[] = {pattern(12, 9, 2), pattern(3, 3, 3), pattern(20, 2, 4)};
    for (int round = 0; round < 3; ++round) {
        for (int id : {1, 7}) {
            TMulBlock *block = p->GetBlock(id);
            // 7 % 3 equals 1 % 3, so both ids get the same picture each round: 3x3 in round 0
            // (smaller than the 4x4 original), then 20x2, then 12x9. Entries therefore shrink and
            // then grow within one session.
            static_cast<TGump *>(block)->Graphic = images[(round + id) % 3];
            block->OnChanged(block);
            block->OnFinished(block);
        }
        for (int id : {1, 7})
            EXPECT_EQ(gumpImage(*p, id), gumpBytes(images[(round + id) % 3]));
    }
    // Deleting an entry frees its slot.
    TMulBlock *gone = p->GetBlock(7);
    // An empty picture is the request to delete the entry.
    static_cast<TGump *>(gone)->Graphic = QImage();
    gone->OnChanged(gone);
    gone->OnFinished(gone);
    EXPECT_FALSE(p->Exists(7));
    // The provider is destroyed before the file is opened again on its own.
    p.reset();
    TUopFile uop(path);
    EXPECT_EQ(uop.Find(UopEntryHash(TUopKind::Gump, 7)), -1);
    // Only gump 1 remains after the deletion, and the header count says so.
    EXPECT_EQ(uop.FileCount(), 1);
}

TEST(UopProviders, EntriesInAnyTableOrderMapToTheirNumbers)
{
    // Two tables whose entries are not in number order, a name held twice
    // (the first in table order counts), an unused slot and a name that is
    // no gump's; then an edit in place, read back in the same session.
    const QImage g3 = pattern(4, 5, 1), g10 = pattern(7, 3, 2), g10Later = pattern(2, 9, 3), g0x10001 = pattern(6, 6, 4),
                 g1 = pattern(3, 3, 5), small = pattern(2, 2, 6);
    const auto gump = [](int id, const QImage &img) { return Slot{UopEntryHash(TUopKind::Gump, id), gumpUopEntry(img)}; };
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    // Slots 0 to 2 hold 10, a gap and 0x10001. Slots 3 to 5 hold 3, a foreign name and a second
    // 10. Slot 6 holds 1.
    writeAll(path, container({{gump(10, g10), std::nullopt, gump(0x10001, g0x10001)},
                              {gump(3, g3), Slot{UopHash("build/other/1.tga"), QByteArray(20, 'x')}, gump(10, g10Later)},
                              {gump(1, g1)}},
                             3));
    const std::pair<int, QImage> expected[] = {{1, g1}, {3, g3}, {10, g10}, {0x10001, g0x10001}};
    {
        TUopGumpProvider p(path, false);
        // The count is one past the highest gump number present, 0x10001.
        EXPECT_EQ(p.EntryCount(), 0x10002);
        for (int id = 0; id < 12; ++id)
            EXPECT_EQ(p.Exists(id), id == 1 || id == 3 || id == 10) << id;
        EXPECT_TRUE(p.Exists(0x10001));
        qint32 lookup = -1;
        for (const auto &[id, img] : expected) {
            SCOPED_TRACE(id);
            EXPECT_EQ(gumpImage(p, id), gumpBytes(img));
            EXPECT_EQ(p.ReadIndexEntry(id).Extra, extraOf(img.width(), img.height()));
            // The data view holds the entries in number order.
            EXPECT_GT(p.ReadIndexEntry(id).Lookup, lookup);
            lookup = p.ReadIndexEntry(id).Lookup;
        }

        // The 2x2 picture fits in the 4x5 entry's space, which is the in-place path.
        TMulBlock *block = p.GetBlock(3);
        static_cast<TGump *>(block)->Graphic = small;
        block->OnChanged(block);
        block->OnFinished(block);
        for (const auto &[id, img] : expected) {
            SCOPED_TRACE(id);
            EXPECT_EQ(gumpImage(p, id), gumpBytes(id == 3 ? small : img));
        }
    }
    TUopFile uop(path);
    EXPECT_EQ(uop.ReadEntry(uop.Entries()[size_t(uop.Find(UopEntryHash(TUopKind::Gump, 3)))]), gumpUopEntry(small));
    // The later entry of the name held twice is left as it was.
    ASSERT_EQ(uop.Entries()[4].Slot, 5);
    EXPECT_EQ(uop.ReadEntry(uop.Entries()[4]), gumpUopEntry(g10Later));
}

TEST(UopLookupIndex, KeepsPositionsSortedAndUnique)
{
    // Used as an ordered map from position to value: keys stay sorted and are never repeated.
    TUopLookupIndex index;
    // Appended, inserted before, inserted between, and overwritten.
    index[100] = 1;
    index[300] = 3;
    index[0] = 7;
    index[200] = 2;
    // Writing an existing key replaces its value instead of adding a second pair.
    index[100] = 5;
    std::vector<std::pair<qint64, int>> all(index.begin(), index.end());
    EXPECT_EQ(all, (std::vector<std::pair<qint64, int>>{{0, 7}, {100, 5}, {200, 2}, {300, 3}}));
    struct Case
    {
        qint64 pos;
        qint64 after; // -1: none
    };
    // upper_bound gives the first key strictly greater than pos: -5 gives 0, 0 gives 100, 150
    // gives 200, 299 gives 300, and both 300 and 9999 give end.
    for (const Case c : {Case{-5, 0}, Case{0, 100}, Case{150, 200}, Case{299, 300}, Case{300, -1}, Case{9999, -1}}) {
        SCOPED_TRACE(c.pos);
        const auto it = index.upper_bound(c.pos);
        EXPECT_EQ(it == index.end() ? -1 : it->first, c.after);
    }
    EXPECT_EQ(index.find(200)->second, 2);
    EXPECT_TRUE(index.find(150) == index.end());
    index.erase(100);
    index.erase(150); // not there: nothing changes
    all.assign(index.begin(), index.end());
    EXPECT_EQ(all, (std::vector<std::pair<qint64, int>>{{0, 7}, {200, 2}, {300, 3}}));
}

TEST(UopProviders, CompressedGumpReadAndWrittenBackCompressed)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    const QImage img = pattern(16, 16, 1), edited = pattern(16, 16, 7);
    // The one entry is stored deflated (compression 1) in a table of capacity 2.
    writeAll(path, container({{Slot{UopEntryHash(TUopKind::Gump, 4), gumpUopEntry(img), 1}}}, 2));
    {
        TUopGumpProvider p(path, true);
        // Extra comes from the width and height words, which are only readable after inflating the
        // entry.
        EXPECT_EQ(p.ReadIndexEntry(4).Extra, extraOf(16, 16));
        EXPECT_EQ(gumpImage(p, 4), gumpBytes(img));
    }
    storeGump(path, 4, edited);
    TUopFile uop(path);
    const TUopEntry &e = uop.Entries()[0];
    // A store over a compressed entry keeps it compressed, and its plain size is the new entry's
    // length.
    EXPECT_EQ(e.Compression, 1);
    EXPECT_EQ(e.Size, gumpUopEntry(edited).size());
    const QByteArray stored = readAll(path).mid(e.Offset + e.HeaderLength, e.StoredSize);
    EXPECT_EQ(stored, deflate7(gumpUopEntry(edited)));
    EXPECT_EQ(inflate(stored, e.Size), gumpUopEntry(edited));
    TUopGumpProvider p(path, true);
    EXPECT_EQ(gumpImage(p, 4), gumpBytes(edited));
}

TEST(UopProviders, FailuresNameTheEntryAndLeaveTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    QByteArray broken = deflate7(gumpUopEntry(pattern(4, 4, 1)));
    struct Case
    {
        const char *name;
        QByteArray file;
        int id;
    };
    // Compression 3 over plain bytes, a value the provider can neither read nor write.
    const QByteArray transformed = container({{Slot{UopEntryHash(TUopKind::Gump, 3), gumpUopEntry(pattern(4, 4, 1)), 3}}}, 2);
    QByteArray badZlib = container({{Slot{UopEntryHash(TUopKind::Gump, 3), gumpUopEntry(pattern(4, 4, 1)), 1}}}, 2);
    // The entry is the file's last bytes, and a zlib stream ends with its Adler-32 checksum.
    // Flipping bits in the third byte from the end makes decompression fail.
    badZlib[badZlib.size() - 3] = char(badZlib[badZlib.size() - 3] ^ 0x55);
    const Case cases[] = {{"compression 3", transformed, 3}, {"broken zlib stream", badZlib, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.file);
        {
            TUopGumpProvider p(path, false);
            // The read must fail with a message naming both the container file and the entry
            // number.
            const std::string message = errorOf([&] { std::unique_ptr<TMulBlock>(p.GetBlock(c.id)); });
            EXPECT_NE(message.find("gumpartLegacyMUL.uop"), std::string::npos) << message;
            EXPECT_NE(message.find("entry 3"), std::string::npos) << message;
            // Storing over it is refused too when its compression cannot be written.
            if (QByteArray(c.name) == "compression 3") {
                TGump gump(0, 0);
                gump.ID = 3;
                gump.Graphic = pattern(2, 2, 2);
                // The refused store must leave the entry in place.
                EXPECT_THROW(p.SetBlock(3, &gump), EMulError);
                EXPECT_TRUE(p.Exists(3));
            }
            // An ID past what the container's names cover stores nothing.
            TGump far(0, 0);
            far.ID = 0x30000;
            far.Graphic = pattern(2, 2, 2);
            // Id 0x30000 must be refused for both files, not only the damaged one.
            EXPECT_THROW(p.SetBlock(0x30000, &far), EMulError);
        }
        // After every refusal above, the container must be byte-identical to what was written.
        EXPECT_EQ(readAll(path), c.file);
    }
    // A read-only provider stores nothing.
    writeAll(path, transformed);
    TUopGumpProvider p(path, true);
    TGump gump(0, 0);
    gump.Graphic = pattern(2, 2, 2);
    // A read-only provider's SetBlock returns without throwing, and the file stays as it was.
    p.SetBlock(5, &gump);
    EXPECT_EQ(readAll(path), transformed);
}

namespace {

// Runs `store` in a child process that may not write past `limit` bytes of
// any file, as on a full disk; SIGXFSZ is ignored, so the write fails
// instead of killing the child. True when the store raised EMulError.
bool failsOnAFullDisk(qint64 limit, const std::function<void()> &store)
{
    // Flushing before fork keeps buffered output from being written once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both `limit`, so the child cannot raise its own limit back.
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        // 2 stands for any other exception, 1 for a store that returned normally, and 0 for
        // EMulError. _exit then ends the child without running gtest's teardown.
        int status = 2;
        try {
            store();
            status = 1;
        } catch (const EMulError &) {
            status = 0;
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    // True only if the child exited normally with status 0, meaning the store raised EMulError.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A picture whose every row is one-pixel runs: the most run bytes per pixel.
QImage alternating(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(0xF8, 0, 0) : qRgb(0, 0, 0));
    return img;
}

} // namespace

TEST(UopProviders, AStoreThatFailsLeavesTheContainerAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    const QImage small = pattern(4, 4, 1), big = pattern(40, 30, 2);
    const quint64 h1 = UopEntryHash(TUopKind::Gump, 1), h2 = UopEntryHash(TUopKind::Gump, 2);
    // Capacity 3: one free slot; the full table needs a new one for a new ID.
    const QByteArray withFreeSlot = container({{Slot{h1, gumpUopEntry(small)}, std::nullopt, Slot{h2, gumpUopEntry(small)}}}, 3);
    const QByteArray full = container({{Slot{h1, gumpUopEntry(small)}, Slot{h2, gumpUopEntry(small)}}}, 2);
    // One data header plus the big entry. With this much room the entry itself fits, but the
    // 80-byte table that a capacity-2 container needs for a new id (12 + 2 * 34) does not.
    const qint64 entryBytes = 12 + gumpUopEntry(big).size();
    struct Case
    {
        const char *name;
        QByteArray file;
        int id;
        qint64 room; // bytes the file may still grow by
    };
    const Case cases[] = {
        {"appending a larger picture", withFreeSlot, 1, 0},
        {"a new entry in the free slot", withFreeSlot, 7, 0},
        {"a new entry whose new table does not fit", full, 7, entryBytes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.file);
        // The limit is the file's current size plus the room, so with room 0 any growth at all
        // fails.
        EXPECT_TRUE(failsOnAFullDisk(c.file.size() + c.room, [&] {
            TUopGumpProvider p(path, false);
            TGump gump(0, 0);
            gump.ID = c.id;
            gump.Graphic = big;
            p.SetBlock(c.id, &gump);
        }));
        // The parent sees the container exactly as written, so a store that fails partway must
        // leave no partial change behind.
        EXPECT_EQ(readAll(path), c.file);
        // With room on the disk the same store goes through.
        storeGump(path, c.id, big);
        TUopGumpProvider p(path, true);
        EXPECT_EQ(gumpImage(p, c.id), gumpBytes(big));
    }
}

TEST(UopProviders, APictureTooLargeToStoreChangesNothing)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    const QByteArray stat = staticEntry(0x1234, 2, {run(0, {0x7C00, 0x03E0}) + rowEnd(), run(1, {0x001F}) + rowEnd()});
    // Art id 0x4002 holds the 2x2 static entry; the table has one free slot.
    const QByteArray art = container({{Slot{UopEntryHash(TUopKind::Art, 0x4002), stat}, std::nullopt}}, 2);
    const QByteArray gumps = container({{Slot{UopEntryHash(TUopKind::Gump, 3), gumpUopEntry(pattern(4, 4, 1))}, std::nullopt}}, 2);
    writeAll(d + "artLegacyMUL.uop", art);
    writeAll(d + "gumpartLegacyMUL.uop", gumps);
    struct Case
    {
        const char *name;
        bool isArt;
        QImage picture;
        const char *message;
    };
    const Case cases[] = {
        {"art wider than 16 bits", true, QImage(0x8000, 1, QImage::Format_RGB32), "signed 16-bit"},
        {"art with more runs than the line table reaches", true, alternating(1000, 60), "too large to store"},
        {"gump wider than 16 bits", false, QImage(0x8000, 1, QImage::Format_RGB32), "signed 16-bit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture = c.picture;
        // The wide images are created unfilled, so they are given defined pixels; alternating()
        // already sets every pixel.
        if (picture.width() == 0x8000)
            picture.fill(qRgb(0xF8, 0, 0));
        std::string message;
        if (c.isArt) {
            TUopArtProvider p(d + "artLegacyMUL.uop", false);
            std::unique_ptr<TMulBlock> block(p.GetBlock(0x4002));
            static_cast<TArt *>(block.get())->Graphic = picture;
            message = errorOf([&] { p.SetBlock(0x4002, block.get()); });
            std::unique_ptr<TArt> kept(p.GetArt(0x4002, 0, nullptr, false));
            // The refused store leaves the stored art at its original 2x2 size.
            EXPECT_EQ(kept->Graphic.size(), QSize(2, 2));
        } else {
            TUopGumpProvider p(d + "gumpartLegacyMUL.uop", false);
            TGump gump(0, 0);
            gump.ID = 3;
            gump.Graphic = picture;
            message = errorOf([&] { p.SetBlock(3, &gump); });
            EXPECT_EQ(gumpImage(p, 3), gumpBytes(pattern(4, 4, 1)));
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Neither container may change after any refusal, including the one the case did not
        // touch.
        EXPECT_EQ(readAll(d + "artLegacyMUL.uop"), art);
        EXPECT_EQ(readAll(d + "gumpartLegacyMUL.uop"), gumps);
    }
}

TEST(UopMapStream, ReadsAndWritesAsTheClassicMapFile)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    // Two and a half parts of map, then a container with the extra block.
    QByteArray map(UopMapChunkSize * 2 + 2048 * 196, '\0');
    for (qsizetype i = 0; i < map.size(); ++i)
        map[i] = char((i * 7 + i / 196) & 0xFF);
    writeAll(d + "map1.mul", map);
    PackUop({}, d + "map1.mul", d + "map1LegacyMUL.uop", TUopKind::Map, 1);
    const QByteArray extraBlock(196, 'X');
    std::vector<TUopNewEntry> parts;
    for (int n = 0; n < 3; ++n)
        parts.push_back({UopEntryHash(TUopKind::Map, n, 1), map.mid(n * UopMapChunkSize, UopMapChunkSize), 0});
    parts.push_back({UopEntryHash(TUopKind::Map, 3, 1), extraBlock, 0});
    WriteUopFile(d + "extra.uop", parts, 2);

    struct Case
    {
        const char *name;
        QString file;
        qint64 mapSize;
    };
    // A size of -1 means none is given. For extra.uop the size must be given, or the stream would
    // count the extra block as map.
    const Case cases[] = {{"packed", d + "map1LegacyMUL.uop", -1},
                          {"packed, size given", d + "map1LegacyMUL.uop", map.size()},
                          {"extra block", d + "extra.uop", map.size()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray fileBefore = readAll(c.file);
        {
            TUopMapStream s(c.file, 1, false, c.mapSize);
            // When the size is given, the extra block stays outside the stream.
            ASSERT_EQ(s.size(), map.size());
            EXPECT_EQ(s.readBytes(map.size()), map);
            // A cell across the boundary of two parts.
            s.seek(UopMapChunkSize - 2, TSeekOrigin::Begin);
            s.writeBytes("ABCD");
            s.seek(UopMapChunkSize - 3, TSeekOrigin::Begin);
            EXPECT_EQ(s.readBytes(6), QByteArray(1, map[UopMapChunkSize - 3]) + "ABCD" + QByteArray(1, map[UopMapChunkSize + 2]));
            // The map cannot grow.
            s.seek(map.size() - 1, TSeekOrigin::Begin);
            // Two bytes starting at the last map byte would run one byte past the end, so the
            // write throws.
            EXPECT_THROW(s.writeBytes("ab"), EMulError);
        }
        TUopMapStream s(c.file, 1, true, c.mapSize);
        QByteArray expected = map;
        expected.replace(UopMapChunkSize - 2, 4, "ABCD");
        EXPECT_EQ(s.readBytes(map.size()), expected);
        const QByteArray fileAfter = readAll(c.file);
        EXPECT_EQ(fileAfter.size(), fileBefore.size());
        // For extra.uop these are the extra block's bytes, and for the packed file the map's last
        // bytes; neither may change.
        EXPECT_EQ(fileAfter.right(196), fileBefore.right(196)); // the extra block or the map's last bytes, unchanged
        // Restores the file so the next case starts from the original bytes.
        writeAll(c.file, fileBefore);
    }
    // Wrong facet: the parts are missing, named.
    const std::string message = errorOf([&] { TUopMapStream s(d + "map1LegacyMUL.uop", 0, true); });
    EXPECT_NE(message.find("part 0"), std::string::npos) << message;
    // Five more 196-byte units than the parts and extra block hold, so opening throws.
    EXPECT_THROW(TUopMapStream(d + "extra.uop", 1, true, map.size() + 196 * 5), EMulError);
}

TEST(UopDefragment, PacksTheContainerKeepingSlotsRecordsAndStoredBytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/gumpartLegacyMUL.uop";
    const QImage a = pattern(6, 6, 1), b = pattern(5, 3, 2), c = pattern(4, 4, 3), bigger = pattern(20, 12, 4), fresh = pattern(3, 7, 5);
    const int cap = 3;
    // Two tables with a free slot each, a compressed entry and one whose
    // name is no gump's: all of it must survive.
    const Slot foreign{0x1122334455667788ull, QByteArray("not a gump at all")};
    // Slots 0 to 2 hold gump 1 compressed, a gap and gump 2. Slots 3 to 5 hold the foreign entry,
    // gump 3 and a gap.
    writeAll(path, container({{Slot{UopEntryHash(TUopKind::Gump, 1), gumpUopEntry(a), 1}, std::nullopt,
                               Slot{UopEntryHash(TUopKind::Gump, 2), gumpUopEntry(b)}},
                              {foreign, Slot{UopEntryHash(TUopKind::Gump, 3), gumpUopEntry(c)}, std::nullopt}},
                             cap));
    // Stores that leave gaps: a picture that no longer fits goes to the end.
    storeGump(path, 2, bigger);
    storeGump(path, 9, fresh);
    const QByteArray before = readAll(path);
    const std::vector<TUopEntry> oldEntries = TUopFile(path).Entries();

    auto p = std::make_unique<TUopGumpProvider>(path, false);
    std::vector<std::pair<int, int>> progress;
    p->Defragment(TMulProgressEvent(&progress, &progress, [&](int max, int pos) { progress.emplace_back(max, pos); }));
    ASSERT_FALSE(progress.empty());
    // The last event is (5, 5): five entries (1, 2, 9, the foreign one and 3), all done.
    EXPECT_EQ(progress.back(), std::make_pair(5, 5));

    const QByteArray after = readAll(path);
    // Reads the new bytes from memory, while the provider keeps the file itself open.
    TUopFile uop(new TMemoryStream(after), true); // the provider still holds the file
    ASSERT_EQ(uop.Entries().size(), oldEntries.size());
    // Header unchanged but for nothing: the first table already followed it.
    EXPECT_EQ(after.left(40), before.left(40));
    // Each table is followed by its entries, without a byte between them.
    qint64 expectedAt = 40;
    for (size_t i = 0; i < oldEntries.size(); ++i) {
        const TUopEntry &o = oldEntries[i], &n = uop.Entries()[i];
        SCOPED_TRACE(o.Slot);
        // A new table starts whenever Slot / cap changes, and its 12-byte header plus 3 * 34
        // record bytes come before its entries.
        if (i == 0 || o.Slot / cap != oldEntries[i - 1].Slot / cap)
            expectedAt += 12 + cap * 34;
        EXPECT_EQ(n.Offset, expectedAt);
        expectedAt += n.HeaderLength + n.StoredSize;
        EXPECT_EQ(n.Slot, o.Slot);
        EXPECT_EQ(n.Hash, o.Hash);
        EXPECT_EQ(n.Compression, o.Compression);
        EXPECT_EQ(n.HeaderAdler, o.HeaderAdler);
        EXPECT_EQ(after.mid(n.Offset, n.HeaderLength + n.StoredSize), before.mid(o.Offset, o.HeaderLength + o.StoredSize));
        // Only the eight-byte offset at the start of each record may change; the other 26 bytes of
        // the record must stay as they were.
        EXPECT_EQ(after.mid(n.RecordPos + 8, 26), before.mid(o.RecordPos + 8, 26));
    }
    EXPECT_EQ(after.size(), expectedAt);
    // Gaps left by the earlier stores are gone, so the file shrinks.
    EXPECT_LT(after.size(), before.size());

    // The open provider reads on and stores into the new file.
    for (const auto &[id, img] : {std::pair{1, a}, std::pair{2, bigger}, std::pair{3, c}, std::pair{9, fresh}})
        EXPECT_EQ(gumpImage(*p, id), gumpBytes(img)) << id;
    // Storing after Defragment checks that the provider now writes into the packed file.
    TMulBlock *block = p->GetBlock(3);
    static_cast<TGump *>(block)->Graphic = bigger;
    block->OnChanged(block);
    block->OnFinished(block);
    p.reset();
    TUopGumpProvider fresh2(path, true);
    EXPECT_EQ(gumpImage(fresh2, 3), gumpBytes(bigger));
    EXPECT_EQ(gumpImage(fresh2, 1), gumpBytes(a));
    TUopFile again(path);
    const int foreignAt = again.Find(foreign.Hash);
    ASSERT_GE(foreignAt, 0);
    EXPECT_EQ(again.ReadEntry(again.Entries()[size_t(foreignAt)]), foreign.Plain);
}

TEST(UopDefragment, RefusalsChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/artLegacyMUL.uop";
    const QByteArray good = container({{Slot{UopEntryHash(TUopKind::Art, 0), QByteArray(40, 'x')}, std::nullopt}}, 2);
    writeAll(path, good);
    {
        // A read-only provider leaves the file alone.
        TUopArtProvider p(path, true);
        // Defragment on a read-only provider returns without touching the file.
        p.Defragment();
    }
    EXPECT_EQ(readAll(path), good);

    // An entry that reaches past the end of the file: an error naming the
    // file, the file as it was and no temporary file left behind.
    QByteArray broken = good;
    // 40 + 12 reaches record 0, and the next 12 bytes skip its offset and header-length fields, so
    // this overwrites the stored size with 4000, far past the end of the file.
    broken.replace(40 + 12 + 12, 4, le32(4000));
    writeAll(path, broken);
    TFileStream file(path, TFileStream::Mode::ReadWriteShared);
    const std::string message = errorOf([&] { DefragmentUopFile(file, path); });
    EXPECT_NE(message.find("artLegacyMUL.uop"), std::string::npos) << message;
    EXPECT_EQ(readAll(path), broken);
    // Only the container remains in the directory (hidden files included), so no temporary file is
    // left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("artLegacyMUL.uop")});
}
