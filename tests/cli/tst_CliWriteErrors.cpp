// tessarine-cli writers on a full disk, and the checks on where outputs go:
// a failed write is an error naming the file and its cause, and leaves
// every file as it was; an output never replaces one of the inputs.
#include "CliRunner.h"
#include "TestFiles.h"
#include "UDemoClient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace TestFiles;

namespace {

// The demo client folder is shared by every test in the suite and is made once. Each test gets its
// own fresh `out` folder, which is removed with the fixture, so outputs never carry over from one
// test to the next.
struct CliWriteErrors : ::testing::Test
{
    // Only valid between SetUpTestSuite and TearDownTestSuite; c() dereferences it without a
    // check.
    static QTemporaryDir *client;
    QTemporaryDir out;

    static void SetUpTestSuite()
    {
        // Writing the demo client once per suite saves rebuilding it for every test. The tests
        // then only read from it or copy it, and never write into it.
        client = new QTemporaryDir;
        WriteDemoClient(client->path());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder and its files; the pointer is then reset
        // so no stale pointer remains.
        delete client;
        client = nullptr;
    }
    // A path inside the shared demo client; the file need not exist.
    static QString c(const char *name) { return client->filePath(QString::fromLatin1(name)); }
    // A path inside this test's own output folder.
    QString o(const QString &name) const { return out.filePath(name); }
};
QTemporaryDir *CliWriteErrors::client = nullptr;

// Every file under a folder (hidden ones too) with its bytes, by relative path.
QMap<QString, QByteArray> tree(const QString &root)
{
    // Keys are relative to root, so two snapshots of one folder compare equal only if no file was
    // added, removed or changed. Empty folders are not listed, because only files are iterated.
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a leftover dot-named scratch file still shows up as a
    // difference.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return files;
}

// The smallest file an output made (a folder: the files in it).
qint64 smallestOutput(const QString &path)
{
    // A plain file is its own smallest output, even when it is empty.
    if (QFileInfo(path).isFile())
        return QFileInfo(path).size();
    // -1 means no non-empty file was found. Empty files are skipped so that halving never yields a
    // zero limit; for example, sizes 0, 300 and 120 give 120.
    qint64 smallest = -1;
    for (const QByteArray &bytes : tree(path))
        if (!bytes.isEmpty() && (smallest < 0 || bytes.size() < smallest))
            smallest = bytes.size();
    return smallest;
}

// A JSON array of {number, text} objects numbered from 500000; 150 entries give numbers 500000 to
// 500149.
QByteArray localizationJson(int entries)
{
    QJsonArray list;
    for (int i = 0; i < entries; ++i)
        list.append(
            QJsonObject{{QStringLiteral("number"), 500000 + i}, {QStringLiteral("text"), QStringLiteral("message number %1").arg(i)}});
    return QJsonDocument(list).toJson();
}

// A settings file of a few records, as the editor leaves it.
QByteArray settingsRecord(const char *section, const char *name, const QByteArray &value)
{
    // The layout is a 4-byte header, a 36-byte section, a 36-byte name, a 4-byte value length and
    // the value. The length therefore sits at offset 76 and the value starts at offset 80, which
    // the mending test relies on.
    QByteArray header = le32(274);
    QByteArray s(section), n(name);
    // resize pads with zeros and also truncates a longer name, so the fields are always exactly 36
    // bytes.
    s.resize(36, '\0');
    n.resize(36, '\0');
    return header + s + n + le32(qint32(value.size())) + value;
}

} // namespace

