// Terminal input bytes to PC key events: a pure, table-driven decoder.
//
// It knows the legacy VT/xterm sequences, xterm's modifyOtherKeys form
// (CSI 27 ; mods ; code ~), the kitty keyboard protocol (CSI code ; mods u and
// its legacy-style forms), the Linux console's function keys, bracketed
// paste and UTF-8 text, and turns each key into the scan code, character code
// and shift flags a PC keyboard would give. Replies to the terminal queries
// the program sends come out as replies, never as keys. Bytes of a sequence
// that could still grow are held until more bytes come or the caller says
// the wait is over (an Esc typed alone).
//
// What the keys become:
// - The grey cursor block (every legacy cursor, Home/End, PgUp/PgDn, Ins/Del
//   sequence) has character code 0xE0, or 0x00 with Alt; keys known to come
//   from the numeric pad (kitty's keypad codes, the pad's SS3 forms) have
//   0x00, or their digit with the pad's scan code while Num Lock is on. So
//   do plain digits from a terminal whose pad types them (padDigitsAsText).
// - Shift is reported as the left Shift (0x02); Ctrl 0x04, Alt 0x08.
// - A bare control code of one of the block command letters N Y B K H M O D P
//   is that letter with Ctrl and Shift, since the terminal cannot say whether
//   Shift was held; except CR, always Enter, and BS where the tty's erase
//   character is ^H. Alt with one of those letters, in any form, is the
//   Shift-Ctrl command too. LF is Enter, and so is kitty's Linefeed key.
// - Text outside ASCII is its code page 437 byte with scan code 0, or nothing
//   where code page 437 lacks it; malformed UTF-8 is dropped.
// - A digit right after Esc is the function key it stands for (1 is F1 ...
//   0 is F10), for terminals that keep those keys; the Esc is a key too.
//   The caller ends that chance (expireStandIn) once a longer pause passed.
// - Pasted text is typed, each key marked as pasted and the first key of
//   each paste as its start: line ends (CR, LF, CR LF) are one Enter each,
//   tabs stay, other control codes and escape sequences are dropped.
// - Combinations the PC has no code for (Ctrl-1), key releases, lone
//   modifier keys and unknown or overlong sequences give nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"

enum class DecodedKind : uint8_t {
    Key,                // key and shift are set
    KittyFlagsReply,    // CSI ? flags u; value = the flags
    DeviceAttributes,   // CSI ? … c, the primary device attributes reply
    TerminalId,         // CSI > Pp ; … c, the secondary attributes; value = Pp
    ModifyKeysReply,    // CSI > 4 ; Pv m, xterm's modifyOtherKeys; value = Pv
    OtherReply,         // any other report from the terminal; ignore
};

struct DecodedEvent {
    DecodedKind kind;
    KeyEvent key;
    ShiftState shift;
    uint16_t value;
};

// Settings the program learns about its terminal before decoding.
struct DecoderSettings {
    bool eraseIsCtrlH = false;  // the tty's erase character is ^H: 0x08 is Backspace
    bool linuxConsole = false;  // the Linux virtual console's own sequences
    bool numericPad = false;    // ... but its pad is not in application mode, so
                                // SS3 keys are another terminal's (xterm's)
    bool rxvtPad = false;       // SS3 p..y and SS3 n are the pad's keys with Num
                                // Lock off, as rxvt and mlterm send them, not
                                // xterm's pad digits
    bool padDigitsAsText = false;  // the pad's digits come as the top row's: a
                                   // plain digit gets the pad's scan code, so
                                   // that with Num Lock on the pad's arrows
                                   // still move the bars
};

struct KeyDecoder {
    DecoderSettings settings;
    uint8_t pending[96];   // an unfinished sequence or UTF-8 character
    uint8_t pendingLength;
    bool inPaste;          // between the bracketed-paste markers
    bool discarding;       // swallowing an overlong sequence up to its end
    bool discardingString; // swallowing an overlong string up to BEL or ST
    bool stringEscape;     // ... and its last byte was ESC
    bool pasteAfterCr;     // the last pasted byte was CR: an LF now ends no line
    bool pasteStartDue;    // the paste has given no key yet: the next starts it
    bool numLock;          // the Linux console's Num Lock, for its keypad codes
    bool afterEsc;         // the last key was Esc: a digit now stands for
                           // a function key (FUNCTION_STAND_INS)
};

void initDecoder(KeyDecoder& decoder, DecoderSettings settings);

// Called once per decoded event, in order.
using DecodedSink = void (*)(const DecodedEvent& event, void* context);

// Decodes `count` bytes, continuing whatever was pending.
void feedDecoder(KeyDecoder& decoder, const uint8_t* bytes, size_t count, DecodedSink sink,
                 void* context);
// True when bytes are held that a later byte could still complete, so the
// caller should wait briefly for more before calling expireDecoder().
bool decoderWaiting(const KeyDecoder& decoder);
// True between the bracketed-paste markers. A pause inside a paste (in the
// middle of its end marker, over a slow line) is no reason to end it, so the
// caller waits much longer there before calling expireDecoder().
bool decoderInPaste(const KeyDecoder& decoder);
// No more bytes came in time: a lone Esc becomes the Esc key, and any other
// held prefix is resolved as the keys it can only be. Inside a paste, the
// paste ends: its end marker is not coming, and the keys after it must not
// be taken for pasted text.
void expireDecoder(KeyDecoder& decoder, DecodedSink sink, void* context);
// The Linux console's application keypad sends the same codes whatever the
// Num Lock state, so the decoder keeps that state: seed it from the console
// at start; the console's Num Lock key (SS3 P) then toggles it.
void setDecoderNumLock(KeyDecoder& decoder, bool on);
// True after an Esc, while the next digit would stand for a function key.
bool decoderAfterEsc(const KeyDecoder& decoder);
// The pause after the Esc was too long: the next digit is a digit again.
void expireStandIn(KeyDecoder& decoder);
bool decoderNumLock(const KeyDecoder& decoder);
