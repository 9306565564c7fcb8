// Terminal bytes to PC key events.
//
// Every byte is appended to the pending buffer and the buffer is parsed from
// its start: either it is still a prefix of something (wait for more), or its
// first bytes form one complete item, which is decoded and removed. Because
// the parse only ever sees the bytes in order, a sequence split across reads
// decodes exactly as it does in one piece.
//
// Forms accepted at all times, whatever the terminal was asked to send:
// - legacy VT220/xterm keys: CSI n ; mods ~, CSI 1 ; mods X, SS3 X
//   (xterm ctlseqs, "PC-Style Function Keys");
// - xterm modifyOtherKeys: CSI 27 ; mods ; code ~ (xterm "modified-keys");
// - CSI code ; mods u from xterm's formatOtherKeys, tmux and the kitty
//   keyboard protocol with alternate keys, event types and text
//   (sw.kovidgoyal.net/kitty/keyboard-protocol);
// - the Linux console's CSI [ A..E and, in its application keypad mode,
//   SS3 letters for the pad (drivers/tty/vt/defkeymap.map);
// - rxvt's modifier marks: CSI n $ (Shift), CSI n ^ (Ctrl), CSI n @
//   (Shift-Ctrl), CSI a..d (Shift-arrows), SS3 a..d (Ctrl-arrows);
// - bracketed paste, CSI 200 ~ ... CSI 201 ~;
// - UTF-8 text, kept where code page 437 has the character.
//
// The grey cursor block (legacy cursor sequences and kitty's non-keypad
// codes) gives character code 0xE0 as an enhanced PC keyboard does; keys
// known to come from the numeric pad (kitty's keypad codes, the pad's SS3
// forms) give 0x00, or their digit while Num Lock is on.
#include "console/terminal/key_decoder.h"

#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"
#include "console/terminal/key_tables.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t CAPACITY = sizeof(KeyDecoder::pending);

struct Context {
    KeyDecoder& decoder;
    DecodedSink sink;
    void* sinkContext;
};

void emitKey(const Context& ctx, PcKey key) {
    if (!key.valid) return;
    KeyDecoder& d = ctx.decoder;
    if (d.afterEsc && !d.inPaste) {
        PcKey standsFor = standInAfterEsc(key.key, key.shift);
        if (standsFor.valid) key = standsFor;
    }
    // Pasted text was not typed: an Esc in it (or before it) starts nothing.
    d.afterEsc = !d.inPaste && key.key.scan == SCAN_ESC && key.key.ch == 0x1B && key.shift == 0;
    DecodedEvent event{DecodedKind::Key, key.key, key.shift, 0};
    event.key.pasted = d.inPaste;
    // The first key the paste gives, whatever its first bytes were.
    event.key.pasteStart = d.inPaste && d.pasteStartDue;
    if (d.inPaste) d.pasteStartDue = false;
    ctx.sink(event, ctx.sinkContext);
}

void emitReply(const Context& ctx, DecodedKind kind, uint16_t value) {
    DecodedEvent event{kind, {0, 0}, 0, value};
    ctx.sink(event, ctx.sinkContext);
}

// Result of parsing the start of the pending bytes.
struct Step {
    bool complete;    // false: a prefix that later bytes may complete
    size_t consumed;  // when complete: bytes taken (at least 1)
};
constexpr Step NEED_MORE = {false, 0};
constexpr Step taken(size_t n) { return {true, n}; }

// ---------------------------------------------------------------------------
// Text

void typeCodePoint(const Context& ctx, char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return;
    if (cp < 0x7F) {
        emitKey(ctx, charKey(static_cast<uint8_t>(cp), 0));
        return;
    }
    int b = unicodeToCp437(cp);
    if (b >= 0x80) emitKey(ctx, textKey(static_cast<uint8_t>(b)));
}

// One UTF-8 character, taken as the stream allows: a character split across
// reads waits for the rest, and malformed bytes are dropped without a key, up
// to the first byte that may start a character afresh.
Step parseUtf8(const Context& ctx, const uint8_t* b, size_t n) {
    Utf8Char c = decodeUtf8(b, n);
    switch (c.kind) {
    case Utf8Char::Kind::Partial: return NEED_MORE;
    case Utf8Char::Kind::Malformed: return taken(c.length);
    case Utf8Char::Kind::Character: break;
    }
    typeCodePoint(ctx, c.cp);
    return taken(c.length);
}

