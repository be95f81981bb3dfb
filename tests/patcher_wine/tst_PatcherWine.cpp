// The Windows patch program under Wine: --check, --apply and its window give
// the Linux program's results, byte for byte.
#include "CliRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Result of one child process. Status stays -1 when the program did not start, did not finish in
// time or ended abnormally; out and err hold decoded UTF-8 output only after a normal finish,
// otherwise err holds a message saying what went wrong.
struct ProcessRun
{
    int status = -1;
    QString out;
    QString err;
};

// Every Wine call gets the test's own prefix, no debug chatter and no
// offers to install Mono or Gecko (which would wait for an answer).
QProcessEnvironment wineEnvironment()
{
    // Starts from the caller's environment so PATH, DISPLAY and the rest still reach Wine; only
    // the keys below are set or removed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), QStringLiteral(TESS_WINE_PREFIX));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // In Wine's override syntax an empty value after "=" disables the listed DLLs, so no installer
    // prompt appears.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
    // Wine turns arguments and file names into UTF-16 by the locale's
    // character set; the client folders carry non-ASCII names.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // LC_ALL would outrank LANG, so it is removed to let the UTF-8 locale take effect.
    env.remove(QStringLiteral("LC_ALL"));
    return env;
}

// Waits up to 10 s for the start and then timeoutMs for the end. On a timeout the process is
// killed and the message gives the limit in whole seconds, e.g. 120000 ms reads "120 s". Output is
// read only after a finish, so a killed run's partial output is dropped.
ProcessRun runProcess(const QString &program, const QStringList &args, int timeoutMs, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("%1 did not start").arg(program);
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("%1 %2 did not finish within %3 s").arg(program, args.join(u' ')).arg(timeoutMs / 1000);
        return r;
    }
    // A crash counts as -1, so it can never match an expected status of 0 or 2.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// args[0] is what Wine runs, either a Windows program or a Wine tool such as wineboot or reg; the
// default limit is two minutes.
ProcessRun wine(const QStringList &args, int timeoutMs = 120000)
{
    return runProcess(QStringLiteral(TESS_WINE), args, timeoutMs, wineEnvironment());
}

// Linux programs get the caller's environment as it is, without the Wine settings.
ProcessRun native(const QString &program, const QStringList &args)
{
    return runProcess(program, args, 120000, QProcessEnvironment::systemEnvironment());
}

// The folder as the Windows program sees it: Wine maps / to drive Z:.
QString windowsPath(const QString &path)
{
    // On Linux toNativeSeparators leaves '/', so the replace does the conversion, e.g. /tmp/w/x
    // becomes Z:\tmp\w\x. Relative paths are made absolute first.
    return QStringLiteral("Z:") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).replace(u'/', u'\\');
}

// Maps each file's path relative to dir to its bytes, including hidden files and subfolders. QMap
// keeps keys sorted, so two maps compare equal only when they hold the same names with the same
// contents.
QMap<QString, QByteArray> filesOf(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        files.insert(QDir(dir).relativeFilePath(path), f.readAll());
    }
    return files;
}

// Copies only the top-level files, not subfolders. An ASSERT in a void helper returns from the
// helper alone, so the calling test goes on after a failed copy.
void copyFolder(const QString &from, const QString &to)
{
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(fi.filePath(), to + u'/' + fi.fileName())) << fi.filePath().toStdString();
}

// Both programs name files by their own paths; what must agree is the rest.
QString withoutFolder(QString text, const QString &linuxDir, const QString &windowsDir)
{
    // The Windows form must go first: once backslashes become slashes it would no longer match.
    // For example "Z:\tmp\w\apply-Klient ä 日本\hues.mul" ends as "<client>/hues.mul", the same as
    // the Linux "/tmp/w/apply-client-linux/hues.mul".
    text.replace(windowsPath(windowsDir), QStringLiteral("<client>"));
    text.replace(QFileInfo(linuxDir).absoluteFilePath(), QStringLiteral("<client>"));
    text.replace(u'\\', u'/');
    return text;
}

