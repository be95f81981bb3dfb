// tessarine-cli art|gump|texture export-all on the demo client.
#include "CliRunner.h"
#include "TestFiles.h"
#include "UDemoClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace TestFiles;

namespace {

// Fixture: the static `client` holds one demo client that every test of the suite shares.
// SetUpTestSuite writes it once, before any test, and TearDownTestSuite deletes it. `out` is a new
// temporary directory for each test, so files one test exports are never counted by another.
struct CliExportAll : ::testing::Test
{
    static QTemporaryDir *client;
    QTemporaryDir out;

    static void SetUpTestSuite()
    {
        client = new QTemporaryDir;
        // Runs before any test body, so tests may read the demo's files from client->path() and
        // must not change them.
        WriteDemoClient(client->path());
    }
    static void TearDownTestSuite()
    {
        delete client;
        // Cleared after deletion so no test started later can reach the freed directory through
        // the pointer.
        client = nullptr;
    }
    // Puts --client and the shared demo path in front of the given arguments, so every call
    // through run reads the demo client.
    static CliResult run(const QStringList &args) { return runCli(QStringList{QStringLiteral("--client"), client->path()} + args); }
    QString path(const QString &name) const { return out.filePath(name); }
};
QTemporaryDir *CliExportAll::client = nullptr;

// Turns the JSON array printed by a `list` command into ints. Output that does not parse gives a
// null document in Qt, whose array() is empty, so the list comes back empty.
QList<int> usedIds(const CliResult &list)
{
    QList<int> ids;
    for (const QJsonValue &v : QJsonDocument::fromJson(list.out).array())
        ids.append(v.toInt());
    return ids;
}

} // namespace

// Each case runs export-all, then works out the expected ids from `list` within the same range. It
// compares the printed count and the number of files with that, and checks three of the files byte
// for byte against a single `export` of the same id.
TEST_F(CliExportAll, EachFileIsWhatExportWrites)
{
    struct TCase
    {
        const char *Kind;
        const char *Format;
        const char *Range; // empty: every entry
    };
    // With base 0, "0x4000-0x40FF" gives from = 16384 and to = 16639, and "0-0x1F" gives 0 and 31.
    // An empty range keeps 0..0x7FFFFFFF, which admits every id that list prints.
    const TCase cases[] = {{"art", "png", "0x4000-0x40FF"}, {"art", "bmp", "0-0x1F"}, {"gump", "png", ""}, {"texture", "bmp", ""}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Format + " " + c.Range);
        const QString kind = QString::fromLatin1(c.Kind);
        const QString folder = path(kind + QString::fromLatin1(c.Format) + QStringLiteral("-out"));
        QStringList args{kind, QStringLiteral("export-all"), folder, QStringLiteral("--format"), QString::fromLatin1(c.Format)};
        int from = 0;
        int to = 0x7FFFFFFF;
        // Only a range with text adds --ids. Otherwise export-all gets no range and the expected
        // ids are all of those listed.
        if (*c.Range) {
            args << QStringLiteral("--ids") << QString::fromLatin1(c.Range);
            const QStringList ends = QString::fromLatin1(c.Range).split(u'-');
            from = ends[0].toInt(nullptr, 0);
            to = ends[1].toInt(nullptr, 0);
        }
        const CliResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        QList<int> expected;
        for (int id : usedIds(run({kind, QStringLiteral("list")})))
            if (id >= from && id <= to)
                expected.append(id);
        // Without this the spot checks below would index an empty list, and a kind with no entries
        // in range would pass without checking anything.
        ASSERT_FALSE(expected.isEmpty());
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        // The count must equal the files actually in the folder, e.g. 256 files give
        // {"written":256} and a newline.
        EXPECT_EQ(r.out, QByteArray("{\"written\":") + QByteArray::number(files.size()) + "}\n");
        EXPECT_EQ(files.size(), expected.size());
        // Spot checks: the first, a middle and the last entry against export.
        for (int id : {expected.first(), expected.at(expected.size() / 2), expected.last()}) {
            // The name has the hex id upper-cased and padded to at least four digits: art 0x4001
            // as png gives "art-0x4001.png", and id 31 as bmp gives "art-0x001F.bmp".
            const QString name = QStringLiteral("%1-0x%2.%3")
                                     .arg(kind, QString::number(id, 16).toUpper().rightJustified(4, u'0'), QString::fromLatin1(c.Format));
            ASSERT_TRUE(files.contains(name)) << name.toStdString();
            // The single export goes to the same file for every spot id, so each run overwrites
            // the previous one before the comparison.
            const QString single = path(QStringLiteral("single.") + QString::fromLatin1(c.Format));
            ASSERT_EQ(run({kind, QStringLiteral("export"), QString::number(id), single}).exitCode, 0);
            EXPECT_EQ(readAll(QDir(folder).filePath(name)), readAll(single)) << name.toStdString();
        }
    }
}

