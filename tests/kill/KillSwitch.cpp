// The test build's kill switch: the calls that change files are counted, and
// the process kills itself with SIGKILL right after the armed one. Defined
// here, in the test executable, they take precedence over the C library's.
// No system header declaring these functions is included, so their symbol
// names are exactly the ones below.
#include <cstddef>
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace {

long g_limit = -1; // kill after this many calls; -1: never
long g_count = 0;
bool g_counting = false;

struct Span
{
    long long start;
    long long count;
};
std::vector<Span> g_writes;

extern "C" off_t lseek(int fd, off_t offset, int whence);

bool regularFile(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

void noteWrite(int fd, long long start, size_t count)
{
    if (g_counting && regularFile(fd))
        g_writes.push_back({start, (long long)count});
}

void tick()
{
    if (!g_counting)
        return;
    ++g_count;
    if (g_limit >= 0 && g_count >= g_limit)
        ::raise(SIGKILL);
}

template <class F> F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace KillSwitch {

// Declared in KillSwitch.h, which this file leaves out: its headers would
// declare the functions below with attributes of their own.
void Arm(long limit);
long Disarm();
// The writes of the last armed run as (start offset, byte count).
std::vector<std::pair<long long, long long>> WriteSpans();

void Arm(long limit)
{
    g_limit = limit;
    g_count = 0;
    g_writes.clear();
    g_counting = true;
}

std::vector<std::pair<long long, long long>> WriteSpans()
{
    std::vector<std::pair<long long, long long>> out;
    for (const Span &s : g_writes)
        out.push_back({s.start, s.count});
    return out;
}

long Disarm()
{
    g_counting = false;
    return g_count;
}

} // namespace KillSwitch

extern "C" {

ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto f = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (g_counting)
        noteWrite(fd, (long long)::lseek(fd, 0, SEEK_CUR), count);
    const ssize_t r = f(fd, buffer, count);
    tick();
    return r;
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto f = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    noteWrite(fd, (long long)offset, count);
    const ssize_t r = f(fd, buffer, count, offset);
    tick();
    return r;
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off_t offset)
{
    static const auto f = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite64");
    noteWrite(fd, (long long)offset, count);
    const ssize_t r = f(fd, buffer, count, offset);
    tick();
    return r;
}

int ftruncate(int fd, off_t length)
{
    static const auto f = real<int (*)(int, off_t)>("ftruncate");
    const int r = f(fd, length);
    tick();
    return r;
}

int ftruncate64(int fd, off_t length)
{
    static const auto f = real<int (*)(int, off_t)>("ftruncate64");
    const int r = f(fd, length);
    tick();
    return r;
}

int rename(const char *from, const char *to)
{
    static const auto f = real<int (*)(const char *, const char *)>("rename");
    const int r = f(from, to);
    tick();
    return r;
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto f = real<int (*)(int, const char *, int, const char *)>("renameat");
    const int r = f(fromDir, from, toDir, to);
    tick();
    return r;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto f = real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    const int r = f(fromDir, from, toDir, to, flags);
    tick();
    return r;
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    static const auto f = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    const int r = f(fromDir, from, toDir, to, flags);
    tick();
    return r;
}

int unlink(const char *path)
{
    static const auto f = real<int (*)(const char *)>("unlink");
    const int r = f(path);
    tick();
    return r;
}
}