// State is built once for the whole suite and shared by every test. A setup failure is kept in
// setupError, and SetUp then fails each test with that reason.
class PatcherWine : public testing::Test
{
protected:
    // Owns the working folder for the whole suite; deleting it in TearDownTestSuite removes the
    // folder with its contents.
    static inline QTemporaryDir *work = nullptr;
    static inline QString setupError;
    // Set by makeClients: the two reference client folders and the four generated patch programs.
    static inline QString original, modified, linuxProgram, windowsProgram, linuxVerdataProgram, windowsVerdataProgram;

    // The order is: check the tools, build the clients, make a fresh prefix, start the server,
    // boot the prefix. Each failure sets setupError and stops the later steps.
    static void SetUpTestSuite()
    {
        // The whole suite runs with wine installed (tools/deps.sh): a missing
        // one is a failure, not a reason to pass quietly.
        if (QStringLiteral(TESS_WINE).isEmpty() || !QFileInfo(QStringLiteral(TESS_WINE)).isExecutable()) {
            setupError = QStringLiteral("wine is not installed (Debian: wine64, see tools/deps.sh)");
            return;
        }
        if (QStringLiteral(TESS_WINDOWS_IMAGE).isEmpty() || !QFileInfo::exists(QStringLiteral(TESS_WINDOWS_IMAGE))) {
            setupError = QStringLiteral("the build has no Windows patch program (needs g++-mingw-w64-x86-64, see tools/deps.sh)");
            return;
        }

        // Created only after both checks pass; TearDownTestSuite's delete of a still-null pointer
        // does nothing.
        work = new QTemporaryDir;
        original = work->filePath(QStringLiteral("original"));
        modified = work->filePath(QStringLiteral("modified"));
        // makeClients records its own reason in setupError.
        if (!makeClients())
            return;

        // A new prefix for every run, in the build folder: nothing of an
        // earlier run or of the user's own ~/.wine takes part.
        QDir(QStringLiteral(TESS_WINE_PREFIX)).removeRecursively();
        // A persistent server keeps the prefix loaded between the calls
        // instead of starting it anew for each; TearDownTestSuite ends it,
        // and it ends itself half a minute after a run that crashed.
        QDir().mkpath(QStringLiteral(TESS_WINE_PREFIX));
        // With no wineserver path configured, this step is skipped.
        if (!QStringLiteral(TESS_WINESERVER).isEmpty()) {
            QProcess server;
            server.setProcessEnvironment(wineEnvironment());
            server.setProgram(QStringLiteral(TESS_WINESERVER));
            server.setArguments({QStringLiteral("-p30")});
            // Detached, so the server outlives this QProcess object.
            server.startDetached();
        }
        // wineboot -i sets up the freshly emptied prefix; it gets four minutes, double the usual
        // limit.
        const ProcessRun boot = wine({QStringLiteral("wineboot"), QStringLiteral("-i")}, 240000);
        if (boot.status != 0)
            setupError = QStringLiteral("wineboot failed (%1): %2").arg(boot.status).arg(boot.err);
    }

    // Stops the server only if one was configured and the prefix exists. It runs even when setup
    // failed early.
    static void TearDownTestSuite()
    {
        if (!QStringLiteral(TESS_WINESERVER).isEmpty() && QFileInfo::exists(QStringLiteral(TESS_WINE_PREFIX)))
            runProcess(QStringLiteral(TESS_WINESERVER), {QStringLiteral("-k")}, 30000, wineEnvironment());
        delete work;
        work = nullptr;
    }

    // Keeps the arguments and stderr of the failed command in setupError. The callers chain calls
    // with || and &&, so the first failure stops the chain and its message is the one that stays.
    static bool cli(const QStringList &args)
    {
        const CliResult r = runCli(args);
        if (r.exitCode != 0)
            setupError = QStringLiteral("tessarine-cli %1 failed: %2").arg(args.join(u' '), QString::fromUtf8(r.err));
        return r.exitCode == 0;
    }

