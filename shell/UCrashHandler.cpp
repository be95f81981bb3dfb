// The fatal-signal handler: what it may touch is prepared beforehand, because a crashed program cannot allocate safely.
//
// The handler first writes what needs only write(2): the signal, the raw
// frame addresses and the last log lines from a fixed ring. Only then does
// it resolve function names through Boost.Stacktrace, which is not
// async-signal-safe: if that part fails, the raw part is already on disk.
#include "UCrashHandler.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include <boost/stacktrace.hpp>

namespace {

constexpr int RingLines = 40;
constexpr int LineBytes = 400;

char ringText[RingLines][LineBytes];
int ringLength[RingLines];
std::atomic<int> ringNext{0};
std::atomic<int> logDescriptor{-1};

constexpr int Signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

int outputDescriptor()
{
    const int fd = logDescriptor.load();
    return fd >= 0 ? fd : STDERR_FILENO;
}

void writeText(int fd, const char *text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= std::size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeText(fd, text, std::strlen(text));
}

void writeHex(int fd, std::uintptr_t value)
{
    char digits[2 + 2 * sizeof(value) + 1];
    digits[0] = '0';
    digits[1] = 'x';
    for (int i = 0; i < int(2 * sizeof(value)); ++i)
        digits[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof(value) - 1 - i))) & 0xF];
    digits[sizeof(digits) - 1] = '\n';
    writeText(fd, digits, sizeof(digits));
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (segmentation fault)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "fatal signal";
    }
}

void onFatalSignal(int signal)
{
    // A second fault inside this handler ends the program the default way.
    for (int s : Signals)
        std::signal(s, SIG_DFL);
    const int fd = outputDescriptor();
    writeText(fd, "\n==== Tessarine crashed: ");
    writeText(fd, signalName(signal));
    writeText(fd, " ====\n");

    writeText(fd, "Last log lines:\n");
    const int next = ringNext.load();
    for (int i = 0; i < RingLines; ++i) {
        const int slot = (next + i) % RingLines;
        if (ringLength[slot] > 0)
            writeText(fd, ringText[slot], std::size_t(ringLength[slot]));
    }

    void *frames[64];
    const std::size_t count = boost::stacktrace::safe_dump_to(frames, sizeof(frames));
    writeText(fd, "Frame addresses:\n");
    for (std::size_t i = 0; i < count && frames[i]; ++i)
        writeHex(fd, reinterpret_cast<std::uintptr_t>(frames[i]));

    writeText(fd, "Call stack:\n");
    const std::string stack = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    writeText(fd, stack.data(), stack.size());
    writeText(fd, "==== end of crash report ====\n");
    ::fsync(fd);
    std::raise(signal);
}

} // namespace

void SetCrashLogFile(int descriptor)
{
    logDescriptor.store(descriptor);
}

void RememberCrashLogLine(const QByteArray &line)
{
    // Called under the log's lock, so one writer at a time.
    const int slot = ringNext.load();
    const int length = int(std::min<qsizetype>(line.size(), LineBytes));
    std::memcpy(ringText[slot], line.constData(), std::size_t(length));
    if (length == LineBytes)
        ringText[slot][LineBytes - 1] = '\n';
    ringLength[slot] = length;
    ringNext.store((slot + 1) % RingLines);
}

void InstallCrashHandler()
{
    // Room to run the handler when the fault was a stack overflow.
    static char alternateStack[256 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int s : Signals)
        sigaction(s, &action, nullptr);
}

void CrashForTest()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}