// Each writer with its files limited to half of what it writes: exit status
// 2, one line naming the file and the system's reason, and no file changed
// or left behind (an output that existed keeps its old bytes).
TEST_F(CliWriteErrors, AWriterOnAFullDiskLeavesEveryFileAsItWas)
{
    // Inputs made here, once.
    writeAll(o(QStringLiteral("list.json")), localizationJson(150));
    // The BMP made here is the input of the "multimap from-bmp" case below.
    ASSERT_EQ(runCli({QStringLiteral("multimap"), QStringLiteral("to-bmp"), c("multimap.rle"), o(QStringLiteral("chart.bmp"))}).exitCode,
              0);
    // Eight records named Value0 to Value7, each holding 11 bytes of one letter ('a' to 'h'). Each
    // record is 80 + 11 = 91 bytes, 728 in all, so the file fits under the settings case's
    // 1024-byte limit until a 400-character value is appended.
    QByteArray settings;
    for (int i = 0; i < 8; ++i)
        settings += settingsRecord("Paths", QByteArray("Value").append(QByteArray::number(i)).constData(), QByteArray(11, 'a' + char(i)));
    // One art entry of the demo that is larger than a few hundred bytes.
    int bigArt = -1;
    {
        // raw list prints a JSON array of objects with "id" and "size". The first entry with id at
        // least 0x4000 and more than 1500 bytes is taken.
        const CliResult list = runCli({QStringLiteral("raw"), QStringLiteral("list"), c("artidx.mul")});
        for (const QJsonValue &v : list.json().array())
            if (v.toObject().value(QStringLiteral("size")).toInt() > 1500 && v.toObject().value(QStringLiteral("id")).toInt() >= 0x4000) {
                bigArt = v.toObject().value(QStringLiteral("id")).toInt();
                break;
            }
    }
    // Without such an entry the art cases could not run, so the test stops here.
    ASSERT_GE(bigArt, 0);
    // Hex with no padding, so id 16385 becomes "0x4001".
    const QString art = QStringLiteral("0x%1").arg(bigArt, 0, 16);
    const QJsonArray textures =
        runCli({QStringLiteral("--client"), client->path(), QStringLiteral("texture"), QStringLiteral("list")}).json().array();
    ASSERT_FALSE(textures.isEmpty());
    // The first id the texture list reports, as a decimal argument.
    const QString texture = QString::number(textures.first().toInt());
    // A container with one small entry: its data file fits the limit, its
    // index (0x8000 records) does not.
    writeAll(o(QStringLiteral("one.idx")), indexRecord(0, 100, 0));
    writeAll(o(QStringLiteral("one.mul")), QByteArray(100, 'x'));
    ASSERT_EQ(runCli({QStringLiteral("uop"), QStringLiteral("pack"), o(QStringLiteral("one.idx")), o(QStringLiteral("one.mul")),
                      o(QStringLiteral("one.uop")), QStringLiteral("--kind"), QStringLiteral("art")})
                  .exitCode,
              0);

    // Prefixed to commands that look up entries in the demo client rather than taking file paths.
    const QStringList clientArgs{QStringLiteral("--client"), client->path()};
    const QStringList mapSize{QStringLiteral("--width"), QStringLiteral("512"), QStringLiteral("--height"), QStringLiteral("512")};
    // A case builds its arguments from an output-name prefix. The same command therefore runs once
    // unlimited with "ref-" outputs and once limited with unprefixed outputs, and the two never
    // clash.
    struct Case
    {
        const char *name;
        std::function<QStringList(const QString &prefix)> args;
        QStringList outputs;       // beside `out`, named with the prefix
        bool existing = false;     // the outputs exist before and keep their bytes
        qint64 limit = -1;         // -1: half of the smallest file written
        QByteArray before = "old"; // the bytes of an existing output
    };
    // An output path in `out` whose file name is the prefix followed by name.
    const auto p = [&](const QString &prefix, const char *name) { return o(prefix + QString::fromLatin1(name)); };
    const Case cases[] = {
        {"cliloc build",
         [&](const QString &x) {
             return QStringList{QStringLiteral("cliloc"), QStringLiteral("build"), o(QStringLiteral("list.json")), p(x, "c.enu")};
         },
         {QStringLiteral("c.enu")}},
        {"raw get",
         [&](const QString &x) {
             return QStringList{QStringLiteral("raw"), QStringLiteral("get"), c("artidx.mul"), c("art.mul"), art, p(x, "e.bin")};
         },
         {QStringLiteral("e.bin")},
         true},
        {"multimap from-bmp",
         [&](const QString &x) {
             return QStringList{QStringLiteral("multimap"), QStringLiteral("from-bmp"), o(QStringLiteral("chart.bmp")), p(x, "m.rle")};
         },
         {QStringLiteral("m.rle")}},
        {"multimap to-bmp as PNG",
         [&](const QString &x) {
             return QStringList{QStringLiteral("multimap"), QStringLiteral("to-bmp"), c("multimap.rle"), p(x, "m.png")};
         },
         {QStringLiteral("m.png")},
         true},
        {"art export as PNG",
         [&](const QString &x) {
             return clientArgs + QStringList{QStringLiteral("art"), QStringLiteral("export"), art, p(x, "a.png")};
         },
         {QStringLiteral("a.png")}},
        {"gump export as PNG",
         [&](const QString &x) {
             return clientArgs + QStringList{QStringLiteral("gump"), QStringLiteral("export"), QStringLiteral("0x20"), p(x, "g.png")};
         },
         {QStringLiteral("g.png")},
         true},
        {"texture export as BMP",
         [&](const QString &x) {
             return clientArgs + QStringList{QStringLiteral("texture"), QStringLiteral("export"), texture, p(x, "t.bmp")};
         },
         {QStringLiteral("t.bmp")}},
        {"texture export-all",
         [&](const QString &x) {
             // The folder is created as a side effect of building the arguments, which happens
             // after the snapshot. This does not show in tree(), which lists only files, and is
             // why folder outputs are skipped by the absence check below.
             QDir().mkpath(p(x, "all"));
             return clientArgs + QStringList{QStringLiteral("texture"), QStringLiteral("export-all"), p(x, "all")};
         },
         {QStringLiteral("all")}},
        {"uop pack",
         [&](const QString &x) {
             return QStringList{QStringLiteral("uop"), QStringLiteral("pack"),   c("gumpidx.mul"),      c("gumpart.mul"),
                                p(x, "g.uop"),         QStringLiteral("--kind"), QStringLiteral("gump")};
         },
         {QStringLiteral("g.uop")}},
        {"uop unpack failing on its index",
         [&](const QString &x) {
             // The explicit 4096-byte limit lets the 100-byte data output be written, so the
             // failure has to come from the index; halving the smallest output would fail on the
             // data file instead.
             return QStringList{QStringLiteral("uop"), QStringLiteral("unpack"), o(QStringLiteral("one.uop")), p(x, "u.idx"),
                                p(x, "u.mul"),         QStringLiteral("--kind"), QStringLiteral("art")};
         },
         {QStringLiteral("u.idx"), QStringLiteral("u.mul")},
         false,
         4096},
        {"map radar",
         [&](const QString &x) {
             // The radar image is limited to 512 by 512 by the appended size arguments.
             return QStringList{QStringLiteral("map"), QStringLiteral("radar"), c("map0.mul"), c("staidx0.mul"),
                                c("statics0.mul"),     c("radarcol.mul"),       p(x, "r.png")} +
                    mapSize;
         },
         {QStringLiteral("r.png")},
         true},
        {"map generate",
         [&](const QString &x) {
             // A 64 by 64 map written into a folder made while the arguments are built.
             QDir().mkpath(p(x, "gen"));
             return QStringList{QStringLiteral("map"), QStringLiteral("generate"), p(x, "gen"),         QStringLiteral("--width"),
                                QStringLiteral("64"),  QStringLiteral("--height"), QStringLiteral("64")};
         },
         {QStringLiteral("gen")}},
        {"verdata merge",
         [&](const QString &x) {
             // The output comes first and already exists ("old"), so the failure must leave its
             // old bytes in place.
             return QStringList{QStringLiteral("verdata"), QStringLiteral("merge"), p(x, "v.mul"), c("verdata.mul")};
         },
         {QStringLiteral("v.mul")},
         true},
        {"verdata build",
         [&](const QString &x) {
             return clientArgs +
                    QStringList{QStringLiteral("verdata"), QStringLiteral("build"), p(x, "b.mul"), QStringLiteral("art:") + art};
         },
         {QStringLiteral("b.mul")}},
        {"patcher create",
         [&](const QString &x) {
             return QStringList{QStringLiteral("patcher"), QStringLiteral("create"), c("verdata.mul"), p(x, "patch.exe")};
         },
         {QStringLiteral("patch.exe")}},
        {"demo",
         [&](const QString &x) {
             // The explicit 200000-byte limit replaces the halving rule. The case's message check
             // is relaxed because the failing file lies in a scratch folder, not among the
             // outputs.
             return QStringList{QStringLiteral("demo"), p(x, "demo")};
         },
         {QStringLiteral("demo")},
         false,
         200000},
        {"settings set growing the file",
         [&](const QString &x) {
             // The output already holds the eight records built above, so the write grows an
             // existing file past the 1024-byte limit and must leave the original bytes in place.
             return QStringList{QStringLiteral("settings"), QStringLiteral("set"),      p(x, "s.dat"),     QStringLiteral("frmMain"),
                                QStringLiteral("Notes"),    QStringLiteral("--string"), QString(400, u'n')};
         },
         {QStringLiteral("s.dat")},
         true,
         1024,
         settings},
    };
    for (const Case &k : cases) {
        // Every failure below reports which case it came from.
        SCOPED_TRACE(k.name);
        // Unlimited first: it works, and tells how much it writes.
        for (const QString &name : k.outputs)
            if (k.existing)
                writeAll(o(QStringLiteral("ref-") + name), k.before);
        // The reference run has no limit; it must succeed, and its outputs give the sizes that the
        // limit is derived from.
        const CliResult ref = runCli(k.args(QStringLiteral("ref-")));
        ASSERT_EQ(ref.exitCode, 0) << ref.err.toStdString();
        qint64 limit = k.limit;
        // For each output, the smallest file it made is halved and the lowest value is kept.
        // Outputs whose smallest files are 3000 and 900 bytes give 1500 and 450, so the limit is
        // 450.
        if (limit < 0) {
            limit = -1;
            for (const QString &name : k.outputs) {
                const qint64 size = smallestOutput(o(QStringLiteral("ref-") + name));
                if (size > 0 && (limit < 0 || size / 2 < limit))
                    limit = size / 2;
            }
        }
        // The check fails if no output made a non-empty file, or if a 1-byte file halved the limit
        // to 0.
        ASSERT_GT(limit, 0);

        // The unprefixed outputs are reset to their old bytes before the snapshot, so the
        // comparison below catches any change to them.
        for (const QString &name : k.outputs)
            if (k.existing)
                writeAll(o(name), k.before);
        // The snapshot also holds the "ref-" files and the shared inputs in `out`, so the failing
        // run may touch none of them.
        const auto before = tree(out.path());
        // The limit caps the size of the files the command writes; going past it must end in a
        // clean error, not partial files.
        const CliResult r = runCliLimited(k.args(QString()), limit);
        EXPECT_EQ(r.exitCode, 2) << r.out.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        // "File too large" is the system's text for a write that goes past the file size limit.
        EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
        // Neither a generic error text nor the PNG library's own message may replace the system's
        // reason.
        EXPECT_FALSE(r.err.contains("Unknown error")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("libpng")) << r.err.toStdString();
        // The demo builds its facet in a scratch folder first; that file is named.
        if (std::string(k.name) != "demo") {
            // Naming either the first or the last output is accepted, which covers unpack
            // reporting the index it failed on.
            EXPECT_TRUE(r.err.contains(QFileInfo(o(k.outputs.first())).fileName().toUtf8()) ||
                        r.err.contains(QFileInfo(o(k.outputs.last())).fileName().toUtf8()))
                << r.err.toStdString();
        }
        // Equality means no output was changed and no temporary or partial file was left anywhere
        // under `out`.
        EXPECT_EQ(tree(out.path()), before) << "a file was changed or left behind";
        for (const QString &name : k.outputs) {
            // Folders are skipped because the argument lambdas create them themselves.
            if (!k.existing && !QFileInfo(o(name)).isDir()) {
                EXPECT_FALSE(QFileInfo::exists(o(name))) << name.toStdString();
            }
        }
        // Checked in every case, but it only matters for the demo case, whose scratch folder must
        // be cleaned up after the failure.
        EXPECT_FALSE(QFileInfo::exists(o(QStringLiteral("demo")))) << "the demo's folder was left behind";
    }
}

