// The editor's top: start-up and the key loop that hands each key to the
// part that owns its command (editor, blocks, files, menus). Nothing below
// includes this header.
#pragma once

#include "console/console.h"

// The process entry after the console is ready; never returns.
[[noreturn]] void start();
// The start-up sequence without the loop (tests and start() use it).
void startEditor();
// Reads and dispatches keys forever.
[[noreturn]] void runMainLoop();
// One turn of the main loop for a key already read.
void dispatchKey(KeyEvent key, ShiftState shift);
