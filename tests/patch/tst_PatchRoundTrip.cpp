// Patches made from a demo client and a changed copy, applied to another copy:
// every kind ends equal, on index/data clients and on UOP clients; a client
// that is not the original is refused unchanged; --check; already applied.
#include "PatchFixtures.h"
#include "TestFiles.h"
#include "UDemoClient.h"
#include "UMulError.h"
#include "UPatchCreate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PatchFixtures;
using TessPatch::TOutcome;

namespace {

struct TChange
{
    const char *what;
    // The value is compared with the suite parameter in applies().
    int client; // 0: both clients, 1: the index/data client, 2: the UOP client
    // The change is made to the folder it is given: always `modified` in the tests below.
    std::function<void(const QString &dir)> apply;
};

QString in(const QString &dir, const char *name)
{
    return QDir(dir).filePath(QString::fromLatin1(name));
}

// The changes made to the modified client, one kind each.
const std::vector<TChange> &changes()
{
    // The list is built once on first use and shared by every test.
    static const std::vector<TChange> list = {
        {"art: stored in place, appended, past the index end, cleared", 1,
         [](const QString &d) {
             storeEntry(in(d, "artidx.mul"), in(d, "art.mul"), 0x4001, pattern(40, 1));
             storeEntry(in(d, "artidx.mul"), in(d, "art.mul"), 0x4002, pattern(9000, 2));
             storeEntry(in(d, "artidx.mul"), in(d, "art.mul"), 0x7F00, pattern(300, 3));
             clearEntry(in(d, "artidx.mul"), in(d, "art.mul"), 0x4003);
         }},
        {"gump with its Extra", 1,
         [](const QString &d) { storeEntry(in(d, "gumpidx.mul"), in(d, "gumpart.mul"), 2, pattern(500, 4), (10 << 16) | 20); }},
        {"texture", 0, [](const QString &d) { storeEntry(in(d, "texidx.mul"), in(d, "texmaps.mul"), 1, pattern(8192, 5)); }},
        {"tile data record", 0, [](const QString &d) { patchBytes(in(d, "tiledata.mul"), 4 + 26 * 5, pattern(20, 6)); }},
        {"hue", 0, [](const QString &d) { patchBytes(in(d, "hues.mul"), 4 + 88 * 3, pattern(64, 7)); }},
        {"map cells", 1, [](const QString &d) { patchBytes(in(d, "map0.mul"), 196 * 10 + 4, pattern(30, 8)); }},
        {"a statics block", 0, [](const QString &d) { storeEntry(in(d, "staidx0.mul"), in(d, "statics0.mul"), 5, pattern(21, 9)); }},
        {"localization grown, multimap removed, a new file", 0,
         [](const QString &d) {
             // Writing at the current size appends the 40 bytes.
             patchBytes(in(d, "cliloc.enu"), QFile(in(d, "cliloc.enu")).size(), pattern(40, 10));
             QFile::remove(in(d, "multimap.rle"));
             TestFiles::writeAll(in(d, "notes.txt"), "patched\n");
         }},
        {"radar colours shortened", 0,
         [](const QString &d) {
             const QByteArray all = TestFiles::readAll(in(d, "radarcol.mul"));
             // The file is cut to its size minus 100 bytes.
             TestFiles::writeAll(in(d, "radarcol.mul"), all.left(all.size() - 100));
         }},
        {"art and gumps in containers: in place, appended, new, removed", 2,
         [](const QString &d) {
             storeContainerEntry(in(d, "artLegacyMUL.uop"), false, 0x4001, pattern(30, 11));
             storeContainerEntry(in(d, "artLegacyMUL.uop"), false, 0x4002, pattern(20000, 12));
             storeContainerEntry(in(d, "artLegacyMUL.uop"), false, 0x9000, pattern(100, 13));
             clearContainerEntry(in(d, "artLegacyMUL.uop"), false, 0x4004);
             // The gump's extra is (7 << 16) | 25, which gives the container the values that its
             // stored bytes leave out.
             storeContainerEntry(in(d, "gumpartLegacyMUL.uop"), true, 1, pattern(700, 14), (7 << 16) | 25);
         }},
    };
    return list;
}

class PatchRoundTrip : public testing::TestWithParam<bool>
{
protected:
    // Both demo clients are written once for the suite, and each test copies them. No test changes
    // the demos. The folder is deleted in TearDownTestSuite.
    static inline QTemporaryDir *root = nullptr;
    static QString demo(bool uop) { return root->filePath(uop ? QStringLiteral("demo-uop") : QStringLiteral("demo")); }

    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        for (bool uop : {false, true}) {
            TDemoClientOptions options;
            options.Uop = uop;
            WriteDemoClient(demo(uop), options);
        }
    }
    static void TearDownTestSuite()
    {
        delete root;
        root = nullptr;
    }

