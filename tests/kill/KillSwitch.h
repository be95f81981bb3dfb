// Counting the calls that change files, and killing the process at one of them.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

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

// Where the file-changing writes of an armed run went: the offset each
// started at and the bytes it asked to write (regular files only).
struct WriteSpan
{
    qint64 start = 0;
    qint64 count = 0;
};
std::vector<WriteSpan> RecordedWrites();

// Runs `operation` once in a forked child, to its end, and returns its writes.
std::vector<WriteSpan> RecordWrites(const std::function<void()> &operation);

// Runs `operation` in a forked child whose files cannot grow past `limit`
// bytes (RLIMIT_FSIZE, with SIGXFSZ ignored: a write there fails with
// "File too large", as on a full disk). Returns true when the operation
// ended normally, false when it raised an error; fails the test when the
// child died instead.
bool RunChildWithFileLimit(const std::function<void()> &operation, qint64 limit);

// The file size limits of a write-error sweep: one inside each write (so
// that it writes part of its bytes, then fails), at most `most` of them.
QList<qint64> FileLimits(const std::vector<WriteSpan> &writes, int most);

// Every file of a directory (hidden ones too) with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &dir);

// The kill points of a sweep over `total` calls: all of them up to `most`,
// else `most` points spread evenly, first and last included.
QList<long> KillPoints(long total, int most);

} // namespace KillSwitch