// A defragment whose index (mostly unused records) is larger than its data:
// the copies behind the data fit the limit, the rewritten index does not.
TEST_F(CliWriteErrors, ADefragmentOnAFullDiskLeavesBothFilesAsBefore)
{
    QByteArray index, data;
    // Each of the 40 entries is 20 bytes followed by 10 filler bytes, so entry n sits at offset
    // 30·n and the data file is 1200 bytes, 400 of them unused.
    for (int id = 0; id < 40; ++id) {
        index += indexRecord(qint32(data.size()), 20, id);
        data += QByteArray(20, char('a' + id % 26)) + QByteArray(10, '-');
    }
    // 1960 unused records (offset -1) make the index far larger than the data.
    for (int id = 40; id < 2000; ++id)
        index += indexRecord(-1, 0, 0);
    writeAll(o(QStringLiteral("idx.mul")), index);
    writeAll(o(QStringLiteral("data.mul")), data);
    const CliResult r =
        runCliLimited({QStringLiteral("raw"), QStringLiteral("defrag"), o(QStringLiteral("idx.mul")), o(QStringLiteral("data.mul"))}, 8000);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
    // Both files must be unchanged byte for byte, since the data was rewritten before the failing
    // index write.
    EXPECT_EQ(readAll(o(QStringLiteral("idx.mul"))), index);
    EXPECT_EQ(readAll(o(QStringLiteral("data.mul"))), data);

    const CliResult done =
        runCli({QStringLiteral("raw"), QStringLiteral("defrag"), o(QStringLiteral("idx.mul")), o(QStringLiteral("data.mul"))});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    // Defragmenting drops the 10-byte gaps: 40 × 20 = 800 bytes remain.
    EXPECT_EQ(readAll(o(QStringLiteral("data.mul"))).size(), 40 * 20);
}