    // ORIGINAL is the demo client; MODIFIED differs from it in index/data
    // entries (stored and cleared), records of a record file, and a whole file.
    static bool makeClients()
    {
        // 0x4001's picture is exported and then imported as 0x4002, so MODIFIED's 0x4002 differs
        // from ORIGINAL's; 0x4003 is cleared and hue 3 renamed.
        const QString picture = work->filePath(QStringLiteral("item.png"));
        const QString messages = work->filePath(QStringLiteral("cliloc.json"));
        if (!cli({QStringLiteral("demo"), original}) || !cli({QStringLiteral("demo"), modified}))
            return false;
        const QStringList client{QStringLiteral("--client"), modified};
        if (!cli(client + QStringList{QStringLiteral("art"), QStringLiteral("export"), QStringLiteral("0x4001"), picture}) ||
            !cli(client + QStringList{QStringLiteral("art"), QStringLiteral("import"), QStringLiteral("0x4002"), picture}) ||
            !cli(client + QStringList{QStringLiteral("art"), QStringLiteral("clear"), QStringLiteral("0x4003")}) ||
            !cli(client + QStringList{QStringLiteral("hue"), QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("--name"),
                                      QStringLiteral("Wine")}))
            return false;
        // The messages go out as JSON, one sentence is replaced and the file is rebuilt into
        // MODIFIED's cliloc.enu.
        const CliResult dump = runCli({QStringLiteral("cliloc"), QStringLiteral("dump"), modified + QStringLiteral("/cliloc.enu")});
        QFile json(messages);
        // A failed dump and an output file that cannot be opened give the same setup error.
        if (dump.exitCode != 0 || !json.open(QIODevice::WriteOnly)) {
            setupError = QStringLiteral("cannot dump the demo's cliloc.enu");
            return false;
        }
        json.write(QByteArray(dump.out).replace("Welcome to Tessarine's demo island.", "Welcome, players of every system."));
        json.close();
        if (!cli({QStringLiteral("cliloc"), QStringLiteral("build"), messages, modified + QStringLiteral("/cliloc.enu")}))
            return false;

        // A verdata patch of MODIFIED's entries, as both programs.
        const QString verdata = work->filePath(QStringLiteral("verdata.mul"));
        linuxVerdataProgram = work->filePath(QStringLiteral("verdata-linux"));
        windowsVerdataProgram = work->filePath(QStringLiteral("verdata.exe"));
        // Builds the verdata file from MODIFIED's art 0x4002, art 3, tiledata 0x4002 and gump 1,
        // then wraps it into a Linux and a Windows program.
        if (!cli(client + QStringList{QStringLiteral("verdata"), QStringLiteral("build"), verdata, QStringLiteral("art:0x4002"),
                                      QStringLiteral("art:3"), QStringLiteral("tiledata:0x4002"), QStringLiteral("gump:1")}) ||
            !cli({QStringLiteral("patcher"), QStringLiteral("create"), verdata, linuxVerdataProgram, QStringLiteral("--target"),
                  QStringLiteral("linux")}) ||
            !cli({QStringLiteral("patcher"), QStringLiteral("create"), verdata, windowsVerdataProgram, QStringLiteral("--target"),
                  QStringLiteral("windows")}))
            return false;

        linuxProgram = work->filePath(QStringLiteral("patch-linux"));
        windowsProgram = work->filePath(QStringLiteral("patch.exe"));
        // The ORIGINAL-to-MODIFIED patch as both programs; the Windows one is created only if the
        // Linux one succeeded.
        return cli({QStringLiteral("patch"), QStringLiteral("create"), original, modified, linuxProgram, QStringLiteral("--target"),
                    QStringLiteral("linux")}) &&
               cli({QStringLiteral("patch"), QStringLiteral("create"), original, modified, windowsProgram, QStringLiteral("--target"),
                    QStringLiteral("windows")});
    }

    // Every test fails at once with the suite's setup reason instead of running on half-built
    // state.
    void SetUp() override { ASSERT_TRUE(setupError.isEmpty()) << setupError.toStdString(); }

    // A copy of ORIGINAL for each program; the Windows one in a folder whose
    // name needs UTF-16 (wide-character paths all the way).
    QString linuxClient, windowsClient;
    // The name keeps each test's copies in their own fresh folders inside the shared working
    // folder.
    void copyClients(const QString &name)
    {
        linuxClient = work->filePath(name + QStringLiteral("-client-linux"));
        windowsClient = work->filePath(name + QStringLiteral("-Klient ä 日本"));
        copyFolder(original, linuxClient);
        copyFolder(original, windowsClient);
    }
};

