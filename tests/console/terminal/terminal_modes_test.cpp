/*
 * Checks the terminal-mode functions by value alone: decoded events, identifiers and key states go
 * in, and a protocol, an escape string or a corrected key comes out, with no terminal opened. The
 * probe tests replay replies in a chosen order, because the order decides the protocol. The
 * sequence tests compare whole byte strings, so a changed order of modes fails as surely as a
 * missing one. The remaining tests walk tables or short lists of inputs. No state is shared
 * between tests.
 */
#include "console/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A reply carries no key, so scan code and character stay zero; the probe tests tell replies apart
// by kind alone.
DecodedEvent reply(DecodedKind kind) { return {kind, {0, 0}, 0, 0}; }
DecodedEvent key(uint8_t scan, uint8_t ch) { return {DecodedKind::Key, {scan, ch}, 0, 0}; }

// Runs the events through a fresh probe and asks for its result even if it never finished, which
// is the position of a caller whose wait ran out.
KeyProtocol probeWith(const std::vector<DecodedEvent>& events, bool* finished = nullptr) {
    ProtocolProbe probe{};
    // The loop does not stop once the probe has finished, so a reply arriving after the deciding
    // one is still delivered and must leave the result alone.
    for (const DecodedEvent& e : events) probeEvent(probe, e);
    if (finished) *finished = probe.finished;
    return probeResult(probe);
}

// Device attributes close the probe, since terminals that ignore the kitty query commonly still
// answer that one. A kitty reply therefore has to come first to count.
TEST(ProtocolProbe, KittyReplyBeforeAttributesMeansKitty) {
    bool finished = false;
    EXPECT_EQ(probeWith({reply(DecodedKind::KittyFlagsReply), reply(DecodedKind::DeviceAttributes)}, &finished),
              KeyProtocol::Kitty);
    EXPECT_TRUE(finished);
}

TEST(ProtocolProbe, AttributesFirstMeanNoKitty) {
    bool finished = false;
    // A kitty-style reply after the attributes is not an answer to our query.
    EXPECT_EQ(probeWith({reply(DecodedKind::DeviceAttributes), reply(DecodedKind::KittyFlagsReply)}, &finished),
              KeyProtocol::ModifyOtherKeys);
    EXPECT_TRUE(finished);
}

TEST(ProtocolProbe, SilenceOrKeysOnlyLeaveItWaitingAndThenModifyOtherKeys) {
    // Starts as true so that the false expected below can only have come from the probe.
    bool finished = true;
    EXPECT_EQ(probeWith({}, &finished), KeyProtocol::ModifyOtherKeys);
    EXPECT_FALSE(finished);
    EXPECT_EQ(probeWith({key(0x1E, 'a'), reply(DecodedKind::OtherReply)}, &finished), KeyProtocol::ModifyOtherKeys);
    EXPECT_FALSE(finished) << "keys typed ahead are not an answer";
    // A kitty reply with the attributes lost still turns kitty on.
    EXPECT_EQ(probeWith({reply(DecodedKind::KittyFlagsReply)}, &finished), KeyProtocol::Kitty);
}