// The art pair is copied and one index record is changed, so the shared demo is never touched. The
// command points at the copy through --set rather than --client.
TEST_F(CliExportAll, DamagedEntryStopsWithItsName)
{
    // A copy of the demo's art whose entry 0x4002 is cut short.
    QTemporaryDir broken;
    // Both halves of the pair are copied because the --set options below replace both ArtMul and
    // ArtIdxMul.
    for (const char *name : {"art.mul", "artidx.mul"})
        writeAll(broken.filePath(QString::fromLatin1(name)), readAll(QDir(client->path()).filePath(QString::fromLatin1(name))));
    QByteArray index = readAll(broken.filePath(QStringLiteral("artidx.mul")));
    // Index records are 12 bytes apart. This writes little-endian 4 into the 32-bit field 4 bytes
    // into record 0x4002, which is what the comment above calls cutting the entry short.
    qToLittleEndian<qint32>(4, index.data() + 0x4002 * 12 + 4);
    writeAll(broken.filePath(QStringLiteral("artidx.mul")), index);

    const QString folder = path(QStringLiteral("out"));
    const CliResult r =
        runCli({QStringLiteral("--set"), QStringLiteral("ArtMul=") + broken.filePath(QStringLiteral("art.mul")), QStringLiteral("--set"),
                QStringLiteral("ArtIdxMul=") + broken.filePath(QStringLiteral("artidx.mul")), QStringLiteral("art"),
                QStringLiteral("export-all"), folder, QStringLiteral("--ids"), QStringLiteral("0x4000-0x4010")});
    // A damaged entry ends the run with exit code 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("0x4002")) << r.err.toStdString();
    // Hidden files are listed too, so a partial or temporary file left behind for the damaged
    // entry would also fail the check below.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // What came before the damaged entry stays; nothing of it or after it is written.
    EXPECT_TRUE(files.contains(QStringLiteral("art-0x4001.png")));
    // Names share the "art-0x" prefix and a four-digit hex width, so comparing them as strings
    // orders them by id. Every file must come before the damaged 0x4002.
    for (const QString &f : files)
        EXPECT_LT(f, QStringLiteral("art-0x4002.png")) << f.toStdString();
}

// Each case is a usage error with exit code 1: the unknown format jpg, the range 9-3 whose start
// is above its end, and export-all with no target folder.
TEST_F(CliExportAll, WrongUsage)
{
    for (const QStringList &args : {QStringList{QStringLiteral("art"), QStringLiteral("export-all"), path(QStringLiteral("x")),
                                                QStringLiteral("--format"), QStringLiteral("jpg")},
                                    QStringList{QStringLiteral("gump"), QStringLiteral("export-all"), path(QStringLiteral("x")),
                                                QStringLiteral("--ids"), QStringLiteral("9-3")},
                                    QStringList{QStringLiteral("texture"), QStringLiteral("export-all")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        EXPECT_EQ(run(args).exitCode, 1);
    }
}

TEST_F(CliExportAll, ContainersAreExportedAsTheirPairs)
{
    // The same demo with art and gumps in UOP containers: export-all reads
    // them as list and export do, and writes the pictures of the pairs.
    QTemporaryDir uop;
    TDemoClientOptions options;
    options.Uop = true;
    WriteDemoClient(uop.path(), options);
    // For each kind, the same range is exported once from the classic demo and once from the UOP
    // demo into separate folders.
    for (const auto &[kind, ids] : {std::pair{"art", "0x3FF0-0x4040"}, std::pair{"gump", "0-0x40"}}) {
        SCOPED_TRACE(kind);
        const QString k = QString::fromLatin1(kind);
        const QString fromPairs = path(k + QStringLiteral("-pairs"));
        const QString fromUop = path(k + QStringLiteral("-uop"));
        const QStringList range{QStringLiteral("--ids"), QString::fromLatin1(ids)};
        ASSERT_EQ(run(QStringList{k, QStringLiteral("export-all"), fromPairs} + range).exitCode, 0);
        const CliResult r = runCli(QStringList{QStringLiteral("--client"), uop.path(), k, QStringLiteral("export-all"), fromUop} + range);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList files = QDir(fromPairs).entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(files.isEmpty());
        // Both runs must give the same file names in the same order, and then the same bytes for
        // each file.
        EXPECT_EQ(QDir(fromUop).entryList(QDir::Files, QDir::Name), files);
        for (const QString &f : files)
            EXPECT_EQ(readAll(QDir(fromUop).filePath(f)), readAll(QDir(fromPairs).filePath(f))) << f.toStdString();
    }
}
