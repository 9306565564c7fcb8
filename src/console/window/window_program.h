// The window program's own use of the window, defined with its key source
// (window_console.cpp) and so linked only into that program.
#pragma once

#include <cstddef>

// Room for the line a termination hook reports: a sentence and a path.
inline constexpr size_t WINDOW_REPORT_SIZE = 4352;

// Called when the program is told to end (the window closed, a hang-up or
// termination signal) before anything is torn down, so that nothing typed is
// lost. It may leave in `report` (room for WINDOW_REPORT_SIZE bytes) a
// zero-terminated line for standard error.
using WindowTerminationHook = void (*)(char* report);

// Reads the console font and opens the window; `onTermination` (may be null)
// runs first on a termination. False (with a line on stderr) when there is
// no font or no window.
[[nodiscard]] bool openWindow(WindowTerminationHook onTermination);