// ---------------------------------------------------------------------------
// Parameters of CSI and SS3 sequences: fields split by ';', sub-fields by ':'.

struct Params {
    static constexpr size_t FIELDS = 4;
    static constexpr size_t SUBS = 8;
    uint32_t value[FIELDS][SUBS];
    bool present[FIELDS][SUBS];  // the sub-field had digits
    uint8_t subCount[FIELDS];
    uint8_t fieldCount;
    uint8_t marker;      // a leading '<', '=', '>' or '?', else 0
    bool intermediate;   // bytes 0x20-0x2F before the final byte
    bool malformed;
};

constexpr uint32_t VALUE_LIMIT = 10'000'000;

Params parseParams(const uint8_t* p, size_t n) {
    Params params{};
    size_t i = 0;
    if (n > 0 && p[0] >= 0x3C && p[0] <= 0x3F) params.marker = p[i++];
    params.fieldCount = 1;
    params.subCount[0] = 1;
    size_t field = 0, sub = 0;
    // Fields and sub-fields past the ones we keep (a long attributes reply)
    // are read over, not stored.
    for (; i < n; ++i) {
        uint8_t c = p[i];
        bool kept = field < Params::FIELDS && sub < Params::SUBS;
        if (c >= 0x20 && c <= 0x2F) {
            params.intermediate = true;
        } else if (params.intermediate) {
            params.malformed = true;
        } else if (c >= '0' && c <= '9') {
            if (!kept) continue;
            uint32_t& v = params.value[field][sub];
            v = v >= VALUE_LIMIT ? VALUE_LIMIT : v * 10 + (c - '0');
            params.present[field][sub] = true;
        } else if (c == ';') {
            ++field;
            sub = 0;
            if (field < Params::FIELDS) {
                params.fieldCount = static_cast<uint8_t>(field + 1);
                params.subCount[field] = 1;
            }
        } else if (c == ':') {
            ++sub;
            if (field < Params::FIELDS && sub < Params::SUBS) params.subCount[field] = static_cast<uint8_t>(sub + 1);
        } else {
            params.malformed = true;
        }
    }
    return params;
}

uint32_t param(const Params& p, size_t field, size_t sub, uint32_t otherwise) {
    return field < p.fieldCount && sub < p.subCount[field] && p.present[field][sub] ? p.value[field][sub] : otherwise;
}

// The modifier parameter: 1 + bits of Shift 1, Alt 2, Ctrl 4, then Super,
// Hyper and Meta (dropped) and Caps Lock 64, Num Lock 128.
ShiftState modsOf(uint32_t m) {
    uint32_t bits = m > 0 ? m - 1 : 0;
    return static_cast<ShiftState>(((bits & 1) ? SHIFT_LEFT : 0) | ((bits & 2) ? SHIFT_ALT : 0) |
                                   ((bits & 4) ? SHIFT_CTRL : 0));
}

bool capsLockOf(uint32_t m) { return m > 0 && ((m - 1) & 64); }

bool isAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ---------------------------------------------------------------------------
// Keys named by a code: modifyOtherKeys and CSI u

constexpr uint32_t KP_0 = 57399, KP_BEGIN = 57427;

PcKey kittyKeypadKey(uint32_t code, ShiftState mods) {
    if (code <= KP_0 + 9) return padDigitKey(static_cast<uint8_t>('0' + code - KP_0), true, mods);
    static constexpr CursorKey CURSOR_CODES[] = {
        CursorKey::Left, CursorKey::Right, CursorKey::Up,  CursorKey::Down, CursorKey::PgUp, CursorKey::PgDn,
        CursorKey::Home, CursorKey::End,   CursorKey::Ins, CursorKey::Del,  CursorKey::Center,
    };
    static_assert(sizeof CURSOR_CODES / sizeof CURSOR_CODES[0] == KP_BEGIN - 57417 + 1);
    switch (code) {
    case 57409: return padDigitKey('.', true, mods);
    case 57410: return padSymbolKey('/', mods);
    case 57411: return padSymbolKey('*', mods);
    case 57412: return padSymbolKey('-', mods);
    case 57413: return padSymbolKey('+', mods);
    case 57414: return padSymbolKey('\r', mods);
    case 57415: return charKey('=', mods);
    case 57416: return charKey(',', mods);
    default: return padCursorKey(CURSOR_CODES[code - 57417], mods);
    }
}

