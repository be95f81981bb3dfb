// Multi entries: both record sizes, the record-size rule, CSV and text forms, damaged entries.
#include "TestFiles.h"
#include "UMulError.h"
#include "UMulti.h"
#include "UMultiModel.h"
#include "UMultiText.h"
#include "UStream.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

using namespace TestFiles;

namespace {

// Packs one component in little-endian order: tile, x, y and z as 16-bit values, then flags as
// 32-bit, 12 bytes in all. Only size 16 appends Extra as a further 32-bit field. Any other size
// yields the 12-byte form.
QByteArray record(const TMultiComponent &c, int size)
{
    QByteArray out = le16(c.Tile) + le16(quint16(c.X)) + le16(quint16(c.Y)) + le16(quint16(c.Z)) + le32(qint32(c.Flags));
    if (size == 16)
        out += le32(qint32(c.Extra));
    return out;
}

// Concatenates the records of every component. An empty list gives an empty entry.
QByteArray entry(const std::vector<TMultiComponent> &components, int size)
{
    QByteArray out;
    for (const TMultiComponent &c : components)
        out += record(c, size);
    return out;
}

// Components that use every field's range: negative offsets, a z beyond a
// static's 8 bits, flags and extra with their high bits set.
const std::vector<TMultiComponent> kHouse{
    {0x0064, 0, 0, 0, 1, 0},
    {0xFFFF, -3, 5, 200, 0, 0xDEADBEEF},
    {0x0001, 7, -2, -20, 0x80000001u, 1},
};

// Two components: 24 bytes as 12-byte records, 32 as 16-byte.
const std::vector<TMultiComponent> kTower{{0x0010, 1, 1, 0, 1, 0}, {0x0011, 1, 1, 20, 1, 0}};

// Keeps the data and index streams together on the heap, so the addresses handed to a provider
// stay valid while the pointer is passed around.
struct Pair
{
    TMemoryStream data;
    TMemoryStream index;
};

// Entries laid end to end, with an unused record (Lookup -1, Size -1) between them as real files have.
std::unique_ptr<Pair> pair(const std::vector<QByteArray> &entries)
{
    // Each input entry takes two index slots, so entries land at ids 0, 2, 4 and so on, with the
    // odd ids unused.
    auto p = std::make_unique<Pair>();
    QByteArray data;
    QByteArray index;
    for (const QByteArray &e : entries) {
        // The offset is the data length so far, which places each entry directly after the
        // previous one.
        index += indexRecord(qint32(data.size()), qint32(e.size()), 0) + indexRecord(-1, -1, -1);
        data += e;
    }
    p->data.bytes() = data;
    p->index.bytes() = index;
    return p;
}

// Hands ownership of the multi returned by GetMulti to the caller and calls ClearEvents on it
// before returning.
std::unique_ptr<TMulti> read(TMultiProvider &p, int id)
{
    std::unique_ptr<TMulti> m(p.GetMulti(id));
    m->ClearEvents();
    return m;
}

// Converts a QString so it can be streamed into a gtest failure message.
std::string text(const QString &s)
{
    return s.toStdString();
}

} // namespace

TEST(Multi, BothRecordSizesReadAndStoreBackByteForByte)
{
    for (int size : {12, 16}) {
        SCOPED_TRACE(size);
        // Three components: 36 or 48 bytes; two: 24 or 32. One of them tells the size.
        auto files = pair({entry(kHouse, size), entry(kTower, size)});
        const QByteArray data = files->data.bytes();
        const QByteArray index = files->index.bytes();
        // The fallback passed is always the opposite size. RecordSize matching `size` therefore
        // proves detection from the entries. A 36-byte house is no multiple of 16, so it means 12.
        // A 32-byte tower is no multiple of 12, so it means 16.
        TMultiProvider p(&files->data, false, &files->index, std::nullopt, size == 12 ? 16 : 12);
        EXPECT_EQ(p.RecordSize(), size);
        EXPECT_TRUE(p.RecordSizeFromFile());
        EXPECT_FALSE(p.Exists(1)) << "Lookup -1 with Size -1 is unused";

        auto house = read(p, 0);
        std::vector<TMultiComponent> expected = kHouse;
        // 12-byte records carry no Extra field, so it reads back as 0.
        if (size == 12)
            for (TMultiComponent &c : expected)
                c.Extra = 0;
        EXPECT_EQ(house->Components, expected);
        EXPECT_TRUE(house->Warning.isEmpty()) << text(house->Warning);
        // Over kHouse, x spans -3..7 and y spans -2..5. That gives bounds {-3, -2, 7, 5}.
        EXPECT_EQ(house->Bounds(), (TMultiBounds{-3, -2, 7, 5}));

        // Stored unchanged through the provider: both files keep every byte.
        for (int id : {0, 2}) {
            auto m = read(p, id);
            p.SetBlock(id, m.get());
        }
        EXPECT_EQ(files->data.bytes(), data);
        EXPECT_EQ(files->index.bytes(), index);

        // The other size is never written into this file.
        TMulti other(size == 12 ? 16 : 12);
        other.SetComponents(kTower);
        EXPECT_THROW(p.SetBlock(2, &other), EMulError);
        EXPECT_EQ(files->data.bytes(), data);
        EXPECT_EQ(files->index.bytes(), index);
    }
}

