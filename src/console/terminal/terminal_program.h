// The program's own use of the terminal, defined with the program's key
// source (terminal_console.cpp) and so linked only into the program.
#pragma once

#include "console/termination.h"

// Opens the session on standard input and output with the signal handlers
// that restore the terminal on every way out; `onTermination` (may be null)
// runs first on a termination, `onCrash` (may be null) first on a crash,
// before the terminal is restored. False (with a line on stderr) when the terminal
// cannot be set up.
bool openTerminal(TerminationHook onTermination, CrashHook onCrash);
// `quire --keys`: shows each key as it is decoded until Esc comes twice in
// a row; returns the exit status.
int runKeyViewer();