// An output that is one of the inputs, or one of the client files under any
// name, is refused before anything is written; so are two outputs of one name.
TEST_F(CliWriteErrors, AnOutputIsNeverOneOfTheInputs)
{
    // A private copy, so refusals can be checked against a folder the test controls. The suite's
    // shared client stays untouched even if a refusal is missing.
    QTemporaryDir copy;
    for (const char *name : {"art.mul", "artidx.mul", "verdata.mul", "multimap.rle", "gumpart.mul", "gumpidx.mul"})
        QFile::copy(c(name), copy.filePath(QString::fromLatin1(name)));
    const auto f = [&](const char *name) { return copy.filePath(QString::fromLatin1(name)); };
    // A small localization list that will also serve as its own output in one case.
    writeAll(o(QStringLiteral("list.json")), localizationJson(3));
    // Another name of the art data: a hard link, and a path through "..".
    ASSERT_EQ(::link(QFile::encodeName(f("art.mul")).constData(), QFile::encodeName(o(QStringLiteral("linked.mul"))).constData()), 0);
    // The copy folder reached through its parent: "<copy>/../<copy name>/verdata.mul" names the
    // same file as f("verdata.mul").
    const QString dotted = copy.path() + QStringLiteral("/../") + QFileInfo(copy.path()).fileName() + QStringLiteral("/verdata.mul");

    const QStringList clientArgs{QStringLiteral("--client"), copy.path()};
    // The cases, in order, use: output equal to input, a hard link of an input, the JSON onto
    // itself, the RLE onto itself, the ".." path as output and as input, the data input as pack
    // output, and both unpack outputs with one name. The last two write client files reached
    // through the --client folder.
    const QList<QStringList> cases = {
        {QStringLiteral("raw"), QStringLiteral("get"), f("artidx.mul"), f("art.mul"), QStringLiteral("0x4000"), f("art.mul")},
        {QStringLiteral("raw"), QStringLiteral("get"), f("artidx.mul"), f("art.mul"), QStringLiteral("0x4000"),
         o(QStringLiteral("linked.mul"))},
        {QStringLiteral("cliloc"), QStringLiteral("build"), o(QStringLiteral("list.json")), o(QStringLiteral("list.json"))},
        {QStringLiteral("multimap"), QStringLiteral("to-bmp"), f("multimap.rle"), f("multimap.rle")},
        {QStringLiteral("verdata"), QStringLiteral("merge"), dotted, f("verdata.mul")},
        {QStringLiteral("patcher"), QStringLiteral("create"), f("verdata.mul"), dotted},
        {QStringLiteral("uop"), QStringLiteral("pack"), f("gumpidx.mul"), f("gumpart.mul"), f("gumpart.mul"), QStringLiteral("--kind"),
         QStringLiteral("gump")},
        {QStringLiteral("uop"), QStringLiteral("unpack"), o(QStringLiteral("x.uop")), o(QStringLiteral("same")), o(QStringLiteral("same")),
         QStringLiteral("--kind"), QStringLiteral("art")},
        clientArgs +
            QStringList{QStringLiteral("art"), QStringLiteral("export"), QStringLiteral("0x4000"), o(QStringLiteral("linked.mul"))},
        clientArgs + QStringList{QStringLiteral("verdata"), QStringLiteral("build"), f("artidx.mul"), QStringLiteral("art:0x4000")},
    };
    // Both folders are snapshotted once; every case must leave them exactly as they were.
    const auto copyBefore = tree(copy.path());
    const auto outBefore = tree(out.path());
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith("tessarine-cli: ")) << r.err.toStdString();
        // The refusal must come before any writing. The unpack case passes even though x.uop does
        // not exist.
        EXPECT_TRUE(r.err.contains("nothing was written")) << r.err.toStdString();
        EXPECT_EQ(tree(copy.path()), copyBefore);
        EXPECT_EQ(tree(out.path()), outBefore);
    }
}

