/*
 * Turns an SDL scan code and modifier bits into the key code a PC BIOS would give. The key rows
 * are laid out at compile time in a table indexed by SDL scan code; windowKeyFor() finds the row,
 * pick() chooses its column from the modifiers, and some Alt-letters are then rewritten as other
 * keys. The result also says whether the key types text, which the event code uses to decide
 * between queueing the key at once and waiting for SDL's text. Nothing here changes at run time,
 * so equal arguments give equal results.
 */
#include "console/window/window_keys.h"

#include <array>
#include <cstddef>

namespace {

// A BIOS keyboard code: scan code in the high byte, character code in the low.
// NONE marks a combination the PC has no code for.
constexpr uint16_t NONE = 0xFFFF;

// The kind matters only when neither Alt nor Ctrl is held, since pick() takes those two columns
// before looking at it.
enum class KeyKind : uint8_t {
    Main,    // the main block and the function keys: modifiers pick the column
    Letter,  // as Main, and Caps Lock swaps plain and Shift
    Pad,     // the numeric pad's digits and '.': `plain` is the cursor key,
             // `shift` the digit Num Lock gives
};

// One key's codes, each made by code() or NONE. With Alt or Ctrl held, NONE in that column makes
// windowKeyFor() report no key, as for Ctrl-1.
struct KeyRow {
    SDL_Scancode scancode;
    KeyKind kind;
    uint16_t plain, shift, ctrl, alt;
};

constexpr KeyRow keys(SDL_Scancode s, uint16_t plain, uint16_t shift, uint16_t ctrl, uint16_t alt) {
    return {s, KeyKind::Main, plain, shift, ctrl, alt};
}

// The scan code must fit in eight bits, or the cast cuts it: code(0x1E, 'a') is 0x1E61.
constexpr uint16_t code(unsigned scan, unsigned ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// Letters a-z in SDL's order, with the PC scan code of each.
constexpr uint8_t LETTER_SCANS[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Derives the four columns from the lower-case letter: minus 0x20 is the capital, the low five
// bits are the control character, and Alt has character 0. For i = 0 that gives 0x1E61, 0x1E41,
// 0x1E01 and 0x1E00.
constexpr KeyRow letter(int i) {
    unsigned scan = LETTER_SCANS[i], c = 'a' + static_cast<unsigned>(i);
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), KeyKind::Letter, code(scan, c), code(scan, c - 0x20),
            code(scan, c & 0x1F), code(scan, 0)};
}

// The pad's digit keys: the cursor key with its Ctrl form, and the digit.
constexpr KeyRow pad(SDL_Scancode s, unsigned scan, unsigned ctrlScan, unsigned digit) {
    // The cursor form has character 0 where the grey cursor keys have 0xE0, so a reader can tell
    // the two apart: pad 7 gives 0x4700, Home 0x47E0.
    return {s, KeyKind::Pad, code(scan, 0), code(scan, digit), code(ctrlScan, 0), NONE};
}

// Columns are plain, Shift, Ctrl, Alt. The order of rows is free, because makeTable() files them
// by scan code, but a scan code may appear once only and the letters must stay out: letter() makes
// theirs.
constexpr KeyRow OTHER_KEYS[] = {
    // The top row: Ctrl gives a code only for 2, 6 and '-'; Alt runs 0x78-0x83.
    keys(SDL_SCANCODE_1, code(0x02, '1'), code(0x02, '!'), NONE, code(0x78, 0)),
    keys(SDL_SCANCODE_2, code(0x03, '2'), code(0x03, '@'), code(0x03, 0x00), code(0x79, 0)),
    keys(SDL_SCANCODE_3, code(0x04, '3'), code(0x04, '#'), NONE, code(0x7A, 0)),
    keys(SDL_SCANCODE_4, code(0x05, '4'), code(0x05, '$'), NONE, code(0x7B, 0)),
    keys(SDL_SCANCODE_5, code(0x06, '5'), code(0x06, '%'), NONE, code(0x7C, 0)),
    keys(SDL_SCANCODE_6, code(0x07, '6'), code(0x07, '^'), code(0x07, 0x1E), code(0x7D, 0)),
    keys(SDL_SCANCODE_7, code(0x08, '7'), code(0x08, '&'), NONE, code(0x7E, 0)),
    keys(SDL_SCANCODE_8, code(0x09, '8'), code(0x09, '*'), NONE, code(0x7F, 0)),
    keys(SDL_SCANCODE_9, code(0x0A, '9'), code(0x0A, '('), NONE, code(0x80, 0)),
    keys(SDL_SCANCODE_0, code(0x0B, '0'), code(0x0B, ')'), NONE, code(0x81, 0)),
    keys(SDL_SCANCODE_MINUS, code(0x0C, '-'), code(0x0C, '_'), code(0x0C, 0x1F), code(0x82, 0)),
    keys(SDL_SCANCODE_EQUALS, code(0x0D, '='), code(0x0D, '+'), NONE, code(0x83, 0)),
    keys(SDL_SCANCODE_RETURN, code(0x1C, 0x0D), code(0x1C, 0x0D), code(0x1C, 0x0A), code(0x1C, 0)),
    keys(SDL_SCANCODE_ESCAPE, code(0x01, 0x1B), code(0x01, 0x1B), code(0x01, 0x1B), code(0x01, 0)),
    keys(SDL_SCANCODE_BACKSPACE, code(0x0E, 0x08), code(0x0E, 0x08), code(0x0E, 0x7F), code(0x0E, 0)),
    keys(SDL_SCANCODE_TAB, code(0x0F, 0x09), code(0x0F, 0x00), code(0x94, 0), code(0xA5, 0)),
    keys(SDL_SCANCODE_SPACE, code(0x39, ' '), code(0x39, ' '), code(0x39, ' '), code(0x39, ' ')),
    keys(SDL_SCANCODE_LEFTBRACKET, code(0x1A, '['), code(0x1A, '{'), code(0x1A, 0x1B), code(0x1A, 0)),
    keys(SDL_SCANCODE_RIGHTBRACKET, code(0x1B, ']'), code(0x1B, '}'), code(0x1B, 0x1D), code(0x1B, 0)),
    keys(SDL_SCANCODE_BACKSLASH, code(0x2B, '\\'), code(0x2B, '|'), code(0x2B, 0x1C), code(0x2B, 0)),
    keys(SDL_SCANCODE_NONUSBACKSLASH, code(0x56, '\\'), code(0x56, '|'), NONE, NONE),
    keys(SDL_SCANCODE_SEMICOLON, code(0x27, ';'), code(0x27, ':'), NONE, code(0x27, 0)),
    keys(SDL_SCANCODE_APOSTROPHE, code(0x28, '\''), code(0x28, '"'), NONE, code(0x28, 0)),
    keys(SDL_SCANCODE_GRAVE, code(0x29, '`'), code(0x29, '~'), NONE, code(0x29, 0)),
    keys(SDL_SCANCODE_COMMA, code(0x33, ','), code(0x33, '<'), NONE, code(0x33, 0)),
    keys(SDL_SCANCODE_PERIOD, code(0x34, '.'), code(0x34, '>'), NONE, code(0x34, 0)),
    keys(SDL_SCANCODE_SLASH, code(0x35, '/'), code(0x35, '?'), NONE, code(0x35, 0)),

    keys(SDL_SCANCODE_F1, code(0x3B, 0), code(0x54, 0), code(0x5E, 0), code(0x68, 0)),
    keys(SDL_SCANCODE_F2, code(0x3C, 0), code(0x55, 0), code(0x5F, 0), code(0x69, 0)),
    keys(SDL_SCANCODE_F3, code(0x3D, 0), code(0x56, 0), code(0x60, 0), code(0x6A, 0)),
    keys(SDL_SCANCODE_F4, code(0x3E, 0), code(0x57, 0), code(0x61, 0), code(0x6B, 0)),
    keys(SDL_SCANCODE_F5, code(0x3F, 0), code(0x58, 0), code(0x62, 0), code(0x6C, 0)),
    keys(SDL_SCANCODE_F6, code(0x40, 0), code(0x59, 0), code(0x63, 0), code(0x6D, 0)),
    keys(SDL_SCANCODE_F7, code(0x41, 0), code(0x5A, 0), code(0x64, 0), code(0x6E, 0)),
    keys(SDL_SCANCODE_F8, code(0x42, 0), code(0x5B, 0), code(0x65, 0), code(0x6F, 0)),
    keys(SDL_SCANCODE_F9, code(0x43, 0), code(0x5C, 0), code(0x66, 0), code(0x70, 0)),
    keys(SDL_SCANCODE_F10, code(0x44, 0), code(0x5D, 0), code(0x67, 0), code(0x71, 0)),
    keys(SDL_SCANCODE_F11, code(0x85, 0), code(0x87, 0), code(0x89, 0), code(0x8B, 0)),
    keys(SDL_SCANCODE_F12, code(0x86, 0), code(0x88, 0), code(0x8A, 0), code(0x8C, 0)),

    // The grey cursor block: character code 0xE0, but 0x00 with Alt.
    keys(SDL_SCANCODE_INSERT, code(0x52, 0xE0), code(0x52, 0xE0), code(0x92, 0xE0), code(0xA2, 0)),
    keys(SDL_SCANCODE_DELETE, code(0x53, 0xE0), code(0x53, 0xE0), code(0x93, 0xE0), code(0xA3, 0)),
    keys(SDL_SCANCODE_HOME, code(0x47, 0xE0), code(0x47, 0xE0), code(0x77, 0xE0), code(0x97, 0)),
    keys(SDL_SCANCODE_END, code(0x4F, 0xE0), code(0x4F, 0xE0), code(0x75, 0xE0), code(0x9F, 0)),
    keys(SDL_SCANCODE_PAGEUP, code(0x49, 0xE0), code(0x49, 0xE0), code(0x84, 0xE0), code(0x99, 0)),
    keys(SDL_SCANCODE_PAGEDOWN, code(0x51, 0xE0), code(0x51, 0xE0), code(0x76, 0xE0), code(0xA1, 0)),
    keys(SDL_SCANCODE_UP, code(0x48, 0xE0), code(0x48, 0xE0), code(0x8D, 0xE0), code(0x98, 0)),
    keys(SDL_SCANCODE_DOWN, code(0x50, 0xE0), code(0x50, 0xE0), code(0x91, 0xE0), code(0xA0, 0)),
    keys(SDL_SCANCODE_LEFT, code(0x4B, 0xE0), code(0x4B, 0xE0), code(0x73, 0xE0), code(0x9B, 0)),
    keys(SDL_SCANCODE_RIGHT, code(0x4D, 0xE0), code(0x4D, 0xE0), code(0x74, 0xE0), code(0x9D, 0)),

    // The pad's operators. Its '/' and Enter give what the main block's give,
    // so that they work wherever those keys do.
    keys(SDL_SCANCODE_KP_DIVIDE, code(0x35, '/'), code(0x35, '/'), code(0x95, 0), code(0xA4, 0)),
    keys(SDL_SCANCODE_KP_MULTIPLY, code(0x37, '*'), code(0x37, '*'), code(0x96, 0), code(0x37, 0)),
    keys(SDL_SCANCODE_KP_MINUS, code(0x4A, '-'), code(0x4A, '-'), code(0x8E, 0), code(0x4A, 0)),
    keys(SDL_SCANCODE_KP_PLUS, code(0x4E, '+'), code(0x4E, '+'), code(0x90, 0), code(0x4E, 0)),
    keys(SDL_SCANCODE_KP_ENTER, code(0x1C, 0x0D), code(0x1C, 0x0D), code(0x1C, 0x0A), code(0xA6, 0)),
    // Alt with a pad digit starts the PC's Alt-number entry: no key of its own.
    pad(SDL_SCANCODE_KP_7, 0x47, 0x77, '7'),
    pad(SDL_SCANCODE_KP_8, 0x48, 0x8D, '8'),
    pad(SDL_SCANCODE_KP_9, 0x49, 0x84, '9'),
    pad(SDL_SCANCODE_KP_4, 0x4B, 0x73, '4'),
    pad(SDL_SCANCODE_KP_5, 0x4C, 0x8F, '5'),
    pad(SDL_SCANCODE_KP_6, 0x4D, 0x74, '6'),
    pad(SDL_SCANCODE_KP_1, 0x4F, 0x75, '1'),
    pad(SDL_SCANCODE_KP_2, 0x50, 0x91, '2'),
    pad(SDL_SCANCODE_KP_3, 0x51, 0x76, '3'),
    pad(SDL_SCANCODE_KP_0, 0x52, 0x92, '0'),
    pad(SDL_SCANCODE_KP_PERIOD, 0x53, 0x93, '.'),
};

// Every key by SDL scan code; rows the PC has no key for stay invalid.
constexpr size_t tableSize() {
    // Starting past Z leaves room for the letters whatever OTHER_KEYS holds. A row with a higher
    // scan code stretches the table by itself, so adding a key needs no change here; the highest
    // now is SDL_SCANCODE_NONUSBACKSLASH, 100, which gives 101 entries.
    size_t size = SDL_SCANCODE_Z + 1;
    for (const KeyRow& row : OTHER_KEYS)
        if (static_cast<size_t>(row.scancode) >= size) size = static_cast<size_t>(row.scancode) + 1;
    return size;
}
constexpr size_t TABLE_SIZE = tableSize();

// `present` is needed because an unfilled row holds zeros, not NONE, and would otherwise pass for
// a key with code 0.
struct TableEntry {
    bool present;
    KeyRow row;
};

// Relies on SDL numbering A to Z without gaps, as letter() does too. A second row for a scan code
// would silently replace the first; eachKeyOnce() stops the build before that can happen.
constexpr std::array<TableEntry, TABLE_SIZE> makeTable() {
    std::array<TableEntry, TABLE_SIZE> table{};
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = {true, letter(i)};
    for (const KeyRow& row : OTHER_KEYS) table[row.scancode] = {true, row};
    return table;
}

constexpr std::array<TableEntry, TABLE_SIZE> KEY_TABLE = makeTable();

// Compares addresses so that a row is not taken for its own duplicate, and refuses any row in the
// letter range, which makeTable() has already filled from letter().
constexpr bool eachKeyOnce() {
    for (const KeyRow& a : OTHER_KEYS) {
        if (a.scancode >= SDL_SCANCODE_A && a.scancode <= SDL_SCANCODE_Z) return false;
        for (const KeyRow& b : OTHER_KEYS)
            if (&a != &b && a.scancode == b.scancode) return false;
    }
    return true;
}
static_assert(eachKeyOnce(), "a key has two rows in the key table");

// Expects the lower-case letter. windowKeyFor() turns Alt with one of these into the Ctrl-Shift
// form of the same key.
bool isBlockLetter(uint8_t c) {
    switch (c) {
    case 'n': case 'y': case 'b': case 'k': case 'h': case 'm': case 'o': case 'd': case 'p': return true;
    default: return false;
    }
}

// Alt wins over Ctrl, and either wins over Shift and the locks, so Ctrl-Alt-A takes the Alt
// column. Otherwise Shift and the lock that applies to the kind cancel each other: Caps Lock with
// Shift and A gives 'a', while Caps Lock alone leaves the 1 key at '1'.
uint16_t pick(const KeyRow& row, ShiftState shift) {
    bool shifted = shift & (SHIFT_LEFT | SHIFT_RIGHT);
    if (shift & SHIFT_ALT) return row.alt;
    if (shift & SHIFT_CTRL) return row.ctrl;
    switch (row.kind) {
    case KeyKind::Letter:
        if (shift & SHIFT_CAPS_LOCK) shifted = !shifted;
        break;
    case KeyKind::Pad:
        // Shift turns Num Lock around for as long as it is held.
        if (shift & SHIFT_NUM_LOCK) shifted = !shifted;
        break;
    case KeyKind::Main: break;
    }
    return shifted ? row.shift : row.plain;
}

}  // namespace

