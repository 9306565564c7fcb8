/*
 * Turns what the terminal says about itself into decisions and escape strings, with no I/O and no
 * state of its own. A terminal kind, taken from TERM and then from the device attributes, selects
 * traits that shape the decoder's settings and the report of the keys in effect. Probe replies
 * collect in a ProtocolProbe that the caller owns, and its result picks the protocol to turn on.
 * The session writes the strings, and the last functions merge the Linux console's keyboard state
 * into decoded keys.
 */
#include "console/terminal/terminal_modes.h"

#include <cstring>

// A number not listed gives Unknown, which in learnTerminal also replaces a kind guessed from
// TERM.
TerminalKind terminalKindFromAttributes(uint16_t firstParameter) {
    switch (firstParameter) {
    case 41: return TerminalKind::Xterm;
    case 82:
    case 85: return TerminalKind::Rxvt;
    case 24: return TerminalKind::Mlterm;
    case 65: return TerminalKind::Vte;
    case 83: return TerminalKind::Screen;
    default: return TerminalKind::Unknown;
    }
}

// Matches prefixes, so "rxvt-unicode-256color" is Rxvt too.
TerminalKind terminalKindFromName(const char* term) {
    if (term == nullptr) return TerminalKind::Unknown;
    if (std::strncmp(term, "rxvt", 4) == 0) return TerminalKind::Rxvt;
    if (std::strncmp(term, "mlterm", 6) == 0) return TerminalKind::Mlterm;
    return TerminalKind::Unknown;
}

TerminalTraits terminalTraits(TerminalKind kind) {
    switch (kind) {
    case TerminalKind::Rxvt: return {true, true, -1};
    case TerminalKind::Mlterm: return {true, true, 1};
    case TerminalKind::Vte: return {false, true, -1};
    case TerminalKind::Screen: return {false, false, -1};
    case TerminalKind::Xterm:
    case TerminalKind::Unknown: break;
    }
    return {false, false, 0};
}

// Both fields are assigned even when false, so an answer of 41 clears what a TERM of rxvt had set;
// the other settings pass through.
DecoderSettings settingsFor(TerminalKind kind, DecoderSettings settings) {
    TerminalTraits traits = terminalTraits(kind);
    settings.rxvtPad = traits.rxvtPad;
    settings.padDigitsAsText = traits.padDigitsAsText;
    return settings;
}

void probeEvent(ProtocolProbe& probe, const DecodedEvent& event) {
    // The attributes close the probe: a kitty reply after them no longer counts.
    if (probe.finished) return;
    if (event.kind == DecodedKind::KittyFlagsReply) probe.kittyReplied = true;
    if (event.kind == DecodedKind::ModifyKeysReply) probe.modifyKeysReplied = true;
    if (event.kind == DecodedKind::DeviceAttributes) probe.finished = true;
}

KeyProtocol probeResult(const ProtocolProbe& probe) {
    // A kitty reply wins even when modifyOtherKeys was answered as well; silence gives
    // ModifyOtherKeys.
    return probe.kittyReplied ? KeyProtocol::Kitty : KeyProtocol::ModifyOtherKeys;
}

std::string enterSequence(const TerminalModes& modes) {
    std::string s;
    if (modes.alternateScreen) s += "\x1b[?1049h\x1b[?25l";
    s += "\x1b[?2004h";
    return s;
}

std::string protocolSequence(KeyProtocol protocol, bool applicationKeypad) {
    switch (protocol) {
    case KeyProtocol::Kitty: return "\x1b[>" + std::to_string(KITTY_FLAGS) + "u";
    // With xterm's Num Lock handling (mode 1035) off, the application
    // keypad (ESC =) sends the pad's own codes, so that its digits differ
    // from the top row's.
    case KeyProtocol::ModifyOtherKeys:
        return applicationKeypad ? "\x1b[>4;2m\x1b[?1035l\x1b=" : "\x1b[>4;2m";
    // The console's application keypad sends its own codes for the pad.
    case KeyProtocol::Legacy: return "\x1b=";
    }
    return "";
}

// Pass the same applicationKeypad as when turning on: with false, mode 1035 and the keypad would
// stay as protocolSequence left them.
std::string protocolOffSequence(KeyProtocol protocol, bool applicationKeypad) {
    // CSI > 4 m puts modifyOtherKeys back to the terminal's own setting.
    switch (protocol) {
    case KeyProtocol::Kitty: return "\x1b[<u";
    case KeyProtocol::ModifyOtherKeys: return applicationKeypad ? "\x1b[>4m\x1b[?1035h\x1b>" : "\x1b[>4m";
    case KeyProtocol::Legacy: return "\x1b>";
    }
    return "";
}

