// Hue records, the hue provider's lookup and store rules, and radar colours.
#include "TestFiles.h"
#include "UHueEdit.h"
#include "UHueProvider.h"
#include "UMulError.h"
#include "URadarProvider.h"
#include "UStream.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace TestFiles;

namespace {

// One 88-byte hue whose colours are base, base+1, ... and whose name is `name`.
QByteArray hueRecord(quint16 base, const QByteArray &name)
{
    // Layout of one record: 32 colour words (64 bytes), two more words at bytes 64-67, then a
    // 20-byte name at 68, for 88 bytes in all.
    QByteArray out;
    for (int i = 0; i < 32; ++i)
        out += le16(quint16(base + i));
    out += le16(0x1111) + le16(0x2222);
    // Longer names are cut to 20 bytes and shorter ones are padded with NULs.
    out += name.left(20).leftJustified(20, '\0');
    return out;
}

// Groups g = 0..n-1 with header 0xA0000000 + g; hue s of group g has base g * 256 + s * 32.
QByteArray hueFile(int groups)
{
    // Each group is a 4-byte header plus 8 records: 4 + 8 * 88 = 708 bytes.
    QByteArray out;
    for (int g = 0; g < groups; ++g) {
        out += le32(qint32(0xA0000000u + quint32(g)));
        for (int s = 0; s < 8; ++s)
            out += hueRecord(quint16(g * 256 + s * 32), "hue" + QByteArray::number(g * 8 + s));
    }
    return out;
}

} // namespace

TEST(Hue, RecordRoundTripKeepsEveryByte)
{
    QByteArray bytes = hueFile(1);
    // Byte 4 + 68 + 5 is the sixth name byte of the first hue; "hue0" and its NUL end before it.
    bytes[4 + 68 + 5] = 'X'; // name bytes after the first NUL survive
    TMemoryStream in(bytes);
    THueGroup group(in);
    EXPECT_EQ(group.Header, 0xA0000000u);
    // Hue 1 of group 0 has the base 0 * 256 + 1 * 32 = 32.
    EXPECT_EQ(group.Hues(1)->Colors[0], 32);
    // The name is kept as all 20 raw bytes, NULs included, which is why the write-back can match
    // exactly.
    EXPECT_EQ(group.Hues(0)->HueName.size(), 20);
    TMemoryStream out;
    group.Write(out);
    EXPECT_EQ(out.bytes(), bytes);

    std::unique_ptr<THueGroup> copy(group.Clone());
    TMemoryStream out2;
    copy->Write(out2);
    EXPECT_EQ(out2.bytes(), bytes);
    // The clone holds its own hue objects rather than sharing the source's pointers.
    EXPECT_NE(copy->Hues(0), group.Hues(0));
}

TEST(Hue, NamesArePaddedAndCut)
{
    THue hue;
    hue.HueName = "abcdefghijklmnopqrstuvwxyz";
    TMemoryStream out;
    hue.Write(out);
    ASSERT_EQ(out.bytes().size(), 88);
    EXPECT_EQ(out.bytes().mid(68), QByteArray("abcdefghijklmnopqrst"));
    hue.HueName = "ab";
    TMemoryStream out2;
    hue.Write(out2);
    EXPECT_EQ(out2.bytes().mid(68), QByteArray("ab").leftJustified(20, '\0'));
}

TEST(Hue, GroupIndexOutOfRangeAndShortStreams)
{
    THueGroup group;
    // Only slots 0 to 7 exist; both reading and replacing outside them throw.
    EXPECT_THROW(group.Hues(8), EMulError);
    EXPECT_THROW(group.Hues(-1), EMulError);
    EXPECT_THROW(group.SetHue(8, nullptr), EMulError);
    auto *replacement = new THue;
    replacement->Info1 = 7;
    group.SetHue(3, replacement);
    // SetHue keeps the very object it is given, and Hues hands back that pointer.
    EXPECT_EQ(group.Hues(3), replacement);

    TMemoryStream shortHue(QByteArray(87, '\0'));
    // 87 bytes is one short of a record, and 707 one short of a group; both throw instead of
    // reading partly.
    EXPECT_THROW(THue{shortHue}, EMulError);
    TMemoryStream shortGroup(QByteArray(707, '\0'));
    EXPECT_THROW(THueGroup{shortGroup}, EMulError);
}

