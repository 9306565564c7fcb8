// The Windows console's keyboard: each key record the console input gives
// (virtual key, scan code, character and control-key state) becomes what the
// BIOS keyboard read returns for that key.
//
// The console reports the PC's own scan codes, and the enhanced flag tells
// the grey keys from the numeric pad's. The table is the PC's: one row per
// key with the code it gives plain, with Shift, with Ctrl and with Alt (scan
// code in the high byte, character code in the low). Letters go by the
// layout's letter (the virtual key), so that Shift-Ctrl-Y is the key marked
// Y; the characters typed are the layout's. The pad gives its digit where the
// console says Num Lock makes it one. Alt with one of the nine block letters
// is the Shift-Ctrl command itself and Alt with R is Alt-Shift-Backspace, as
// in every front end.
#pragma once

#include <windows.h>

#include <cstdint>

#include "console/console.h"

// What the console's modifier keys have said so far: the console's
// control-key state does not tell the left Shift from the right.
struct ConsoleShiftKeys {
    bool left = false;
    bool right = false;
};

struct ConsoleKey {
    bool valid;       // false: nothing for the editor (a key release, a modifier, a dead key)
    KeyEvent key;
    ShiftState shift;
    unsigned repeat;  // how many presses the record stands for
};

// The PC shift flags for the console's control-key state.
ShiftState shiftStateOf(DWORD controlKeyState, const ConsoleShiftKeys& shifts);

// The PC key for one key record; `shifts` follows the Shift keys' records.
ConsoleKey consoleKeyFor(const KEY_EVENT_RECORD& record, ConsoleShiftKeys& shifts);