// The session stores this ahead of time for its signal-safe restore, so it must be rebuilt
// whenever the modes change, and it is cut at 128 bytes there.
std::string exitSequence(const TerminalModes& modes) {
    // kitty keeps one flag stack per screen: pop before leaving the
    // alternate screen.
    std::string s = modes.protocolOn ? protocolOffSequence(modes.protocol, modes.applicationKeypad) : std::string();
    s += "\x1b[?2004l";
    // Without the alternate screen enterSequence never hid the cursor, so there is nothing more to
    // undo.
    if (!modes.alternateScreen) return s;
    // The Linux console knows no cursor styles and keeps no second screen:
    // it is cleared instead, as the editor leaves nothing of its own behind.
    if (modes.protocol == KeyProtocol::Legacy)
        s += "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";
    else
        s += "\x1b[0 q\x1b[0m\x1b[?25h\x1b[?1049l";
    return s;
}

KeysInEffect keysInEffect(KeyProtocol protocol, bool modifyKeysReplied, TerminalKind kind) {
    switch (protocol) {
    case KeyProtocol::Legacy: return KeysInEffect::LinuxConsole;
    case KeyProtocol::Kitty: return KeysInEffect::Kitty;
    case KeyProtocol::ModifyOtherKeys: break;
    }
    int honoured = terminalTraits(kind).modifyOtherKeys;
    // A reply outranks the table: Vte (-1) that answered counts as ModifyOtherKeys, a silent one
    // as Legacy.
    if (modifyKeysReplied || honoured > 0) return KeysInEffect::ModifyOtherKeys;
    return honoured < 0 ? KeysInEffect::Legacy : KeysInEffect::ModifyOtherKeysUnknown;
}

const char* keysInEffectName(KeysInEffect keys) {
    switch (keys) {
    case KeysInEffect::LinuxConsole: return "Linux console";
    case KeysInEffect::Kitty: return "kitty keyboard protocol";
    case KeysInEffect::ModifyOtherKeys: return "xterm modifyOtherKeys";
    case KeysInEffect::Legacy: return "legacy keys";
    case KeysInEffect::ModifyOtherKeysUnknown: return "modifyOtherKeys, unconfirmed";
    }
    return "";
}

ShiftState linuxShiftFlags(uint8_t kernelState) {
    ShiftState flags = 0;
    // The sided bits win over plain Shift: 0x21 gives SHIFT_RIGHT alone, 0x01 gives SHIFT_LEFT.
    if (kernelState & 0x30) {
        if (kernelState & 0x10) flags |= SHIFT_LEFT;
        if (kernelState & 0x20) flags |= SHIFT_RIGHT;
    } else if (kernelState & 0x01) {
        flags |= SHIFT_LEFT;
    }
    if (kernelState & (0x04 | 0x40 | 0x80)) flags |= SHIFT_CTRL;
    if (kernelState & 0x08) flags |= SHIFT_ALT;
    return flags;
}

ShiftState consoleKeyShift(KeyEvent key, ShiftState decoded, ShiftState keyboard) {
    constexpr ShiftState SHIFTS = SHIFT_LEFT | SHIFT_RIGHT;
    const bool guessedShiftCtrl = key.ch != 0 && key.ch < 0x20 && (decoded & SHIFT_CTRL) && (decoded & SHIFTS);
    // Code 0x01 decoded as Shift-Ctrl with only Ctrl held loses its Shift flags; with Shift or Alt
    // held it keeps them.
    if (guessedShiftCtrl && !(keyboard & (SHIFTS | SHIFT_ALT))) decoded &= static_cast<ShiftState>(~SHIFTS);
    return static_cast<ShiftState>(decoded | keyboard);
}

PcKey consoleKey(KeyEvent key, ShiftState decoded, ShiftState keyboard) {
    constexpr ShiftState SHIFTS = SHIFT_LEFT | SHIFT_RIGHT;
    ShiftState shift = consoleKeyShift(key, decoded, keyboard);
    bool f11OrF12 = key.ch == 0x00 && (key.scan == 0x85 || key.scan == 0x86);
    // Scan 0x85 becomes F1 and 0x86 F2, but only when Shift comes from the keyboard alone; Shift
    // already decoded leaves F11 and F12 as they are.
    if (f11OrF12 && (shift & SHIFTS) && !(decoded & SHIFTS))
        key = functionKey(key.scan - 0x85 + 1, 0).key;
    if (shift & (SHIFT_CTRL | SHIFT_ALT | SHIFTS)) {
        PcKey modified = withModifiers(key, shift);
        // Only the key code is taken from withModifiers; the flags stay the merged ones.
        return {true, modified.key, shift};
    }
    return {true, key, shift};
}

bool isLinuxConsoleName(const char* term) {
    return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

// The match is exact and case-sensitive: "TrueColor" gives false.
bool saysTrueColour(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}
