// patch create and the written patch program: --check, --apply, twice, a changed client; verdata patches as before.
#include "PatchFixtures.h"
#include "TestFiles.h"
#include "UDemoClient.h"
#include "USkerrowImage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PatchFixtures;

namespace {

struct TRun
{
    int status;
    QString out;
    QString err;
};

// The process gets 120000 ms. A timeout or a non-normal exit yields status -1, which cannot be
// confused with the exit codes 0 and 2 that the tests check.
TRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {-1, {}, QStringLiteral("did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The path of the command-line program comes from the TESS_CLI macro, which the build defines.
const QString cli = QStringLiteral(TESS_CLI);

} // namespace

TEST(PatchProgramRuns, CreateCheckApplyAndApplyAgain)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("original")), modified = dir.filePath(QStringLiteral("modified")),
                  client = dir.filePath(QStringLiteral("client")), changed = dir.filePath(QStringLiteral("changed")),
                  program = dir.filePath(QStringLiteral("patch"));
    WriteDemoClient(original);
    copyFolder(original, modified);
    copyFolder(original, client);
    copyFolder(original, changed);
    // The modified client differs from the original by one stored art entry and by bytes 300 to
    // 309 of hues.mul. The summary below therefore counts three files and one entry.
    storeEntry(modified + QStringLiteral("/artidx.mul"), modified + QStringLiteral("/art.mul"), 0x4001, pattern(3000, 1));
    patchBytes(modified + QStringLiteral("/hues.mul"), 300, pattern(10, 2));
    // The copy named changed differs from the original in one hues.mul byte, so the program must
    // refuse it.
    patchBytes(changed + QStringLiteral("/hues.mul"), 301, "#");

    const TRun created = run(cli, {QStringLiteral("patch"), QStringLiteral("create"), original, modified, program});
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(created.out.toUtf8()).object();
    EXPECT_EQ(summary.value(QStringLiteral("files")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("entries")).toInt(), 1);
    EXPECT_GT(summary.value(QStringLiteral("bytes")).toInt(), 0);
    // The written program must begin with the same 64 bytes as SkerrowImage().
    EXPECT_TRUE(TestFiles::readAll(program).startsWith(SkerrowImage().left(64)));

    const auto changedBefore = snapshot(changed);
    TRun r = run(program, {QStringLiteral("--check"), changed});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("hues.mul"))) << r.err.toStdString();
    r = run(program, {QStringLiteral("--apply"), changed});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("hues.mul")) && r.err.contains(QStringLiteral("nothing was changed"))) << r.err.toStdString();
    // An unchanged snapshot shows that neither the refused --check nor the refused --apply wrote
    // anything.
    EXPECT_EQ(snapshot(changed), changedBefore);

    r = run(program, {QStringLiteral("--check"), client});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = run(program, {QStringLiteral("--apply"), client});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("changed file=")) && r.out.contains(QStringLiteral("art.mul"))) << r.out.toStdString();
    // After a successful apply, the comparison must find no difference from the modified client.
    EXPECT_EQ(remainingDifferences(client, modified), QString());
    const auto applied = snapshot(client);
    // A second --apply must print only "already applied" and leave every file as the first run
    // wrote it.
    r = run(program, {QStringLiteral("--apply"), client});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("already applied"));
    EXPECT_EQ(snapshot(client), applied);
    r = run(program, {QStringLiteral("--check"), client});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("already applied"));

    // --target: linux is the default; windows needs the image in the build.
    const QString windows = dir.filePath(QStringLiteral("patch.exe"));
    r = run(cli, {QStringLiteral("patch"), QStringLiteral("create"), original, modified, windows, QStringLiteral("--target"),
                  QStringLiteral("windows")});
    // The expected outcome depends on whether this build has a Windows image. Without one, create
    // fails with status 2 and writes no file. With one, the result must start with "MZ", the
    // Windows executable header.
    if (SkerrowWindowsImage().isEmpty()) {
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Windows patch program is not part of this build"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(windows));
    } else {
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(TestFiles::readAll(windows).startsWith("MZ"));
    }
    r = run(cli, {QStringLiteral("patch"), QStringLiteral("create"), original, modified, windows, QStringLiteral("--target"),
                  QStringLiteral("amiga")});
    // For an unknown target, only a non-zero status is required.
    EXPECT_NE(r.status, 0);
}

TEST(PatchProgramRuns, VerdataPatchProgramsApplyAsBefore)
{
    QTemporaryDir dir;
    const QString client = dir.filePath(QStringLiteral("client")), program = dir.filePath(QStringLiteral("verdata-patch"));
    WriteDemoClient(client);
    // The demo's own verdata file as the patch; --check is for the second kind only.
    TRun r = run(cli, {QStringLiteral("patcher"), QStringLiteral("create"), client + QStringLiteral("/verdata.mul"), program});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = run(program, {QStringLiteral("--check"), client});
    EXPECT_EQ(r.status, 2);
    r = run(program, {QStringLiteral("--apply"), client});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("applied kind="))) << r.out.toStdString();
}