struct KeyReport {
    uint32_t code;      // the key (kitty: unshifted; xterm and tmux: shifted)
    uint32_t shifted;   // kitty's shifted alternate, 0 if not given
    ShiftState mods;
    bool capsLock;
    const uint32_t* text;  // code points the key typed, if reported
    size_t textCount;
};

void printableKey(const Context& ctx, const KeyReport& r) {
    auto c = static_cast<uint8_t>(r.code);
    if (!(r.mods & (SHIFT_CTRL | SHIFT_ALT))) {
        if (r.textCount > 0) {
            // The terminal says what the key typed: trust it over our layout.
            if (r.textCount == 1 && r.text[0] >= 0x20 && r.text[0] < 0x7F) {
                emitKey(ctx, charKey(static_cast<uint8_t>(r.text[0]), r.mods));
            } else {
                for (size_t i = 0; i < r.textCount; ++i) typeCodePoint(ctx, r.text[i]);
            }
            return;
        }
        if (r.mods & SHIFT_LEFT)
            c = r.shifted >= 0x20 && r.shifted < 0x7F ? static_cast<uint8_t>(r.shifted) : usShifted(c);
        if (r.capsLock && isAsciiLetter(c)) c ^= 0x20;
    }
    emitKey(ctx, charKey(c, r.mods));
}

void reportedKey(const Context& ctx, const KeyReport& r) {
    switch (r.code) {
    case 0x08:
    case 0x7F: emitKey(ctx, charKey(0x08, r.mods)); return;
    case 0x09: emitKey(ctx, charKey(0x09, r.mods)); return;
    // kitty's Linefeed key (CSI 10 u) is the line end the legacy LF byte
    // is: Enter.
    case 0x0A:
    case 0x0D: emitKey(ctx, charKey(0x0D, r.mods)); return;
    case 0x1B: emitKey(ctx, charKey(0x1B, r.mods)); return;
    default: break;
    }
    if (r.code >= 0x20 && r.code < 0x7F) {
        printableKey(ctx, r);
    } else if (r.code >= KP_0 && r.code <= KP_BEGIN) {
        emitKey(ctx, kittyKeypadKey(r.code, r.mods));
    } else if (r.code >= 0xA0 && r.code <= 0x10FFFF && !(r.code >= 0xD800 && r.code <= 0xF8FF)) {
        // A character key outside ASCII; the private-use area holds kitty's
        // function and modifier keys, which have no PC code.
        if (r.mods & (SHIFT_CTRL | SHIFT_ALT)) return;
        if (r.textCount > 0) {
            for (size_t i = 0; i < r.textCount; ++i) typeCodePoint(ctx, r.text[i]);
        } else {
            typeCodePoint(ctx, (r.mods & SHIFT_LEFT) && r.shifted ? r.shifted : r.code);
        }
    }
}

void csiU(const Context& ctx, const Params& p, ShiftState mods) {
    uint32_t text[Params::SUBS];
    size_t textCount = 0;
    if (p.fieldCount > 2)
        for (size_t i = 0; i < p.subCount[2]; ++i)
            if (p.present[2][i]) text[textCount++] = p.value[2][i];
    uint32_t code = param(p, 0, 0, 0);
    if (code == 0) {  // text without a key
        for (size_t i = 0; i < textCount; ++i) typeCodePoint(ctx, text[i]);
        return;
    }
    // On a non-Latin layout a shortcut is told by the key's place on a US
    // keyboard, which kitty reports as the base-layout key.
    uint32_t base = param(p, 0, 2, 0);
    if ((mods & (SHIFT_CTRL | SHIFT_ALT)) && code >= 0x80 && base >= 0x20 && base < 0x7F) code = base;
    KeyReport r{code, param(p, 0, 1, 0), mods, capsLockOf(param(p, 1, 0, 1)), text, textCount};
    reportedKey(ctx, r);
}