// The steps run in order on the same two copies, so each step sees what the one before left
// behind.
TEST_F(PatcherWine, CheckApplyAndApplyAgainGiveTheLinuxResults)
{
    copyClients(QStringLiteral("apply"));
    // Without a real difference between the clients, the apply steps below would prove nothing.
    ASSERT_NE(filesOf(original), filesOf(modified));

    struct Step
    {
        const char *option;
        const char *expected;
    };
    // Only the first --apply changes files. The second --apply and the last --check see a patched
    // client and report "already applied".
    const Step steps[] = {{"--check", "The patch applies to this client."},
                          {"--apply", "file="},
                          {"--apply", "already applied"},
                          {"--check", "already applied"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.option);
        const ProcessRun onLinux = native(linuxProgram, {QString::fromLatin1(step.option), linuxClient});
        const ProcessRun onWindows = wine({windowsProgram, QString::fromLatin1(step.option), windowsPath(windowsClient)});
        EXPECT_EQ(onLinux.status, 0) << onLinux.err.toStdString();
        EXPECT_EQ(onWindows.status, 0) << onWindows.err.toStdString();
        // Checking the expected text keeps the test from passing on two outputs that are equally
        // empty or equally wrong.
        EXPECT_TRUE(onWindows.out.contains(QString::fromLatin1(step.expected))) << onWindows.out.toStdString();
        EXPECT_EQ(withoutFolder(onWindows.out, linuxClient, windowsClient), withoutFolder(onLinux.out, linuxClient, windowsClient));
        // The copies must agree byte for byte after every step, not only at the end.
        EXPECT_EQ(filesOf(windowsClient), filesOf(linuxClient));
    }
    // The patched client holds MODIFIED's entries: the files the patch
    // names are now MODIFIED's files.
    const QMap<QString, QByteArray> result = filesOf(windowsClient);
    // The hue and message files must equal MODIFIED's; the art index is only required to differ
    // from ORIGINAL's.
    const QMap<QString, QByteArray> wanted = filesOf(modified);
    for (const QString &name : {QStringLiteral("hues.mul"), QStringLiteral("cliloc.enu")})
        EXPECT_EQ(result.value(name), wanted.value(name)) << name.toStdString();
    EXPECT_NE(result.value(QStringLiteral("artidx.mul")), filesOf(original).value(QStringLiteral("artidx.mul")));
}

TEST_F(PatcherWine, AChangedClientIsRefusedAsOnLinuxAndKeepsItsBytes)
{
    copyClients(QStringLiteral("changed"));
    // The same foreign change in both copies: one byte of a hue name.
    for (const QString &dir : {linuxClient, windowsClient}) {
        QFile hues(dir + QStringLiteral("/hues.mul"));
        ASSERT_TRUE(hues.open(QIODevice::ReadWrite));
        // The same byte at offset 100 is changed in both copies, so both programs face the same
        // foreign change.
        ASSERT_TRUE(hues.seek(100));
        ASSERT_EQ(hues.write("X", 1), 1);
    }
    // One snapshot is taken before both runs, so a refused --apply must not have written anything
    // after --check either.
    const QMap<QString, QByteArray> before = filesOf(windowsClient);
    for (const char *option : {"--check", "--apply"}) {
        SCOPED_TRACE(option);
        const ProcessRun onLinux = native(linuxProgram, {QString::fromLatin1(option), linuxClient});
        const ProcessRun onWindows = wine({windowsProgram, QString::fromLatin1(option), windowsPath(windowsClient)});
        EXPECT_EQ(onLinux.status, 2);
        EXPECT_EQ(onWindows.status, 2) << onWindows.out.toStdString();
        EXPECT_TRUE(onWindows.err.contains(QStringLiteral("hues.mul"))) << onWindows.err.toStdString();
        EXPECT_EQ(withoutFolder(onWindows.err, linuxClient, windowsClient), withoutFolder(onLinux.err, linuxClient, windowsClient));
        EXPECT_EQ(filesOf(windowsClient), before);
    }
}

