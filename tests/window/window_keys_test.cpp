// The window's key table against what a US-layout PC keyboard gives.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/window/window_keys.h"

namespace {

// As constants, combinations such as CAPS | LSHIFT can stand in the braces of a uint16_t member:
// their int value is known to fit, so it is no narrowing error.
constexpr uint16_t NUM = KMOD_NUM, CAPS = KMOD_CAPS, LSHIFT = KMOD_LSHIFT, RSHIFT = KMOD_RSHIFT,
                   CTRL = KMOD_LCTRL, RCTRL = KMOD_RCTRL, ALT = KMOD_LALT, RALT = KMOD_RALT;

// One key press and what it must give: `scancode` and `mods` go in, the rest is expected back.
// When `valid` is false the fields after it are not compared and are left zero. `typesText` is
// true where a key gives a printable character without Ctrl or Alt; Ctrl-Space gives a space too,
// but is a command.
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    uint16_t mods;
    bool valid;
    uint8_t scan, ch;
    ShiftState shift;
    bool typesText;
};

// The flags expected back, not to be mixed up with the SDL modifiers above. Shift keeps its side,
// while left and right Ctrl both come back as S_C, and left and right Alt as S_A.
constexpr ShiftState S_L = SHIFT_LEFT, S_R = SHIFT_RIGHT, S_C = SHIFT_CTRL, S_A = SHIFT_ALT,
                     S_NUM = SHIFT_NUM_LOCK, S_CAPS = SHIFT_CAPS_LOCK;