// ---------------------------------------------------------------------------
// Legacy function and cursor keys

void tildeKey(const Context& ctx, uint32_t n, ShiftState mods) {
    switch (n) {
    case 1: case 7: emitKey(ctx, greyKey(CursorKey::Home, mods)); return;
    case 4: case 8: emitKey(ctx, greyKey(CursorKey::End, mods)); return;
    case 2: emitKey(ctx, greyKey(CursorKey::Ins, mods)); return;
    case 3: emitKey(ctx, greyKey(CursorKey::Del, mods)); return;
    case 5: emitKey(ctx, greyKey(CursorKey::PgUp, mods)); return;
    case 6: emitKey(ctx, greyKey(CursorKey::PgDn, mods)); return;
    case 11: case 12: case 13: case 14: case 15:
        emitKey(ctx, functionKey(static_cast<int>(n - 10), mods));
        return;
    case 17: case 18: case 19: case 20: case 21:
        emitKey(ctx, functionKey(static_cast<int>(n - 11), mods));
        return;
    case 23: case 24: emitKey(ctx, functionKey(static_cast<int>(n - 12), mods)); return;
    case KP_BEGIN: emitKey(ctx, padCursorKey(CursorKey::Center, mods)); return;
    default: break;
    }
    // Shift-F3 to Shift-F10 of the console and rxvt (whose Shift-F1 and F2
    // send F11 and F12).
    static constexpr uint8_t SHIFTED_F[] = {25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 8; ++i)
        if (n == SHIFTED_F[i]) emitKey(ctx, functionKey(3 + i, mods | SHIFT_LEFT));
}

void cursorFinal(const Context& ctx, uint8_t final, ShiftState mods) {
    switch (final) {
    case 'A': emitKey(ctx, greyKey(CursorKey::Up, mods)); return;
    case 'B': emitKey(ctx, greyKey(CursorKey::Down, mods)); return;
    case 'C': emitKey(ctx, greyKey(CursorKey::Right, mods)); return;
    case 'D': emitKey(ctx, greyKey(CursorKey::Left, mods)); return;
    case 'H': emitKey(ctx, greyKey(CursorKey::Home, mods)); return;
    case 'F': emitKey(ctx, greyKey(CursorKey::End, mods)); return;
    case 'E': emitKey(ctx, padCursorKey(CursorKey::Center, mods)); return;
    case 'P': emitKey(ctx, functionKey(1, mods)); return;
    case 'Q': emitKey(ctx, functionKey(2, mods)); return;
    case 'R': emitKey(ctx, functionKey(3, mods)); return;
    case 'S': emitKey(ctx, functionKey(4, mods)); return;
    default: return;
    }
}

void reply(const Context& ctx, const Params& p, uint8_t final) {
    if (p.marker == '?' && !p.intermediate && final == 'u')
        emitReply(ctx, DecodedKind::KittyFlagsReply, static_cast<uint16_t>(param(p, 0, 0, 0) & 0xFFFF));
    else if (p.marker == '?' && !p.intermediate && final == 'c')
        emitReply(ctx, DecodedKind::DeviceAttributes, static_cast<uint16_t>(param(p, 0, 0, 0) & 0xFFFF));
    else if (p.marker == '>' && !p.intermediate && final == 'c')
        emitReply(ctx, DecodedKind::TerminalId, static_cast<uint16_t>(param(p, 0, 0, 0) & 0xFFFF));
    else if (p.marker == '>' && !p.intermediate && final == 'm' && param(p, 0, 0, 0) == 4)
        emitReply(ctx, DecodedKind::ModifyKeysReply, static_cast<uint16_t>(param(p, 1, 0, 0) & 0xFFFF));
    else
        emitReply(ctx, DecodedKind::OtherReply, 0);
}

