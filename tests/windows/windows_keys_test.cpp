// The console's key records as the PC keyboard gives them: one table of
// records with the BIOS key and shift flags each must become.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/windows/windows_keys.h"

namespace {

constexpr DWORD NONE = 0;
constexpr DWORD SHIFT = SHIFT_PRESSED;
constexpr DWORD CTRL = LEFT_CTRL_PRESSED;
constexpr DWORD ALT = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. The AltGr row expects the typed
// character with no shift flags, so this pair must not be taken for Ctrl or Alt.
constexpr DWORD ALT_GR = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
// ENHANCED_KEY is what tells a grey key from the pad key with the same scan code: Home is 0x47 on
// both. Pad Enter and pad / carry it too.
constexpr DWORD GREY = ENHANCED_KEY;
constexpr DWORD NUM = NUMLOCK_ON;
constexpr DWORD CAPS = CAPSLOCK_ON;

// Key code, scan code and character are given separately because a layout can make them disagree,
// as with a German Z at scan 0x15. The defaults make a single press.
KEY_EVENT_RECORD record(WORD vk, WORD scan, wchar_t ch, DWORD state, bool down = true, WORD repeat = 1) {
    KEY_EVENT_RECORD r{};
    r.bKeyDown = down;
    r.wRepeatCount = repeat;
    r.wVirtualKeyCode = vk;
    r.wVirtualScanCode = scan;
    r.uChar.UnicodeChar = ch;
    r.dwControlKeyState = state;
    return r;
}

// When `valid` is false the record must give no key, and the scan, character and shift columns are
// not compared.
struct Case {
    const char* what;
    KEY_EVENT_RECORD record;
    bool valid;
    uint8_t scan, ch;
    ShiftState shift;
};

// Both overloads use the same format, so the got and want halves of a failure message can be
// compared digit by digit.
std::string describe(const ConsoleKey& k) {
    if (!k.valid) return "nothing";
    char text[64];
    std::snprintf(text, sizeof text, "scan %02X char %02X shift %02X", k.key.scan, k.key.ch, k.shift);
    return text;
}

std::string describe(const Case& c) {
    if (!c.valid) return "nothing";
    char text[64];
    std::snprintf(text, sizeof text, "scan %02X char %02X shift %02X", c.scan, c.ch, c.shift);
    return text;
}

// Different records may have to give the same key. Alt-N expects what Shift-Ctrl-N does, and Alt-R
// what Shift-Alt-Backspace does: scan 0E, char 00, with Alt and left Shift. Letters take the scan
// code of their US key, so the German z arriving at 0x15 must leave as 0x2C. F1 moves from 0x3B to
// 0x54, 0x5E or 0x68 with Shift, Ctrl or Alt. Where a pad key has no key code, Num Lock and Shift
// decide between '7' and 0x00.
const Case CASES[] = {
    // Letters by the layout's letter; Caps Lock and Shift.
    {"a", record('A', 0x1E, L'a', NONE), true, 0x1E, 'a', 0},
    {"Shift-A", record('A', 0x1E, L'A', SHIFT), true, 0x1E, 'A', SHIFT_LEFT},
    {"A with Caps Lock", record('A', 0x1E, L'A', CAPS), true, 0x1E, 'A', SHIFT_CAPS_LOCK},
    {"z on a German layout (the US Y key)", record('Z', 0x15, L'z', NONE), true, 0x2C, 'z', 0},
    {"Ctrl-A", record('A', 0x1E, 0x01, CTRL), true, 0x1E, 0x01, SHIFT_CTRL},
    {"Shift-Ctrl-N", record('N', 0x31, 0x0E, SHIFT | CTRL), true, 0x31, 0x0E, SHIFT_LEFT | SHIFT_CTRL},
    {"Shift-Ctrl-Y where Y sits on a German layout", record('Y', 0x2C, 0x19, SHIFT | CTRL), true, 0x15, 0x19,
     SHIFT_LEFT | SHIFT_CTRL},
    // Alt: the nine block letters are their commands, R is redo.
    {"Alt-N", record('N', 0x31, L'n', ALT), true, 0x31, 0x0E, SHIFT_LEFT | SHIFT_CTRL},
    {"Alt-P with Num Lock", record('P', 0x19, L'p', ALT | NUM), true, 0x19, 0x10,
     SHIFT_LEFT | SHIFT_CTRL | SHIFT_NUM_LOCK},
    {"Alt-R", record('R', 0x13, L'r', ALT), true, 0x0E, 0x00, SHIFT_ALT | SHIFT_LEFT},
    {"Alt-X", record('X', 0x2D, L'x', ALT), true, 0x2D, 0x00, SHIFT_ALT},
    // Function keys with each modifier.
    {"F1", record(VK_F1, 0x3B, 0, NONE), true, 0x3B, 0, 0},
    {"Shift-F1", record(VK_F1, 0x3B, 0, SHIFT), true, 0x54, 0, SHIFT_LEFT},
    {"Ctrl-F1", record(VK_F1, 0x3B, 0, CTRL), true, 0x5E, 0, SHIFT_CTRL},
    {"Alt-F1", record(VK_F1, 0x3B, 0, ALT), true, 0x68, 0, SHIFT_ALT},
    {"F10", record(VK_F10, 0x44, 0, NONE), true, 0x44, 0, 0},
    {"F12", record(VK_F12, 0x58, 0, NONE), true, 0x86, 0, 0},
    // The grey keys give 0xE0; the pad's give 0x00 or their digit.
    {"grey Home", record(VK_HOME, 0x47, 0, GREY), true, 0x47, 0xE0, 0},
    {"Ctrl grey PgDn", record(VK_NEXT, 0x51, 0, GREY | CTRL), true, 0x76, 0xE0, SHIFT_CTRL},
    {"Ctrl grey PgUp", record(VK_PRIOR, 0x49, 0, GREY | CTRL), true, 0x84, 0xE0, SHIFT_CTRL},
    {"Alt grey Up", record(VK_UP, 0x48, 0, GREY | ALT), true, 0x98, 0x00, SHIFT_ALT},
    {"grey Del", record(VK_DELETE, 0x53, 0, GREY), true, 0x53, 0xE0, 0},
    {"pad 7, Num Lock off", record(VK_HOME, 0x47, 0, NONE), true, 0x47, 0x00, 0},
    {"pad 3 with Ctrl, Num Lock off", record(VK_NEXT, 0x51, 0, CTRL), true, 0x76, 0x00, SHIFT_CTRL},
    {"pad 7, Num Lock on", record(VK_NUMPAD7, 0x47, L'7', NUM), true, 0x47, '7', SHIFT_NUM_LOCK},
    // Windows lets go of Shift for the key and says so by the cursor key.
    {"pad 7, Num Lock on, Shift held", record(VK_HOME, 0x47, 0, NUM), true, 0x47, 0x00, SHIFT_NUM_LOCK},
    {"pad 7 without a key code, Num Lock on", record(0, 0x47, 0, NUM), true, 0x47, '7', SHIFT_NUM_LOCK},
    {"pad 7 without a key code, Num Lock and Shift", record(0, 0x47, 0, NUM | SHIFT), true, 0x47, 0x00,
     SHIFT_NUM_LOCK | SHIFT_LEFT},
    {"pad Enter", record(VK_RETURN, 0x1C, L'\r', GREY), true, 0x1C, 0x0D, 0},
    {"Alt pad Enter", record(VK_RETURN, 0x1C, 0, GREY | ALT), true, 0xA6, 0x00, SHIFT_ALT},
    {"pad /", record(VK_DIVIDE, 0x35, L'/', GREY), true, 0x35, '/', 0},
    {"pad *", record(VK_MULTIPLY, 0x37, L'*', NONE), true, 0x37, '*', 0},
    {"Alt with a pad digit (Alt-number entry)", record(VK_NUMPAD1, 0x4F, 0, ALT | NUM), false, 0, 0, 0},
    // The main block's other keys.
    {"Enter", record(VK_RETURN, 0x1C, L'\r', NONE), true, 0x1C, 0x0D, 0},
    {"Ctrl-Enter", record(VK_RETURN, 0x1C, L'\n', CTRL), true, 0x1C, 0x0A, SHIFT_CTRL},
    {"Esc", record(VK_ESCAPE, 0x01, 0x1B, NONE), true, 0x01, 0x1B, 0},
    {"Backspace", record(VK_BACK, 0x0E, 0x08, NONE), true, 0x0E, 0x08, 0},
    {"Alt-Backspace", record(VK_BACK, 0x0E, 0, ALT), true, 0x0E, 0x00, SHIFT_ALT},
    {"Shift-Alt-Backspace", record(VK_BACK, 0x0E, 0, ALT | SHIFT), true, 0x0E, 0x00, SHIFT_ALT | SHIFT_LEFT},
    {"Shift-Tab", record(VK_TAB, 0x0F, 0x09, SHIFT), true, 0x0F, 0x00, SHIFT_LEFT},
    {"Space", record(VK_SPACE, 0x39, L' ', NONE), true, 0x39, ' ', 0},
    {"Shift-1", record('1', 0x02, L'!', SHIFT), true, 0x02, '!', SHIFT_LEFT},
    {"Ctrl-2", record('2', 0x03, 0, CTRL), true, 0x03, 0x00, SHIFT_CTRL},
    {"Ctrl-1 (no PC code)", record('1', 0x02, 0, CTRL), false, 0, 0, 0},
    // What the layout types is typed, as code page 437.
    {"AltGr-Q on a German layout", record('Q', 0x10, L'@', ALT_GR), true, 0x10, '@', 0},
    {"a-umlaut on a German layout", record(VK_OEM_7, 0x28, L'\u00E4', NONE), true, 0x28, 0x84, 0},
    {"a character without a code page 437 glyph", record(VK_OEM_4, 0x1A, L'\u0151', NONE), false, 0, 0, 0},
    {"a dead key", record(VK_OEM_5, 0x29, 0, NONE), false, 0, 0, 0},
    {"a key let go", record('A', 0x1E, L'a', NONE, false), false, 0, 0, 0},
    {"Alt let go after Alt-130 on the pad", record(VK_MENU, 0x38, L'\u00E9', NONE, false), true, 0x00, 0x82, 0},
    {"a character from another program", record(VK_PACKET, 0, L'x', NONE), true, 0x00, 'x', 0},
    {"a line end from another program", record(VK_PACKET, 0, L'\r', NONE), true, 0x1C, 0x0D, 0},
    {"F2 sent without its scan code", record(VK_F2, 0, 0, NONE), true, 0x3C, 0x00, 0},
    {"Ctrl", record(VK_CONTROL, 0x1D, 0, CTRL), false, 0, 0, 0},
    {"a key the console knew no name for", record(0, 0, 0, NONE), false, 0, 0, 0},
};

TEST(WindowsKeys, EachRecordIsThePcKey) {
    for (const Case& c : CASES) {
        // A fresh state for each row keeps a Shift seen in one from reaching the next. With no
        // Shift record seen, the Shift flag alone counts as the left key, which the table relies
        // on.
        ConsoleShiftKeys shifts;
        ConsoleKey got = consoleKeyFor(c.record, shifts);
        // The repeat count is left out here; a later test covers it.
        bool same = got.valid == c.valid &&
                    (!c.valid || (got.key.scan == c.scan && got.key.ch == c.ch && got.shift == c.shift));
        EXPECT_TRUE(same) << c.what << ": got " << describe(got) << ", want " << describe(c);
    }
}

// SHIFT_PRESSED does not say which Shift is down, so the side is learnt from the scan codes of the
// Shift records, 0x36 right and 0x2A left, and kept in `shifts`. These steps build on each other
// and must stay in order. Shift records give no key themselves, yet have to be passed through for
// the state to follow.
TEST(WindowsKeys, TheRightShiftIsToldFromItsOwnRecords) {
    ConsoleShiftKeys shifts;
    EXPECT_FALSE(consoleKeyFor(record(VK_SHIFT, 0x36, 0, SHIFT), shifts).valid);
    EXPECT_EQ(consoleKeyFor(record('A', 0x1E, L'A', SHIFT), shifts).shift, SHIFT_RIGHT);
    EXPECT_FALSE(consoleKeyFor(record(VK_SHIFT, 0x2A, 0, SHIFT), shifts).valid);
    EXPECT_EQ(consoleKeyFor(record('A', 0x1E, L'A', SHIFT), shifts).shift, SHIFT_RIGHT | SHIFT_LEFT);
    // The flag is still set on this release because the left Shift is held, so only the record's
    // scan code and key-up state can clear the right one.
    EXPECT_FALSE(consoleKeyFor(record(VK_SHIFT, 0x36, 0, SHIFT, false), shifts).valid);
    EXPECT_EQ(consoleKeyFor(record('A', 0x1E, L'A', SHIFT), shifts).shift, SHIFT_LEFT);
    // A record without Shift forgets what a lost release left behind.
    consoleKeyFor(record(VK_SHIFT, 0x36, 0, SHIFT), shifts);
    // Having no Shift flag, this press must clear both sides. Otherwise the right Shift pressed
    // just before would still show in the next result.
    consoleKeyFor(record('a', 0x1E, L'a', NONE), shifts);
    // Nothing is remembered as held by now, so the flag falls back to the left Shift.
    EXPECT_EQ(consoleKeyFor(record('A', 0x1E, L'A', SHIFT), shifts).shift, SHIFT_LEFT);
}

// The console may fold a held key into one record with a count. Here one call returns one key with
// repeat 7, and acting on it seven times is left to the caller.
TEST(WindowsKeys, ARepeatedRecordStandsForEveryPress) {
    ConsoleShiftKeys shifts;
    ConsoleKey held = consoleKeyFor(record(VK_DOWN, 0x50, 0, GREY, true, 7), shifts);
    ASSERT_TRUE(held.valid);
    EXPECT_EQ(held.repeat, 7u);
    EXPECT_EQ(held.key.scan, 0x50);
}

}  // namespace