TEST(HueProvider, LookupWrapsAroundTheGroups)
{
    TMemoryStream file(hueFile(100));
    THueProvider p(&file, false);
    // 100 groups of 8 give 800 hues.
    EXPECT_EQ(p.HueCount(), 800);
    EXPECT_EQ(p.CalculateOffset(0), 4);
    EXPECT_EQ(p.CalculateOffset(8), 712);
    // The offset is plain arithmetic with no wrap: hue 803 is placed in a group 100 that the file
    // lacks, at 100 * 708 + 4 + 3 * 88.
    EXPECT_EQ(p.CalculateOffset(803), 100 * 708 + 4 + 3 * 88);

    std::unique_ptr<TMulBlock> block(p.GetBlock(803));
    auto *hue = dynamic_cast<THue *>(block.get());
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(hue->ID, 803);
    // The lookup itself wraps: 803 reads slot 3 of group 0, whose base is 3 * 32, while the block
    // keeps the ID 803.
    EXPECT_EQ(hue->Colors[0], 3 * 32); // hue 3 of group 0
    // GetBlock returns a separate copy, not the hue the group holds.
    EXPECT_NE(hue, p.Group(0)->Hues(3));
    block->ClearEvents();

    THue *loaded = p.GetHue(803);
    // GetHue returns the group's own object, with its ID set to the number asked for.
    EXPECT_EQ(loaded, p.Group(0)->Hues(3));
    EXPECT_EQ(loaded->ID, 803);
    // Hue 17 is group 2, slot 1: 2 * 256 + 32.
    EXPECT_EQ(p.GetHue(17)->Colors[0], 2 * 256 + 32);
}

TEST(HueProvider, EmptyFileAndNegativeIds)
{
    TMemoryStream empty;
    THueProvider p(&empty, false);
    EXPECT_EQ(p.HueCount(), 0);
    // With no hues at all, GetHue returns null while GetBlock throws.
    EXPECT_EQ(p.GetHue(0), nullptr);
    EXPECT_THROW(p.GetBlock(0), EMulError);

    TMemoryStream file(hueFile(2));
    THueProvider q(&file, false);
    // A negative number is null for GetHue but an error for GetBlock, CalculateOffset and SetData.
    EXPECT_EQ(q.GetHue(-1), nullptr); // hue number 0 on a map item, minus one
    EXPECT_THROW(q.GetBlock(-1), EMulError);
    EXPECT_THROW(q.CalculateOffset(-8), EMulError);
    THue hue;
    EXPECT_THROW(q.SetData(-1, 0, &hue), EMulError);
    // SetData refuses numbers above MaxHueId as well as below zero.
    EXPECT_THROW(q.SetData(THueProvider::MaxHueId + 1, 0, &hue), EMulError);
}

TEST(HueProvider, PartialGroupFailsToLoad)
{
    // 100 extra bytes leave the file size short of a whole 708-byte group, so loading fails.
    TMemoryStream file(hueFile(2) + QByteArray(100, '\0'));
    EXPECT_THROW(THueProvider(&file, false), EMulError);
}

TEST(HueProvider, SetBlockWritesOneHueInPlace)
{
    const QByteArray original = hueFile(3);
    TMemoryStream file(original);
    THueProvider p(&file, false);
    THue hue;
    hue.Colors[0] = 0x7FFF;
    hue.HueName = "new";
    hue.ID = 10;
    p.SetBlock(10, &hue);
    EXPECT_EQ(p.GetHue(10)->Colors[0], 0x7FFF);
    QByteArray expected = original;
    TMemoryStream rec;
    hue.Write(rec);
    // Hue 10 is group 1, slot 2, at 708 + 4 + 2 * 88 = 892. Only those 88 bytes may change; every
    // header and other record stays as read.
    expected.replace(708 + 4 + 2 * 88, 88, rec.bytes());
    EXPECT_EQ(file.bytes(), expected);
}

