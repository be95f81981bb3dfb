// Timing helpers for benchmarks that report wall and thread CPU time side by side.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace BenchTiming {

struct Seconds
{
    double wall = 0;
    double cpu = 0; // this thread's user and system time
    Seconds &operator+=(const Seconds &o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Wall time alone swings with the load of a shared machine; the thread's CPU
// time beside it shows what the work itself costs.
template <typename F> Seconds secondsOf(F &&f)
{
    const double cpu = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), threadCpuSeconds() - cpu};
}

// The baseline most benchmarks compare against: the file's bytes read once.
inline QByteArray plainRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace BenchTiming
