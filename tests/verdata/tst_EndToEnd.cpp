// From client entries to a verdata file, a patch program, and a patched client.
#include "UArt.h"
#include "UGump.h"
#include "UPatchProgram.h"
#include "UStream.h"
#include "UTexture.h"
#include "UTiledata.h"
#include "UVerdataPositions.h"
#include "VerdataFixtures.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace TestFiles;
using namespace VerdataFixtures;

namespace {

// status holds the exit code of a normal exit, or -1 after a crash or timeout; out and err hold
// the two output streams.
struct ProcessResult
{
    int status;
    QString out;
    QString err;
};

ProcessResult run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // The wait lasts at most 60 seconds; a process still running by then gives status -1 and "did
    // not finish" in err.
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// This replaces record id of an index, first padding it with zero bytes if it is too short. For id
// 0x4001 the record starts at 0x4001 * 12 = 196620 and the index grows to 196632 bytes, with every
// skipped record reading lookup 0 and size 0.
QByteArray withRecord(QByteArray index, int id, qint32 lookup, qint32 size, qint32 extra)
{
    const qsizetype at = qsizetype(id) * 12;
    if (index.size() < at + 12)
        index.resize(at + 12, '\0');
    index.replace(at, 12, indexRecord(lookup, size, extra));
    return index;
}

class EndToEnd : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString source, target, verdata, program;
    // The entries as the client holds them, encoded.
    QByteArray land, item, gumpBytes, tex, landTile, staticTile;
    // This packs 7 into the high 16 bits and 4 into the low 16, giving 458756. The same value goes
    // into the source index and is expected in both the verdata and the patched index.
    const qint32 gumpExtra = (7 << 16) | 4;

    // SetUp encodes one entry of each kind and stores each in the source client under the ID the
    // build command names. Every expected verdata entry is therefore one of these encodings.
    void SetUp() override
    {
        source = dir.filePath(QStringLiteral("source"));
        target = dir.filePath(QStringLiteral("target"));
        verdata = dir.filePath(QStringLiteral("verdata.mul"));
        program = dir.filePath(QStringLiteral("Patcher.exe"));
        QDir(dir.path()).mkpath(QStringLiteral("source"));

        TArt landArt(nullptr, nullptr, atLand);
        landArt.Graphic = picture(44, 44, 1);
        land = bytesOf(landArt);
        TArt itemArt(nullptr, nullptr, atStatic);
        itemArt.Graphic = picture(6, 9, 2);
        item = bytesOf(itemArt);
        TGump gump(4, 7);
        gump.Graphic = picture(7, 4, 3);
        gumpBytes = bytesOf(gump);
        TTexture texture(0);
        texture.Graphic = picture(64, 64, 4);
        tex = bytesOf(texture);
        TLandTileData lt;
        lt.TileName = "water";
        lt.Flags = 0x80;
        landTile = bytesOf(lt);
        TStaticTileData st;
        st.TileName = "barrel";
        st.Height = 5;
        staticTile = bytesOf(st);

        // The source client: unrelated entries around the ones taken.
        writeAll(src("art.mul"), pattern(10, 0) + land + item);
        writeAll(src("artidx.mul"), withRecord(withRecord(index({{0, 10, 0}}), 1, 10, qint32(land.size()), 0), 0x4001,
                                               qint32(10 + land.size()), qint32(item.size()), 0));
        writeAll(src("gumpart.mul"), gumpBytes);
        writeAll(src("gumpidx.mul"), withRecord({}, 5, 0, qint32(gumpBytes.size()), gumpExtra));
        writeAll(src("texmaps.mul"), tex);
        writeAll(src("texidx.mul"), withRecord({}, 3, 0, qint32(tex.size()), 0));
        // Each tile record is placed at the offset TileDataPosition gives for its ID, and the rest
        // of the file stays zero.
        QByteArray tiles(1036288, '\0');
        tiles.replace(TileDataPosition(0x1A), landTile.size(), landTile);
        tiles.replace(TileDataPosition(0x4005), staticTile.size(), staticTile);
        writeAll(src("tiledata.mul"), tiles);
        // hues.mul and radarcol.mul are written empty.
        writeAll(src("hues.mul"), {});
        writeAll(src("radarcol.mul"), {});
    }