TEST(Multi, TheRecordSizeComesFromTheEntriesElseTheStatedSizeElseTheTileDataLayout)
{
    struct Case
    {
        const char *what;
        std::vector<qint64> sizes;
        int detected;
    };
    // A size rules out every record size it is not a multiple of. In {48, 32}, 32 rules out 12,
    // giving 16. In {96, 36}, 36 rules out 16, giving 12. Multiples of 48 fit both, so the result
    // is 0, undecided. With {36, 24, 20}, 16 would break all three entries but 12 breaks only the
    // 20, so 12 wins. With {36, 32}, each size breaks one entry, so the tie gives 0.
    const Case cases[] = {
        {"a size no multiple of 12", {48, 32}, 16},
        {"a size no multiple of 16", {96, 36}, 12},
        {"multiples of 48 only", {48, 96, 480}, 0},
        {"nothing used", {}, 0},
        {"damaged: fewer entries break as 12", {36, 24, 20}, 12},
        {"damaged tie", {36, 32}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectMultiRecordSize(c.sizes), c.detected);
    }

    // 48 bytes: four 12-byte or three 16-byte records.
    const QByteArray undecidable(48, '\x01');
    for (int fallback : {12, 16}) {
        auto files = pair({undecidable});
        // When the entries cannot decide, the last constructor argument is used.
        // RecordSizeFromFile is then false, and the 48 bytes split into 4 or 3 components.
        TMultiProvider p(&files->data, true, &files->index, std::nullopt, fallback);
        EXPECT_EQ(p.RecordSize(), fallback);
        EXPECT_FALSE(p.RecordSizeFromFile());
        EXPECT_EQ(read(p, 0)->Components.size(), std::size_t(48 / fallback));
    }
    {
        auto files = pair({undecidable});
        // The fourth argument is the stated size. It overrides the fallback and raises no layout
        // warning.
        TMultiProvider p(&files->data, true, &files->index, 16, 12);
        EXPECT_EQ(p.RecordSize(), 16) << "a stated size wins over the tile data layout";
        EXPECT_TRUE(p.LayoutWarning().isEmpty());
    }
    {
        auto files = pair({entry(kHouse, 12)});
        // The 36-byte entry proves 12, which overrides the stated 16. The conflict is reported in
        // LayoutWarning.
        TMultiProvider p(&files->data, true, &files->index, 16, 16);
        EXPECT_EQ(p.RecordSize(), 12) << "the entries win over a stated size";
        EXPECT_TRUE(p.LayoutWarning().contains(QStringLiteral("12-byte"))) << text(p.LayoutWarning());
    }
    auto files = pair({undecidable});
    // A stated size that is neither 12 nor 16 makes construction throw.
    EXPECT_THROW(TMultiProvider(&files->data, true, &files->index, 14, 12), EMulError);
}

TEST(Multi, StoresGrowShrinkAndClearThroughTheIndex)
{
    auto files = pair({entry(kTower, 16)});
    // The 32-byte tower fixes the size at 16, despite the fallback of 12.
    TMultiProvider p(&files->data, false, &files->index, std::nullopt, 12);
    ASSERT_EQ(p.RecordSize(), 16);
    auto m = read(p, 0);
    m->SetComponents(kHouse);
    p.SetBlock(5, m.get()); // past the index's end: the records between become unused
    EXPECT_EQ(read(p, 5)->Components, kHouse);
    // The index grows to ids 0..5: six 12-byte records, 72 bytes.
    EXPECT_EQ(files->index.bytes().size(), 6 * 12);
    EXPECT_FALSE(p.Exists(4));
    // Storing an emptied multi marks id 5 unused. Entry 0 must be unaffected.
    m->Clear();
    p.SetBlock(5, m.get());
    EXPECT_FALSE(p.Exists(5));
    EXPECT_EQ(read(p, 0)->Components, kTower);
}

