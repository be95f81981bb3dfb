// UOP containers: lookup3 hashing, the header and table chain, entries read and refused.
#include "TestFiles.h"
#include "UMulError.h"
#include "UStream.h"
#include "UUopFile.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace TestFiles;

namespace {

QByteArray le64(quint64 v)
{
    // Low 32 bits first, then high, giving 8 little-endian bytes.
    return le32(qint32(quint32(v))) + le32(qint32(quint32(v >> 32)));
}

QByteArray dataHeader(quint64 time = 0x0102030405060708ull)
{
    // 2 + 2 + 8 = 12 bytes, which is why record defaults headerLength to 12.
    return le16(3) + le16(8) + le64(time);
}

quint32 adler(const QByteArray &b)
{
    // The inner call gives adler32's starting value, so this is the checksum of b alone.
    return quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

QByteArray record(qint64 offset, qint32 stored, qint32 size, quint64 hash, qint16 compression = 0, qint32 headerLength = 12)
{
    // 8 + 4 + 4 + 4 + 8 + 4 + 2 = 34 bytes per record: offset, header length, stored size, size,
    // hash, the data header's checksum, then compression.
    return le64(quint64(offset)) + le32(headerLength) + le32(stored) + le32(size) + le64(hash) + le32(qint32(adler(dataHeader()))) +
           le16(quint16(compression));
}

// A container made by hand: capacity 3, two tables. Table 1 at 40 holds
// slot 0 (entry A), an unused slot 1 and slot 2 (entry B, zlib); table 2
// holds entry C in its slot 0.
struct HandMade
{
    QByteArray bytes;
    QByteArray a = "first entry", b, c = "third";
    QByteArray bPlain = QByteArray(300, 'z');

    explicit HandMade(qint16 bCompression = 1)
    {
        // compressBound is the largest size compress2 can produce, and after compressing at level
        // 7, n is the real size and b is cut to it.
        uLongf n = compressBound(uLong(bPlain.size()));
        b.resize(qsizetype(n));
        compress2(reinterpret_cast<Bytef *>(b.data()), &n, reinterpret_cast<const Bytef *>(bPlain.constData()), uLong(bPlain.size()), 7);
        b.resize(qsizetype(n));
        // A table is a 12-byte head plus 3 slots of 34, 114 bytes, so a starts at 154 and b at 154
        // + 12 + 11 = 177, each behind its 12-byte data header.
        const qint64 table1 = 40, table1Size = 12 + 3 * 34;
        const qint64 aAt = table1 + table1Size, bAt = aAt + 12 + a.size();
        const qint64 table2 = bAt + 12 + b.size();
        const qint64 cAt = table2 + table1Size;
        bytes = le32(0x0050594D) + le32(4) + le32(qint32(0xFD23EC43)) + le64(quint64(table1)) + le32(3) + le32(3);
        // Zero padding makes table 1 begin exactly at 40, the offset written at byte 12.
        bytes += QByteArray(40 - bytes.size(), '\0');
        // Table 1's head holds 2 used slots, then at byte 44 the link to table 2.
        bytes += le32(2) + le64(quint64(table2));
        bytes += record(aAt, qint32(a.size()), qint32(a.size()), UopHash("a"));
        bytes += QByteArray(34, '\0');
        bytes += record(bAt, qint32(b.size()), qint32(bPlain.size()), UopHash("b"), bCompression);
        bytes += dataHeader() + a + dataHeader() + b;
        // Table 2 links to 0, which ends the chain.
        bytes += le32(1) + le64(0);
        bytes += record(cAt, qint32(c.size()), qint32(c.size()), UopHash("c")) + QByteArray(2 * 34, '\0');
        bytes += dataHeader() + c;
    }
};

} // namespace

TEST(UopHash, Lookup3TestValues)
{
    // lookup3's published values for hashlittle2 and hashlittle.
    struct Case
    {
        const char *key;
        quint32 initC, initB, c, b;
    };
    const Case cases[] = {{"", 0, 0, 0xdeadbeef, 0xdeadbeef},
                          {"", 0, 0xdeadbeef, 0xbd5b7dde, 0xdeadbeef},
                          {"", 0xdeadbeef, 0xdeadbeef, 0x9c093ccd, 0xbd5b7dde},
                          {"Four score and seven years ago", 0, 0, 0x17770551, 0xce7226e6},
                          {"Four score and seven years ago", 0, 1, 0xe3607cae, 0xbd371de4},
                          {"Four score and seven years ago", 1, 0, 0xcd628161, 0x6cbea4b3}};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.key);
        quint32 c = t.initC, b = t.initB;
        // c and b go in as seeds and come back as the two results.
        HashLittle2(t.key, strlen(t.key), c, b);
        EXPECT_EQ(c, t.c);
        EXPECT_EQ(b, t.b);
    }
    // The entry hash: (b << 32) | c over the lower-case name.
    quint32 c = 0, b = 0;
    HashLittle2("build/artlegacymul/00000000.tga", 31, c, b);
    EXPECT_EQ(UopHash("Build/ArtLegacyMUL/00000000.tga"), (quint64(b) << 32) | c);
}

