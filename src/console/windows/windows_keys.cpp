#include "console/windows/windows_keys.h"

#include <array>
#include <cstddef>

#include "console/cp437.h"

namespace {

// A BIOS keyboard code: scan code in the high byte, character code in the low.
// NONE marks a combination the PC has no code for.
constexpr uint16_t NONE = 0xFFFF;

enum class KeyKind : uint8_t {
    Absent,  // no key of the PC, or one the editor never sees (a modifier)
    Main,    // the main block and the function keys: modifiers pick the column
    Letter,  // as Main, and Caps Lock swaps plain and Shift
    Pad,     // the numeric pad's digits and '.': `plain` is the cursor key,
             // `shift` the digit
};

struct KeyRow {
    KeyKind kind;
    uint16_t plain, shift, ctrl, alt;
};

constexpr uint16_t code(unsigned scan, unsigned ch) { return static_cast<uint16_t>(scan << 8 | ch); }

constexpr KeyRow keys(uint16_t plain, uint16_t shift, uint16_t ctrl, uint16_t alt) {
    return {KeyKind::Main, plain, shift, ctrl, alt};
}

// The letters a-z, with the PC scan code of each.
constexpr uint8_t LETTER_SCANS[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

constexpr KeyRow letter(int i) {
    unsigned scan = LETTER_SCANS[i], c = 'a' + static_cast<unsigned>(i);
    return {KeyKind::Letter, code(scan, c), code(scan, c - 0x20), code(scan, c & 0x1F), code(scan, 0)};
}

// The pad's digit keys: the cursor key with its Ctrl form, and the digit.
// Alt with a pad digit starts the PC's Alt-number entry: no key of its own.
constexpr KeyRow pad(unsigned scan, unsigned ctrlScan, unsigned digit) {
    return {KeyKind::Pad, code(scan, 0), code(scan, digit), code(ctrlScan, 0), NONE};
}

// The grey cursor block: character code 0xE0, but 0x00 with Alt.
constexpr KeyRow grey(unsigned scan, unsigned ctrlScan, unsigned altScan) {
    return keys(code(scan, 0xE0), code(scan, 0xE0), code(ctrlScan, 0xE0), code(altScan, 0));
}

constexpr KeyRow function(unsigned plain, unsigned shift, unsigned ctrl, unsigned alt) {
    return keys(code(plain, 0), code(shift, 0), code(ctrl, 0), code(alt, 0));
}

constexpr size_t SCAN_COUNT = 0x59;

struct ScanRow {
    uint8_t scan;
    KeyRow row;
};

// Every key by its scan code, as the keyboard sends it without the E0 prefix.
constexpr ScanRow PLAIN_KEYS[] = {
    {0x01, keys(code(0x01, 0x1B), code(0x01, 0x1B), code(0x01, 0x1B), code(0x01, 0))},
    // The top row: Ctrl gives a code only for 2, 6 and '-'; Alt runs 0x78-0x83.
    {0x02, keys(code(0x02, '1'), code(0x02, '!'), NONE, code(0x78, 0))},
    {0x03, keys(code(0x03, '2'), code(0x03, '@'), code(0x03, 0x00), code(0x79, 0))},
    {0x04, keys(code(0x04, '3'), code(0x04, '#'), NONE, code(0x7A, 0))},
    {0x05, keys(code(0x05, '4'), code(0x05, '$'), NONE, code(0x7B, 0))},
    {0x06, keys(code(0x06, '5'), code(0x06, '%'), NONE, code(0x7C, 0))},
    {0x07, keys(code(0x07, '6'), code(0x07, '^'), code(0x07, 0x1E), code(0x7D, 0))},
    {0x08, keys(code(0x08, '7'), code(0x08, '&'), NONE, code(0x7E, 0))},
    {0x09, keys(code(0x09, '8'), code(0x09, '*'), NONE, code(0x7F, 0))},
    {0x0A, keys(code(0x0A, '9'), code(0x0A, '('), NONE, code(0x80, 0))},
    {0x0B, keys(code(0x0B, '0'), code(0x0B, ')'), NONE, code(0x81, 0))},
    {0x0C, keys(code(0x0C, '-'), code(0x0C, '_'), code(0x0C, 0x1F), code(0x82, 0))},
    {0x0D, keys(code(0x0D, '='), code(0x0D, '+'), NONE, code(0x83, 0))},
    {0x0E, keys(code(0x0E, 0x08), code(0x0E, 0x08), code(0x0E, 0x7F), code(0x0E, 0))},
    {0x0F, keys(code(0x0F, 0x09), code(0x0F, 0x00), code(0x94, 0), code(0xA5, 0))},
    {0x1A, keys(code(0x1A, '['), code(0x1A, '{'), code(0x1A, 0x1B), code(0x1A, 0))},
    {0x1B, keys(code(0x1B, ']'), code(0x1B, '}'), code(0x1B, 0x1D), code(0x1B, 0))},
    {0x1C, keys(code(0x1C, 0x0D), code(0x1C, 0x0D), code(0x1C, 0x0A), code(0x1C, 0))},
    {0x27, keys(code(0x27, ';'), code(0x27, ':'), NONE, code(0x27, 0))},
    {0x28, keys(code(0x28, '\''), code(0x28, '"'), NONE, code(0x28, 0))},
    {0x29, keys(code(0x29, '`'), code(0x29, '~'), NONE, code(0x29, 0))},
    {0x2B, keys(code(0x2B, '\\'), code(0x2B, '|'), code(0x2B, 0x1C), code(0x2B, 0))},
    {0x33, keys(code(0x33, ','), code(0x33, '<'), NONE, code(0x33, 0))},
    {0x34, keys(code(0x34, '.'), code(0x34, '>'), NONE, code(0x34, 0))},
    {0x35, keys(code(0x35, '/'), code(0x35, '?'), NONE, code(0x35, 0))},
    {0x37, keys(code(0x37, '*'), code(0x37, '*'), code(0x96, 0), code(0x37, 0))},
    {0x39, keys(code(0x39, ' '), code(0x39, ' '), code(0x39, ' '), code(0x39, ' '))},
    {0x3B, function(0x3B, 0x54, 0x5E, 0x68)},
    {0x3C, function(0x3C, 0x55, 0x5F, 0x69)},
    {0x3D, function(0x3D, 0x56, 0x60, 0x6A)},
    {0x3E, function(0x3E, 0x57, 0x61, 0x6B)},
    {0x3F, function(0x3F, 0x58, 0x62, 0x6C)},
    {0x40, function(0x40, 0x59, 0x63, 0x6D)},
    {0x41, function(0x41, 0x5A, 0x64, 0x6E)},
    {0x42, function(0x42, 0x5B, 0x65, 0x6F)},
    {0x43, function(0x43, 0x5C, 0x66, 0x70)},
    {0x44, function(0x44, 0x5D, 0x67, 0x71)},
    {0x47, pad(0x47, 0x77, '7')},
    {0x48, pad(0x48, 0x8D, '8')},
    {0x49, pad(0x49, 0x84, '9')},
    {0x4A, keys(code(0x4A, '-'), code(0x4A, '-'), code(0x8E, 0), code(0x4A, 0))},
    {0x4B, pad(0x4B, 0x73, '4')},
    {0x4C, pad(0x4C, 0x8F, '5')},
    {0x4D, pad(0x4D, 0x74, '6')},
    {0x4E, keys(code(0x4E, '+'), code(0x4E, '+'), code(0x90, 0), code(0x4E, 0))},
    {0x4F, pad(0x4F, 0x75, '1')},
    {0x50, pad(0x50, 0x91, '2')},
    {0x51, pad(0x51, 0x76, '3')},
    {0x52, pad(0x52, 0x92, '0')},
    {0x53, pad(0x53, 0x93, '.')},
    {0x56, keys(code(0x56, '\\'), code(0x56, '|'), NONE, NONE)},
    {0x57, function(0x85, 0x87, 0x89, 0x8B)},
    {0x58, function(0x86, 0x88, 0x8A, 0x8C)},
};

// The keys that send the E0 prefix: the grey cursor block, and the pad's '/'
// and Enter, which give what the main block's give so that they work
// wherever those keys do.
constexpr ScanRow ENHANCED_KEYS[] = {
    {0x1C, keys(code(0x1C, 0x0D), code(0x1C, 0x0D), code(0x1C, 0x0A), code(0xA6, 0))},
    {0x35, keys(code(0x35, '/'), code(0x35, '/'), code(0x95, 0), code(0xA4, 0))},
    {0x47, grey(0x47, 0x77, 0x97)},
    {0x48, grey(0x48, 0x8D, 0x98)},
    {0x49, grey(0x49, 0x84, 0x99)},
    {0x4B, grey(0x4B, 0x73, 0x9B)},
    {0x4D, grey(0x4D, 0x74, 0x9D)},
    {0x4F, grey(0x4F, 0x75, 0x9F)},
    {0x50, grey(0x50, 0x91, 0xA0)},
    {0x51, grey(0x51, 0x76, 0xA1)},
    {0x52, grey(0x52, 0x92, 0xA2)},
    {0x53, grey(0x53, 0x93, 0xA3)},
};

using KeyTable = std::array<KeyRow, SCAN_COUNT>;

constexpr KeyTable makeTable(const ScanRow* rows, size_t count, bool withLetters) {
    KeyTable table{};
    if (withLetters)
        for (int i = 0; i < 26; ++i) table[LETTER_SCANS[i]] = letter(i);
    for (size_t i = 0; i < count; ++i) table[rows[i].scan] = rows[i].row;
    return table;
}

constexpr KeyTable PLAIN_TABLE = makeTable(PLAIN_KEYS, std::size(PLAIN_KEYS), true);
constexpr KeyTable ENHANCED_TABLE = makeTable(ENHANCED_KEYS, std::size(ENHANCED_KEYS), false);

constexpr bool eachKeyOnce(const ScanRow* rows, size_t count) {
    for (size_t a = 0; a < count; ++a) {
        for (uint8_t s : LETTER_SCANS)
            if (rows[a].scan == s) return false;
        for (size_t b = 0; b < count; ++b)
            if (a != b && rows[a].scan == rows[b].scan) return false;
    }
    return true;
}
static_assert(eachKeyOnce(PLAIN_KEYS, std::size(PLAIN_KEYS)), "a key has two rows in the key table");
static_assert(eachKeyOnce(ENHANCED_KEYS, std::size(ENHANCED_KEYS)), "a key has two rows in the key table");

bool isBlockLetter(char upper) {
    for (const BlockLetter& b : BLOCK_LETTERS)
        if (b.letter == upper) return true;
    return false;
}

bool shifted(ShiftState shift) { return (shift & (SHIFT_LEFT | SHIFT_RIGHT)) != 0; }

uint16_t pick(const KeyRow& row, ShiftState shift, bool padDigit) {
    if (shift & SHIFT_ALT) return row.alt;
    if (shift & SHIFT_CTRL) return row.ctrl;
    switch (row.kind) {
    case KeyKind::Letter: return shifted(shift) != ((shift & SHIFT_CAPS_LOCK) != 0) ? row.shift : row.plain;
    case KeyKind::Pad: return padDigit ? row.shift : row.plain;
    case KeyKind::Main: return shifted(shift) ? row.shift : row.plain;
    case KeyKind::Absent: break;
    }
    return NONE;
}

bool isModifier(WORD vk) {
    switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU: return true;
    default: return false;
    }
}

// Whether a pad key gives its digit: the console says so by the virtual
// key (Windows lets Shift turn Num Lock around by releasing Shift for the
// key); a record without one goes by Num Lock and Shift, as the PC does.
bool padGivesDigit(WORD vk, ShiftState shift) {
    if ((vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL) return true;
    if (vk != 0) return false;
    return ((shift & SHIFT_NUM_LOCK) != 0) != shifted(shift);
}

// A character from the layout that the PC key table does not know: the PC
// delivers such characters with scan code 0.
ConsoleKey textKey(wchar_t c, ShiftState shift, unsigned repeat) {
    int b = unicodeToCp437(static_cast<char32_t>(c));
    if (b <= 0) return {};
    return {true, {0, static_cast<uint8_t>(b)}, shift, repeat};
}

// The key of a control character: Enter, Tab, Backspace, Esc; 0 for none.
uint8_t controlKeyScan(wchar_t c) {
    switch (c) {
    case 0x0D: case 0x0A: return SCAN_ENTER;
    case 0x09: return SCAN_TAB;
    case 0x08: return SCAN_BACKSPACE;
    case 0x1B: return SCAN_ESC;
    default: return 0;
    }
}

struct VirtualKeyScan {
    WORD vk;
    uint8_t scan;
    bool enhanced;
};

// The scan codes of the keys a record may come without one for (a key sent
// by another program, a terminal's key the console knew by name only).
// Letters go by their virtual key anyway.
constexpr VirtualKeyScan VIRTUAL_KEY_SCANS[] = {
    {VK_ESCAPE, 0x01, false}, {VK_BACK, 0x0E, false},   {VK_TAB, 0x0F, false},    {VK_RETURN, 0x1C, false},
    {VK_SPACE, 0x39, false},  {VK_F1, 0x3B, false},     {VK_F2, 0x3C, false},     {VK_F3, 0x3D, false},
    {VK_F4, 0x3E, false},     {VK_F5, 0x3F, false},     {VK_F6, 0x40, false},     {VK_F7, 0x41, false},
    {VK_F8, 0x42, false},     {VK_F9, 0x43, false},     {VK_F10, 0x44, false},    {VK_F11, 0x57, false},
    {VK_F12, 0x58, false},    {VK_HOME, 0x47, true},    {VK_UP, 0x48, true},      {VK_PRIOR, 0x49, true},
    {VK_LEFT, 0x4B, true},    {VK_RIGHT, 0x4D, true},   {VK_END, 0x4F, true},     {VK_DOWN, 0x50, true},
    {VK_NEXT, 0x51, true},    {VK_INSERT, 0x52, true},  {VK_DELETE, 0x53, true},  {VK_NUMPAD7, 0x47, false},
    {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false}, {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false}, {VK_NUMPAD3, 0x51, false},
    {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_MULTIPLY, 0x37, false}, {VK_SUBTRACT, 0x4A, false},
    {VK_ADD, 0x4E, false},    {VK_DIVIDE, 0x35, true},  {'1', 0x02, false},       {'2', 0x03, false},
    {'3', 0x04, false},       {'4', 0x05, false},       {'5', 0x06, false},       {'6', 0x07, false},
    {'7', 0x08, false},       {'8', 0x09, false},       {'9', 0x0A, false},       {'0', 0x0B, false},
};

// The scan code of a record that has none, from its virtual key.
void scanOfVirtualKey(WORD vk, unsigned& scan, bool& enhanced) {
    for (const VirtualKeyScan& k : VIRTUAL_KEY_SCANS)
        if (k.vk == vk) {
            scan = k.scan;
            enhanced = k.enhanced;
            return;
        }
}

}  // namespace

ShiftState shiftStateOf(DWORD state, const ConsoleShiftKeys& shifts) {
    ShiftState shift = 0;
    if (state & SHIFT_PRESSED) {
        if (shifts.right) shift |= SHIFT_RIGHT;
        if (shifts.left || !shifts.right) shift |= SHIFT_LEFT;
    }
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) shift |= SHIFT_CTRL;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) shift |= SHIFT_ALT;
    if (state & NUMLOCK_ON) shift |= SHIFT_NUM_LOCK;
    if (state & CAPSLOCK_ON) shift |= SHIFT_CAPS_LOCK;
    return shift;
}