    // Each test gets its own temporary folder holding three fresh copies of the demo chosen by the
    // parameter.
    QTemporaryDir dir;
    QString original, modified, client;

    void SetUp() override
    {
        original = dir.filePath(QStringLiteral("original"));
        modified = dir.filePath(QStringLiteral("modified"));
        client = dir.filePath(QStringLiteral("client"));
        copyFolder(demo(GetParam()), original);
        copyFolder(demo(GetParam()), modified);
        copyFolder(demo(GetParam()), client);
    }

    // A change marked 0 always applies. Otherwise 1 is kept for index/data clients (parameter
    // false) and 2 for UOP clients (parameter true).
    bool applies(const TChange &c) const { return c.client == 0 || c.client == (GetParam() ? 2 : 1); }

    // Builds the payload and decodes its stored form, as the program will read it.
    TessPatch::TPayload payload(const QStringList &kinds = {})
    {
        // Encoding and then decoding makes the tests use the payload as the program reads it, so
        // the decoder's checks also run on every built patch.
        const TessPatch::TBytes stored = TessPatch::EncodePayload(BuildPatchPayload(original, modified, kinds));
        return TessPatch::DecodePayload(stored.data(), stored.size(), "test patch");
    }
};

} // namespace

TEST_P(PatchRoundTrip, EveryKindEndsEqualToTheModifiedClient)
{
    for (const TChange &c : changes()) {
        if (!applies(c))
            continue;
        SCOPED_TRACE(c.what);
        c.apply(modified);
    }
    // This guard makes sure the changes really differ from the original, so the equality checked
    // after applying is not trivial.
    ASSERT_FALSE(remainingDifferences(original, modified).isEmpty());
    const TessPatch::TPayload p = payload();
    EXPECT_EQ(TessPatch::Apply(p, fsPath(client)), TOutcome::Applied);
    EXPECT_EQ(remainingDifferences(client, modified), QString());
    // Files outside every kind the comparison knows: byte for byte.
    const auto now = snapshot(client), want = snapshot(modified);
    for (const char *name : {"multimap.rle", "notes.txt", "radarcol.mul", "verdata.mul", "cliloc.enu"})
        EXPECT_EQ(now.value(QString::fromLatin1(name)), want.value(QString::fromLatin1(name))) << name;
    // value() gives an empty array for a missing name, so the loop alone cannot tell a removed
    // file from an empty one. This line checks presence.
    EXPECT_EQ(now.contains(QStringLiteral("multimap.rle")), want.contains(QStringLiteral("multimap.rle")));
    EXPECT_FALSE(QFile::exists(QDir(client).filePath(QString::fromStdString(TessPatch::JournalFileName()))));

    // Once more: the client holds the result, nothing is written.
    const auto before = snapshot(client);
    // The same payload is applied again.
    EXPECT_EQ(TessPatch::Apply(p, fsPath(client)), TOutcome::AlreadyApplied);
    EXPECT_EQ(snapshot(client), before);
}

