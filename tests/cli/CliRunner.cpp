// Runs the built tessarine-cli and captures what it prints.
#include "CliRunner.h"

#include <QProcess>
#include <csignal>
#include <sys/resource.h>

CliResult runCliLimited(const QStringList &arguments, qint64 fileLimit)
{
    QProcess p;
    p.setProgram(QStringLiteral(TESS_CLI_PATH));
    p.setArguments(arguments);
    // A negative fileLimit, which runCli always passes, leaves the child's limits alone. Otherwise
    // the modifier runs in the child after fork and before exec, so only the CLI process is
    // limited, and never the test process.
    if (fileLimit >= 0)
        p.setChildProcessModifier([fileLimit] {
            // An ignored signal stays ignored across exec.
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit size = {rlim_t(fileLimit), rlim_t(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    p.start();
    p.waitForFinished(120000);
    CliResult r;
    // A run that ends by crashing reports -1 instead of an exit code, so no test can mistake a
    // crash for a status the CLI chose.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

CliResult runCli(const QStringList &arguments)
{
    return runCliLimited(arguments, -1);
}
