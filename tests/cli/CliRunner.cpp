// Runs the built tessarine-cli and captures what it prints.
#include "CliRunner.h"

#include <QProcess>

CliResult runCli(const QStringList &arguments)
{
    QProcess p;
    p.setProgram(QStringLiteral(TESS_CLI_PATH));
    p.setArguments(arguments);
    p.start();
    p.waitForFinished(120000);
    CliResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