// Left and right are kept apart for Shift alone. Either Alt sets SHIFT_ALT, so a caller that wants
// the right Alt treated as AltGr has to remove KMOD_RALT first, as takeKeyDown() does for its
// second lookup.
ShiftState shiftStateOf(uint16_t sdlMods) {
    ShiftState shift = 0;
    if (sdlMods & KMOD_RSHIFT) shift |= SHIFT_RIGHT;
    if (sdlMods & KMOD_LSHIFT) shift |= SHIFT_LEFT;
    if (sdlMods & KMOD_CTRL) shift |= SHIFT_CTRL;
    if (sdlMods & KMOD_ALT) shift |= SHIFT_ALT;
    if (sdlMods & KMOD_NUM) shift |= SHIFT_NUM_LOCK;
    if (sdlMods & KMOD_CAPS) shift |= SHIFT_CAPS_LOCK;
    return shift;
}

WindowKey windowKeyFor(SDL_Scancode scancode, uint16_t sdlMods) {
    WindowKey none{false, false, {0, 0}, 0};
    // The range tests must come before the lookup, as SDL has scan codes beyond the table's end.
    if (scancode < 0 || static_cast<size_t>(scancode) >= TABLE_SIZE || !KEY_TABLE[scancode].present) return none;
    const KeyRow& row = KEY_TABLE[scancode].row;
    ShiftState shift = shiftStateOf(sdlMods);
    uint16_t bios = pick(row, shift);
    if (bios == NONE) return none;
    KeyEvent key{static_cast<uint8_t>(bios >> 8), static_cast<uint8_t>(bios & 0xFF)};
    if (row.kind == KeyKind::Letter && (shift & SHIFT_ALT)) {
        // The Alt column holds character 0, so the letter is read back from the plain column.
        auto lower = static_cast<uint8_t>(row.plain & 0xFF);
        // Only the lock bits outlive the rewriting; the Shift, Ctrl and Alt actually held are
        // replaced by the combination the new key stands for.
        const ShiftState locks = shift & (SHIFT_NUM_LOCK | SHIFT_CAPS_LOCK);
        if (isBlockLetter(lower)) {
            // The scan code stays and the character becomes the control code: Alt-N starts as 0x31
            // with 0, and leaves as 0x31 with 0x0E, marked Ctrl and left Shift.
            key.ch = static_cast<uint8_t>(lower & 0x1F);
            shift = static_cast<ShiftState>(locks | SHIFT_CTRL | SHIFT_LEFT);
        } else if (lower == (REDO_LETTER | 0x20)) {
            // Here the scan code changes too, so the reader sees Backspace with Alt and left
            // Shift, and nothing of the letter pressed.
            key = {SCAN_BACKSPACE, 0x00};
            shift = static_cast<ShiftState>(locks | SHIFT_ALT | SHIFT_LEFT);
        }
    }
    // Tested on the rewritten shift state, so a rewritten Alt-letter does not count as text. The
    // character range leaves out Enter, Tab, Escape, Backspace and the grey keys' 0xE0; the
    // modifier test leaves out Ctrl-Space and Alt-Space, whose character is still a space. A wrong
    // true here would leave the key waiting for text that may not come.
    bool text = !(shift & (SHIFT_CTRL | SHIFT_ALT)) && key.ch >= 0x20 && key.ch < 0x7F;
    return {true, text, key, shift};
}