void csiSequence(const Context& ctx, const uint8_t* paramBytes, size_t length, uint8_t final) {
    Params p = parseParams(paramBytes, length);
    if (p.marker != 0) {
        reply(ctx, p, final);
        return;
    }
    if (p.malformed || p.intermediate) return;
    // kitty reports repeats as :2 and releases as :3 after the modifiers.
    if (param(p, 1, 1, 1) == 3) return;
    ShiftState mods = static_cast<ShiftState>(modsOf(param(p, 1, 0, 1)));
    uint32_t first = param(p, 0, 0, 1);
    switch (final) {
    case '~':
        if (first == 27) {
            KeyReport r{param(p, 2, 0, 0), 0, mods, false, nullptr, 0};
            reportedKey(ctx, r);
        } else if (first == 200) {
            // A start marker inside a paste is pasted text, dropped: the
            // paste goes on as one.
            if (!ctx.decoder.inPaste) ctx.decoder.pasteStartDue = true;
            ctx.decoder.inPaste = true;
            ctx.decoder.afterEsc = false;
            ctx.decoder.pasteAfterCr = false;
        } else {
            tildeKey(ctx, first, mods);
        }
        return;
    case 'u': csiU(ctx, p, mods); return;
    case 'Z': emitKey(ctx, charKey(0x09, mods | SHIFT_LEFT)); return;
    // rxvt marks Ctrl and Shift-Ctrl in the final byte: CSI 5 ^, CSI 5 @;
    // its Shift-arrows are CSI a..d.
    case '^': tildeKey(ctx, first, mods | SHIFT_CTRL); return;
    case '@': tildeKey(ctx, first, mods | SHIFT_CTRL | SHIFT_LEFT); return;
    case 'a': case 'b': case 'c': case 'd':
        cursorFinal(ctx, static_cast<uint8_t>(final - 0x20), mods | SHIFT_LEFT);
        return;
    case 'G':
        if (ctx.decoder.settings.linuxConsole) emitKey(ctx, padCursorKey(CursorKey::Center, mods));
        return;
    case 'P':
        // The console's Pause key is CSI P alone; with parameters it is
        // another terminal's F1 with modifiers (TERM=linux over ssh, in tmux).
        if (ctx.decoder.settings.linuxConsole && length == 0) return;
        break;
    case 'R':
        // A cursor position report has the same shape; F3 always has row 1.
        if (first != 1) {
            emitReply(ctx, DecodedKind::OtherReply, 0);
            return;
        }
        break;
    case 'I':
    case 'O': emitReply(ctx, DecodedKind::OtherReply, 0); return;  // focus reports
    default: break;
    }
    cursorFinal(ctx, final, mods);
}

