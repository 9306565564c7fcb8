// The window program's own use of the window, defined with its key source
// (window_console.cpp) and so linked only into that program.
#pragma once

#include "console/termination.h"

// Reads the console font and opens the window; `onTermination` (may be null)
// runs first when the program is told to end (the window closed, a hang-up
// or termination signal), before anything is torn down; `onCrash` (may be
// null) on a crash. False (with a line on stderr) when there is no font or
// no window.
[[nodiscard]] bool openWindow(TerminationHook onTermination, CrashHook onCrash);