TEST(Multi, DamagedEntriesAreReportedNamingTheFileAndEntryAndKeepTheirBytes)
{
    // 24 bytes of tower records plus 5 loose bytes. 29 is a multiple of neither 12 nor 16.
    QByteArray partial = entry(kTower, 12) + QByteArray("\x07\x08\x09\x0A\x0B", 5); // 29 bytes
    // Offsets at the 16-bit extremes, which MultiComponentPlausible must reject.
    const std::vector<TMultiComponent> far{{0x10, 32767, 0, 0, 1, 0}, {0x11, 0, -32767, 0, 1, 0}, {0x12, 0, 0, -32767, 1, 0}};
    // The three entries land at ids 0, 2 and 4. The record appended below becomes id 6.
    auto files = pair({entry(kHouse, 12), partial, entry(far, 12)});
    // An index record pointing past the data file's end.
    files->index.bytes() += indexRecord(qint32(files->data.bytes().size()) - 4, 48, 0);
    const QByteArray data = files->data.bytes();
    TMultiProvider p(&files->data, false, &files->index, std::nullopt, 16);
    // The sizes are 36, 29 and 36. 16 would break all three, while 12 breaks only the 29-byte
    // entry, so 12 is chosen over the fallback of 16.
    ASSERT_EQ(p.RecordSize(), 12) << "one broken entry does not outvote the sound ones";

    // The two whole records are read. The warning must name the stream and the entry and give the
    // entry's byte length.
    auto broken = read(p, 2);
    EXPECT_EQ(broken->Components, kTower);
    EXPECT_TRUE(broken->Warning.contains(QStringLiteral("memory: multi 2"))) << text(broken->Warning);
    EXPECT_TRUE(broken->Warning.contains(QStringLiteral("29 bytes"))) << text(broken->Warning);
    // Writing the entry back keeps the 5 trailing bytes, so the data file is unchanged.
    p.SetBlock(2, broken.get());
    EXPECT_EQ(files->data.bytes(), data) << "the partial record is written back as it was";

    auto outliers = read(p, 4);
    EXPECT_EQ(outliers->Components.size(), 3u);
    // All three components are read despite being implausible. The warning must name the entry and
    // contain "2 more".
    EXPECT_TRUE(outliers->Warning.contains(QStringLiteral("multi 4"))) << text(outliers->Warning);
    EXPECT_TRUE(outliers->Warning.contains(QStringLiteral("2 more"))) << text(outliers->Warning);
    for (const TMultiComponent &c : outliers->Components)
        EXPECT_FALSE(MultiComponentPlausible(c));

    // GetBlock must throw here. The delete only matters if it wrongly succeeds, so the test does
    // not leak.
    try {
        delete p.GetBlock(6);
        FAIL() << "an entry outside the data file read";
    } catch (const EMulError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("entry 6"))) << text(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("outside"))) << text(e.message());
    }

    // The list goes on past every damaged entry.
    const std::vector<TMultiSummary> list = p.Summaries();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].ID, 2);
    EXPECT_EQ(list[1].Components, 2);
    EXPECT_FALSE(list[1].Warning.isEmpty());
    EXPECT_EQ(list[3].ID, 6);
    EXPECT_TRUE(list[3].Warning.contains(QStringLiteral("outside"))) << text(list[3].Warning);
    EXPECT_FALSE(list[3].Readable);
    EXPECT_TRUE(list[1].Readable);
    // Width and height include both ends: 7 - (-3) + 1 = 11 and 5 - (-2) + 1 = 8.
    EXPECT_EQ(list[0].Bounds.Width(), 11);
    EXPECT_EQ(list[0].Bounds.Height(), 8);
}

TEST(MultiText, CsvAndPlainTextRoundTrip)
{
    bool hasExtra = false;
    // The header row lists the column names, then one row per component. Extra is written as an
    // unsigned decimal, and the second argument controls whether that column is present.
    const QByteArray csv = WriteMultiCsv(kHouse, true);
    EXPECT_TRUE(csv.startsWith("tile,x,y,z,flags,extra\n100,0,0,0,1,0\n65535,-3,5,200,0,3735928559\n")) << csv.toStdString();
    EXPECT_EQ(ReadMultiCsv(csv, QStringLiteral("a.csv"), &hasExtra), kHouse);
    EXPECT_TRUE(hasExtra);

    std::vector<TMultiComponent> noExtra = kHouse;
    for (TMultiComponent &c : noExtra)
        c.Extra = 0;
    // Without the extra column, Extra reads as 0 and `hasExtra` is reset to false.
    EXPECT_EQ(ReadMultiCsv(WriteMultiCsv(kHouse, false), QStringLiteral("a.csv"), &hasExtra), noExtra);
    EXPECT_FALSE(hasExtra);

    // Columns in any order, hexadecimal, CRLF and blank lines.
    EXPECT_EQ(ReadMultiCsv("flags, Z,y,x,tile\r\n\r\n0x1,0,0,0,0x64\r\n", QStringLiteral("a.csv")),
              (std::vector<TMultiComponent>{kHouse[0]}));

    // Plain text has five space-separated numbers per line and no extra field.
    const QByteArray plain = WriteMultiText(noExtra);
    EXPECT_EQ(plain.left(20), QByteArray("100 0 0 0 1\n65535 -3"));
    EXPECT_EQ(ReadMultiText(plain, QStringLiteral("a.txt")), noExtra);
    // Lines starting with '#', tabs, repeated spaces, hexadecimal values and blank lines are all
    // accepted.
    EXPECT_EQ(ReadMultiText("# house\n0x64\t0  0 0 0x1\n\n", QStringLiteral("a.txt")), (std::vector<TMultiComponent>{kHouse[0]}));
}

