// What the program says to its terminal at start and on every way out, and
// how it learns which key protocol the terminal speaks.
//
// At start the program asks, in one write, for the kitty keyboard protocol's
// flags (CSI ? u), xterm's modifyOtherKeys level (CSI ? 4 m), the secondary
// device attributes (CSI > c, which name the terminal) and last the primary
// device attributes (CSI c), which every terminal answers. Terminals answer
// in order and ignore what they do not know. A kitty reply before the
// attributes means the protocol is there; attributes first mean it is not,
// and xterm's modifyOtherKeys is asked for instead (terminals that do not
// know it ignore it). A terminal that answers neither within the wait gets
// modifyOtherKeys for the time being; answers that come later still count
// (a terminal that is itself just starting, or one at the far end of a slow
// line, answers late). See https://sw.kovidgoyal.net/kitty/keyboard-protocol/
// and xterm's ctlseqs.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/key_tables.h"

enum class KeyProtocol : uint8_t {
    Legacy,           // the Linux console: its application keypad only
    Kitty,            // kitty keyboard protocol, flags pushed
    ModifyOtherKeys,  // xterm modifyOtherKeys level 2
};

// Disambiguate (1), alternate keys (4), all keys as escape codes (8) and
// associated text (16): Shift-Ctrl-letter differs from Ctrl-letter, keypad
// keys differ from the grey block and the top row, and typed text arrives
// as the characters the layout produced.
inline constexpr int KITTY_FLAGS = 1 | 4 | 8 | 16;

inline constexpr char PROTOCOL_QUERY[] = "\x1b[?u\x1b[?4m\x1b[>c\x1b[c";

// Terminals whose keys are read in ways of their own, told apart by the
// first number of their secondary device attributes (CSI > Pp ; Pv ; Pc c)
// or, until that answer comes, by TERM.
enum class TerminalKind : uint8_t {
    Unknown,
    Xterm,   // 41
    Rxvt,    // rxvt-unicode 85, rxvt 82; TERM rxvt*
    Mlterm,  // 24; TERM mlterm*
    Vte,     // 65: GNOME Terminal, xfce4-terminal and the others on VTE
    Screen,  // 83: GNU screen, which answers for itself whatever runs it
};

// What a kind of terminal does with the keys, as measured (rxvt-unicode
// 9.30, mlterm 3.9.0, VTE 0.70 in xfce4-terminal 1.0.4, xterm 379, screen
// 4.9.0):
struct TerminalTraits {
    // Its application keypad sends SS3 p..y for the pad's arrows, Home,
    // PgUp and the rest with Num Lock off: the very codes xterm sends for
    // the pad's digits. Not asked for there, and read as those keys if sent.
    bool rxvtPad;
    // With Num Lock on its pad types the top row's digits in every mode, so
    // a digit may be the pad's.
    bool padDigitsAsText;
    // It says nothing to CSI ? 4 m but does (1) or does not (-1) honour
    // modifyOtherKeys; 0: not known.
    int8_t modifyOtherKeys;
};

TerminalKind terminalKindFromAttributes(uint16_t firstParameter);
TerminalKind terminalKindFromName(const char* term);
TerminalTraits terminalTraits(TerminalKind kind);
// The decoder's settings for that kind of terminal, over `settings`.
DecoderSettings settingsFor(TerminalKind kind, DecoderSettings settings);

// How long to wait for the answers to PROTOCOL_QUERY before deciding.
inline constexpr int PROBE_WAIT_MS = 150;

struct ProtocolProbe {
    bool kittyReplied;
    bool modifyKeysReplied;  // the terminal answered CSI ? 4 m
    bool finished;  // the device attributes came: nothing more to wait for
};

// Takes one decoded event that came while the probe waits; keys are not
// its business and change nothing.
void probeEvent(ProtocolProbe& probe, const DecodedEvent& event);
// The protocol to turn on, once the probe has finished or its wait is over.
KeyProtocol probeResult(const ProtocolProbe& probe);

struct TerminalModes {
    bool alternateScreen;  // the editor; the key viewer stays on the normal screen
    KeyProtocol protocol;
    bool protocolOn = true;  // false while the terminal's answers are awaited
    bool applicationKeypad = true;  // asked for with modifyOtherKeys
};

// Sent before the probe: alternate screen, cursor hidden, bracketed paste.
std::string enterSequence(const TerminalModes& modes);
// Sent after the probe: the key protocol on, and for modifyOtherKeys the
// application keypad unless `applicationKeypad` is false.
std::string protocolSequence(KeyProtocol protocol, bool applicationKeypad = true);
// Turns the key protocol off again.
std::string protocolOffSequence(KeyProtocol protocol, bool applicationKeypad = true);
// Undoes both, in reverse order: key protocol (when on), paste, cursor
// shape, colours, cursor shown, normal screen back.
std::string exitSequence(const TerminalModes& modes);

// How keys are coded, as far as the terminal has shown it: the protocol
// turned on, unless the terminal is known to ignore it or did not say.
enum class KeysInEffect : uint8_t {
    LinuxConsole,
    Kitty,
    ModifyOtherKeys,         // the terminal answered for it, or is known to honour it
    Legacy,                  // the terminal ignores modifyOtherKeys
    ModifyOtherKeysUnknown,  // asked for; the terminal did not say
};
KeysInEffect keysInEffect(KeyProtocol protocol, bool modifyKeysReplied, TerminalKind kind);
const char* keysInEffectName(KeysInEffect keys);

// The PC shift flags for the Linux console's shift state (TIOCLINUX
// subcode 6: 0x01 Shift, 0x02 AltGr, 0x04 Ctrl, 0x08 Alt, 0x10/0x20 left and
// right Shift, 0x40/0x80 left and right Ctrl, the last four only with a
// keymap that uses them).
ShiftState linuxShiftFlags(uint8_t kernelState);
// The flags of a key from the Linux console, whose bytes carry no modifiers
// but whose keyboard state (linuxShiftFlags) is read right after the key.
// A bare control code that the decoder had to take for Shift-Ctrl-letter is
// plain Ctrl-letter when the keyboard shows neither Shift nor Alt down, as
// on a PC.
ShiftState consoleKeyShift(KeyEvent key, ShiftState decoded, ShiftState keyboard);
// The whole key from the Linux console: the flags of consoleKeyShift, and
// the code of the cursor, pad and function keys with the Ctrl, Alt or Shift
// that the keyboard shows, since the console sends the same bytes for PgUp
// and Ctrl-PgUp, F1 and Ctrl-F1, and F11 and F12 for Shift-F1 and Shift-F2.
PcKey consoleKey(KeyEvent key, ShiftState decoded, ShiftState keyboard);

// True when the terminal name says it is the Linux virtual console.
bool isLinuxConsoleName(const char* term);
// True when COLORTERM says the terminal draws 24-bit colour.
bool saysTrueColour(const char* colorterm);
