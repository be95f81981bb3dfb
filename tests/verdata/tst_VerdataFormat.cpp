// The verdata header, the block reader and writer, and the position rules.
#include "UMulError.h"
#include "UStream.h"
#include "UVerdata.h"
#include "UVerdataPositions.h"
#include "VerdataFixtures.h"

#include <gtest/gtest.h>

using namespace TestFiles;
using namespace VerdataFixtures;

namespace {

// An entry that writes fixed bytes, standing in for art, gumps and the like.
class TBytesBlock : public TMulBlock
{
public:
    // Fixed bytes stand in for any block, so the writer's layout can be checked byte for byte.
    explicit TBytesBlock(QByteArray b)
        : Bytes(std::move(b))
    {
    }
    TBytesBlock *Clone() const override { return new TBytesBlock(Bytes); }
    // The size must match what Write emits, since the writer sets lookups from these sizes.
    int GetSize() const override { return int(Bytes.size()); }
    void Write(TStream &s) const override { s.writeBytes(Bytes); }
    QByteArray Bytes;
};

} // namespace

TEST(VerdataIndex, ReadsLowByteOfFileIdAndWritesItZeroExtended)
{
    // The first field is 0x10C, but only its low byte 0x0C = 12 becomes FileID.
    TMemoryStream in(le32(0x10C) + le32(0x4005) + le32(44) + le32(37) + le32(-7));
    TVerdataIndex h(in);
    EXPECT_EQ(h.FileID, 12);
    EXPECT_EQ(h.BlockID, 0x4005);
    EXPECT_EQ(h.Lookup, 44);
    EXPECT_EQ(h.Size, 37);
    EXPECT_EQ(h.Extra, -7);
    // A header is five 4-byte fields, 20 bytes.
    EXPECT_EQ(h.GetSize(), 20);

    std::unique_ptr<TVerdataIndex> copy(h.Clone());
    TMemoryStream out;
    copy->Write(out);
    // The copy writes FileID back as a full 32-bit 12; the 0x100 bit is gone.
    EXPECT_EQ(out.bytes(), le32(12) + le32(0x4005) + le32(44) + le32(37) + le32(-7));
}

TEST(VerdataBlock, WriterLaysOutKnownBytesAndIsPositionIndependent)
{
    TBytesBlock a(pattern(5, 1)), b(pattern(3, 9));
    TVerdataIndex ha, hb;
    ha.FileID = 4;
    ha.BlockID = 0x4001;
    ha.Extra = 11;
    hb.FileID = 30;
    hb.BlockID = 0x1A;

    TMemoryStream alone;
    WriteVerdataBlock(alone, {&ha, &hb}, {&a, &b});
    const QByteArray expected = block({{4, 0x4001, pattern(5, 1), 11}, {30, 0x1A, pattern(3, 9)}});
    EXPECT_EQ(alone.bytes(), expected);
    // Lookups count from the block start: a's data follows the count and two headers, 4 + 2 × 20 =
    // 44, and b's follows a's 5 bytes, 44 + 5 = 49.
    EXPECT_EQ(ha.Lookup, 44);
    EXPECT_EQ(hb.Lookup, 49);

    // Behind a program image the bytes from block start on are the same.
    TMemoryStream behind(QByteArray(52224, 'P'));
    // Writing starts after 52224 bytes of image. The bytes from that offset match the stand-alone
    // block, so lookups stay relative to the block, not to the stream.
    behind.seek(0, TSeekOrigin::End);
    WriteVerdataBlock(behind, {&ha, &hb}, {&a, &b});
    EXPECT_EQ(behind.bytes().mid(52224), expected);
    EXPECT_EQ(behind.position(), 52224 + expected.size());

    TMemoryStream empty;
    WriteVerdataBlock(empty, {}, {});
    EXPECT_EQ(empty.bytes(), le32(0));
}