TEST(HueProvider, SetDataPastTheGroupsKeepsMemoryAndFileInStep)
{
    TMemoryStream file(hueFile(2));
    THueProvider p(&file, false);
    THue hue;
    hue.Colors[5] = 0x1234;
    hue.ID = 3 * 8 + 6; // group 3: groups 2 and 3 are new
    // The file has groups 0 and 1, and hue 30 lies in group 3.
    p.SetBlock(hue.ID, &hue);

    EXPECT_EQ(p.GroupCount(), 4);
    // Groups 2 and 3 are appended: 4 * 708 = 2832 bytes.
    EXPECT_EQ(file.bytes().size(), 4 * 708);
    EXPECT_EQ(p.GetHue(30)->Colors[5], 0x1234);
    // Reloading the file gives the same hues at the same IDs.
    THueProvider reloaded(&file, false);
    EXPECT_EQ(reloaded.GroupCount(), 4);
    EXPECT_EQ(reloaded.GetHue(30)->Colors[5], 0x1234);
    EXPECT_EQ(reloaded.GetHue(16)->Colors[5], 0);
    // Added groups get header 0, and their hues are zero except the one stored, so hue 16 (group
    // 2, slot 0) reads 0.
    EXPECT_EQ(reloaded.Group(3)->Header, 0u);

    // Storing a loaded hue itself, in place and past the end.
    reloaded.SetBlock(30, reloaded.GetHue(30));
    reloaded.SetBlock(40, reloaded.GetHue(30));
    EXPECT_EQ(reloaded.GetHue(40)->Colors[5], 0x1234);
    // Hue 40 is group 5, so groups 4 and 5 are added and the file grows to 6 groups.
    EXPECT_EQ(file.bytes().size(), 6 * 708);
}

TEST(HueProvider, ReadOnlyChangesMemoryOnly)
{
    const QByteArray original = hueFile(1);
    TMemoryStream file(original);
    THueProvider p(&file, true);
    THue hue;
    hue.Colors[0] = 9;
    // A read-only provider still takes SetData into memory.
    p.SetData(2, p.CalculateOffset(2), &hue);
    EXPECT_EQ(p.GetHue(2)->Colors[0], 9);
    // SetBlock does nothing at all when read-only: hue 3 keeps its base 3 * 32.
    p.SetBlock(3, &hue); // ignored
    EXPECT_EQ(p.GetHue(3)->Colors[0], 3 * 32);
    // The stream is never written to, whichever call is used.
    EXPECT_EQ(file.bytes(), original);
}

TEST(RadarProvider, ColorsAndOutOfRange)
{
    QByteArray bytes;
    for (int i = 0; i < 65536; ++i)
        bytes += le16(quint16(i ^ 0x5A5A));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("radarcol.mul"));
    writeAll(path, bytes);
    TRadarProvider p(path, true);
    EXPECT_EQ(p.GetColor(0), 0x5A5A);
    EXPECT_EQ(p.GetColor(65535), 65535 ^ 0x5A5A);
    // Numbers outside 0 to 65535 give 0 instead of an error.
    EXPECT_EQ(p.GetColor(65536), 0);
    EXPECT_EQ(p.GetColor(-1), 0);

    // Three bytes: one whole word and half of a second.
    TMemoryStream shortFile(le16(0x1234) + QByteArray(1, '\x7F'));
    TRadarProvider q(&shortFile, true);
    EXPECT_EQ(q.GetColor(0), 0x1234);
    // A word that is only partly in the file reads as 0.
    EXPECT_EQ(q.GetColor(1), 0); // half a word
    EXPECT_EQ(q.GetColor(5000), 0);
    // A provider with no file reads 0 for every colour.
    EXPECT_EQ(TRadarProvider().GetColor(0), 0);
}

