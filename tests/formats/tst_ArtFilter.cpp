// Art filter files and the folders they are found in.
#include "TestFiles.h"
#include "UArtFilter.h"
#include "UMulError.h"
#include "UPictureExport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Predicate for GroupIds that accepts every id, so only the filter's own rules drop entries.
bool everyId(int)
{
    return true;
}

// Parses text under the source name f.xml and returns the EMulError message, or an empty string
// when parsing succeeds; other exception types pass through.
QString errorOf(const QString &text)
{
    try {
        TArtFilter::FromText(text, QStringLiteral("f.xml"));
    } catch (const EMulError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(ArtFilter, GroupsOffsetsAndDuplicates)
{
    // Group "a" has Offset $10 = 16, so Tiles 1 and 1 give 17 and 17 (duplicates kept), the
    // non-Tile element with ID 0x2 gives 18, and the Tile without an ID gives 16. The unnamed
    // second group is named from its 1-based position, and the empty group still takes a slot.
    const TArtFilter filter =
        TArtFilter::FromText(QStringLiteral("<ArtFilter><Group Name=\"a\" Offset=\"$10\"><Tile ID=\"1\"/><Tile ID=\"1\"/>"
                                            "<Other ID=\"0x2\"/><Tile/></Group><Group><Tile ID=\"-3\"/></Group>"
                                            "<Group Name=\"empty\"/></ArtFilter>"),
                             QStringLiteral("f.xml"));
    EXPECT_EQ(filter.GroupNames(), (QStringList{QStringLiteral("a"), QStringLiteral("Group 2"), QStringLiteral("empty")}));
    // Ids come out in document order: 16+1, 16+1, 16+0x2, 16+0.
    EXPECT_EQ(filter.GroupIds(0, everyId), (QList<int>{17, 17, 18, 16}));
    // Negative sums name no entry. (Empty lists are checked with isEmpty():
    // Qt's QList == hands a null pointer to memcmp for two empty lists.)
    EXPECT_TRUE(filter.GroupIds(1, everyId).isEmpty());
    EXPECT_TRUE(filter.GroupIds(2, everyId).isEmpty());
    // The predicate sees the summed id, so both 17s are dropped while 18 and 16 stay.
    EXPECT_EQ(filter.GroupIds(0, [](int id) { return id != 17; }), (QList<int>{18, 16}));
    // An index past the three groups gives an empty list rather than an error.
    EXPECT_TRUE(filter.GroupIds(7, everyId).isEmpty());
}

TEST(ArtFilter, ErrorsNameSourceAndLine)
{
    struct TCase
    {
        const char *Text;
        const char *Expected;
    };
    // Each case is a bad attribute value, an unclosed Group, or empty text. Every message must
    // begin with the source name and the line. Only the prefix is compared for the malformed-XML
    // cases, whose wording after the line is not fixed here.
    const TCase cases[] = {
        {"<ArtFilter>\n<Group Name=\"a\">\n<Tile ID=\"x1\"/>\n</Group>\n</ArtFilter>",
         "f.xml (line 3): Attribute ID of element Tile does not have an integer value."},
        {"<ArtFilter>\n<Group Offset=\"1.5\"/>\n</ArtFilter>",
         "f.xml (line 2): Attribute Offset of element Group does not have an integer value."},
        {"<ArtFilter>\n<Group>\n</ArtFilter>", "f.xml (line 3"},
        {"", "f.xml (line"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        // errorOf runs a second time only to put the actual message into the failure output.
        EXPECT_TRUE(errorOf(QString::fromLatin1(c.Text)).startsWith(QString::fromLatin1(c.Expected)))
            << errorOf(QString::fromLatin1(c.Text)).toStdString();
    }
}

TEST(ArtFilter, IntegerText)
{
    // The parser accepts decimal, $-hex and 0x-hex, a leading minus, and surrounding spaces. It
    // refuses a bare $, exponents, empty text, a doubled sign, and 99999999999, which a qint64
    // could hold but which lies past the 32-bit range.
    const struct
    {
        const char *Text;
        bool Ok;
        qint64 Value;
    } cases[] = {{"12", true, 12}, {"$7B", true, 123}, {"0x7b", true, 123}, {"-4", true, -4},  {" 5 ", true, 5},
                 {"$", false, 0},  {"1e3", false, 0},  {"", false, 0},      {"--1", false, 0}, {"99999999999", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        qint64 v = 0;
        EXPECT_EQ(TArtFilter::ParseInteger(QString::fromLatin1(c.Text), v), c.Ok);
        // On refusal the test makes no claim about what v holds.
        if (c.Ok) {
            EXPECT_EQ(v, c.Value);
        }
    }
}

TEST(ArtFilter, DefaultFilterListsStaticNumbersWithoutOffset)
{
    // Ids 2, 0x4005 and 0x7FFF pass the predicate. 2 lands in Land, while the other two go to
    // Static as 0x4005 - 0x4000 = 5 and 0x7FFF - 0x4000 = 0x3FFF. The group's Offset then adds the
    // 0x4000 back.
    const TArtFilter filter =
        TArtFilter::FromText(TArtFilter::DefaultText([](int id) { return id == 2 || id == 0x4005 || id == 0x7FFF; }), QStringLiteral("d"));
    // ASSERT stops the test here, so the at(1) calls below never run on a shorter list.
    ASSERT_EQ(filter.Groups().size(), 2);
    EXPECT_EQ(filter.Groups().at(0).Name, QStringLiteral("Land"));
    EXPECT_EQ(filter.Groups().at(0).Tiles, QList<qint64>{2});
    EXPECT_EQ(filter.Groups().at(1).Name, QStringLiteral("Static"));
    EXPECT_EQ(filter.Groups().at(1).Offset, 16384);
    EXPECT_EQ(filter.Groups().at(1).Tiles, (QList<qint64>{5, 0x3FFF}));
    // GroupIds applies the offset: 16384 + 5 = 0x4005 and 16384 + 0x3FFF = 0x7FFF.
    EXPECT_EQ(filter.GroupIds(1, everyId), (QList<int>{0x4005, 0x7FFF}));
}

TEST(ArtFilterCatalog, ProgramFolderThenUserFolderAndDefaultOnce)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog/ArtFilter"));
    const QString user = dir.filePath(QStringLiteral("user/ArtFilter"));
    // Neither folder: nothing listed, nothing written.
    TArtFilterCatalog none(program, user);
    // When neither folder exists, the catalog lists nothing and EnsureDefault writes nothing,
    // signalled by an entry with an empty Path.
    EXPECT_TRUE(none.Filters().isEmpty());
    EXPECT_TRUE(none.EnsureDefault(everyId).Path.isEmpty());

    // Only the per-user folder (an installed program): the default goes there.
    QDir().mkpath(user);
    // With only the per-user folder present, that folder is the writable one.
    TArtFilterCatalog installed(program, user);
    EXPECT_EQ(installed.WritableFolder(), user);
    const TArtFilterCatalog::TEntry written = installed.EnsureDefault([](int id) { return id < 4; });
    EXPECT_EQ(written.Name, QStringLiteral("Default"));
    EXPECT_TRUE(QFile::exists(QDir(user).filePath(QStringLiteral("Default.xml"))));
    // A second EnsureDefault finds Default.xml already there and returns an empty Path, so the
    // default is written only once.
    EXPECT_TRUE(installed.EnsureDefault([](int id) { return id < 4; }).Path.isEmpty());

    // Both: the program folder's files first; a name taken there hides the user's.
    QDir().mkpath(program);
    writeAll(QDir(program).filePath(QStringLiteral("Walls.xml")), "<ArtFilter/>");
    writeAll(QDir(program).filePath(QStringLiteral("default.xml")), "<ArtFilter/>");
    // A directory whose name ends in .xml must not be listed as a filter.
    QDir().mkpath(QDir(program).filePath(QStringLiteral("Dir.xml")));
    const QList<TArtFilterCatalog::TEntry> filters = TArtFilterCatalog(program, user).Filters();
    QStringList names;
    for (const auto &f : filters)
        names.append(f.Name);
    // The program folder's default.xml hides the user folder's Default.xml even though the case
    // differs, and Dir.xml is absent.
    EXPECT_EQ(names, (QStringList{QStringLiteral("default"), QStringLiteral("Walls")}));
    // Once the program folder exists, it takes over as the writable folder.
    EXPECT_EQ(TArtFilterCatalog(program, user).WritableFolder(), program);
}

TEST(PictureExport, FileNames)
{
    using PictureExport::TKind;
    // Names are the kind in lower case, then the id in hex padded to at least four upper-case
    // digits (0xA gives 0x000A), with longer ids shown in full.
    EXPECT_EQ(PictureExport::FileName(TKind::Art, 0x4001, QStringLiteral("png")), QStringLiteral("art-0x4001.png"));
    EXPECT_EQ(PictureExport::FileName(TKind::Gump, 0xA, QStringLiteral("bmp")), QStringLiteral("gump-0x000A.bmp"));
    EXPECT_EQ(PictureExport::FileName(TKind::Texture, 0x12345, QStringLiteral("png")), QStringLiteral("texture-0x12345.png"));
    // FormatOf returns the suffix in lower case for a supported format and a null string for
    // others, such as jpg here.
    EXPECT_EQ(PictureExport::FormatOf(QStringLiteral("a/B.PNG")), QStringLiteral("png"));
    EXPECT_EQ(PictureExport::FormatOf(QStringLiteral("a.jpg")), QString());
}