// The block sits at offset 100 with a trailing length after it. Start and end bound the read, and
// lookups read back relative to the block start.
TEST(VerdataBlock, ReaderTakesHeadersOfABlockInsideALargerFile)
{
    const QByteArray b = block({{2, 7, {}, 5, true}, {12, 3, pattern(4, 2), 0x00100020}});
    TMemoryStream file(QByteArray(100, 'x') + b + le32(100));
    const TVerdataHeaders headers = ReadVerdataHeaders(file, 100, 100 + b.size(), QStringLiteral("p.exe"));
    ASSERT_EQ(headers.size(), 2u);
    // An entry without data reads as lookup -1, size 0.
    EXPECT_EQ(headers[0]->Lookup, -1);
    EXPECT_EQ(headers[0]->Size, 0);
    EXPECT_EQ(headers[1]->FileID, 12);
    EXPECT_EQ(headers[1]->Lookup, 44);
    EXPECT_EQ(headers[1]->Extra, 0x00100020);

    TMemoryStream zero(le32(0));
    // A zero count gives no headers.
    EXPECT_TRUE(ReadVerdataHeaders(zero, 0, -1, QStringLiteral("v.mul")).empty());
}

TEST(VerdataBlock, DamagedBlocksAreRefusedNamingFileAndEntry)
{
    const QByteArray good = block({{4, 1, pattern(8, 0)}});
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *mentions;
    } cases[] = {
        {"empty file", {}, "cannot hold the entry count"},
        {"count larger than the file", le32(3) + QByteArray(20, '\0'), "entry count 3"},
        {"negative count", le32(-1), "entry count -1"},
        {"data past the end", good.left(good.size() - 1), "entry 0 (kind 4, block 1) points outside"},
        {"negative lookup", le32(1) + le32(4) + le32(1) + le32(-5) + le32(1) + le32(0), "points outside"},
        {"negative size", le32(1) + le32(4) + le32(1) + le32(24) + le32(-2) + le32(0), "negative size -2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream s(c.bytes);
        try {
            ReadVerdataHeaders(s, 0, -1, QStringLiteral("/tmp/bad.mul"));
            ADD_FAILURE() << "accepted";
        } catch (const EMulError &e) {
            // Every refusal starts with the file name and a colon, then names the fault.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("/tmp/bad.mul: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.mentions))) << e.message().toStdString();
        }
    }
}

TEST(VerdataPositions, FollowTheFixedFileLayouts)
{
    struct Case
    {
        quint8 kind;
        qint32 id;
        qint64 pos;
    } cases[] = {
        {vfMap, 0, 4},
        {vfMap, 63, 4 + 63 * 3},
        {vfMap, 64, 200},
        {vfTileData, 0, 4},
        {vfTileData, 32, 840},
        {vfTileData, 0x3FFF, 428006},
        {vfTileData, 0x4000, 428036},
        {vfTileData, 0x4005, 428221},
        {vfTileData, 0x4020, 428036 + 1188},
        {vfAnimData, 0, 4},
        {vfAnimData, 7, 4 + 7 * 68},
        {vfAnimData, 8, 552},
        {vfTileData, -1, -1},
        {vfArt, 5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " id " << c.id);
        EXPECT_EQ(DirectEntryPosition(c.kind, c.id), c.pos);
    }
    // The last land record ends right before the first static group header.
    EXPECT_EQ(TileDataPosition(0x3FFF) + LandTileDataSize, 428032);

    int count = 0;
    const TVerdataKind *kinds = VerdataKinds(count);
    EXPECT_EQ(count, 11);
    // Each of the 11 kinds is found by its own FileID, so no two share one.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(FindVerdataKind(kinds[i].FileID), &kinds[i]);
    EXPECT_EQ(FindVerdataKind(1), nullptr);
    EXPECT_STREQ(FindVerdataKind(vfGump)->IndexFile, "gumpidx.mul");
    EXPECT_FALSE(FindVerdataKind(vfAnimData)->Indexed());
}
