// BIOS keyboard codes (scan code in the high byte, character code in the low
// byte) of a US-layout PC keyboard, as the enhanced keyboard read returns
// them. The pad's Enter and '/' give what the main block's Enter and '/'
// give (the basic read's view), so that they work wherever those keys do.
#include "console/terminal/key_tables.h"

#include <array>
#include <cstddef>

namespace {

constexpr uint8_t LETTER_SCANS[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // n-z
};

struct CharScan {
    char c;
    uint8_t scan;
};

// Non-letter printable characters, unshifted and shifted, on their keys.
constexpr CharScan SYMBOL_SCANS[] = {
    {' ', 0x39},  {'1', 0x02}, {'!', 0x02}, {'2', 0x03}, {'@', 0x03}, {'3', 0x04}, {'#', 0x04},
    {'4', 0x05},  {'$', 0x05}, {'5', 0x06}, {'%', 0x06}, {'6', 0x07}, {'^', 0x07}, {'7', 0x08},
    {'&', 0x08},  {'8', 0x09}, {'*', 0x09}, {'9', 0x0A}, {'(', 0x0A}, {'0', 0x0B}, {')', 0x0B},
    {'-', 0x0C},  {'_', 0x0C}, {'=', 0x0D}, {'+', 0x0D}, {'[', 0x1A}, {'{', 0x1A}, {']', 0x1B},
    {'}', 0x1B},  {';', 0x27}, {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29},
    {'\\', 0x2B}, {'|', 0x2B}, {',', 0x33}, {'<', 0x33}, {'.', 0x34}, {'>', 0x34}, {'/', 0x35},
    {'?', 0x35},
};

constexpr std::array<uint8_t, 128> makeScanTable() {
    std::array<uint8_t, 128> table{};
    for (int i = 0; i < 26; ++i) {
        table[static_cast<size_t>('a' + i)] = LETTER_SCANS[i];
        table[static_cast<size_t>('A' + i)] = LETTER_SCANS[i];
    }
    for (const CharScan& s : SYMBOL_SCANS) table[static_cast<size_t>(s.c)] = s.scan;
    table[0x08] = SCAN_BACKSPACE;
    table[0x09] = SCAN_TAB;
    table[0x0D] = SCAN_ENTER;
    table[0x1B] = SCAN_ESC;
    return table;
}

constexpr std::array<uint8_t, 128> SCAN_OF = makeScanTable();

// The block letters' keys are the very letter keys.
constexpr bool blockLettersOnTheirKeys() {
    for (const BlockLetter& b : BLOCK_LETTERS)
        if (SCAN_OF[static_cast<size_t>(b.letter)] != b.scan) return false;
    return true;
}
static_assert(blockLettersOnTheirKeys());
static_assert(SCAN_OF[static_cast<size_t>(REDO_LETTER)] == SCAN_LETTER_R);

// The shifted character on the same key of a US keyboard.
constexpr char SHIFT_PAIRS[][2] = {
    {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'}, {'7', '&'},
    {'8', '*'}, {'9', '('}, {'0', ')'}, {'-', '_'}, {'=', '+'}, {'[', '{'}, {']', '}'},
    {'\\', '|'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'}, {'/', '?'}, {'`', '~'},
};

// Ctrl with a non-letter key: the few the PC gives a code for.
struct CtrlCode {
    uint8_t scan;
    uint8_t ch;
};
constexpr CtrlCode ctrlSymbol(uint8_t scan) {
    switch (scan) {
    case 0x03: return {0x03, 0x00};  // Ctrl-2
    case 0x07: return {0x07, 0x1E};  // Ctrl-6
    case 0x0C: return {0x0C, 0x1F};  // Ctrl--
    case 0x1A: return {0x1A, 0x1B};  // Ctrl-[
    case 0x1B: return {0x1B, 0x1D};  // Ctrl-]
    case 0x2B: return {0x2B, 0x1C};  // Ctrl-backslash
    case 0x39: return {0x39, 0x20};  // Ctrl-Space
    default: return {0, 0};
    }
}

constexpr PcKey make(uint8_t scan, uint8_t ch, ShiftState mods) { return {true, {scan, ch}, mods}; }
constexpr PcKey NO_KEY = {false, {0, 0}, 0};

bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

PcKey letterKey(uint8_t c, ShiftState mods) {
    uint8_t scan = SCAN_OF[c];
    uint8_t control = static_cast<uint8_t>(c & 0x1F);
    // Alt with a block letter is the command: some terminals keep Shift-Ctrl
    // letters for their own shortcuts, and Alt reaches the program everywhere.
    if ((mods & SHIFT_ALT) && isBlockLetter(c)) return make(scan, control, SHIFT_CTRL | SHIFT_LEFT);
    // Alt with the redo letter is Alt-Shift-Backspace, which a terminal
    // without a key protocol sends as Alt-Backspace.
    if ((mods & SHIFT_ALT) && (c | 0x20) == (REDO_LETTER | 0x20))
        return make(SCAN_BACKSPACE, 0x00, SHIFT_ALT | SHIFT_LEFT);
    if (mods & SHIFT_ALT) return make(scan, 0x00, mods);
    if (mods & SHIFT_CTRL) return make(scan, control, mods);
    return make(scan, c, mods);
}

PcKey specialKey(uint8_t c, ShiftState mods) {
    bool alt = mods & SHIFT_ALT, ctrl = mods & SHIFT_CTRL, shift = mods & SHIFT_LEFT;
    switch (c) {
    case 0x08:
        return alt ? make(SCAN_BACKSPACE, 0x00, mods) : make(SCAN_BACKSPACE, ctrl ? 0x7F : 0x08, mods);
    case 0x09:
        if (alt) return make(0xA5, 0x00, mods);
        if (ctrl) return make(0x94, 0x00, mods);
        return make(SCAN_TAB, shift ? 0x00 : 0x09, mods);
    case 0x0D:
        return alt ? make(SCAN_ENTER, 0x00, mods) : make(SCAN_ENTER, ctrl ? 0x0A : 0x0D, mods);
    default:  // Esc
        return make(SCAN_ESC, alt ? 0x00 : 0x1B, mods);
    }
}

constexpr uint8_t GREY_PLAIN[] = {0x47, 0x48, 0x49, 0x4B, 0x4C, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
constexpr uint8_t GREY_CTRL[] = {0x77, 0x8D, 0x84, 0x73, 0x8F, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
constexpr uint8_t GREY_ALT[] = {0x97, 0x98, 0x99, 0x9B, 0x00, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
constexpr size_t CURSOR_KEYS = static_cast<size_t>(CursorKey::Del) + 1;
static_assert(sizeof GREY_PLAIN == CURSOR_KEYS && sizeof GREY_CTRL == CURSOR_KEYS && sizeof GREY_ALT == CURSOR_KEYS);

// Pad digits 0-9 and '.' as cursor keys.
constexpr CursorKey PAD_DIGIT_KEYS[] = {
    CursorKey::Ins,  CursorKey::End,   CursorKey::Down, CursorKey::PgDn, CursorKey::Left, CursorKey::Center,
    CursorKey::Right, CursorKey::Home, CursorKey::Up,   CursorKey::PgUp, CursorKey::Del,
};

}  // namespace

bool isBlockLetter(uint8_t c) {
    for (const BlockLetter& b : BLOCK_LETTERS)
        if ((c | 0x20) == (b.letter | 0x20)) return true;
    return false;
}

uint8_t usShifted(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    for (const auto& pair : SHIFT_PAIRS)
        if (static_cast<uint8_t>(pair[0]) == c) return static_cast<uint8_t>(pair[1]);
    return c;
}

PcKey charKey(uint8_t c, ShiftState mods) {
    mods &= MOD_MASK;
    if (c == 0x08 || c == 0x09 || c == 0x0D || c == 0x1B) return specialKey(c, mods);
    if (c < 0x20 || c > 0x7E) return NO_KEY;
    if (isLetter(c)) return letterKey(c, mods);
    uint8_t scan = SCAN_OF[c];
    if (mods & SHIFT_ALT) {
        if (scan == 0x39) return make(0x39, 0x20, mods);
        // The top row's Alt codes run from 0x78 (Alt-1) to 0x83 (Alt-=).
        if (scan >= 0x02 && scan <= 0x0D) return make(static_cast<uint8_t>(scan + 0x76), 0x00, mods);
        return make(scan, 0x00, mods);
    }
    if (mods & SHIFT_CTRL) {
        CtrlCode code = ctrlSymbol(scan);
        return code.scan ? make(code.scan, code.ch, mods) : NO_KEY;
    }
    return make(scan, c, mods);
}

PcKey controlCodeKey(uint8_t code, bool eraseIsCtrlH) {
    switch (code) {
    case 0x00: return make(0x03, 0x00, SHIFT_CTRL);
    case 0x08: return eraseIsCtrlH ? charKey(0x08, 0) : charKey('h', SHIFT_CTRL | SHIFT_LEFT);
    case 0x09: return charKey(0x09, 0);
    // LF is what tmux sends for the pad's Enter and what a paste without
    // brackets ends its lines with: Enter, as CR is.
    case 0x0A: return charKey(0x0D, 0);
    case 0x0D: return charKey(0x0D, 0);
    case 0x1B: return charKey(0x1B, 0);
    case 0x1C: return make(0x2B, 0x1C, SHIFT_CTRL);
    case 0x1D: return make(0x1B, 0x1D, SHIFT_CTRL);
    case 0x1E: return make(0x07, 0x1E, SHIFT_CTRL);
    case 0x1F: return make(0x0C, 0x1F, SHIFT_CTRL);
    default: break;
    }
    if (code > 0x1A) return NO_KEY;
    auto letter = static_cast<uint8_t>('a' + code - 1);
    return charKey(letter, isBlockLetter(letter) ? SHIFT_CTRL | SHIFT_LEFT : SHIFT_CTRL);
}

PcKey greyKey(CursorKey key, ShiftState mods) {
    mods &= MOD_MASK;
    auto i = static_cast<size_t>(key);
    if (key == CursorKey::Center) return padCursorKey(key, mods);
    if (mods & SHIFT_ALT) return make(GREY_ALT[i], 0x00, mods);
    if (mods & SHIFT_CTRL) return make(GREY_CTRL[i], 0xE0, mods);
    return make(GREY_PLAIN[i], 0xE0, mods);
}

PcKey padCursorKey(CursorKey key, ShiftState mods) {
    mods &= MOD_MASK;
    auto i = static_cast<size_t>(key);
    // Alt with a pad key starts the PC's Alt-number entry: no key of its own.
    if (mods & SHIFT_ALT) return NO_KEY;
    if (mods & SHIFT_CTRL) return make(GREY_CTRL[i], 0x00, mods);
    return make(GREY_PLAIN[i], 0x00, mods);
}

PcKey padDigitKey(uint8_t c, bool numLock, ShiftState mods) {
    mods &= MOD_MASK;
    size_t index = c == '.' ? 10 : static_cast<size_t>(c - '0');
    if (index > 10) return NO_KEY;
    CursorKey key = PAD_DIGIT_KEYS[index];
    if (!numLock || (mods & (SHIFT_ALT | SHIFT_CTRL))) return padCursorKey(key, mods);
    return make(GREY_PLAIN[static_cast<size_t>(key)], c, mods);
}

PcKey padSymbolKey(uint8_t c, ShiftState mods) {
    mods &= MOD_MASK;
    struct PadSymbol {
        uint8_t c, scan, ctrlScan, altScan;
    };
    static constexpr PadSymbol SYMBOLS[] = {
        {'*', 0x37, 0x96, 0x37}, {'-', 0x4A, 0x8E, 0x4A}, {'+', 0x4E, 0x90, 0x4E},
        {'/', 0x35, 0x95, 0xA4}, {'\r', 0x1C, 0x1C, 0xA6},
    };
    for (const PadSymbol& s : SYMBOLS) {
        if (s.c != c) continue;
        if (mods & SHIFT_ALT) return make(s.altScan, 0x00, mods);
        if (mods & SHIFT_CTRL) return make(s.ctrlScan, c == '\r' ? 0x0A : 0x00, mods);
        return make(s.scan, c, mods);
    }
    return NO_KEY;
}

PcKey functionKey(int number, ShiftState mods) {
    mods &= MOD_MASK;
    if (number < 1 || number > 12) return NO_KEY;
    int base;
    if (number <= 10) {
        base = (mods & SHIFT_ALT) ? 0x68 : (mods & SHIFT_CTRL) ? 0x5E : (mods & SHIFT_LEFT) ? 0x54 : 0x3B;
        return make(static_cast<uint8_t>(base + number - 1), 0x00, mods);
    }
    base = (mods & SHIFT_ALT) ? 0x8B : (mods & SHIFT_CTRL) ? 0x89 : (mods & SHIFT_LEFT) ? 0x87 : 0x85;
    return make(static_cast<uint8_t>(base + number - 11), 0x00, mods);
}

PcKey textKey(uint8_t c) { return make(0x00, c, 0); }

// Ten digits, each standing for one of F1-F10.
constexpr bool standInsCoverEachFunctionKeyOnce() {
    unsigned digits = 0, functions = 0;
    for (const FunctionStandIn& s : FUNCTION_STAND_INS) {
        if (s.digit < '0' || s.digit > '9' || s.function < 1 || s.function > 10) return false;
        digits |= 1u << (s.digit - '0');
        functions |= 1u << (s.function - 1);
    }
    return digits == 0x3FF && functions == 0x3FF;
}
static_assert(standInsCoverEachFunctionKeyOnce());

PcKey standInAfterEsc(KeyEvent key, ShiftState mods) {
    if (mods & (SHIFT_CTRL | SHIFT_ALT)) return NO_KEY;
    // The top row's digits only: the pad's are keys of their own (with Num
    // Lock off its arrows), which may well follow an Esc.
    for (const FunctionStandIn& s : FUNCTION_STAND_INS)
        if (key.ch == s.digit && key.scan == SCAN_OF[s.digit]) return functionKey(s.function, 0);
    return NO_KEY;
}

namespace {

// F1-F12 by any of their scan codes, or 0.
int functionNumber(uint8_t scan) {
    for (uint8_t base : {0x3B, 0x54, 0x5E, 0x68})
        if (scan >= base && scan < base + 10) return scan - base + 1;
    if (scan >= 0x85 && scan <= 0x8C) return 11 + (scan - 0x85) % 2;
    return 0;
}

}  // namespace

PcKey withModifiers(KeyEvent key, ShiftState mods) {
    const PcKey same = make(key.scan, key.ch, mods);
    PcKey modified = NO_KEY;
    for (size_t i = 0; i < CURSOR_KEYS; ++i) {
        if (GREY_PLAIN[i] != key.scan) continue;
        auto k = static_cast<CursorKey>(i);
        if (key.ch == 0xE0) modified = greyKey(k, mods);
        else if (key.ch == 0x00) modified = padCursorKey(k, mods);
        else if (padDigitKey(key.ch, true, 0).key.scan == key.scan) modified = padDigitKey(key.ch, true, mods);
    }
    if (key.ch == 0x00 && functionNumber(key.scan) != 0) modified = functionKey(functionNumber(key.scan), mods);
    return modified.valid ? make(modified.key.scan, modified.key.ch, mods) : same;
}