TEST(TerminalModes, EnterAndExitAreMirrorImages) {
    TerminalModes editor{true, KeyProtocol::Kitty};
    // The key protocol is absent here because it depends on the probe's answer; protocolSequence
    // supplies it separately.
    EXPECT_EQ(enterSequence(editor), "\x1b[?1049h\x1b[?25l\x1b[?2004h");
    EXPECT_EQ(protocolSequence(KeyProtocol::Kitty), "\x1b[>29u");
    // The kitty stack belongs to the alternate screen: popped before leaving it.
    EXPECT_EQ(exitSequence(editor), "\x1b[<u\x1b[?2004l\x1b[0 q\x1b[0m\x1b[?25h\x1b[?1049l");

    TerminalModes xterm{true, KeyProtocol::ModifyOtherKeys};
    // Level 2 of modifyOtherKeys comes first, then xterm's special Num Lock and Alt modifiers go
    // off and the application keypad goes on. The exit string below has to reverse all three.
    EXPECT_EQ(protocolSequence(KeyProtocol::ModifyOtherKeys), "\x1b[>4;2m\x1b[?1035l\x1b=");
    EXPECT_EQ(exitSequence(xterm), "\x1b[>4m\x1b[?1035h\x1b>\x1b[?2004l\x1b[0 q\x1b[0m\x1b[?25h\x1b[?1049l");

    // Where the application keypad is not asked for, it is not undone.
    TerminalModes rxvt{true, KeyProtocol::ModifyOtherKeys, true, false};
    // Passing false drops both ?1035l and ESC =. The last field of the modes above must agree with
    // it, or the exit would send ?1035h and ESC > for modes that were never changed.
    EXPECT_EQ(protocolSequence(KeyProtocol::ModifyOtherKeys, false), "\x1b[>4;2m");
    EXPECT_EQ(exitSequence(rxvt), "\x1b[>4m\x1b[?2004l\x1b[0 q\x1b[0m\x1b[?25h\x1b[?1049l");

    TerminalModes console{true, KeyProtocol::Legacy};
    EXPECT_EQ(protocolSequence(KeyProtocol::Legacy), "\x1b=");
    // Here home and clear take the place of the cursor-shape reset. They follow the colour reset,
    // so the erased cells get the default colours.
    EXPECT_EQ(exitSequence(console), "\x1b>\x1b[?2004l\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l");
    EXPECT_EQ(exitSequence(console).find(" q"), std::string::npos) << "the console would print the q";

    // Without the alternate screen the cursor is never hidden and no colours are reset; just
    // bracketed paste and the key protocol are switched and undone.
    TerminalModes viewer{false, KeyProtocol::Kitty};
    EXPECT_EQ(enterSequence(viewer), "\x1b[?2004h");
    EXPECT_EQ(exitSequence(viewer), "\x1b[<u\x1b[?2004l");
}

TEST(TerminalModes, TerminalsAreToldApartByTheirAnswerOrTheirName) {
    // The number is the first one in the secondary attributes reply: "\x1b[>85;95;0c" gives 85,
    // hence Rxvt. Numbers that are not recognised give Unknown.
    const std::pair<uint16_t, TerminalKind> answers[] = {
        {41, TerminalKind::Xterm}, {85, TerminalKind::Rxvt}, {82, TerminalKind::Rxvt}, {24, TerminalKind::Mlterm},
        {65, TerminalKind::Vte},   {84, TerminalKind::Unknown}, {1, TerminalKind::Unknown}, {0, TerminalKind::Unknown},
    };
    for (auto [id, kind] : answers) EXPECT_EQ(terminalKindFromAttributes(id), kind) << id;
    // A name of xterm-256color proves nothing, because many other terminals use it too, so it
    // stays Unknown. The null pointer is what getenv returns when TERM is unset.
    const std::pair<const char*, TerminalKind> names[] = {
        {"rxvt-unicode-256color", TerminalKind::Rxvt}, {"rxvt", TerminalKind::Rxvt}, {"mlterm", TerminalKind::Mlterm},
        {"xterm-256color", TerminalKind::Unknown},     {"screen", TerminalKind::Unknown}, {nullptr, TerminalKind::Unknown},
    };
    for (auto [name, kind] : names) EXPECT_EQ(terminalKindFromName(name), kind) << (name ? name : "no TERM");
    // The pad is read their way; the decoder's other settings stay.
    DecoderSettings rxvt = settingsFor(TerminalKind::Rxvt, {.eraseIsCtrlH = true});
    EXPECT_TRUE(rxvt.eraseIsCtrlH);
    EXPECT_TRUE(rxvt.rxvtPad);
    EXPECT_TRUE(rxvt.padDigitsAsText);
    // Starting from the rxvt settings shows that both pad flags are assigned afresh and not merely
    // added: Vte clears the first and keeps the second, Xterm clears both.
    DecoderSettings vte = settingsFor(TerminalKind::Vte, rxvt);
    EXPECT_FALSE(vte.rxvtPad);
    EXPECT_TRUE(vte.padDigitsAsText);
    DecoderSettings xterm = settingsFor(TerminalKind::Xterm, rxvt);
    EXPECT_FALSE(xterm.rxvtPad || xterm.padDigitsAsText);
}