    QString src(const char *name) const { return source + u'/' + QLatin1String(name); }
    QString tgt(const char *name) const { return target + u'/' + QLatin1String(name); }

    // A client to patch: land art 1 has room in place, item 0x4001 does
    // not, gump 5 lies beyond a short index, texture 3 fits in place.
    void makeTarget()
    {
        // Removing the old target first lets a test call makeTarget again for a fresh client.
        QDir(target).removeRecursively();
        QDir(dir.path()).mkpath(QStringLiteral("target"));
        // The file holds 2028 bytes: art 1 takes bytes 0 to 2023 and item 0x4001 the last four.
        writeAll(tgt("art.mul"), pattern(2024 + 4, 5));
        writeAll(tgt("artidx.mul"), withRecord(withRecord({}, 1, 0, 2024, 0), 0x4001, 2024, 4, 0));
        writeAll(tgt("gumpart.mul"), pattern(30, 6));
        // The index has three records, so gump 5 lies beyond its end; record 0 covers all 30 bytes
        // of gumpart.mul.
        writeAll(tgt("gumpidx.mul"), index({{0, 30, 1}, {-1, 0, 0}, {-1, 0, 0}}));
        writeAll(tgt("texmaps.mul"), pattern(8192, 7));
        writeAll(tgt("texidx.mul"), withRecord({}, 3, 0, 8192, 0));
        writeAll(tgt("tiledata.mul"), pattern(1036288, 8));
    }

    void buildProgram()
    {
        // This builds the verdata from the source client. The block below shows that "$1A" is read
        // as the tiledata ID 0x1A.
        const ProcessResult build =
            run(QStringLiteral(TESS_CLI), {QStringLiteral("--client"), source, QStringLiteral("verdata"), QStringLiteral("build"), verdata,
                                           QStringLiteral("art:1"), QStringLiteral("art:0x4001"), QStringLiteral("gump:5"),
                                           QStringLiteral("texture:3"), QStringLiteral("tiledata:$1A"), QStringLiteral("tiledata:0x4005")});
        ASSERT_EQ(build.status, 0) << build.err.toStdString();
        // The entries come out in the order the command line names them, each laid out as block()
        // builds it.
        ASSERT_EQ(readAll(verdata), block({{4, 1, land},
                                           {4, 0x4001, item},
                                           {12, 5, gumpBytes, gumpExtra},
                                           {10, 3, tex},
                                           {30, 0x1A, landTile},
                                           {30, 0x4005, staticTile}}));
        const ProcessResult create = run(QStringLiteral(TESS_CLI), {QStringLiteral("patcher"), QStringLiteral("create"), verdata, program});
        ASSERT_EQ(create.status, 0) << create.err.toStdString();
        // The patch program is the image, then the verdata bytes, then the image size as four
        // little-endian bytes. The trailing four bytes therefore give where the verdata starts.
        const QByteArray image = SkerrowImage();
        ASSERT_EQ(readAll(program), image + readAll(verdata) + le32(qint32(image.size())));
    }
};

} // namespace

TEST_F(EndToEnd, PatchProgramWritesEveryEntryIntoTheClient)
{
    buildProgram();
    makeTarget();
    // File names of any letter case are found.
    QFile::rename(tgt("texidx.mul"), tgt("TEXIDX.MUL"));
    // Exactly six lines containing "applied" are expected, one for each verdata entry.
    const ProcessResult apply = run(program, {QStringLiteral("--apply"), target});
    ASSERT_EQ(apply.status, 0) << apply.err.toStdString();
    EXPECT_EQ(apply.out.count(QStringLiteral("applied")), 6) << apply.out.toStdString();

    // Land art overwrites art 1 in place from offset 0, and the four old bytes at 2024 stay. The
    // item, too big for its four-byte slot, is appended at 2028, where its index record now
    // points.
    EXPECT_EQ(readAll(tgt("art.mul")), land + pattern(2028, 5).mid(2024) + item);
    EXPECT_EQ(readAll(tgt("artidx.mul")), withRecord(withRecord({}, 1, 0, 2024, 0), 0x4001, 2028, qint32(item.size()), 0));
    EXPECT_EQ(readAll(tgt("gumpart.mul")), pattern(30, 6) + gumpBytes);
    // Records 3 and 4 are added as -1 to reach gump 5, which points at 30, the old end of
    // gumpart.mul.
    EXPECT_EQ(readAll(tgt("gumpidx.mul")),
              index({{0, 30, 1}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {30, qint32(gumpBytes.size()), gumpExtra}}));
    // Texture 3 replaces the whole file in place. Its index record, under the upper-case name, is
    // unchanged.
    EXPECT_EQ(readAll(tgt("texmaps.mul")), tex);
    EXPECT_EQ(readAll(tgt("TEXIDX.MUL")), withRecord({}, 3, 0, 8192, 0));
    QByteArray tiles = pattern(1036288, 8);
    // The record starts at 4 + 0x1A * 26 = 680.
    tiles.replace(4 + 0x1A * 26, 26, landTile); // group 0, record 0x1A
    // The static record's offset is given as a literal; outside the two tile records, every
    // pattern byte of the file must be left as it was.
    tiles.replace(428221, 37, staticTile);
    EXPECT_EQ(readAll(tgt("tiledata.mul")), tiles);
}

