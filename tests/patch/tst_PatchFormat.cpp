// The stored payload of a second-kind patch, and entry stores into an index/data pair byte for byte.
#include "PatchFixtures.h"
#include "TestFiles.h"
#include "UPatchJournal.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PatchFixtures;
using namespace TessPatch;
using TestFiles::indexRecord;

namespace {

TOperation entryStore(uint32_t index, uint32_t data, uint32_t id, const QByteArray &bytes, int32_t extra)
{
    TOperation op;
    op.Kind = TOpKind::EntryStore;
    op.File = data;
    op.IndexFile = index;
    op.Id = id;
    op.Extra = extra;
    op.Bytes.assign(bytes.begin(), bytes.end());
    return op;
}

TPayload samplePayload()
{
    TPayload p;
    TTargetFile idx;
    idx.Name = "artidx.mul";
    TTargetFile data;
    data.Name = "art.mul";
    TTargetFile fresh;
    fresh.Name = "sub/new.bin";
    fresh.ExistsBefore = false;
    // The third target is marked as absent before the patch and receives only a whole-file write.
    // The case "a new file changed by entries" below shows that the decoder refuses entry
    // operations on such a file.
    p.Files = {idx, data, fresh};
    p.Operations.push_back(entryStore(0, 1, 2, "abcd", 7));
    TOperation whole;
    whole.Kind = TOpKind::WholeFile;
    whole.File = 2;
    whole.Offset = 0;
    whole.Bytes = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}; // zlib of nothing
    p.Operations.push_back(whole);
    return p;
}

} // namespace

TEST(PatchFormat, StoredPayloadReadsBackAndStartsWithTheMagic)
{
    TPayload p = samplePayload();
    // These fields are given values other than their defaults, so the checks below show that the
    // fields are carried through encoding rather than defaulted.
    p.Files[0].Before[3] = 9;
    p.Files[1].LengthAfter = 123;
    const TBytes stored = EncodePayload(p);
    ASSERT_TRUE(IsPayload(stored.data(), stored.size()));
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 8), "TESSPTC2");
    // The name passed here is used only in errors: the next test requires every refusal message to
    // begin with it.
    const TPayload back = DecodePayload(stored.data(), stored.size(), "x");
    ASSERT_EQ(back.Files.size(), 3u);
    EXPECT_EQ(back.Files[0].Before, p.Files[0].Before);
    EXPECT_EQ(back.Files[1].LengthAfter, 123u);
    EXPECT_FALSE(back.Files[2].ExistsBefore);
    ASSERT_EQ(back.Operations.size(), 2u);
    EXPECT_EQ(back.Operations[0].Bytes, TBytes({'a', 'b', 'c', 'd'}));
    EXPECT_EQ(back.Operations[0].Extra, 7);
    EXPECT_EQ(back.Operations[1].Kind, TOpKind::WholeFile);
}

