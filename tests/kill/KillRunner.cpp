// Forked children for the kill sweeps.
#include "KillSwitch.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KillSwitch {

// The child is a fork with its own memory, so the call count can only come back through this pipe.
long RunChild(const std::function<void()> &operation, long limit)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return -2;
    }
    // Flushes stdio buffers before forking; otherwise the child would inherit unflushed output and
    // it would be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        long count = -1;
        int status = 0;
        // Only the child is armed, so the parent's own file calls are never counted or killed.
        Arm(limit);
        try {
            operation();
        } catch (const std::exception &e) {
            // An exception becomes exit status 3, which fails the EXPECT in the parent rather than
            // escaping into the forked test runner.
            status = 3;
        }
        // The count reaches the pipe only when the operation outlived the limit. _exit then skips
        // the exit handlers and stdio flushing the child inherited from the test process.
        count = Disarm();
        ::write(channel[1], &count, sizeof count);
        ::_exit(status);
    }
    ::close(channel[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    long count = -1;
    const ssize_t got = ::read(channel[0], &count, sizeof count);
    ::close(channel[0]);
    // Death by a signal must be the armed SIGKILL; anything else, such as a crash, fails the test.
    // -1 marks a kill.
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return -1;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation failed in the child";
    // -2 when the child exited without delivering a full count.
    return got == sizeof count ? count : -2;
}

QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that leftover temporary dot-files also show up in the
    // comparison.
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

// For example, total 100 and most 32 gives 1 + 99*i/31 for i = 0..31. That starts at 1 and ends at
// 100, and the integer steps are never repeated because 99 > 31.
QList<long> KillPoints(long total, int most)
{
    QList<long> points;
    if (total <= most) {
        for (long k = 1; k <= total; ++k)
            points << k;
        return points;
    }
    for (int i = 0; i < most; ++i)
        points << 1 + (total - 1) * i / (most - 1);
    return points;
}

} // namespace KillSwitch

namespace KillSwitch {

std::vector<std::pair<long long, long long>> WriteSpans();

// Reads the spans KillSwitch.cpp recorded during the last armed run in this process, converted
// from pairs into WriteSpan.
std::vector<WriteSpan> RecordedWrites()
{
    std::vector<WriteSpan> out;
    for (const auto &[start, count] : WriteSpans())
        out.push_back({start, count});
    return out;
}

// Arm(-1) counts and records without ever killing. The child sends the span count, then the raw
// WriteSpan array.
std::vector<WriteSpan> RecordWrites(const std::function<void()> &operation)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int status = 0;
        Arm(-1);
        try {
            operation();
        } catch (const std::exception &) {
            status = 3;
        }
        Disarm();
        const std::vector<WriteSpan> writes = RecordedWrites();
        const qint64 n = qint64(writes.size());
        ::write(channel[1], &n, sizeof n);
        ::write(channel[1], writes.data(), sizeof(WriteSpan) * writes.size());
        ::_exit(status);
    }
    ::close(channel[1]);
    std::vector<WriteSpan> writes;
    qint64 n = 0;
    // A missing or zero count leaves the result empty. The loop below keeps reading because a pipe
    // read may return fewer bytes than asked for; a short stream ends with a truncated list.
    if (::read(channel[0], &n, sizeof n) == sizeof n && n > 0) {
        writes.resize(size_t(n));
        char *to = reinterpret_cast<char *>(writes.data());
        size_t left = sizeof(WriteSpan) * writes.size();
        while (left > 0) {
            const ssize_t got = ::read(channel[0], to, left);
            if (got <= 0)
                break;
            to += got;
            left -= size_t(got);
        }
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation failed in the child";
    return writes;
}

bool RunChildWithFileLimit(const std::function<void()> &operation, qint64 limit)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        // As on a full disk: the write fails and the program goes on.
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both set, so no file of the child can grow past `limit`
        // bytes.
        const struct rlimit size = {rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            ::_exit(4);
        int status = 0;
        try {
            operation();
        } catch (const std::exception &) {
            status = 3;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 3 is accepted: an error raised by the failed write is the expected outcome of a full
    // disk. Only a signal or another status fails the test.
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3))
        << "the child ended with " << (WIFEXITED(status) ? "status " : "signal ")
        << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QList<qint64> FileLimits(const std::vector<WriteSpan> &writes, int most)
{
    QList<qint64> limits;
    for (const WriteSpan &w : writes) {
        // The limit falls halfway into the write, so part of it lands and the rest fails. For
        // example, start 4096 and count 1000 gives 4596. Zero-byte writes and repeated limits are
        // skipped.
        const qint64 limit = w.start + w.count / 2;
        if (w.count > 0 && !limits.contains(limit))
            limits << limit;
    }
    std::sort(limits.begin(), limits.end());
    if (limits.size() <= most)
        return limits;
    QList<qint64> spread;
    // Keeps `most` limits spread evenly over the sorted list, first and last included. With 100
    // limits and most 32, index 99*i/31 picks positions 0 to 99.
    for (int i = 0; i < most; ++i)
        spread << limits.at(qsizetype((limits.size() - 1) * i / (most - 1)));
    return spread;
}

} // namespace KillSwitch
