// The call stack of the latest exceptions, recorded where they were thrown.
#pragma once

#include <vector>

// Return addresses, innermost first, of the code that threw.
using TFrameAddresses = std::vector<void *>;

// Every exception thrown on a thread (through __cxa_throw) records the call
// stack of its throw. These answer for the exception object `thrown` (the
// most derived object), or the latest throw of this thread when that object
// is not among the last few; empty when nothing was recorded.
TFrameAddresses ThrowStackOf(const void *thrown);
TFrameAddresses LatestThrowStack();
