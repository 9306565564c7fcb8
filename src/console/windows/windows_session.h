// Taking the Windows console for the editor and giving it back.
//
// While the editor runs, the console shows a screen buffer of the program's
// own, 80x25 where the console lets its size be set, with the PC's colours,
// and the console reads keys one by one with no processing of its own
// (Ctrl-C is a key). The console's own buffer is left alone, so giving
// the console back (its buffer with size and contents, its input mode, its
// title and colours) is switching back to it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "console/windows/windows_display.h"

// Takes the console of standard input and output. False, with the reason in
// `why`, when they are not a console or it cannot be set up; nothing is
// changed then.
bool openConsoleSession(char* why, size_t whySize);
// Gives the console back as it was; once, whichever thread asks first, and
// nothing before openConsoleSession().
void restoreConsoleSession();
bool consoleSessionOpen();

HANDLE consoleInput();
ConsoleDisplay& consoleDisplay();
// The size of the console window showing the program's buffer.
void consoleWindowSize(int& cols, int& rows);

// Writes code page 437 text to the console as it was given back, each byte
// as its glyph but CR and LF, which move the cursor; to standard output in
// UTF-8 where that is no console.
void writeGivenBack(const uint8_t* text, size_t length);
// The same for UTF-8 text, on standard error.
void writeErrorText(const char* utf8);
