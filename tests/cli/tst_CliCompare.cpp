// tessarine-cli compare and copy-entries as a user runs them: the JSON shape, usage errors, all or nothing.
#include "CliRunner.h"
#include "DemoClientSuite.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Fixture with two client folders, a and b, taken from copyOfDemo; the tests alter b and compare
// it against a, or copy entries from b into a.
struct CliCompare : DemoClientSuite
{
    QString a, b;

    void SetUp() override
    {
        a = copyOfDemo(QStringLiteral("a"));
        b = copyOfDemo(QStringLiteral("b"));
    }
    // XORs one byte with 0x21, which always changes it because the mask is non-zero; pos must lie
    // inside the file.
    static void flip(const QString &path, qint64 pos)
    {
        QByteArray bytes = readAll(path);
        bytes[pos] = char(bytes[pos] ^ 0x21);
        writeAll(path, bytes);
    }
    // The first used art entry from 0x4000 on and where its bytes lie.
    static std::pair<int, qint32> firstStatic(const QString &dir)
    {
        const QByteArray index = readAll(dir + QStringLiteral("/artidx.mul"));
        // Index records are 12 bytes: lookup at +0, size at +4 and Extra at +8. An entry qualifies
        // only with a non-negative lookup and a positive size, and ids run from 0x4000 up to the
        // last whole record.
        for (int id = 0x4000; id < index.size() / 12; ++id) {
            const qint32 lookup = qFromLittleEndian<qint32>(index.constData() + id * 12);
            if (lookup >= 0 && qFromLittleEndian<qint32>(index.constData() + id * 12 + 4) > 0)
                return {id, lookup};
        }
        // {-1, -1} when no record from 0x4000 on qualifies.
        return {-1, -1};
    }
    static QByteArray hash(const QString &dir)
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        // SHA-256 over the contents of every file, hidden ones included, fed in name order; file
        // names are not hashed, so this shows whether a command left every byte in the folder as
        // it was.
        for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            h.addData(readAll(dir + u'/' + name));
        return h.result();
    }
};

TEST_F(CliCompare, PrintsEveryKindInOrderWithItsDifferences)
{
    const auto [art, lookup] = firstStatic(b);
    // Only the Extra word of the index record changes and the art bytes stay the same, yet the
    // entry must still be reported as changed.
    flip(b + QStringLiteral("/artidx.mul"), qint64(art) * 12 + 8); // its Extra
    // Byte 196 * 3 + 50 = 638; the expected output places it in map block 3, with no statics block
    // changed.
    flip(b + QStringLiteral("/map0.mul"), 196 * 3 + 50);
    // Byte 4 + 88 + 10 = 102 of hues.mul; the expected hue "changed" list is [1].
    flip(b + QStringLiteral("/hues.mul"), 4 + 88 + 10);

    const CliResult r = runCli({QStringLiteral("compare"), a, b});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QJsonObject o = r.json().object();
    // Order is checked on the raw text because QJsonObject sorts its keys, which would hide the
    // order the command prints the kinds in.
    EXPECT_TRUE(r.out.startsWith("{\"art\":{\"changed\":[" + QByteArray::number(art) + "],\"added\":[],\"removed\":[]},\"gump\":"))
        << r.out.constData();
    EXPECT_TRUE(
        r.out.contains("\"cliloc.enu\":{\"changed\":[],\"added\":[],\"removed\":[]},\"map0\":{\"map_blocks\":[3],\"statics_blocks\":[]}"))
        << r.out.constData();
    EXPECT_EQ(o.value(QStringLiteral("hue")).toObject().value(QStringLiteral("changed")).toArray(), QJsonArray{1});
    // With every file readable, the result carries no "problems" key.
    EXPECT_FALSE(o.contains(QStringLiteral("problems")));

    const CliResult some = runCli({QStringLiteral("compare"), a, b, QStringLiteral("--kinds"), QStringLiteral("map,hue")});
    ASSERT_EQ(some.exitCode, 0);
    // keys() comes back sorted, so this checks which kinds were compared, not their order; the
    // kind "map" yields the key "map0".
    EXPECT_EQ(some.json().object().keys(), (QStringList{"hue", "map0"}));
}