TEST_P(PatchRoundTrip, KindsLimitThePatch)
{
    for (const TChange &c : changes())
        if (applies(c))
            c.apply(modified);
    // Limiting the patch to the "hue" kind leaves only hues.mul among the targets.
    const TessPatch::TPayload p = payload({QStringLiteral("hue")});
    ASSERT_EQ(p.Files.size(), 1u);
    EXPECT_EQ(p.Files[0].Name, "hues.mul");
    // An unknown kind name is refused while the payload is built.
    EXPECT_THROW(BuildPatchPayload(original, modified, {QStringLiteral("palette")}), EMulError);
}

TEST_P(PatchRoundTrip, AClientThatIsNotTheOriginalIsRefusedAndKept)
{
    for (const TChange &c : changes())
        if (applies(c))
            c.apply(modified);
    const TessPatch::TPayload p = payload();

    struct TCase
    {
        const char *what;
        std::function<void()> spoil;
        const char *named;
    };
    const std::vector<TCase> cases = {
        {"a byte of a target changed", [&] { patchBytes(in(client, "hues.mul"), 1000, "\x5A"); }, "hues.mul"},
        {"a target grown", [&] { patchBytes(in(client, "tiledata.mul"), QFile(in(client, "tiledata.mul")).size(), "x"); }, "tiledata.mul"},
        {"a target missing", [&] { QFile::remove(in(client, "hues.mul")); }, "hues.mul"},
        {"a file the patch creates is there already", [&] { TestFiles::writeAll(in(client, "notes.txt"), "mine"); }, "notes.txt"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the original, so the spoil of one case does not
        // carry into the next.
        QDir(client).removeRecursively();
        copyFolder(original, client);
        c.spoil();
        const auto before = snapshot(client);
        // Both the check and the real apply must throw and name the spoiled file, and neither may
        // change the folder.
        for (bool check : {true, false}) {
            TessPatch::TApplyOptions options;
            options.CheckOnly = check;
            try {
                TessPatch::Apply(p, fsPath(client), options);
                ADD_FAILURE() << "applied to a changed client";
            } catch (const TessPatch::EPatchError &e) {
                EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            }
            EXPECT_EQ(snapshot(client), before);
        }
    }
}

TEST_P(PatchRoundTrip, CheckOnlyReportsAndWritesNothing)
{
    for (const TChange &c : changes())
        if (applies(c))
            c.apply(modified);
    const TessPatch::TPayload p = payload();
    TessPatch::TApplyOptions check;
    check.CheckOnly = true;
    const auto before = snapshot(client);
    EXPECT_EQ(TessPatch::Apply(p, fsPath(client), check), TOutcome::WouldApply);
    EXPECT_EQ(snapshot(client), before);
    TessPatch::Apply(p, fsPath(client));
    EXPECT_EQ(TessPatch::Apply(p, fsPath(client), check), TOutcome::AlreadyApplied);
}

TEST_P(PatchRoundTrip, AResultThatDiffersFromTheRecordedOneIsUndone)
{
    for (const TChange &c : changes())
        if (applies(c))
            c.apply(modified);
    TessPatch::TPayload p = payload();
    // The last target's recorded result no longer matches what the writes give.
    p.Files.back().After[0] ^= 0xFF;
    const auto before = snapshot(client);
    try {
        TessPatch::Apply(p, fsPath(client));
        ADD_FAILURE() << "a wrong result was kept";
    } catch (const TessPatch::EPatchError &e) {
        EXPECT_NE(std::string(e.what()).find("differs from the result recorded"), std::string::npos) << e.what();
    }
    // The whole folder must be back as it was, including targets written earlier in the same run.
    EXPECT_EQ(snapshot(client), before);
}

// The instance names become part of each test's name: Uop for UOP clients, IndexAndData otherwise.
INSTANTIATE_TEST_SUITE_P(Clients, PatchRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "Uop" : "IndexAndData"; });