TEST_F(EndToEnd, AFailureLeavesEveryClientFileAsItWasAndSaysSo)
{
    buildProgram();
    // The snapshot maps every file name in target, hidden ones included, to its bytes, so any
    // write, creation or removal shows up as a difference.
    auto snapshot = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &f : QDir(target).entryList(QDir::Files | QDir::Hidden))
            files.insert(f, readAll(target + u'/' + f));
        return files;
    };

    // gumpart.mul missing: the art entries before it are not applied either.
    makeTarget();
    QFile::remove(tgt("gumpart.mul"));
    auto before = snapshot();
    ProcessResult apply = run(program, {QStringLiteral("--apply"), target});
    // Exit status 2 marks a failed apply. art.mul and artidx.mul must also be unchanged, although
    // their entries come first.
    EXPECT_EQ(apply.status, 2);
    EXPECT_TRUE(apply.err.contains(tgt("gumpart.mul"))) << apply.err.toStdString();
    EXPECT_TRUE(apply.err.contains(QStringLiteral("The patch was not applied; nothing was changed."))) << apply.err.toStdString();
    EXPECT_EQ(snapshot(), before);

    // texmaps.mul held by another program.
    makeTarget();
    before = snapshot();
    QFile held(tgt("texmaps.mul"));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    // The exclusive non-blocking lock must succeed here, and the patch program must then fail on
    // texmaps.mul while the lock is held.
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    apply = run(program, {QStringLiteral("--apply"), target});
    EXPECT_EQ(apply.status, 2);
    EXPECT_TRUE(apply.err.contains(tgt("texmaps.mul"))) << apply.err.toStdString();
    EXPECT_EQ(snapshot(), before);
    held.close();

    // A read-only target (permission bits bind everyone but root).
    if (::geteuid() != 0) {
        makeTarget();
        QFile::setPermissions(tgt("tiledata.mul"), QFileDevice::ReadOwner);
        before = snapshot();
        apply = run(program, {QStringLiteral("--apply"), target});
        EXPECT_EQ(apply.status, 2);
        EXPECT_TRUE(apply.err.contains(tgt("tiledata.mul"))) << apply.err.toStdString();
        EXPECT_EQ(snapshot(), before);
        QFile::setPermissions(tgt("tiledata.mul"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // No such directory, or none given: nothing to do, a clear failure
    // that closes as every other one does.
    apply = run(program, {QStringLiteral("--apply"), dir.filePath(QStringLiteral("nowhere"))});
    // A missing directory gives status 2 and names the path. With no directory given the status is
    // 1, and both end with the same closing line.
    EXPECT_EQ(apply.status, 2);
    EXPECT_TRUE(apply.err.contains(QStringLiteral("nowhere")));
    EXPECT_TRUE(apply.err.endsWith(QStringLiteral("skerrow: The patch was not applied; nothing was changed.\n")))
        << apply.err.toStdString();
    apply = run(program, {QStringLiteral("--apply")});
    EXPECT_EQ(apply.status, 1);
    EXPECT_TRUE(apply.err.endsWith(QStringLiteral("skerrow: The patch was not applied; nothing was changed.\n")))
        << apply.err.toStdString();
}

TEST_F(EndToEnd, CliRefusesBrokenInputWithoutWritingAnything)
{
    // The file is a count of 5 with no headers after it. patcher create must refuse it and leave
    // "old" in place.
    writeAll(verdata, le32(5));
    writeAll(program, "old");
    ProcessResult r = run(QStringLiteral(TESS_CLI), {QStringLiteral("patcher"), QStringLiteral("create"), verdata, program});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("tessarine-cli: ") + verdata)) << r.err.toStdString();
    EXPECT_EQ(readAll(program), QByteArray("old"));

    // gump:6 lies past the source gumpidx.mul, which holds records 0 to 5 in 72 bytes. The build
    // fails, and the broken verdata is left untouched.
    r = run(QStringLiteral(TESS_CLI),
            {QStringLiteral("--client"), source, QStringLiteral("verdata"), QStringLiteral("build"), verdata, QStringLiteral("gump:6")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("gumpidx.mul"))) << r.err.toStdString();
    EXPECT_EQ(readAll(verdata), le32(5));

    // list fails on the same broken file with status 2.
    r = run(QStringLiteral(TESS_CLI), {QStringLiteral("verdata"), QStringLiteral("list"), verdata});
    EXPECT_EQ(r.status, 2);
}

