// The progress report long map operations give while they run.
#pragma once

#include <functional>

// Called with (maximum, position); the receiver may process pending window
// events. Unassigned means no reports.
using TMapProgress = std::function<void(int maximum, int position)>;
