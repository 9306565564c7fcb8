// The window's keyboard: each key press SDL reports, by its physical key
// (scan code) and the modifiers and locks held, becomes what the BIOS
// keyboard read of a US-layout PC returns for it.
//
// The table is the PC's own: one row per key with the code it gives plain,
// with Shift, with Ctrl and with Alt (scan code in the high byte, character
// code in the low byte). Caps Lock swaps plain and Shift for the letters;
// Num Lock, or Shift with Num Lock off, makes the pad's keys digits. Alt with
// one of the nine block letters is the Shift-Ctrl command itself, and Alt with
// the redo letter is Alt-Shift-Backspace, so that the Alt forms work in the
// window as they do in a terminal.
#pragma once

#include <SDL_keyboard.h>
#include <cstdint>

#include "console/console.h"

struct WindowKey {
    bool valid;      // false: the PC gives nothing for this key and modifiers
    bool typesText;  // a printable character with neither Ctrl nor Alt: the
                     // layout's text input may give another character for it
    KeyEvent key;
    ShiftState shift;
};

// The shift flags for SDL's modifier and lock state.
ShiftState shiftStateOf(uint16_t sdlMods);

// The PC key for a press of `scancode` with SDL's modifier and lock state.
WindowKey windowKeyFor(SDL_Scancode scancode, uint16_t sdlMods);