TEST_F(EndToEnd, CliMergeOptionsAndStaticsFollowTheLibrary)
{
    const QString a = dir.filePath(QStringLiteral("a.mul")), b = dir.filePath(QStringLiteral("b.mul"));
    // x and x2 share file 4, block 9, with different data; y comes from file 2.
    const Entry x{4, 9, pattern(3, 1)}, y{2, 1, pattern(2, 2)}, x2{4, 9, pattern(4, 3)};
    writeAll(a, block({x, y}));
    writeAll(b, block({x2}));
    const QString out = dir.filePath(QStringLiteral("merged.mul"));
    // Without --keep-duplicates only x2, the later duplicate, survives, and y stays ahead of it
    // with or without sorting. With --keep-duplicates, --no-sort keeps input order x, y, x2, while
    // sorting moves y first and keeps x ahead of x2.
    struct Case
    {
        QStringList flags;
        std::vector<Entry> expected;
    } cases[] = {
        {{}, {y, x2}},
        {{QStringLiteral("--no-sort")}, {y, x2}},
        {{QStringLiteral("--keep-duplicates"), QStringLiteral("--no-sort")}, {x, y, x2}},
        {{QStringLiteral("--keep-duplicates")}, {y, x, x2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags.join(u' ').toStdString());
        const ProcessResult r =
            run(QStringLiteral(TESS_CLI), QStringList{QStringLiteral("verdata"), QStringLiteral("merge"), out, a, b} + c.flags);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(readAll(out), block(c.expected));
    }

    // Statics data and index for block 0 are written in a mod folder and beside the original, each
    // with a 196-byte zero map0.mul next to it.
    QDir(dir.path()).mkpath(QStringLiteral("mod"));
    writeAll(dir.filePath(QStringLiteral("mod/statics0.mul")), pattern(7, 1));
    writeAll(dir.filePath(QStringLiteral("mod/staidx0.mul")), index({{0, 7, 0}}));
    writeAll(dir.filePath(QStringLiteral("orig_statics0.mul")), pattern(7, 2));
    writeAll(dir.filePath(QStringLiteral("orig_staidx0.mul")), index({{0, 7, 0}}));
    writeAll(dir.filePath(QStringLiteral("mod/map0.mul")), QByteArray(196, '\0'));
    writeAll(dir.filePath(QStringLiteral("orig_map0.mul")), QByteArray(196, '\0'));
    const ProcessResult r = run(QStringLiteral(TESS_CLI),
                                {QStringLiteral("verdata"), QStringLiteral("from-statics"),
                                 dir.filePath(QStringLiteral("orig_statics0.mul")), dir.filePath(QStringLiteral("mod/statics0.mul")), out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Only block 0 differs, so the output holds one entry with file ID 2 carrying the modified
    // bytes.
    EXPECT_EQ(readAll(out), block({{2, 0, pattern(7, 1)}}));
    const ProcessResult list = run(QStringLiteral(TESS_CLI), {QStringLiteral("verdata"), QStringLiteral("list"), out});
    // The lookup is 24 because a block of one entry puts its data after 4 + 20 * 1 bytes.
    EXPECT_EQ(list.out.trimmed(), QStringLiteral(R"([{"file_id":2,"block_id":0,"lookup":24,"size":7,"extra":0}])"));
}