// Rows to keep in mind when changing the key table: Caps Lock and Shift cancel out on a letter
// (Caps Lock Shift-q is 'q') but Caps Lock leaves digits alone. Alt-n comes back exactly as Ctrl
// with left Shift would, 0x0E with S_C | S_L, and without S_A; Alt-r takes the scan code of
// Backspace, 0x0E, not its own, and adds S_L. Some keys change scan code with a modifier: '1' goes
// from 0x02 to 0x78 with Alt, F1 from 0x3B to 0x54 with Shift, and PgUp from 0x49 to 0x84 with
// Ctrl.
constexpr KeyCase CASES[] = {
    // Letters, Shift on either side, Caps Lock.
    {"a", SDL_SCANCODE_A, 0, true, 0x1E, 'a', 0, true},
    {"Shift-a", SDL_SCANCODE_A, LSHIFT, true, 0x1E, 'A', S_L, true},
    {"right Shift-z", SDL_SCANCODE_Z, RSHIFT, true, 0x2C, 'Z', S_R, true},
    {"Caps Lock q", SDL_SCANCODE_Q, CAPS, true, 0x10, 'Q', S_CAPS, true},
    {"Caps Lock Shift-q", SDL_SCANCODE_Q, CAPS | LSHIFT, true, 0x10, 'q', S_CAPS | S_L, true},
    {"Caps Lock 1 is not shifted", SDL_SCANCODE_1, CAPS, true, 0x02, '1', S_CAPS, true},
    // Ctrl-letters are control codes; Shift-Ctrl keeps them with both flags.
    {"Ctrl-n", SDL_SCANCODE_N, CTRL, true, 0x31, 0x0E, S_C, false},
    {"right Ctrl-a", SDL_SCANCODE_A, RCTRL, true, 0x1E, 0x01, S_C, false},
    {"Caps Lock Ctrl-n", SDL_SCANCODE_N, CAPS | CTRL, true, 0x31, 0x0E, S_C | S_CAPS, false},
    {"Shift-Ctrl-n", SDL_SCANCODE_N, LSHIFT | CTRL, true, 0x31, 0x0E, S_L | S_C, false},
    {"right Shift-Ctrl-m", SDL_SCANCODE_M, RSHIFT | CTRL, true, 0x32, 0x0D, S_R | S_C, false},
    {"Shift-Ctrl-b", SDL_SCANCODE_B, LSHIFT | CTRL, true, 0x30, 0x02, S_L | S_C, false},
    // Alt: character 0, but the nine block letters are their commands.
    {"Alt-a", SDL_SCANCODE_A, ALT, true, 0x1E, 0x00, S_A, false},
    {"Alt-q", SDL_SCANCODE_Q, RALT, true, 0x10, 0x00, S_A, false},
    {"Alt-n", SDL_SCANCODE_N, ALT, true, 0x31, 0x0E, S_C | S_L, false},
    {"Alt-k with Num Lock", SDL_SCANCODE_K, ALT | NUM, true, 0x25, 0x0B, S_C | S_L | S_NUM, false},
    {"Alt-p", SDL_SCANCODE_P, ALT, true, 0x19, 0x10, S_C | S_L, false},
    {"Alt-1", SDL_SCANCODE_1, ALT, true, 0x78, 0x00, S_A, false},
    {"Alt-=", SDL_SCANCODE_EQUALS, ALT, true, 0x83, 0x00, S_A, false},
    // Undo and redo: Alt-Backspace, with Shift or as Alt-r.
    {"Alt-Backspace", SDL_SCANCODE_BACKSPACE, ALT, true, 0x0E, 0x00, S_A, false},
    {"Alt-Shift-Backspace", SDL_SCANCODE_BACKSPACE, ALT | RSHIFT, true, 0x0E, 0x00, S_A | S_R, false},
    {"Alt-r", SDL_SCANCODE_R, ALT, true, 0x0E, 0x00, S_A | S_L, false},
    {"Alt-Shift-r with Caps Lock", SDL_SCANCODE_R, ALT | LSHIFT | CAPS, true, 0x0E, 0x00, S_A | S_L | S_CAPS, false},
    // The rest of the main block.
    {"Shift-2", SDL_SCANCODE_2, LSHIFT, true, 0x03, '@', S_L, true},
    {"Ctrl-2", SDL_SCANCODE_2, CTRL, true, 0x03, 0x00, S_C, false},
    {"Ctrl-6", SDL_SCANCODE_6, CTRL, true, 0x07, 0x1E, S_C, false},
    {"Ctrl-1 gives nothing", SDL_SCANCODE_1, CTRL, false, 0, 0, 0, false},
    {"Ctrl-; gives nothing", SDL_SCANCODE_SEMICOLON, CTRL, false, 0, 0, 0, false},
    {"Shift-'", SDL_SCANCODE_APOSTROPHE, LSHIFT, true, 0x28, '"', S_L, true},
    {"Shift-`", SDL_SCANCODE_GRAVE, LSHIFT, true, 0x29, '~', S_L, true},
    {"Ctrl-backslash", SDL_SCANCODE_BACKSLASH, CTRL, true, 0x2B, 0x1C, S_C, false},
    {"Enter", SDL_SCANCODE_RETURN, 0, true, 0x1C, 0x0D, 0, false},
    {"Ctrl-Enter", SDL_SCANCODE_RETURN, CTRL, true, 0x1C, 0x0A, S_C, false},
    {"Esc", SDL_SCANCODE_ESCAPE, 0, true, 0x01, 0x1B, 0, false},
    {"Backspace", SDL_SCANCODE_BACKSPACE, 0, true, 0x0E, 0x08, 0, false},
    {"Ctrl-Backspace", SDL_SCANCODE_BACKSPACE, CTRL, true, 0x0E, 0x7F, S_C, false},
    {"Tab", SDL_SCANCODE_TAB, 0, true, 0x0F, 0x09, 0, false},
    {"Shift-Tab", SDL_SCANCODE_TAB, LSHIFT, true, 0x0F, 0x00, S_L, false},
    {"Space", SDL_SCANCODE_SPACE, 0, true, 0x39, ' ', 0, true},
    {"Ctrl-Space", SDL_SCANCODE_SPACE, CTRL, true, 0x39, ' ', S_C, false},
    // Function keys.
    {"F1", SDL_SCANCODE_F1, 0, true, 0x3B, 0x00, 0, false},
    {"F2", SDL_SCANCODE_F2, 0, true, 0x3C, 0x00, 0, false},
    {"F10", SDL_SCANCODE_F10, 0, true, 0x44, 0x00, 0, false},
    {"Shift-F1", SDL_SCANCODE_F1, LSHIFT, true, 0x54, 0x00, S_L, false},
    {"Ctrl-F10", SDL_SCANCODE_F10, CTRL, true, 0x67, 0x00, S_C, false},
    {"Alt-F10", SDL_SCANCODE_F10, ALT, true, 0x71, 0x00, S_A, false},
    {"F11", SDL_SCANCODE_F11, 0, true, 0x85, 0x00, 0, false},
    {"Alt-F12", SDL_SCANCODE_F12, ALT, true, 0x8C, 0x00, S_A, false},
    // The grey cursor block: 0xE0, whatever Num Lock says.
    {"PgUp", SDL_SCANCODE_PAGEUP, 0, true, 0x49, 0xE0, 0, false},
    {"Ctrl-PgUp", SDL_SCANCODE_PAGEUP, CTRL, true, 0x84, 0xE0, S_C, false},
    {"Ctrl-PgDn", SDL_SCANCODE_PAGEDOWN, CTRL, true, 0x76, 0xE0, S_C, false},
    {"Shift-Up", SDL_SCANCODE_UP, LSHIFT, true, 0x48, 0xE0, S_L, false},
    {"Home with Num Lock", SDL_SCANCODE_HOME, NUM, true, 0x47, 0xE0, S_NUM, false},
    {"Alt-Home", SDL_SCANCODE_HOME, ALT, true, 0x97, 0x00, S_A, false},
    {"Del", SDL_SCANCODE_DELETE, 0, true, 0x53, 0xE0, 0, false},
    {"Ctrl-Ins", SDL_SCANCODE_INSERT, CTRL, true, 0x92, 0xE0, S_C, false},
    // The pad: Num Lock, and Shift turning it around.
    {"pad 8 with Num Lock", SDL_SCANCODE_KP_8, NUM, true, 0x48, '8', S_NUM, true},
    {"pad 8 without Num Lock", SDL_SCANCODE_KP_8, 0, true, 0x48, 0x00, 0, false},
    {"Shift-pad 8 with Num Lock", SDL_SCANCODE_KP_8, NUM | LSHIFT, true, 0x48, 0x00, S_NUM | S_L, false},
    {"Shift-pad 8 without Num Lock", SDL_SCANCODE_KP_8, LSHIFT, true, 0x48, '8', S_L, true},
    {"Ctrl-pad 9", SDL_SCANCODE_KP_9, CTRL | NUM, true, 0x84, 0x00, S_C | S_NUM, false},
    {"Alt-pad 8 gives nothing", SDL_SCANCODE_KP_8, ALT | NUM, false, 0, 0, 0, false},
    {"pad 5 without Num Lock", SDL_SCANCODE_KP_5, 0, true, 0x4C, 0x00, 0, false},
    {"pad . with Num Lock", SDL_SCANCODE_KP_PERIOD, NUM, true, 0x53, '.', S_NUM, true},
    {"pad 0 without Num Lock", SDL_SCANCODE_KP_0, 0, true, 0x52, 0x00, 0, false},
    {"pad Enter", SDL_SCANCODE_KP_ENTER, 0, true, 0x1C, 0x0D, 0, false},
    {"pad /", SDL_SCANCODE_KP_DIVIDE, 0, true, 0x35, '/', 0, true},
    {"Ctrl-pad *", SDL_SCANCODE_KP_MULTIPLY, CTRL, true, 0x96, 0x00, S_C, false},
    {"Alt-pad -", SDL_SCANCODE_KP_MINUS, ALT, true, 0x4A, 0x00, S_A, false},
    // Keys that give nothing by themselves.
    {"Shift alone", SDL_SCANCODE_LSHIFT, LSHIFT, false, 0, 0, 0, false},
    {"Caps Lock alone", SDL_SCANCODE_CAPSLOCK, CAPS, false, 0, 0, 0, false},
    {"the menu key", SDL_SCANCODE_APPLICATION, 0, false, 0, 0, 0, false},
    {"an unknown key", SDL_SCANCODE_UNKNOWN, 0, false, 0, 0, 0, false},
    {"beyond the table", SDL_SCANCODE_AUDIONEXT, 0, false, 0, 0, 0, false},
};

