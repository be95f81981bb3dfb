// Records the call stack of every C++ throw by wrapping the runtime's __cxa_throw.
//
// A handler that catches an error only sees the stack of the catch; the
// stack of the throw is gone by then. The runtime funnels every `throw`
// through __cxa_throw, and a definition in the program takes precedence over
// the C++ library's, so the raw return addresses are taken here (cheap: no
// symbol lookup) and the real function is called to do the throwing.
// Symbols are resolved only when a report is shown.
#include "UThrowTrace.h"

#include <array>
#include <cstddef>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace {

constexpr int MaxFrames = 64;
constexpr std::size_t Remembered = 8;

struct TThrowRecord
{
    const void *Thrown = nullptr;
    int Count = 0;
    std::array<void *, MaxFrames> Frames{};
};

// A small ring per thread: an error is usually shown right after its throw,
// but cleanup code may throw and catch others in between.
struct TThrowRing
{
    std::array<TThrowRecord, Remembered> Records{};
    std::size_t Next = 0;
    bool Any = false;
};

thread_local TThrowRing ring;

TFrameAddresses framesOf(const TThrowRecord &record)
{
    // Frame 0 is the wrapper below; the thrower starts at frame 1.
    if (record.Count <= 1)
        return {};
    return TFrameAddresses(record.Frames.begin() + 1, record.Frames.begin() + record.Count);
}

using TCxaThrow = void (*)(void *, std::type_info *, void (*)(void *));

TCxaThrow realThrow()
{
    static const TCxaThrow real = reinterpret_cast<TCxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

} // namespace

extern "C" [[noreturn]] void __cxa_throw(void *thrown, std::type_info *type, void (*destructor)(void *))
{
    TThrowRecord &record = ring.Records[ring.Next];
    ring.Next = (ring.Next + 1) % Remembered;
    ring.Any = true;
    record.Thrown = thrown;
    record.Count = backtrace(record.Frames.data(), MaxFrames);
    realThrow()(thrown, type, destructor);
    __builtin_unreachable();
}

TFrameAddresses ThrowStackOf(const void *thrown)
{
    // Newest first: a freed exception's address may be reused by a later one.
    for (std::size_t age = 1; thrown && age <= Remembered; ++age) {
        const TThrowRecord &record = ring.Records[(ring.Next + Remembered - age) % Remembered];
        if (record.Thrown == thrown && record.Count > 0)
            return framesOf(record);
    }
    return LatestThrowStack();
}

TFrameAddresses LatestThrowStack()
{
    if (!ring.Any)
        return {};
    return framesOf(ring.Records[(ring.Next + Remembered - 1) % Remembered]);
}
