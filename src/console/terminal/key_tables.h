// The PC side of key decoding: what the BIOS keyboard read returns for a key
// pressed with Shift, Ctrl and Alt, looked up from tables of a US layout.
//
// Modifiers come in as PC shift flags (SHIFT_LEFT, SHIFT_CTRL, SHIFT_ALT) and
// go out unchanged with the key, except for Alt with one of the nine block
// command letters, which becomes the Shift-Ctrl command itself, and Alt with
// the redo letter, which becomes Alt-Shift-Backspace. A combination
// the PC has no code for (Ctrl-1, Alt with a keypad digit) gives no key.
#pragma once

#include <cstdint>

#include "console/console.h"

struct PcKey {
    bool valid;  // false: the PC produces nothing for this combination
    KeyEvent key;
    ShiftState shift;
};

// Keys that exist both in the grey cursor block and on the numeric pad.
enum class CursorKey : uint8_t { Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del };

inline constexpr ShiftState MOD_MASK = SHIFT_LEFT | SHIFT_CTRL | SHIFT_ALT;

// A main-block key by the character it types: ASCII 0x20-0x7E (either case,
// shifted or not), or 0x08 Backspace, 0x09 Tab, 0x0D Enter, 0x1B Esc. The
// character code is `c` itself unless Ctrl or Alt change it.
PcKey charKey(uint8_t c, ShiftState mods);
// The key whose control code `code` is (0x00-0x1F): a letter with Ctrl, and
// the nine block letters with Ctrl and Shift, since a terminal that sends the
// bare control code cannot say whether Shift was held.
PcKey controlCodeKey(uint8_t code, bool eraseIsCtrlH);
// Character code 0xE0 with the cursor block's scan codes (0x00 with Alt).
PcKey greyKey(CursorKey key, ShiftState mods);
// The numeric pad with Num Lock off: character code 0x00.
PcKey padCursorKey(CursorKey key, ShiftState mods);
// The pad's '0'-'9' and '.': with Num Lock on the digit with the pad's scan
// code, with Num Lock off the cursor key (character code 0x00).
PcKey padDigitKey(uint8_t c, bool numLock, ShiftState mods);
// The pad's '*', '-', '+', '/' and Enter ('\r').
PcKey padSymbolKey(uint8_t c, ShiftState mods);
// F1-F12.
PcKey functionKey(int number, ShiftState mods);

// Stand-ins for keys a terminal may keep for itself (desktop terminals take
// F1 for their help and F10 for their menu): Esc, then one of these digits
// soon after, is that function key. The digits are the top row's, which run
// along it as the function keys do, 0 last.
struct FunctionStandIn {
    uint8_t digit;
    int function;
};
inline constexpr FunctionStandIn FUNCTION_STAND_INS[] = {
    {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'7', 7}, {'8', 8}, {'9', 9}, {'0', 10},
};
// The function key that `key` stands for when it comes right after Esc, or
// no key (not valid) when it stands for nothing.
PcKey standInAfterEsc(KeyEvent key, ShiftState mods);
// The extended key `key` (grey block, pad, F1-F12) as the PC gives it with
// `mods` held, for terminals whose bytes for it carry no modifiers; any other
// key, or a combination the PC has no code for, comes back as it is.
PcKey withModifiers(KeyEvent key, ShiftState mods);
// A character typed as text (code page 437 byte `c`, outside ASCII): the PC
// delivers such characters with scan code 0.
PcKey textKey(uint8_t c);
// The character a US keyboard gives for `c` with Shift held.
uint8_t usShifted(uint8_t c);
// True for the nine letters (either case) that are the block commands with
// Shift and Ctrl held: N Y B K H M O D P.
bool isBlockLetter(uint8_t c);
