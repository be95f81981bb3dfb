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