TEST_F(CliCompare, ProblemsAreWarningsAndInTheResult)
{
    // Cutting texmaps.mul to 100 bytes leaves the texture kind unreadable in b.
    QFile::resize(b + QStringLiteral("/texmaps.mul"), 100);
    const CliResult r = runCli({QStringLiteral("compare"), a, b});
    // A damaged file is not fatal: exit 0, one "problems" entry naming the kind, a warning on
    // stderr naming the file, and the other kinds still compared.
    ASSERT_EQ(r.exitCode, 0);
    const QJsonArray problems = r.json().object().value(QStringLiteral("problems")).toArray();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("texture"));
    EXPECT_TRUE(r.err.startsWith("tessarine-cli: warning: ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("texmaps.mul"));
    EXPECT_TRUE(r.json().object().contains(QStringLiteral("art")));
}

TEST_F(CliCompare, UsageAndFolderErrors)
{
    // Exit 1 marks arguments that cannot be used and exit 2 a refusal of well-formed arguments;
    // Says must appear in stderr, and the empty Says of the first case matches any message.
    const struct
    {
        QStringList Args;
        int Exit;
        const char *Says;
    } cases[] = {
        {{"compare", a}, 1, ""},
        {{"compare", a, b, "--kinds", "art,pictures"}, 1, "pictures"},
        {{"compare", a, a}, 2, "same folder"},
        {{"compare", a, work.path()}, 2, "not a client folder"},
        {{"copy-entries", b, "art:1"}, 1, "--client"},
        {{"--client", a, "copy-entries", b, "cliloc:5"}, 1, "KIND:ID"},
        {{"--client", a, "copy-entries", b, "art:9-3"}, 1, "FROM-TO"},
        {{"--client", a, "--readonly", "copy-entries", b, "art:1"}, 2, "--readonly"},
    };
    // Several cases name a as the copy target, so its hash before and after shows that no refused
    // run wrote anything.
    const QByteArray before = hash(a);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const CliResult r = runCli(c.Args);
        EXPECT_EQ(r.exitCode, c.Exit) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.Says)) << r.err.constData();
        // A failing run prints nothing on stdout.
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(hash(a), before);
}

TEST_F(CliCompare, CopyEntriesMakesTheEntriesEqualOrChangesNothing)
{
    const auto [art, lookup] = firstStatic(b);
    // Byte 20 into that entry's art data, so its pixels differ and not just its index record.
    flip(b + QStringLiteral("/art.mul"), lookup + 20);
    flip(b + QStringLiteral("/tiledata.mul"), 4 + 26 * 2 + 6);
    // The id is written in hex: for example 0x4000 becomes "art:0x4000".
    const QString item = QStringLiteral("art:0x%1").arg(art, 0, 16);

    // One item the target cannot take: nothing is written.
    const QByteArray before = hash(a);
    // The art item comes before the hue item, and a stays unchanged, so a single unacceptable item
    // keeps every item in the batch from being written.
    const CliResult bad = runCli({QStringLiteral("--client"), a, QStringLiteral("copy-entries"), b, item, QStringLiteral("hue:70000")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("hues.mul")) << bad.err.constData();
    EXPECT_EQ(hash(a), before);

    const CliResult r = runCli({QStringLiteral("--client"), a, QStringLiteral("copy-entries"), b, item, QStringLiteral("tiledata:0-3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // 5 is the art entry plus tiledata 0, 1, 2 and 3.
    EXPECT_EQ(r.out.trimmed(), QByteArray("{\"copied\":5}"));
    const CliResult after = runCli({QStringLiteral("compare"), a, b});
    ASSERT_EQ(after.exitCode, 0);
    // Every id list of every kind in a fresh comparison must be empty, so the copied entries now
    // match b.
    for (const QJsonValue &v : after.json().object())
        for (const QJsonValue &ids : v.toObject())
            EXPECT_TRUE(ids.toArray().isEmpty()) << after.out.constData();
}

} // namespace