bool isFinal(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

Step parseCsi(const Context& ctx, const uint8_t* b, size_t n) {
    if (n < 3) return NEED_MORE;
    if (b[2] == '[') {  // the console's F1-F5: ESC [ [ A..E
        if (n < 4) return NEED_MORE;
        if (b[3] >= 'A' && b[3] <= 'E') emitKey(ctx, functionKey(b[3] - 'A' + 1, 0));
        return taken(b[3] >= 0x20 && b[3] <= 0x7E ? 4 : 3);
    }
    bool digitsOnly = true;
    for (size_t i = 2; i < n; ++i) {
        if (isFinal(b[i])) {
            csiSequence(ctx, b + 2, i - 2, b[i]);
            return taken(i + 1);
        }
        // rxvt's Shift marks a tilde key with '$' in place of '~'. Replies
        // use '$' too, but always after a private marker or a ';'.
        if (b[i] == '$' && digitsOnly && i > 2) {
            tildeKey(ctx, param(parseParams(b + 2, i - 2), 0, 0, 0), SHIFT_LEFT);
            return taken(i + 1);
        }
        digitsOnly = digitsOnly && b[i] >= '0' && b[i] <= '9';
        if (b[i] < 0x20 || b[i] > 0x3F) {
            // Not a sequence after all: ESC [ alone is Alt-[; a broken one is dropped.
            if (i == 2) emitKey(ctx, charKey('[', SHIFT_ALT));
            return taken(i);
        }
    }
    return NEED_MORE;
}

void ss3Final(const Context& ctx, uint8_t final, ShiftState mods) {
    if (ctx.decoder.settings.linuxConsole && !ctx.decoder.settings.numericPad) {
        // The console's application keypad: the same codes whatever the Num
        // Lock state, and its Num Lock key sends SS3 P without toggling.
        bool numLock = ctx.decoder.numLock;
        if (final >= 'p' && final <= 'y') {
            emitKey(ctx, padDigitKey(static_cast<uint8_t>('0' + final - 'p'), numLock, mods));
            return;
        }
        switch (final) {
        case 'n': emitKey(ctx, padDigitKey('.', numLock, mods)); return;
        case 'l': emitKey(ctx, padSymbolKey('+', mods)); return;
        case 'S': emitKey(ctx, padSymbolKey('-', mods)); return;
        case 'R': emitKey(ctx, padSymbolKey('*', mods)); return;
        case 'Q': emitKey(ctx, padSymbolKey('/', mods)); return;
        case 'M': emitKey(ctx, padSymbolKey('\r', mods)); return;
        case 'P': ctx.decoder.numLock = !ctx.decoder.numLock; return;
        default: break;
        }
    } else {
        // xterm's application keypad, sent while Num Lock is on; rxvt's and
        // mlterm's send the same codes for the pad's cursor keys, with Num
        // Lock off.
        bool digits = !ctx.decoder.settings.rxvtPad;
        if (final >= 'p' && final <= 'y') {
            emitKey(ctx, padDigitKey(static_cast<uint8_t>('0' + final - 'p'), digits, mods));
            return;
        }
        switch (final) {
        case 'n': emitKey(ctx, padDigitKey('.', digits, mods)); return;
        case 'j': emitKey(ctx, padSymbolKey('*', mods)); return;
        case 'k': emitKey(ctx, padSymbolKey('+', mods)); return;
        case 'l': emitKey(ctx, charKey(',', mods)); return;
        case 'm': emitKey(ctx, padSymbolKey('-', mods)); return;
        case 'o': emitKey(ctx, padSymbolKey('/', mods)); return;
        case 'M': emitKey(ctx, padSymbolKey('\r', mods)); return;
        case 'X': emitKey(ctx, charKey('=', mods)); return;
        case 'a': case 'b': case 'c': case 'd':  // rxvt's Ctrl-arrows
            cursorFinal(ctx, static_cast<uint8_t>(final - 0x20), mods | SHIFT_CTRL);
            return;
        default: break;
        }
    }
    cursorFinal(ctx, final, mods);
}

Step parseSs3(const Context& ctx, const uint8_t* b, size_t n) {
    size_t i = 2;
    uint32_t m = 0;
    // Old xterm puts the modifier between SS3 and the final: SS3 5 x;
    // mlterm's pad gives it as the second of two: SS3 0 ; 5 r.
    for (; i < n && ((b[i] >= '0' && b[i] <= '9') || (b[i] == ';' && i > 2)); ++i)
        m = b[i] == ';' ? 0 : m >= VALUE_LIMIT ? m : m * 10 + (b[i] - '0');
    if (i == n) return NEED_MORE;
    if (!isFinal(b[i])) {
        if (i == 2) emitKey(ctx, charKey('O', SHIFT_ALT));
        return taken(i);
    }
    ss3Final(ctx, b[i], modsOf(m));
    return taken(i + 1);
}

// OSC strings (colour and other replies) end at BEL or ST; none is a key.
Step parseOsc(const uint8_t* b, size_t n) {
    for (size_t i = 2; i < n; ++i) {
        if (b[i] == 0x07) return taken(i + 1);
        if (b[i] == ESC) {
            if (i + 1 == n) return NEED_MORE;
            return taken(b[i + 1] == '\\' ? i + 2 : i);
        }
    }
    return NEED_MORE;
}

// ESC followed by a control code: Alt with Ctrl and the key of that code.
PcKey altControlKey(uint8_t code, bool eraseIsCtrlH) {
    const ShiftState ctrlAlt = SHIFT_CTRL | SHIFT_ALT;
    switch (code) {
    case 0x7F: return charKey(0x08, SHIFT_ALT);
    case 0x08: return eraseIsCtrlH ? charKey(0x08, SHIFT_ALT) : charKey('h', ctrlAlt);
    case 0x09: return charKey(0x09, SHIFT_ALT);
    case 0x0A:
    case 0x0D: return charKey(0x0D, SHIFT_ALT);
    case 0x00: return charKey(' ', ctrlAlt);
    case 0x1C: return charKey('\\', ctrlAlt);
    case 0x1D: return charKey(']', ctrlAlt);
    case 0x1E: return charKey('6', ctrlAlt);
    case 0x1F: return charKey('-', ctrlAlt);
    default: return charKey(static_cast<uint8_t>('a' + code - 1), ctrlAlt);
    }
}

Step parseEscape(const Context& ctx, const uint8_t* b, size_t n) {
    if (n < 2) return NEED_MORE;
    uint8_t c = b[1];
    switch (c) {
    case '[': return parseCsi(ctx, b, n);
    case 'O': return parseSs3(ctx, b, n);
    case ']': return parseOsc(b, n);
    default: break;
    }
    // Esc pressed just before another key whose bytes begin with ESC (F2,
    // F10, the arrows, Esc again) is a key of its own: two keys that came
    // close together, not Alt with the second; nothing the editor does
    // needs Alt with those keys. So is Esc before a character outside
    // ASCII, which has no Alt code on the PC.
    // Esc and a digit that came together are the digit's stand-in too,
    // however quickly the two were typed, not Alt with the digit.
    if (c == ESC || c >= 0x80 || standInAfterEsc(charKey(c, 0).key, 0).valid) {
        emitKey(ctx, charKey(0x1B, 0));
        return taken(1);
    }
    if (c < 0x20 || c == 0x7F) {
        emitKey(ctx, altControlKey(c, ctx.decoder.settings.eraseIsCtrlH));
        return taken(2);
    }
    emitKey(ctx, charKey(c, SHIFT_ALT));
    return taken(2);
}

Step parseTyped(const Context& ctx, const uint8_t* b, size_t n) {
    uint8_t c = b[0];
    if (c == ESC) return parseEscape(ctx, b, n);
    if (c >= 0x80) return parseUtf8(ctx, b, n);
    if (c == 0x7F) {
        emitKey(ctx, charKey(0x08, 0));
    } else if (c < 0x20) {
        emitKey(ctx, controlCodeKey(c, ctx.decoder.settings.eraseIsCtrlH));
    } else if (c >= '0' && c <= '9' && ctx.decoder.settings.padDigitsAsText && !ctx.decoder.afterEsc) {
        // Maybe the pad's; after an Esc the top row's stand-in wins.
        emitKey(ctx, padDigitKey(c, true, 0));
    } else {
        emitKey(ctx, charKey(c, 0));
    }
    return taken(1);
}

void ignoreEvent(const DecodedEvent&, void*) {}

// Inside a paste every byte is text: line ends become Enter, tabs stay, and
// other control codes are dropped, so that pasting can never run a command.
// Escape sequences in the pasted text (colours copied along with it) are
// dropped whole.
Step parsePasted(const Context& ctx, const uint8_t* b, size_t n) {
    static constexpr uint8_t PASTE_END[] = {ESC, '[', '2', '0', '1', '~'};
    KeyDecoder& d = ctx.decoder;
    uint8_t c = b[0];
    if (c == ESC) {
        size_t matched = 1;
        while (matched < n && matched < sizeof PASTE_END && b[matched] == PASTE_END[matched]) ++matched;
        if (matched == sizeof PASTE_END) {
            d.inPaste = false;
            return taken(sizeof PASTE_END);
        }
        if (matched < n) {
            // What is dropped starts nothing: the paste still starts with
            // its first key of text.
            const bool startDue = d.pasteStartDue;
            Context muted{d, ignoreEvent, nullptr};
            const Step step = parseEscape(muted, b, n);
            d.pasteStartDue = startDue;
            return step;
        }
        return NEED_MORE;
    }
    bool afterCr = d.pasteAfterCr;
    d.pasteAfterCr = c == '\r';
    if (c == '\r' || (c == '\n' && !afterCr)) {
        emitKey(ctx, charKey(0x0D, 0));
        return taken(1);
    }
    if (c >= 0x80) return parseUtf8(ctx, b, n);
    if (c == '\t') emitKey(ctx, charKey(0x09, 0));
    else if (c >= 0x20 && c < 0x7F) emitKey(ctx, charKey(c, 0));
    return taken(1);
}

// Decodes as many complete items from the front of the pending bytes as
// there are; what remains is a prefix waiting for more.
void drainPending(const Context& ctx) {
    KeyDecoder& d = ctx.decoder;
    while (d.pendingLength > 0) {
        Step step = d.inPaste ? parsePasted(ctx, d.pending, d.pendingLength)
                              : parseTyped(ctx, d.pending, d.pendingLength);
        if (!step.complete) {
            if (d.pendingLength == CAPACITY) {
                // Longer than any key or reply we know: drop it up to its end.
                if (d.pending[1] == ']') d.discardingString = true;
                else d.discarding = true;
                d.pendingLength = 0;
            }
            return;
        }
        size_t rest = d.pendingLength - step.consumed;
        std::memmove(d.pending, d.pending + step.consumed, rest);
        d.pendingLength = static_cast<uint8_t>(rest);
    }
}

// While an overlong item is dropped: true when `c` was part of it.
bool swallowed(KeyDecoder& d, uint8_t c) {
    if (d.discardingString) {
        if (d.stringEscape) {
            d.discardingString = d.stringEscape = false;
            if (c == '\\') return true;
            d.pending[0] = ESC;  // a new sequence begins
            d.pendingLength = 1;
            return false;
        }
        if (c == ESC) d.stringEscape = true;
        else if (c == 0x07) d.discardingString = false;
        return true;
    }
    if (d.discarding) {
        if (c >= 0x20 && c <= 0x3F) return true;
        d.discarding = false;
        return isFinal(c);
    }
    return false;
}

// What a prefix left waiting must have been: ESC alone is the Esc key, and
// ESC with one more byte that could have begun a sequence is Alt with it.
void resolvePrefix(const Context& ctx) {
    KeyDecoder& d = ctx.decoder;
    const uint8_t* b = d.pending;
    size_t n = d.pendingLength;
    if (b[0] != ESC) return;  // a partial UTF-8 character: dropped
    if (n == 1) emitKey(ctx, charKey(0x1B, 0));
    else if (n == 2 && b[1] == ESC) emitKey(ctx, charKey(0x1B, SHIFT_ALT));
    else if (n == 2 && (b[1] == '[' || b[1] == 'O' || b[1] == ']')) emitKey(ctx, charKey(b[1], SHIFT_ALT));
}

}  // namespace