// Kitty and Legacy settle the matter by themselves. Under ModifyOtherKeys a reply confirms it;
// without one the kind decides, and even Xterm stays unconfirmed if it did not reply.
TEST(TerminalModes, KeysInEffectAreWhatTheTerminalShowed) {
    struct Case {
        KeyProtocol protocol;
        bool replied;
        TerminalKind kind;
        KeysInEffect keys;
    };
    const Case cases[] = {
        {KeyProtocol::Kitty, false, TerminalKind::Unknown, KeysInEffect::Kitty},
        {KeyProtocol::Legacy, false, TerminalKind::Unknown, KeysInEffect::LinuxConsole},
        {KeyProtocol::ModifyOtherKeys, true, TerminalKind::Xterm, KeysInEffect::ModifyOtherKeys},
        {KeyProtocol::ModifyOtherKeys, false, TerminalKind::Mlterm, KeysInEffect::ModifyOtherKeys},
        {KeyProtocol::ModifyOtherKeys, false, TerminalKind::Rxvt, KeysInEffect::Legacy},
        {KeyProtocol::ModifyOtherKeys, false, TerminalKind::Vte, KeysInEffect::Legacy},
        {KeyProtocol::ModifyOtherKeys, false, TerminalKind::Unknown, KeysInEffect::ModifyOtherKeysUnknown},
        {KeyProtocol::ModifyOtherKeys, false, TerminalKind::Xterm, KeysInEffect::ModifyOtherKeysUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keysInEffectName(c.keys));
        EXPECT_EQ(keysInEffect(c.protocol, c.replied, c.kind), c.keys);
    }
}

// The kernel has a general Shift bit, 0x01, and side bits 0x10 and 0x20. 0x21 must give the right
// Shift alone, while 0x01 with no side bit counts as left. 0x80 shows that a side bit for Ctrl is
// enough without the general 0x04.
TEST(TerminalModes, LinuxConsoleShiftStateBecomesPcFlags) {
    struct Case {
        uint8_t kernel;
        ShiftState pc;
    };
    const Case cases[] = {
        {0x00, 0},
        {0x01, SHIFT_LEFT},                   // the default keymap's one Shift
        {0x11, SHIFT_LEFT},                   // ShiftL
        {0x21, SHIFT_RIGHT},                  // ShiftR
        {0x31, SHIFT_LEFT | SHIFT_RIGHT},
        {0x04, SHIFT_CTRL},
        {0x44, SHIFT_CTRL},
        {0x80, SHIFT_CTRL},                   // CtrlR alone
        {0x05, SHIFT_LEFT | SHIFT_CTRL},      // Shift-Ctrl: the block commands
        {0x08, SHIFT_ALT},
        {0x02, 0},                            // AltGr types characters
    };
    // The cast makes the byte print as a number; a uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(linuxShiftFlags(c.kernel), c.pc) << std::hex << int(c.kernel);
}

