// What the program says to its terminal at start and on every way out, and
// how it learns which key protocol the terminal speaks.
//
// At start the program asks for the kitty keyboard protocol's flags
// (CSI ? u) and then for the primary device attributes (CSI c), which every
// terminal answers. A kitty reply before the attributes means the protocol is
// there; attributes first mean it is not, and xterm's modifyOtherKeys is
// asked for instead (terminals that do not know it ignore it). A terminal
// that answers neither within the wait gets modifyOtherKeys for the time
// being; answers that come later still count (a terminal that is itself
// just starting, or one at the far end of a slow line, answers late). See
// https://sw.kovidgoyal.net/kitty/keyboard-protocol/ and xterm's ctlseqs.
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

inline constexpr char PROTOCOL_QUERY[] = "\x1b[?u\x1b[c";

// How long to wait for the answers to PROTOCOL_QUERY before deciding.
inline constexpr int PROBE_WAIT_MS = 150;

struct ProtocolProbe {
    bool kittyReplied;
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
};

// Sent before the probe: alternate screen, cursor hidden, bracketed paste.
std::string enterSequence(const TerminalModes& modes);
// Sent after the probe: the key protocol on (and for modifyOtherKeys the
// application keypad).
std::string protocolSequence(KeyProtocol protocol);
// Turns the key protocol off again.
std::string protocolOffSequence(KeyProtocol protocol);
// Undoes both, in reverse order: key protocol (when on), paste, cursor
// shape, colours, cursor shown, normal screen back.
std::string exitSequence(const TerminalModes& modes);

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
