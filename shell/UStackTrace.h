// Call stacks as text: function names and, with debug information, file and line.
#pragma once

#include "UThrowTrace.h"

#include <QString>

// One line per frame: "#n function at file:line" (or "in module").
QString FormatStack(const TFrameAddresses &frames);
// The stack of the caller.
TFrameAddresses CurrentStack();
