// The program's own use of the terminal, defined with the program's key
// source (terminal_console.cpp) and so linked only into the program.
#pragma once

#include <cstddef>

// Room for the line a termination hook reports: a sentence and a path.
inline constexpr size_t TERMINATION_REPORT_SIZE = 4352;

// Called when the program is told to end (hang-up, termination, the
// terminal gone) before the terminal is given back, so that nothing typed is
// lost however the terminal went away. It may leave `report` (room for
// TERMINATION_REPORT_SIZE bytes) a zero-terminated line for standard error,
// printed once the terminal is restored, or empty.
using TerminationHook = void (*)(char* report);

// Opens the session on standard input and output with the signal handlers
// that restore the terminal on every way out; `onTermination` (may be null)
// runs first on a termination. False (with a line on stderr) when the
// terminal cannot be set up.
bool openTerminal(TerminationHook onTermination);
// `quire --keys`: shows each key as it is decoded until Esc comes twice in
// a row; returns the exit status.
int runKeyViewer();
