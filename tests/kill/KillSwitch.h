// Counting the calls that change files, and killing the process at one of them.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>

namespace KillSwitch {

// From now on every write, pwrite, ftruncate, rename, link or unlink counts;
// the process is killed (SIGKILL) right after call number `limit` (-1: never).
void Arm(long limit);
// Stops counting; returns the number of calls counted.
long Disarm();

// Runs `operation` in a forked child. With limit -1 it runs to its end and
// the number of file-changing calls it made is returned; otherwise the child
// is killed after that many calls and -1 is returned (or the count when it
// ended first). Fails the test when the child dies of anything else.
long RunChild(const std::function<void()> &operation, long limit);

// Every file of a directory (hidden ones too) with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &dir);

// The kill points of a sweep over `total` calls: all of them up to `most`,
// else `most` points spread evenly, first and last included.
QList<long> KillPoints(long total, int most);

} // namespace KillSwitch
