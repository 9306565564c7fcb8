// The character-cell screen, the cursor and the keyboard.
//
// Every part paints by writing cells of the one global Screen; nothing reaches
// a real display while a command runs. The program's key source (the terminal)
// shows the Screen when readKey() is about to wait; the test key source is a
// scripted queue. Which one is linked decides where keys come from: the editor
// never knows.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLS = 80;

// PC text attributes: low nibble foreground, bits 4-6 background, bit 7 blink.
inline constexpr uint8_t ATTR_TEXT = 0x07;       // text window, menu bar, separator
inline constexpr uint8_t ATTR_TITLE = 0x0F;      // "Editor" on the separator
inline constexpr uint8_t ATTR_INVERSE = 0x70;    // status line, highlights, marked lines
inline constexpr uint8_t ATTR_NAME_LINE = 0x0E;  // row 24
inline constexpr uint8_t ATTR_MENU_BOX = 0x02;
inline constexpr uint8_t ATTR_LOAD_BOX = 0x1E;
inline constexpr uint8_t ATTR_WRITE_TO_BOX = 0x0A;
inline constexpr uint8_t ATTR_DRIVE_BOX = 0x0B;
inline constexpr uint8_t ATTR_HELP_BOX = 0x2E;
inline constexpr uint8_t ATTR_ERROR = 0x0C;

// Cursor shapes as start and end scan lines: start > end hides the cursor.
inline constexpr uint8_t CURSOR_SHOWN_START = 0x0B;
inline constexpr uint8_t CURSOR_SHOWN_END = 0x0C;
inline constexpr uint8_t CURSOR_HIDDEN_START = 0x1C;
inline constexpr uint8_t CURSOR_HIDDEN_END = 0x1B;

struct Cell {
    uint8_t ch;    // code page 437; 0x00 shows as a blank
    uint8_t attr;
};

// The display: cells keep what was last written until overwritten. The cursor
// position is always inside the grid.
struct Screen {
    Cell cells[SCREEN_ROWS][SCREEN_COLS];
    uint8_t cursorRow;
    uint8_t cursorColumn;
    uint8_t cursorStart;  // scan lines of the cursor shape
    uint8_t cursorEnd;
};

// Written only through the procedures below; read by the terminal renderer
// and by tests.
extern Screen screen;

// A run of code page 437 bytes.
struct Text {
    const uint8_t* bytes;
    size_t length;
};

template <size_t N>
constexpr Text textOf(const uint8_t (&a)[N]) { return {a, N}; }
template <typename Array>
constexpr Text textOf(const Array& a) { return {a.data(), a.size()}; }

// A rectangle to paint: rows × width characters, row by row, one attribute.
struct BoxImage {
    uint8_t width;
    uint8_t rows;
    uint8_t attr;
    const uint8_t* chars;
};

// Painting never moves the cursor. Cells outside the grid are not written.
void writeRun(int row, int col, Text text, uint8_t attr);
void writeChars(int row, int col, Text text);  // keeps each cell's attribute
void setAttributes(int row, int col, int count, uint8_t attr);
void clearArea(int top, int left, int bottom, int right, uint8_t attr);
void paintBox(const BoxImage& box, int row, int col);

void setCursor(int row, int col);
void hideCursor();
void showCursor();
bool cursorVisible();

// Fills the grid with blanks of attribute 0x07, cursor at 0,0 and shown.
void resetScreen();

// One key press as the PC keyboard delivers it: extended keys have character
// code 0x00 (or 0xE0 from the grey cursor block) and are told by scan code.
// `pasted` marks a key that is part of text the user pasted (the terminal's
// bracketed paste) rather than typed: such keys are only ever text, Enter
// or Tab, never commands, and the editor inserts them whatever its mode.
// `pasteStart` marks the first key of each paste, so that two pastes with
// no key between them are still two changes to take back. Front ends that
// cannot tell a paste from typing (the window, the Windows console) set
// neither.
struct KeyEvent {
    uint8_t scan;
    uint8_t ch;
    bool pasted = false;
    bool pasteStart = false;  // only with `pasted`
};

// Shift flags at the time of the key, as the PC keeps them.
using ShiftState = uint8_t;
inline constexpr ShiftState SHIFT_RIGHT = 0x01;
inline constexpr ShiftState SHIFT_LEFT = 0x02;
inline constexpr ShiftState SHIFT_CTRL = 0x04;
inline constexpr ShiftState SHIFT_ALT = 0x08;
inline constexpr ShiftState SHIFT_NUM_LOCK = 0x20;
inline constexpr ShiftState SHIFT_CAPS_LOCK = 0x40;