TEST_F(PatcherWine, AVerdataPatchWritesWhatTheLinuxProgramWrites)
{
    copyClients(QStringLiteral("verdata"));
    const ProcessRun onLinux = native(linuxVerdataProgram, {QStringLiteral("--apply"), linuxClient});
    const ProcessRun onWindows = wine({windowsVerdataProgram, QStringLiteral("--apply"), windowsPath(windowsClient)});
    ASSERT_EQ(onLinux.status, 0) << onLinux.err.toStdString();
    EXPECT_EQ(onWindows.status, 0) << onWindows.err.toStdString();
    EXPECT_EQ(withoutFolder(onWindows.out, linuxClient, windowsClient), withoutFolder(onLinux.out, linuxClient, windowsClient));
    EXPECT_EQ(filesOf(windowsClient), filesOf(linuxClient));
    // Without this, equal results could just mean two copies that were never touched.
    EXPECT_NE(filesOf(windowsClient), filesOf(original));

    // A verdata patch records nothing to check against: both programs say so alike.
    const ProcessRun checkLinux = native(linuxVerdataProgram, {QStringLiteral("--check"), linuxClient});
    const ProcessRun checkWindows = wine({windowsVerdataProgram, QStringLiteral("--check"), windowsPath(windowsClient)});
    EXPECT_EQ(checkLinux.status, 2);
    EXPECT_EQ(checkWindows.status, 2);
    // Compared without withoutFolder, so the messages must be identical as printed; with two
    // different folders, this holds only if neither message names its client folder.
    EXPECT_EQ(checkWindows.err, checkLinux.err);
}

TEST_F(PatcherWine, TheWindowTakesTheRegistryFolderAppliesAndCloses)
{
    // The window needs a screen: the suite runs under xvfb-run.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X display; run the tests under xvfb-run";
    ASSERT_FALSE(QStringLiteral(TESS_WINDOW_DRIVER).isEmpty()) << "the window driver was not built";
    copyClients(QStringLiteral("window"));
    // The Linux run gives the reference bytes for the final comparison.
    ASSERT_EQ(native(linuxProgram, {QStringLiteral("--apply"), linuxClient}).status, 0);

    // The client's installer records the game program; the window proposes its folder.
    const QString exePath = windowsPath(windowsClient) + QStringLiteral("\\client.exe");
    // reg add writes ExePath into the test prefix's registry; /f overwrites an existing value
    // without asking.
    const ProcessRun reg =
        wine({QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKLM\\SOFTWARE\\Origin Worlds Online\\Ultima Online\\1.0"),
              QStringLiteral("/v"), QStringLiteral("ExePath"), QStringLiteral("/d"), exePath, QStringLiteral("/f")});
    ASSERT_EQ(reg.status, 0) << reg.err.toStdString();

    QProcess program;
    program.setProcessEnvironment(wineEnvironment());
    // Started without arguments, so the program opens its window. It is not run through wine()
    // because it must keep running while the driver works.
    program.start(QStringLiteral(TESS_WINE), {windowsProgram});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The driver's own 90 s limit is below wine()'s 120 s, so a stuck step shows up as the
    // driver's timeout line instead of a kill.
    const ProcessRun driver = wine({QStringLiteral(TESS_WINDOW_DRIVER), QStringLiteral("90")}, 120000);
    // The driver has returned by now; the program gets up to 30 s more to exit.
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_EQ(driver.status, 0) << driver.out.toStdString() << driver.err.toStdString();
    // The proposed folder is ExePath's folder with a trailing backslash, e.g. "Z:\…\window-Klient
    // ä 日本\".
    EXPECT_EQ(driver.out, QStringLiteral("directory: %1\\\ncaption: Success\nmessage: The patch has been applied.\nclosed: yes\n")
                              .arg(windowsPath(windowsClient)));
    EXPECT_TRUE(ended) << "the window did not close";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(filesOf(windowsClient), filesOf(linuxClient));
}

} // namespace