// Runs the rows of CASES one by one through windowKeyFor(), which gets only the scan code and
// modifiers, so no row depends on another.
TEST(WindowKeys, EachKeyGivesWhatThePcGives) {
    for (const KeyCase& c : CASES) {
        WindowKey k = windowKeyFor(c.scancode, c.mods);
        SCOPED_TRACE(c.name);
        // A wrong `valid` ends the whole test here, and later rows are not tried; a wrong value
        // further down is only noted and the loop goes on.
        ASSERT_EQ(k.valid, c.valid);
        if (!c.valid) continue;
        char got[64], want[64];
        // Both sides are written with the same format, so a single comparison covers four values
        // and a failure shows them together in hex. Plain 'a' gives "scan 1E char 61 shift 00 text
        // 1".
        std::snprintf(got, sizeof got, "scan %02X char %02X shift %02X text %d", k.key.scan, k.key.ch, k.shift,
                      k.typesText);
        std::snprintf(want, sizeof want, "scan %02X char %02X shift %02X text %d", c.scan, c.ch, c.shift,
                      c.typesText);
        EXPECT_STREQ(got, want);
    }
}

// Covers the whole alphabet by rule, where the table above has only some letters. Expected scan
// codes are counted from the place of a letter in its row, not copied from a list.
TEST(WindowKeys, EveryLetterHasItsScanCodeAndControlCode) {
    // The PC numbers its keys along the rows of the keyboard.
    struct KeyboardRow {
        const char* letters;
        // The scan code of the first letter; each one to the right is one higher.
        uint8_t firstScan;
    };
    // The letters must stand in keyboard order without gaps, because the position is the offset:
    // 'e' is third in its row, so 0x10 + 2 = 0x12.
    constexpr KeyboardRow ROWS[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
    // Counts over all three rows, while `i` starts again in each.
    int letters = 0;
    for (const KeyboardRow& row : ROWS)
        for (int i = 0; row.letters[i]; ++i, ++letters) {
            char c = row.letters[i];
            // SDL numbers its letter keys alphabetically, unlike the PC: 'q' is SDL_SCANCODE_A +
            // 16, yet its PC scan code is 0x10 and that of 'a' is 0x1E. The sum is an int, hence
            // the cast.
            auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
            SCOPED_TRACE(c);
            WindowKey plain = windowKeyFor(sc, 0), ctrl = windowKeyFor(sc, KMOD_LCTRL);
            EXPECT_EQ(plain.key.scan, row.firstScan + i);
            EXPECT_EQ(plain.key.ch, c);
            // Ctrl changes the character of a letter but not its scan code.
            EXPECT_EQ(ctrl.key.scan, row.firstScan + i);
            // The low five bits of a letter are its place in the alphabet, which is its control
            // code: 'n' is 0x6E, and 0x6E & 0x1F = 0x0E.
            EXPECT_EQ(ctrl.key.ch, c & 0x1F);
        }
    // Guards the test's own data: a letter dropped from a row string would otherwise go untested
    // without a sign.
    EXPECT_EQ(letters, 26);
}

}  // namespace