TEST(HueEdit, GradientFillsBetweenTheEndsAndKeepsThem)
{
    THue hue;
    hue.Colors.fill(0x1234);
    hue.Colors[2] = 0x8000;            // black, bit 15 set: the end keeps it
    hue.Colors[6] = 31 << 10 | 8 << 5; // red 31, green 8
    // The ends may be given in either order. Colours are worked out per channel between the two
    // ends, and each one is rounded.
    HueEdit::Gradient(hue, 6, 2);      // either order
    EXPECT_EQ(hue.Colors[2], 0x8000);
    // Red goes from 0 to 31 over four steps, so 31 / 4 = 7.75 rounds to 8. Green goes from 0 to 8,
    // giving 2. Bit 15 of the start is not carried into the colours in between.
    EXPECT_EQ(hue.Colors[3], quint16(8 << 10 | 2 << 5));  // 7.75 -> 8, 2
    EXPECT_EQ(hue.Colors[4], quint16(16 << 10 | 4 << 5)); // 15.5 -> 16
    EXPECT_EQ(hue.Colors[5], quint16(23 << 10 | 6 << 5)); // 23.25 -> 23
    EXPECT_EQ(hue.Colors[6], quint16(31 << 10 | 8 << 5));
    // Entries outside the two ends keep their old value.
    EXPECT_EQ(hue.Colors[1], 0x1234);
    EXPECT_EQ(hue.Colors[7], 0x1234);
}

TEST(HueEdit, TextAndPictureFormsCarryTheHueAndRefuseOthersUnchanged)
{
    THue hue;
    for (int i = 0; i < 32; ++i)
        hue.Colors[size_t(i)] = quint16(0x8000 | i * 1000);
    hue.Info1 = 7;
    hue.Info2 = 0xFFFF;
    HueEdit::SetNameText(hue, QStringLiteral("Gl\u00fcck"));
    // The name is stored one byte per character: u-umlaut becomes the single byte 0xFC, padded
    // with NULs to 20.
    EXPECT_EQ(hue.HueName, QByteArray("Gl\xfc"
                                      "ck")
                               .leftJustified(20, '\0'));

    THue back;
    HueEdit::FromText(back, HueEdit::ToText(hue, true), QStringLiteral("clip"));
    TMemoryStream a, b;
    hue.Write(a);
    back.Write(b);
    // The full text form carries all 88 bytes: colours, both table words and the name.
    EXPECT_EQ(a.bytes(), b.bytes());
    // Without the table words, the text is one colour per line in four-digit uppercase hex: entry
    // 1 is 0x8000 | 1000 = 0x83E8.
    EXPECT_TRUE(HueEdit::ToText(hue, false).startsWith(QStringLiteral("0x8000\n0x83E8\n")));

    // Colours only (a file): table words and name stay; comments, CR LF and $ accepted.
    THue colours;
    colours.Info1 = 3;
    QString text = QStringLiteral("# exported\r\n");
    for (int i = 0; i < 32; ++i)
        text += QStringLiteral("$%1\r\n").arg(i, 0, 16);
    // Reads a leading comment line, CR LF line ends and "$" as a hex prefix; "$1f" is 31.
    HueEdit::FromText(colours, text, QStringLiteral("f.txt"));
    EXPECT_EQ(colours.Colors[31], 31);
    // Colour-only text changes only the colours; Info1 keeps its 3.
    EXPECT_EQ(colours.Info1, 3);

    const struct
    {
        QString text;
        const char *mentions;
    } bad[] = {
        {QStringLiteral("1\n2\n"), "2 colours"},
        {HueEdit::ToText(hue, false) + QStringLiteral("5\n"), "line 33"},
        {QStringLiteral("0x10000\n"), "line 1"},
        {HueEdit::ToText(hue, false) + QStringLiteral("name ") + QString(21, u'x'), "line 33"},
    };
    for (const auto &c : bad) {
        THue kept = THue();
        kept.Colors.fill(9);
        try {
            HueEdit::FromText(kept, c.text, QStringLiteral("in.txt"));
            ADD_FAILURE() << c.mentions;
        } catch (const EMulError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("in.txt"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.mentions))) << e.message().toStdString();
        }
        // A text that fails must leave the hue exactly as it was: the colours set to 9 stay.
        EXPECT_EQ(kept.Colors[0], 9);
    }

    const QImage picture = HueEdit::ToPicture(hue);
    ASSERT_EQ(picture.size(), QSize(32, 1));
    THue fromPicture;
    HueEdit::FromPicture(fromPicture, picture, QStringLiteral("p.png"));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(fromPicture.Colors[size_t(i)], hue.Colors[size_t(i)] & 0x7FFF) << i; // bit 15 is no colour
    // Only a 32 x 1 picture is accepted.
    EXPECT_THROW(HueEdit::FromPicture(fromPicture, QImage(32, 2, QImage::Format_RGB32), QStringLiteral("p.png")), EMulError);
}