// Scan codes the editor dispatches on.
inline constexpr uint8_t SCAN_ESC = 0x01;
inline constexpr uint8_t SCAN_BACKSPACE = 0x0E;
inline constexpr uint8_t SCAN_TAB = 0x0F;
inline constexpr uint8_t SCAN_ENTER = 0x1C;
inline constexpr uint8_t SCAN_F1 = 0x3B;
inline constexpr uint8_t SCAN_F2 = 0x3C;
inline constexpr uint8_t SCAN_F3 = 0x3D;
inline constexpr uint8_t SCAN_F10 = 0x44;
inline constexpr uint8_t SCAN_HOME = 0x47;
inline constexpr uint8_t SCAN_UP = 0x48;
inline constexpr uint8_t SCAN_PGUP = 0x49;
inline constexpr uint8_t SCAN_LEFT = 0x4B;
inline constexpr uint8_t SCAN_RIGHT = 0x4D;
inline constexpr uint8_t SCAN_END = 0x4F;
inline constexpr uint8_t SCAN_DOWN = 0x50;
inline constexpr uint8_t SCAN_PGDN = 0x51;
inline constexpr uint8_t SCAN_INS = 0x52;
inline constexpr uint8_t SCAN_DEL = 0x53;
inline constexpr uint8_t SCAN_CTRL_PGDN = 0x76;
inline constexpr uint8_t SCAN_CTRL_PGUP = 0x84;

// The nine letters that are the line and block commands when typed with
// Shift and Ctrl held, with the scan codes of their keys. Every part that
// knows the commands (the commands themselves, the key decoder's Alt and
// control-code forms, tests and fuzz targets) takes them from here.
inline constexpr uint8_t SCAN_LETTER_N = 0x31, SCAN_LETTER_Y = 0x15, SCAN_LETTER_B = 0x30,
                         SCAN_LETTER_K = 0x25, SCAN_LETTER_H = 0x23, SCAN_LETTER_M = 0x32,
                         SCAN_LETTER_O = 0x18, SCAN_LETTER_D = 0x20, SCAN_LETTER_P = 0x19;
struct BlockLetter {
    char letter;  // upper case
    uint8_t scan;
};
inline constexpr BlockLetter BLOCK_LETTERS[9] = {
    {'N', SCAN_LETTER_N}, {'Y', SCAN_LETTER_Y}, {'B', SCAN_LETTER_B}, {'K', SCAN_LETTER_K}, {'H', SCAN_LETTER_H},
    {'M', SCAN_LETTER_M}, {'O', SCAN_LETTER_O}, {'D', SCAN_LETTER_D}, {'P', SCAN_LETTER_P},
};

// Undo and redo are Alt-Backspace and Alt-Shift-Backspace: scan code 0x0E
// with character code 0x00, told apart by Shift. Alt with this letter (either
// case) stands for Alt-Shift-Backspace in every front end, for terminals that
// send Alt-Backspace whether Shift is held or not.
inline constexpr char REDO_LETTER = 'R';
inline constexpr uint8_t SCAN_LETTER_R = 0x13;

// Waits for the next key press; no time-out, no look-ahead.
KeyEvent readKey();
// The next key the user typed, passing over keys of pasted text: where a key
// answers or chooses (a banner, a window, the menus), a line break or a
// letter in a paste must not be taken for the user's answer.
inline KeyEvent readTypedKey() {
    for (;;) {
        KeyEvent key = readKey();
        if (!key.pasted) return key;
    }
}
// For the places that read keys by character code: a cursor or function
// key. The grey cursor block delivers 0xE0 with its key's scan code, as an
// enhanced PC keyboard does, where the PC's basic read gives 0x00 for every
// cursor key; a typed 0xE0 (alpha) comes with no scan code and is a
// character.
inline bool isCursorOrFunctionKey(KeyEvent key) { return key.ch == 0x00 || (key.ch == 0xE0 && key.scan != 0); }
// Asks readKey() to call `hook` once `idleMs` milliseconds have passed
// since the first key it returned after the hook last ran: at the wait for
// a key, or before it hands out a key that is already there, so that keys
// that never pause (steady typing, a paste) put it off no longer than that.
// After the hook the clock waits for the next key. The hook runs inside
// readKey(), with no command half done, and must leave the editor's state
// as it found it. nullptr: never.
void setIdleHook(void (*hook)(), int idleMs);
// The shift flags that came with the key readKey() returned last.
ShiftState readShiftState();
// True for a monochrome adapter; on the host there is none.
bool isMonochrome();

// Leaves the display as the user had it before start-up and shows `text`
// (code page 437, `length` bytes) where the cursor was; used by the farewell
// on exit. Further painting is not shown.
void consoleFarewell(const uint8_t* text, size_t length);
// Ends the process after consoleFarewell() or any way out; restores the
// display first if it was not restored yet, and ends the farewell's line.
// Then the line left by consoleExitNote(), if any, goes to standard error.
[[noreturn]] void consoleExit(int status);
// Leaves `line` (ending in a newline; the caller keeps it alive) for
// consoleExit() to print on standard error, under the farewell, where the
// user reads it once the display is given back. nullptr: none.
void consoleExitNote(const char* line);
// The program this front end belongs to: the name its lines on standard
// error begin with.
const char* consoleProgramName();