TEST(MultiText, BadRowsNameTheFileAndLine)
{
    struct Case
    {
        const char *bytes;
        bool csv;
        const char *expect;
    };
    // The errors checked are: tile 65536 exceeds 16 bits; x 32768 exceeds a signed 16-bit value;
    // flags are negative; a row is short; a cell is not a number; a header column is unknown,
    // missing or duplicated; the input is empty; a hex value carries a sign.
    const Case cases[] = {
        {"tile,x,y,z,flags\n1,2,3,4,5\n65536,0,0,0,1\n", true, "b.csv: line 3: tile 65536"},
        {"tile,x,y,z,flags\n1,32768,0,0,1\n", true, "line 2: x 32768"},
        {"tile,x,y,z,flags\n1,0,0,0,-1\n", true, "line 2: flags -1"},
        {"tile,x,y,z,flags\n1,0,0,0\n", true, "line 2: 4 cells"},
        {"tile,x,y,z,flags\n1,0,zz,0,1\n", true, "line 2: y \"zz\""},
        {"tile,x,y,z,hue\n", true, "line 1: unknown column \"hue\""},
        {"tile,x,y,z\n", true, "line 1: the header lacks the column \"flags\""},
        {"tile,x,x,y,z,flags\n", true, "appears twice"},
        {"", true, "line 1: the header"},
        {"1 2 3 4 5\n1 2 3 4\n", false, "b.txt: line 2: 4 numbers"},
        {"1 2 3 0x-4 5\n", false, "line 1: z \"0x-4\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        try {
            if (c.csv)
                ReadMultiCsv(c.bytes, QStringLiteral("b.csv"));
            else
                ReadMultiText(c.bytes, QStringLiteral("b.txt"));
            // Reached only when the reader accepted bad input.
            ADD_FAILURE() << "accepted";
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expect))) << text(e.message());
        }
    }
}

TEST(MultiModel, EditsKeepTheirFieldsRangeAndTheVisibleFlag)
{
    TMultiComponentModel model;
    model.SetComponents(kHouse, 12);
    // With 12-byte records, the extra column is hidden.
    EXPECT_EQ(model.columnCount(), TMultiComponentModel::ColumnCount - 1) << "no extra column for 12-byte records";
    // "-0" parses as 0 and "0x4A" as hex. A z of 40000 is refused, so z stays 200.
    EXPECT_TRUE(model.setData(model.index(1, TMultiComponentModel::XColumn), QStringLiteral("-0")));
    EXPECT_TRUE(model.setData(model.index(1, TMultiComponentModel::TileColumn), QStringLiteral("0x4A")));
    EXPECT_FALSE(model.setData(model.index(1, TMultiComponentModel::ZColumn), 40000));
    // The check state sets or clears only the low flag bit: 0 becomes 1, and 0x80000001 becomes
    // 0x80000000.
    EXPECT_TRUE(model.setData(model.index(1, TMultiComponentModel::FlagsColumn), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(2, TMultiComponentModel::FlagsColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.Components()[1], (TMultiComponent{0x4A, 0, 5, 200, 1, 0xDEADBEEF}));
    EXPECT_EQ(model.Components()[2].Flags, 0x80000000u) << "only the visible bit changes";
    // Duplicate row numbers are ignored, so removing rows 0 and 2 leaves one row.
    model.RemoveComponents({0, 2, 2});
    ASSERT_EQ(model.rowCount(), 1);

    TMultiListModel list;
    list.SetSummaries({{1, 3, {}, {}}, {4, 2, {}, {}}});
    // A true flag inserts id 2, kept in id order between 1 and 4. The false update then removes id
    // 4, leaving two rows.
    list.UpdateEntry({2, 5, {0, 0, 1, 2}, {}}, true);
    list.UpdateEntry({4, 0, {}, {}}, false);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.RowOf(2), 1);
    // Bounds {0, 0, 1, 2} give a width of 1 - 0 + 1 = 2 and a height of 2 - 0 + 1 = 3.
    EXPECT_EQ(list.data(list.index(1, TMultiListModel::SizeColumn)).toString(), QStringLiteral("2 x 3"));
}
