// Runs the built tessarine-cli and captures what it prints.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>

struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonDocument json() const { return QJsonDocument::fromJson(out); }
};

CliResult runCli(const QStringList &arguments);
// As on a full disk: the run's files cannot grow past `fileLimit` bytes
// (RLIMIT_FSIZE, SIGXFSZ ignored, so a write there fails with "File too large").
CliResult runCliLimited(const QStringList &arguments, qint64 fileLimit);
