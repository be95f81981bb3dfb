// Forked children for the kill sweeps.
#include "KillSwitch.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <exception>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KillSwitch {

long RunChild(const std::function<void()> &operation, long limit)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return -2;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        long count = -1;
        int status = 0;
        Arm(limit);
        try {
            operation();
        } catch (const std::exception &e) {
            status = 3;
        }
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
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return -1;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation failed in the child";
    return got == sizeof count ? count : -2;
}

QMap<QString, QByteArray> Snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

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