TEST(PatchFormat, DamagedOrUnsafePayloadsAreRefusedWithTheirName)
{
    const TBytes good = EncodePayload(samplePayload());
    struct TCase
    {
        const char *what;
        std::function<TBytes()> make;
    };
    const auto withName = [](const std::string &name) {
        TPayload p = samplePayload();
        p.Files[2].Name = name;
        return EncodePayload(p);
    };
    const std::vector<TCase> cases = {
        {"cut short", [&] { return TBytes(good.begin(), good.end() - 5); }},
        {"a byte flipped in the packed data",
         [&] {
             TBytes b = good;
             // An XOR with 0x55 changes the byte whatever its old value is.
             b[b.size() / 2 + 14] ^= 0x55;
             return b;
         }},
        {"another version",
         [&] {
             TBytes b = good;
             // Byte 8 is the first one after the 8-byte magic, and the case name calls it the
             // version.
             b[8] = 9;
             return b;
         }},
        {"a name leaving the folder", [&] { return withName("../evil.dll"); }},
        {"an absolute name", [&] { return withName("/etc/passwd"); }},
        {"a drive name", [&] { return withName("C:/x"); }},
        {"the journal's name", [&] { return withName(JournalFileName()); }},
        {"an operation on a file not listed",
         [&] {
             TPayload p = samplePayload();
             // Only positions 0 to 2 exist in samplePayload's file list, so 7 names no listed
             // file.
             p.Operations[0].File = 7;
             return EncodePayload(p);
         }},
        {"a new file changed by entries",
         [&] {
             TPayload p = samplePayload();
             // File 2 is the one with ExistsBefore false.
             p.Operations[0].File = 2;
             return EncodePayload(p);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TBytes b = c.make();
        try {
            DecodePayload(b.data(), b.size(), "Patch.exe");
            // This line is reached only if the decode returns. An exception of another type
            // escapes the loop and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const EPatchError &e) {
            // rfind with start 0 returns 0 exactly when the message begins with the name.
            EXPECT_EQ(std::string(e.what()).rfind("Patch.exe", 0), 0u) << e.what();
        }
    }
}

// In place when the bytes fit the old place, appended otherwise; an index
// grown past its end gets unused records in between: as the editor stores.
TEST(PatchFormat, EntryStoresLandWhereTheEditorPutsThem)
{
    QTemporaryDir dir;
    const QString idx = dir.filePath(QStringLiteral("artidx.mul")), art = dir.filePath(QStringLiteral("art.mul"));
    // Before the patch, entry 0 is at offset 0 with 10 bytes, entry 1 at offset 10 with 10 bytes,
    // and entry 2 is unused. The data file is 20 bytes long.
    TestFiles::writeAll(idx, indexRecord(0, 10, 1) + indexRecord(10, 10, 2) + indexRecord(-1, 0, 0));
    TestFiles::writeAll(art, pattern(20, 1));
    TPayload p;
    p.Files.resize(2);
    p.Files[0].Name = "artidx.mul";
    p.Files[1].Name = "art.mul";
    p.Operations = {entryStore(0, 1, 0, "12345", 11), entryStore(0, 1, 1, "ABCDEFGHIJKL", 12), entryStore(0, 1, 5, "z", 13)};
    TOperation clear;
    clear.Kind = TOpKind::EntryClear;
    clear.File = clear.IndexFile = 0;
    clear.Id = 2;
    clear.Extra = -1;
    p.Operations.push_back(clear);
    // The states are recorded from the folder as it stands, so the payload describes these very
    // files as the client to patch.
    RecordStates(p, fsPath(dir.path()));
    EXPECT_EQ(Apply(p, fsPath(dir.path())), TOutcome::Applied);

    const QByteArray unused = indexRecord(-1, 0, 0);
    // Worked through: "12345" (5 bytes, 10 available) stays at 0. The 12 bytes do not fit in 10,
    // so they go to the data end at 20. Id 5 grows the three-record index to six, with records 3
    // and 4 unused, and lands at 20 + 12 = 32. The clear keeps the op's Extra of -1.
    EXPECT_EQ(TestFiles::readAll(idx),
              indexRecord(0, 5, 11) + indexRecord(20, 12, 12) + indexRecord(-1, 0, -1) + unused + unused + indexRecord(32, 1, 13));
    EXPECT_EQ(TestFiles::readAll(art), QByteArray("12345") + pattern(20, 1).mid(5) + "ABCDEFGHIJKL" + "z");
}

TEST(PatchFormat, AJournalLeftByAnInterruptedRunIsPlayedBackFirst)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hues.mul"));
    const QByteArray old = pattern(100, 3);
    TestFiles::writeAll(file, old);
    TPayload p;
    p.Files.resize(1);
    p.Files[0].Name = "hues.mul";
    TOperation range;
    range.Kind = TOpKind::Bytes;
    range.Offset = 90;
    range.Bytes = TBytes(20, 0xEE);
    p.Operations = {range};
    RecordStates(p, fsPath(dir.path()));

    // A run killed part-way: its journal holds the old bytes and length, the
    // file holds half of the new bytes.
    {
        // The journal sits in an inner scope, so it is destroyed before Apply runs. Its records
        // cover the old length of 100 and the old bytes 90 to 99. The 15 bytes written afterwards
        // grow the file to 105.
        TPatchRunJournal journal(fsPath(dir.path()));
        journal.RecordLength("hues.mul", 100);
        journal.RecordBytes("hues.mul", 90, reinterpret_cast<const uint8_t *>(old.constData()) + 90, 10);
        journal.Sync();
        patchBytes(file, 90, QByteArray(15, '\xEE'));
    }
    std::string notice;
    TApplyOptions options;
    options.Notice = [&](const std::string &text) { notice = text; };
    // A check never plays anything back: it says what is wrong.
    TApplyOptions check;
    check.CheckOnly = true;
    // The check runs while the journal is still there, and it throws instead of playing the
    // journal back.
    EXPECT_THROW(Apply(p, fsPath(dir.path()), check), EPatchError);
    EXPECT_EQ(Apply(p, fsPath(dir.path()), options), TOutcome::Applied);
    EXPECT_NE(notice.find("interrupted"), std::string::npos);
    // The journal is played back first, which restores 100 bytes. The range then writes 20 bytes
    // at 90, so the file ends at 110 bytes.
    EXPECT_EQ(TestFiles::readAll(file), old.left(90) + QByteArray(20, '\xEE'));
    EXPECT_FALSE(QFile::exists(dir.filePath(QString::fromStdString(JournalFileName()))));
}