void initDecoder(KeyDecoder& decoder, DecoderSettings settings) {
    decoder = {};
    decoder.settings = settings;
}

void feedDecoder(KeyDecoder& decoder, const uint8_t* bytes, size_t count, DecodedSink sink, void* context) {
    Context ctx{decoder, sink, context};
    for (size_t i = 0; i < count; ++i) {
        if (swallowed(decoder, bytes[i])) continue;
        decoder.pending[decoder.pendingLength++] = bytes[i];
        drainPending(ctx);
    }
}

bool decoderWaiting(const KeyDecoder& decoder) {
    return decoder.pendingLength > 0 || decoder.discarding || decoder.discardingString;
}

bool decoderInPaste(const KeyDecoder& decoder) { return decoder.inPaste; }

void expireDecoder(KeyDecoder& decoder, DecodedSink sink, void* context) {
    Context ctx{decoder, sink, context};
    decoder.discarding = decoder.discardingString = decoder.stringEscape = false;
    // A paste whose end marker never came ends here; what it left of a
    // marker is dropped.
    if (decoder.inPaste) {
        decoder.inPaste = decoder.pasteStartDue = false;
        decoder.pendingLength = 0;
        return;
    }
    if (decoder.pendingLength == 0) return;
    resolvePrefix(ctx);
    decoder.pendingLength = 0;
}

void setDecoderNumLock(KeyDecoder& decoder, bool on) { decoder.numLock = on; }

bool decoderNumLock(const KeyDecoder& decoder) { return decoder.numLock; }

bool decoderAfterEsc(const KeyDecoder& decoder) { return decoder.afterEsc; }

void expireStandIn(KeyDecoder& decoder) { decoder.afterEsc = false; }
