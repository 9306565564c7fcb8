// How a front end of the console ends when the program is told to (a
// hang-up, termination, the terminal or the window gone), the same in each:
// the program keeps the document while the display is still its own, the
// display is given back, and what the program had to say is printed where
// the user can read it.
#pragma once

#include <cstddef>

// Room for the line a termination hook reports: a sentence and a path.
inline constexpr size_t TERMINATION_REPORT_SIZE = 4352;

// The program's part of ending. It may leave in `report` (room for
// TERMINATION_REPORT_SIZE bytes) a zero-terminated line for standard error,
// or leave it empty.
using TerminationHook = void (*)(char* report);

// Runs `hook` (may be null), then gives the display back with `giveBack`
// (may be null), then prints the hook's report on standard error.
void runTerminationHook(TerminationHook hook, void (*giveBack)());

// The program's part of a crash, run from the signal handler before the
// display is given back (console/signals.h), so never touching the
// display: only async-signal-safe work,
// and only with what memory holds (the heap may be broken). It may leave in
// `report` (room for TERMINATION_REPORT_SIZE bytes) a zero-terminated line
// for standard error, or leave it empty.
using CrashHook = void (*)(char* report);

// Delivers `sig` to the process with the signal's default action, as if no
// handler had been installed, and returns if that action lets it go on
// (SIGTSTP, once continued). The handler stays removed. Async-signal-safe:
// in a handler of `sig` too, which then ends by that action.
void raiseWithDefaultAction(int sig);
// The same for a signal that ends the process (exit status 128 + sig should
// it not end it).
[[noreturn]] void dieBySignal(int sig);
