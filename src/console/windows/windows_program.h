// The Windows program's own use of the console, defined with its key source
// (windows_console.cpp) and so linked only into quire.exe.
#pragma once

#include <string>

#include "console/termination.h"

// A program argument as the system gives it (UTF-16), in UTF-8.
std::string utf8OfArgument(const wchar_t* argument);

// Lets what the program prints on standard output and error (UTF-8) show
// as such in the console, until the process ends.
void useUtf8Output();
// Takes the console, with the handlers that give it back on every way out;
// `onTermination` (may be null) runs first when the program is told to end
// (the console closed, log-off, shutdown, Ctrl-Break), `onCrash` (may be
// null) first on a crash, before the console is given back. False (with a
// line on stderr) when standard input and output are no console.
[[nodiscard]] bool openConsole(TerminationHook onTermination, CrashHook onCrash);
// `quire --keys`: shows each key as it is read until Esc comes twice in a
// row; returns the exit status.
int runKeyViewer();