TEST_F(CliWriteErrors, RawGetRefusesAnIdOutsideTheIndex)
{
    // Two 4-byte entries: id 0 holds "abcd" and id 1 holds "efgh".
    writeAll(o(QStringLiteral("idx.mul")), indexRecord(0, 4, 0) + indexRecord(4, 4, 0));
    writeAll(o(QStringLiteral("data.mul")), QByteArray("abcdefgh"));
    // 2 is the first id past the two records and 1000 is far beyond them; both must be refused
    // without creating the output.
    for (const char *id : {"2", "1000"}) {
        SCOPED_TRACE(id);
        const CliResult r = runCli({QStringLiteral("raw"), QStringLiteral("get"), o(QStringLiteral("idx.mul")),
                                    o(QStringLiteral("data.mul")), QString::fromLatin1(id), o(QStringLiteral("e.bin"))});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("outside the index")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(o(QStringLiteral("e.bin"))));
    }
    const CliResult r = runCli({QStringLiteral("raw"), QStringLiteral("get"), o(QStringLiteral("idx.mul")), o(QStringLiteral("data.mul")),
                                QStringLiteral("1"), o(QStringLiteral("e.bin"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Id 1 reads from offset 4 for 4 bytes, giving "efgh".
    EXPECT_EQ(readAll(o(QStringLiteral("e.bin"))), QByteArray("efgh"));
}

// --readonly leaves the client alone: commands that only write an output
// still write it, but never into the client folder.
TEST_F(CliWriteErrors, ReadOnlyKeepsOutputsOutOfTheClientFolder)
{
    QTemporaryDir copy;
    // Every file of the client is copied, so the read-only checks run against a folder nothing
    // else uses.
    for (const QString &name : QDir(client->path()).entryList(QDir::Files))
        QFile::copy(client->filePath(name), copy.filePath(name));
    const auto f = [&](const char *name) { return copy.filePath(QString::fromLatin1(name)); };
    // args takes the folder the output goes into: the client copy, which --readonly must refuse,
    // or `out`, which it must allow.
    struct Case
    {
        const char *name;
        std::function<QStringList(const QString &folder)> args;
        const char *output;
    };
    const Case cases[] = {
        {"verdata merge",
         [&](const QString &d) {
             return QStringList{QStringLiteral("verdata"), QStringLiteral("merge"), d + QStringLiteral("/v.mul"), f("verdata.mul")};
         },
         "v.mul"},
        {"patcher create",
         [&](const QString &d) {
             return QStringList{QStringLiteral("patcher"), QStringLiteral("create"), f("verdata.mul"), d + QStringLiteral("/p.exe")};
         },
         "p.exe"},
        {"verdata build",
         [&](const QString &d) {
             return QStringList{QStringLiteral("verdata"), QStringLiteral("build"), d + QStringLiteral("/b.mul"),
                                QStringLiteral("gump:0x20")};
         },
         "b.mul"},
        {"multimap to-bmp",
         [&](const QString &d) {
             return QStringList{QStringLiteral("multimap"), QStringLiteral("to-bmp"), f("multimap.rle"), d + QStringLiteral("/m.bmp")};
         },
         "m.bmp"},
        {"map radar",
         [&](const QString &d) {
             return QStringList{QStringLiteral("map"),
                                QStringLiteral("radar"),
                                f("map0.mul"),
                                f("staidx0.mul"),
                                f("statics0.mul"),
                                f("radarcol.mul"),
                                d + QStringLiteral("/r.bmp"),
                                QStringLiteral("--width"),
                                QStringLiteral("512"),
                                QStringLiteral("--height"),
                                QStringLiteral("512")};
         },
         "r.bmp"},
        {"cliloc build into a subfolder",
         [&](const QString &d) {
             // Builds the JSON input in `out`. The "sub" folder it makes inside the client copy is
             // empty, so tree() does not see it.
             writeAll(o(QStringLiteral("list.json")), localizationJson(2));
             QDir().mkpath(d + QStringLiteral("/sub"));
             return QStringList{QStringLiteral("cliloc"), QStringLiteral("build"), o(QStringLiteral("list.json")),
                                d + QStringLiteral("/sub/c.enu")};
         },
         "sub/c.enu"},
    };
    // --readonly names the copy as the client folder, so it is the copy that must be protected.
    const QStringList readOnly{QStringLiteral("--readonly"), QStringLiteral("--client"), copy.path()};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const auto before = tree(copy.path());
        // Writing into the client folder is refused with exit status 2, and the message names
        // --readonly.
        CliResult r = runCli(readOnly + k.args(copy.path()));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--readonly")) << r.err.toStdString();
        EXPECT_EQ(tree(copy.path()), before);

        // The same command aimed at `out` succeeds and writes a non-empty file, while the client
        // copy still matches its snapshot.
        r = runCli(readOnly + k.args(out.path()));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(o(QString::fromLatin1(k.output))).size() > 0);
        EXPECT_EQ(tree(copy.path()), before);
    }
}

// A record that claims more bytes than the file holds: reading warns and
// gives what is there; a write warns too and keeps those bytes as the
// record's value, so that the record appended behind it can be found.
// Names that do not fit their 36-byte field are refused, not cut.
TEST_F(CliWriteErrors, SettingsSetMendsACutRecordAndRefusesLongNames)
{
    const QString file = o(QStringLiteral("s.dat"));
    // An 11-byte value: the path followed by a zero byte.
    const QByteArray whole = settingsRecord("Paths", "ArtMul", QByteArray("C:/art.mul") + '\0');
    // The record claims 20 value bytes, but only 80 + 8 bytes are kept, so 8 of its 20 value bytes
    // remain at the end of the file.
    const QByteArray cut = settingsRecord("Paths", "HuesMul", QByteArray(20, 'h')).left(80 + 8);
    writeAll(file, whole + cut);
    const auto set = [&](const QString &section, const QString &name) {
        return runCli(
            {QStringLiteral("settings"), QStringLiteral("set"), file, section, name, QStringLiteral("--int"), QStringLiteral("7")});
    };

    // Dumping only warns about the short record and exits 0.
    CliResult r = runCli({QStringLiteral("settings"), QStringLiteral("dump"), file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("tessarine-cli: warning: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("claims 20 value bytes")) << r.err.toStdString();

    // The set warns about HuesMul while appending the new record.
    r = set(QStringLiteral("frmMain"), QStringLiteral("Left"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("tessarine-cli: warning: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("HuesMul")) << r.err.toStdString();
    QByteArray mended = cut;
    // The length field at offset 76 now holds 8, the value bytes actually present, so a reader can
    // find the record appended after it.
    mended.replace(76, 4, le32(8));
    // The new record is appended at the end, and an --int value of 7 is stored as 4 little-endian
    // bytes.
    EXPECT_EQ(readAll(file), whole + mended + settingsRecord("frmMain", "Left", le32(7)));
    r = runCli({QStringLiteral("settings"), QStringLiteral("get"), file, QStringLiteral("frmMain"), QStringLiteral("Left"),
                QStringLiteral("--int")});
    EXPECT_EQ(r.out, "7\n") << r.err.toStdString();
    // No warning any more, since the mended file is consistent.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    const QByteArray now = readAll(file);
    // 36 characters exactly fill a field; 37 do not fit.
    const QString name36(36, u'n'), name37(37, u'n');
    // A 37-character section and a 37-character name are each refused with exit status 1, and the
    // file stays as it was.
    for (const auto &[section, name] : {std::pair{name37, QStringLiteral("Left")}, std::pair{QStringLiteral("frmMain"), name37}}) {
        r = set(section, name);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("at most 36")) << r.err.toStdString();
        EXPECT_EQ(readAll(file), now);
    }
    // The full 36-character name is accepted and can be read back.
    r = set(QStringLiteral("frmMain"), name36);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runCli({QStringLiteral("settings"), QStringLiteral("get"), file, QStringLiteral("frmMain"), name36, QStringLiteral("--int")});
    EXPECT_EQ(r.out, "7\n") << r.err.toStdString();

    // A settings file that did not exist is not left behind by a failed set.
    const QString fresh = o(QStringLiteral("fresh.dat"));
    // A 400-character value cannot fit under the 100-byte limit, so the write fails and the new
    // file must not remain.
    r = runCliLimited({QStringLiteral("settings"), QStringLiteral("set"), fresh, QStringLiteral("frmMain"), QStringLiteral("Notes"),
                       QStringLiteral("--string"), QString(400, u'n')},
                      100);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}