TEST(UopFile, HeaderChainAndEntries)
{
    HandMade h;
    TMemoryStream stream(h.bytes);
    TUopFile uop(&stream, false);
    EXPECT_EQ(uop.Version(), 4);
    EXPECT_EQ(uop.BlockCapacity(), 3);
    ASSERT_EQ(uop.Entries().size(), 3u);
    const std::vector<int> slotOrder = {uop.Entries()[0].Slot, uop.Entries()[1].Slot, uop.Entries()[2].Slot};
    // Slots count on across tables, so table 1 has 0 to 2 and table 2's slot 0 is 3, while the
    // unused slot 1 makes no entry.
    EXPECT_EQ(slotOrder, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(uop.ReadEntry(uop.Entries()[uop.Find(UopHash("a"))]), h.a);
    // Entry b comes back decompressed, the 300 bytes of z.
    EXPECT_EQ(uop.ReadEntry(uop.Entries()[uop.Find(UopHash("b"))]), h.bPlain);
    EXPECT_EQ(uop.ReadEntry(uop.Entries()[uop.Find(UopHash("c"))]), h.c);
    EXPECT_EQ(uop.ReadDataHeader(uop.Entries()[0]), dataHeader());
    EXPECT_EQ(uop.Entries()[0].HeaderAdler, adler(dataHeader()));
    EXPECT_EQ(uop.Find(UopHash("d")), -1);
}

TEST(UopFile, BadInputNamesTheFileAndEntry)
{
    struct Case
    {
        const char *what;
        std::function<QByteArray(HandMade &)> damage;
        bool atOpen;
        const char *message;
    };
    // Table 1 ends at 154, so cutting to 150 breaks it, and dropping 2 bytes leaves c's data
    // short, which open already sees.
    const Case cases[] = {
        {"truncated table", [](HandMade &h) { return h.bytes.left(150); }, true, "block table 0"},
        {"entry past the end", [](HandMade &h) { return h.bytes.left(h.bytes.size() - 2); }, true, "points past the end"},
        {"header length too large",
         [](HandMade &h) {
             QByteArray b = h.bytes;
             // Byte 60 is 40, plus 12 for table 1's head, plus 8 for the offset, which makes it
             // slot 0's header-length field.
             qToLittleEndian<qint32>(1 << 30, b.data() + 40 + 12 + 8);
             return b;
         },
         true, "points past the end"},
        {"chain loops",
         [](HandMade &h) {
             QByteArray b = h.bytes;
             const qint64 table2 = qFromLittleEndian<qint64>(b.constData() + 44);
             // Table 2's link sits 4 bytes into its head, and pointing it at 40 makes the chain
             // return to table 1.
             qToLittleEndian<qint64>(40, b.data() + table2 + 4);
             return b;
         },
         true, "links back"},
        {"compression 3", [](HandMade &) { return HandMade(3).bytes; }, false, "compression 3"},
        {"broken zlib",
         [](HandMade &h) {
             QByteArray b = h.bytes;
             const qint64 at = 40 + 12 + 3 * 34 + 12 + h.a.size() + 12;
             // 40 + 114 + 12 + 11 + 12 is 189, the first byte of b's zlib stream, and two of its
             // bytes are flipped.
             b[at + 2] = char(b[at + 2] ^ 0x5A);
             b[at + 3] = char(b[at + 3] ^ 0x5A);
             return b;
         },
         false, "zlib"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HandMade h;
        TMemoryStream stream(c.damage(h));
        try {
            TUopFile uop(&stream, false);
            // Damage meant to be caught at open fails the test if open succeeds.
            ASSERT_FALSE(c.atOpen) << "opened";
            uop.ReadEntry(uop.Entries()[size_t(uop.Find(UopHash("b")))]);
            ADD_FAILURE() << "read";
        } catch (const EMulError &e) {
            // Messages start with the stream's name, which is memory for a memory stream.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("memory: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
    }
}

TEST(UopFile, ChainThatStepsBackIsWalkedAndItsLoopsRefused)
{
    // The hand-made tables chained the other way round: the header names
    // the second table, which links back to the first one at offset 40.
    HandMade h;
    QByteArray b = h.bytes;
    const qint64 table2 = qFromLittleEndian<qint64>(b.constData() + 44);
    // The header's first-table field at byte 12 now names table 2, which links to 40, and table
    // 1's link at 44 is set to 0.
    qToLittleEndian<qint64>(table2, b.data() + 12);
    qToLittleEndian<qint64>(40, b.data() + table2 + 4);
    qToLittleEndian<qint64>(0, b.data() + 44);
    {
        TMemoryStream stream(b);
        TUopFile uop(&stream, false);
        ASSERT_EQ(uop.Tables().size(), 2u);
        EXPECT_EQ(uop.Tables()[0].Pos, table2);
        EXPECT_EQ(uop.Tables()[0].Used, 1);
        EXPECT_EQ(uop.Tables()[1].Pos, 40);
        EXPECT_EQ(uop.Tables()[1].Used, 2);
        ASSERT_EQ(uop.Entries().size(), 3u);
        EXPECT_EQ(uop.Entries()[0].Slot, 0);
        EXPECT_EQ(uop.Entries()[0].RecordPos, table2 + 12);
        EXPECT_EQ(uop.ReadEntry(uop.Entries()[size_t(uop.Find(UopHash("c")))]), h.c);
        // Table 2 is walked first, so c takes slot 0 and table 1's slots become 3 to 5, putting a
        // at 3 and b at 5.
        EXPECT_EQ(uop.Entries()[size_t(uop.Find(UopHash("a")))].Slot, 3);
        EXPECT_EQ(uop.ReadEntry(uop.Entries()[size_t(uop.Find(UopHash("b")))]), h.bPlain);
    }
    // The first table linking to the second again: a loop found only once
    // the chain has stepped back.
    qToLittleEndian<qint64>(table2, b.data() + 44);
    TMemoryStream stream(b);
    try {
        TUopFile uop(&stream, false);
        ADD_FAILURE() << "opened";
    } catch (const EMulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("memory: block table 2 at offset %1 links back into the chain").arg(table2));
    }
}

TEST(UopFile, WrittenContainersReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.uop"));
    std::vector<TUopNewEntry> entries;
    // Entry i holds 3 times i copies of one letter, so entry 0 is empty.
    for (int i = 0; i < 7; ++i)
        entries.push_back({UopHash("e" + QByteArray::number(i)), QByteArray(i * 3, char('a' + i)), 0});
    // With capacity 3, seven entries need more than one table, yet slots run on from 0 to 6 in
    // writing order.
    WriteUopFile(path, entries, 3);
    TUopFile uop(path);
    EXPECT_EQ(uop.FileCount(), 7);
    ASSERT_EQ(uop.Entries().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const TUopEntry &e = uop.Entries()[size_t(i)];
        EXPECT_EQ(e.Slot, i);
        EXPECT_EQ(e.Hash, entries[size_t(i)].Hash);
        EXPECT_EQ(e.HeaderLength, 12);
        EXPECT_EQ(uop.ReadEntry(e), entries[size_t(i)].Bytes);
        EXPECT_EQ(e.HeaderAdler, adler(uop.ReadDataHeader(e)));
    }
    WriteUopFile(path, {}, 3);
    // Writing no entries still gives a container that opens, with an empty entry list.
    EXPECT_TRUE(TUopFile(path).Entries().empty());
}