ConsoleKey consoleKeyFor(const KEY_EVENT_RECORD& r, ConsoleShiftKeys& shifts) {
    const WORD vk = r.wVirtualKeyCode;
    const wchar_t c = r.uChar.UnicodeChar;
    const unsigned repeat = r.wRepeatCount > 0 ? r.wRepeatCount : 1;
    if (vk == VK_SHIFT) {
        (r.wVirtualScanCode == 0x36 ? shifts.right : shifts.left) = r.bKeyDown;
        return {};
    }
    if (!(r.dwControlKeyState & SHIFT_PRESSED)) shifts = ConsoleShiftKeys{};
    ShiftState shift = shiftStateOf(r.dwControlKeyState, shifts);
    const ShiftState locks = shift & (SHIFT_NUM_LOCK | SHIFT_CAPS_LOCK);
    // The PC's Alt-number entry: the character comes as Alt is let go.
    if (!r.bKeyDown) return vk == VK_MENU && c != 0 ? textKey(c, shift & ~SHIFT_ALT, 1) : ConsoleKey{};
    if (isModifier(vk)) return {};

    unsigned scan = r.wVirtualScanCode;
    bool enhanced = (r.dwControlKeyState & ENHANCED_KEY) != 0;
    if (scan == 0 && vk != 0 && vk != VK_PACKET) scanOfVirtualKey(vk, scan, enhanced);
    bool isLetter = vk >= 'A' && vk <= 'Z' && !enhanced;
    KeyRow row{};
    if (isLetter)
        row = letter(vk - 'A');
    else if (scan < SCAN_COUNT)
        row = (enhanced ? ENHANCED_TABLE : PLAIN_TABLE)[scan];
    bool printable = c >= 0x20 && c != 0x7F;
    // A character without a key (pasted, or from an input method) still
    // types; its line ends and tabs are those keys.
    if (row.kind == KeyKind::Absent && !printable) row = PLAIN_TABLE[controlKeyScan(c)];
    if (row.kind == KeyKind::Absent) return printable ? textKey(c, shift, repeat) : ConsoleKey{};

    bool ctrl = shift & SHIFT_CTRL, alt = shift & SHIFT_ALT;
    // AltGr is Ctrl and Alt to Windows: the layout's character, typed.
    if (ctrl && alt && printable && row.kind != KeyKind::Pad) {
        ConsoleKey typed = textKey(c, shift & ~(SHIFT_CTRL | SHIFT_ALT), repeat);
        typed.key.scan = static_cast<uint8_t>(row.plain >> 8);
        return typed;
    }
    if (alt && isLetter) {
        const char upper = static_cast<char>(vk);
        if (isBlockLetter(upper)) {
            uint8_t letterScan = LETTER_SCANS[vk - 'A'];
            return {true, {letterScan, static_cast<uint8_t>(upper & 0x1F)}, static_cast<ShiftState>(locks | SHIFT_CTRL | SHIFT_LEFT),
                    repeat};
        }
        if (upper == REDO_LETTER)
            return {true, {SCAN_BACKSPACE, 0x00}, static_cast<ShiftState>(locks | SHIFT_ALT | SHIFT_LEFT), repeat};
    }

    bool digit = row.kind == KeyKind::Pad && padGivesDigit(vk, shift);
    uint16_t bios = pick(row, shift, digit);
    if (bios == NONE) return {};
    KeyEvent key{static_cast<uint8_t>(bios >> 8), static_cast<uint8_t>(bios & 0xFF)};
    bool typesText = !ctrl && !alt && (row.kind != KeyKind::Pad || digit) && key.ch >= 0x20 && key.ch < 0x7F;
    if (typesText && row.kind == KeyKind::Pad && !printable) {
        // A pad digit keeps the table's when the record has no character.
    } else if (typesText) {
        // The layout's character; none is a dead key waiting for the next.
        if (!printable) return {};
        int b = unicodeToCp437(static_cast<char32_t>(c));
        if (b <= 0) return {};
        key.ch = static_cast<uint8_t>(b);
    } else if (ctrl && !alt && isLetter && c > 0 && c < 0x20) {
        key.ch = static_cast<uint8_t>(c);
    }
    return {true, key, shift, repeat};
}