// A bare control code is decoded as Shift-Ctrl, the command form. The decoded Shift is kept only
// if the keyboard shows Shift or Alt, and then the keyboard's flags are added. So 0x0E with Ctrl
// held becomes plain Ctrl, while with Ctrl and right Shift it carries both Shifts.
TEST(TerminalModes, ConsoleKeyboardStateSettlesBareControlCodes) {
    constexpr ShiftState SC = SHIFT_CTRL | SHIFT_LEFT;
    struct Case {
        KeyEvent key;
        ShiftState decoded, keyboard, expected;
    };
    const Case cases[] = {
        {{0x31, 0x0E}, SC, SHIFT_CTRL, SHIFT_CTRL},                          // Ctrl-N: types the control code
        {{0x31, 0x0E}, SC, SHIFT_CTRL | SHIFT_RIGHT, SHIFT_CTRL | SHIFT_LEFT | SHIFT_RIGHT},  // Shift-Ctrl-N
        {{0x31, 0x0E}, SC, SHIFT_ALT, SC | SHIFT_ALT},                       // Alt-N stays the command
        {{0x31, 0x0E}, SC, 0, SHIFT_CTRL},                                   // keys let go: no command
        {{0x1E, 'a'}, 0, SHIFT_LEFT, SHIFT_LEFT},
        {{0x48, 0xE0}, SHIFT_CTRL, SHIFT_CTRL | SHIFT_LEFT, SHIFT_CTRL | SHIFT_LEFT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(consoleKeyShift(c.key, c.decoded, c.keyboard), c.expected)
            << std::hex << int(c.key.ch) << " keyboard " << int(c.keyboard);
}

TEST(TerminalModes, ConsoleModifiersGiveTheExtendedKeysTheirPcCodes) {
    // The console sends the same bytes for PgUp and Ctrl-PgUp, F1 and Ctrl-F1,
    // F11 and Shift-F1; only its keyboard state tells them apart.
    constexpr ShiftState C = SHIFT_CTRL, S = SHIFT_LEFT, A = SHIFT_ALT;
    struct Case {
        KeyEvent key;
        // What the bytes alone implied, and what the console's keyboard showed as held.
        ShiftState decoded, keyboard;
        KeyEvent expected;
        ShiftState expectedShift;
    };
    // Function keys shift by a fixed base: Ctrl-F1 is 0x5E, so Ctrl-F3 is 0x60, and Alt-F10 is
    // 0x68 + 9 = 0x71. Ctrl wins over Shift: 0x86 with both held is first understood as Shift-F2
    // and then becomes Ctrl-F2, 0x5F.
    const Case cases[] = {
        {{0x49, 0xE0}, 0, C, {0x84, 0xE0}, C},          // Ctrl-PgUp: top of the document
        {{0x51, 0xE0}, 0, C, {0x76, 0xE0}, C},          // Ctrl-PgDn
        {{0x47, 0xE0}, 0, C, {0x77, 0xE0}, C},          // Ctrl-Home
        {{0x48, 0xE0}, 0, A, {0x98, 0x00}, A},          // Alt-Up
        {{0x49, 0xE0}, 0, S, {0x49, 0xE0}, S},          // Shift changes no cursor key
        {{0x49, 0x00}, 0, C, {0x84, 0x00}, C},          // the pad's PgUp
        {{0x48, '8'}, 0, C, {0x8D, 0x00}, C},           // the pad's 8 with Num Lock
        {{0x48, '8'}, 0, A, {0x48, '8'}, A},            // Alt-digit: the console composes
        {{0x3B, 0x00}, 0, C, {0x5E, 0x00}, C},          // Ctrl-F1
        {{0x44, 0x00}, 0, A, {0x71, 0x00}, A},          // Alt-F10
        {{0x85, 0x00}, 0, S, {0x54, 0x00}, S},          // Shift-F1 sends F11
        {{0x86, 0x00}, 0, S | C, {0x5F, 0x00}, S | C},  // Shift-Ctrl-F2
        {{0x85, 0x00}, 0, 0, {0x85, 0x00}, 0},          // F11 itself
        {{0x56, 0x00}, S, S | C, {0x60, 0x00}, S | C},  // Shift-F3 has its own bytes; Ctrl too
        {{0x1E, 'a'}, 0, C, {0x1E, 'a'}, C},
        {{0x31, 0x0E}, S | C, C, {0x31, 0x0E}, C},
    };
    for (const Case& c : cases) {
        PcKey k = consoleKey(c.key, c.decoded, c.keyboard);
        // Keys that need no translation must come back valid too, not just the translated ones.
        EXPECT_TRUE(k.valid);
        EXPECT_EQ(k.key.scan, c.expected.scan) << std::hex << int(c.key.scan) << " keyboard " << int(c.keyboard);
        EXPECT_EQ(k.key.ch, c.expected.ch) << std::hex << int(c.key.scan) << " keyboard " << int(c.keyboard);
        EXPECT_EQ(k.shift, c.expectedShift) << std::hex << int(c.key.scan) << " keyboard " << int(c.keyboard);
    }
}

TEST(TerminalModes, TerminalNamesAndColourSupport) {
    // A suffix after "linux" is accepted, and a null name, as from an unset variable, means no.
    EXPECT_TRUE(isLinuxConsoleName("linux"));
    EXPECT_TRUE(isLinuxConsoleName("linux-16color"));
    EXPECT_FALSE(isLinuxConsoleName("xterm-256color"));
    EXPECT_FALSE(isLinuxConsoleName(nullptr));
    EXPECT_TRUE(saysTrueColour("truecolor"));
    EXPECT_TRUE(saysTrueColour("24bit"));
    EXPECT_FALSE(saysTrueColour("yes"));
    EXPECT_FALSE(saysTrueColour(nullptr));
}

}  // namespace
