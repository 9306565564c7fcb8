#include "console/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

#define CSI "\x1b["
#define SS3 "\x1bO"

constexpr uint8_t S = SHIFT_LEFT, C = SHIFT_CTRL, A = SHIFT_ALT, SC = SHIFT_LEFT | SHIFT_CTRL;

struct Ev {
    DecodedKind kind;
    uint8_t scan, ch, flags;
    uint16_t value;
    bool pasted = false;
    bool pasteStart = false;
    bool operator==(const Ev&) const = default;
};

Ev key(uint8_t scan, uint8_t ch, uint8_t flags = 0) { return {DecodedKind::Key, scan, ch, flags, 0}; }
// A key of pasted text, and the first key of a paste.
Ev pk(uint8_t scan, uint8_t ch) { return {DecodedKind::Key, scan, ch, 0, 0, true}; }
Ev ps(uint8_t scan, uint8_t ch) { return {DecodedKind::Key, scan, ch, 0, 0, true, true}; }
Ev reply(DecodedKind kind, uint16_t value = 0) { return {kind, 0, 0, 0, value}; }

std::ostream& operator<<(std::ostream& os, const Ev& e) {
    char text[64];
    if (e.kind == DecodedKind::Key)
        std::snprintf(text, sizeof text, "key(%02X/%02X flags %02X%s)", e.scan, e.ch, e.flags,
                      e.pasteStart ? ", starts a paste" : e.pasted ? ", pasted" : "");
    else
        std::snprintf(text, sizeof text, "reply(kind %d value %u)", static_cast<int>(e.kind), e.value);
    return os << text;
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[8];
        if (c == 0x1B) out += "ESC ";
        else if (c < 0x20 || c >= 0x7F) std::snprintf(hex, sizeof hex, "<%02X>", c), out += hex;
        else out += static_cast<char>(c);
    }
    return out;
}

void collect(const DecodedEvent& event, void* context) {
    auto& events = *static_cast<std::vector<Ev>*>(context);
    events.push_back(
        {event.kind, event.key.scan, event.key.ch, event.shift, event.value, event.key.pasted, event.key.pasteStart});
}

struct Decoded {
    std::vector<Ev> events;
    bool waitingAtEnd;
    bool pastingAtEnd;  // a paste began and has not ended
    bool pasteStartDueAtEnd;  // ... and has given no key yet
};

// Feeds `bytes` in the pieces that `cuts` mark, then lets the wait run out.
Decoded decodeInPieces(const std::string& bytes, const std::vector<size_t>& cuts, DecoderSettings settings = {},
                       bool numLock = false) {
    KeyDecoder decoder;
    initDecoder(decoder, settings);
    setDecoderNumLock(decoder, numLock);
    Decoded result{};
    size_t from = 0;
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t cut : cuts) {
        feedDecoder(decoder, data + from, cut - from, collect, &result.events);
        from = cut;
    }
    feedDecoder(decoder, data + from, bytes.size() - from, collect, &result.events);
    result.waitingAtEnd = decoderWaiting(decoder);
    result.pastingAtEnd = decoderInPaste(decoder);
    result.pasteStartDueAtEnd = decoder.pasteStartDue;
    expireDecoder(decoder, collect, &result.events);
    EXPECT_FALSE(decoderWaiting(decoder));
    return result;
}

struct Case {
    std::string bytes;
    std::vector<Ev> expected;
};

// The case as a whole, cut in two at every position, and byte by byte must
// all decode the same; so must the case followed by one more key, unless the
// case ends in a prefix that the next byte would extend.
void expectCases(const std::vector<Case>& cases, DecoderSettings settings = {}, bool numLock = false) {
    for (const Case& c : cases) {
        SCOPED_TRACE("input: " + printable(c.bytes));
        Decoded whole = decodeInPieces(c.bytes, {}, settings, numLock);
        EXPECT_EQ(whole.events, c.expected);
        for (size_t cut = 1; cut < c.bytes.size(); ++cut)
            EXPECT_EQ(decodeInPieces(c.bytes, {cut}, settings, numLock).events, c.expected) << "cut at " << cut;
        std::vector<size_t> everyByte;
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) everyByte.push_back(cut);
        EXPECT_EQ(decodeInPieces(c.bytes, everyByte, settings, numLock).events, c.expected) << "byte by byte";
        if (!whole.waitingAtEnd) {
            std::vector<Ev> more = c.expected;
            more.push_back(!whole.pastingAtEnd         ? key(0x2C, 'z')
                           : whole.pasteStartDueAtEnd ? ps(0x2C, 'z')
                                                      : pk(0x2C, 'z'));
            EXPECT_EQ(decodeInPieces(c.bytes + "z", {}, settings, numLock).events, more) << "with a key after";
        }
    }
}

TEST(KeyDecoderTest, PlainBytesAreTheirKeys) {
    expectCases({
        {"a", {key(0x1E, 'a')}},
        {"A", {key(0x1E, 'A')}},
        {"1", {key(0x02, '1')}},
        {"!", {key(0x02, '!')}},
        {" ", {key(0x39, ' ')}},
        {"~", {key(0x29, '~')}},
        {"/", {key(0x35, '/')}},
        {"\r", {key(0x1C, 0x0D)}},
        {"\n", {key(0x1C, 0x0D)}},
        {"\x7f", {key(0x0E, 0x08)}},
        {"\t", {key(0x0F, 0x09)}},
        {"\x01", {key(0x1E, 0x01, C)}},
        {"\x1a", {key(0x2C, 0x1A, C)}},
        {"\x03", {key(0x2E, 0x03, C)}},
        {std::string(1, '\0'), {key(0x03, 0x00, C)}},
        {"\x1d", {key(0x1B, 0x1D, C)}},
        {"hi", {key(0x23, 'h'), key(0x17, 'i')}},
    });
}

TEST(KeyDecoderTest, ControlCodesOfBlockLettersAreTheShiftCtrlCommands) {
    expectCases({
        {"\x0e", {key(0x31, 0x0E, SC)}},
        {"\x19", {key(0x15, 0x19, SC)}},
        {"\x02", {key(0x30, 0x02, SC)}},
        {"\x0b", {key(0x25, 0x0B, SC)}},
        {"\x08", {key(0x23, 0x08, SC)}},
        {"\x0f", {key(0x18, 0x0F, SC)}},
        {"\x04", {key(0x20, 0x04, SC)}},
        {"\x10", {key(0x19, 0x10, SC)}},
        {"\r", {key(0x1C, 0x0D)}},  // Ctrl-M is Enter, always
    });
    // Where the tty's erase character is ^H, 0x08 is Backspace.
    expectCases({{"\x08", {key(0x0E, 0x08)}}, {"\x7f", {key(0x0E, 0x08)}}}, {.eraseIsCtrlH = true, .linuxConsole = false, .numericPad = false});
}

TEST(KeyDecoderTest, EscAloneWaitsForTheTimeOut) {
    KeyDecoder decoder;
    initDecoder(decoder, {});
    std::vector<Ev> events;
    const uint8_t esc = 0x1B;
    feedDecoder(decoder, &esc, 1, collect, &events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(decoderWaiting(decoder));
    expireDecoder(decoder, collect, &events);
    EXPECT_EQ(events, std::vector<Ev>{key(0x01, 0x1B)});
    EXPECT_FALSE(decoderWaiting(decoder));
    // Without the time-out in between, ESC and a later letter are Alt with it.
    events.clear();
    const uint8_t x = 'x';
    feedDecoder(decoder, &esc, 1, collect, &events);
    feedDecoder(decoder, &x, 1, collect, &events);
    EXPECT_EQ(events, std::vector<Ev>{key(0x2D, 0x00, A)});
    EXPECT_FALSE(decoderWaiting(decoder));
}

TEST(KeyDecoderTest, PrefixesLeftAtTheTimeOut) {
    expectCases({
        {"\x1b", {key(0x01, 0x1B)}},
        {"\x1b\x1b", {key(0x01, 0x1B), key(0x01, 0x1B)}},
        {"\x1b[", {key(0x1A, 0x00, A)}},
        {"\x1bO", {key(0x18, 0x0F, SC)}},  // Alt-Shift-O: Copy Block
        {CSI "1;5", {}},
        {"\x1b\x1b[", {key(0x01, 0x1B), key(0x1A, 0x00, A)}},
        {"a\x1b", {key(0x1E, 'a'), key(0x01, 0x1B)}},
    });
}

TEST(KeyDecoderTest, LegacyCursorKeysAreTheGreyBlock) {
    expectCases({
        {CSI "A", {key(0x48, 0xE0)}},
        {CSI "B", {key(0x50, 0xE0)}},
        {CSI "C", {key(0x4D, 0xE0)}},
        {CSI "D", {key(0x4B, 0xE0)}},
        {SS3 "A", {key(0x48, 0xE0)}},
        {SS3 "D", {key(0x4B, 0xE0)}},
        {CSI "1;2A", {key(0x48, 0xE0, S)}},
        {CSI "1;5A", {key(0x8D, 0xE0, C)}},
        {CSI "1;6A", {key(0x8D, 0xE0, SC)}},
        {CSI "1;3A", {key(0x98, 0x00, A)}},
        {CSI "1;5B", {key(0x91, 0xE0, C)}},
        {CSI "1;5C", {key(0x74, 0xE0, C)}},
        {CSI "1;5D", {key(0x73, 0xE0, C)}},
        {CSI "1;3D", {key(0x9B, 0x00, A)}},
        {CSI "H", {key(0x47, 0xE0)}},
        {SS3 "H", {key(0x47, 0xE0)}},
        {CSI "1~", {key(0x47, 0xE0)}},
        {CSI "7~", {key(0x47, 0xE0)}},
        {CSI "1;5H", {key(0x77, 0xE0, C)}},
        {CSI "F", {key(0x4F, 0xE0)}},
        {SS3 "F", {key(0x4F, 0xE0)}},
        {CSI "4~", {key(0x4F, 0xE0)}},
        {CSI "8~", {key(0x4F, 0xE0)}},
        {CSI "1;5F", {key(0x75, 0xE0, C)}},
        {CSI "2~", {key(0x52, 0xE0)}},
        {CSI "2;5~", {key(0x92, 0xE0, C)}},
        {CSI "2;2~", {key(0x52, 0xE0, S)}},
        {CSI "3~", {key(0x53, 0xE0)}},
        {CSI "3;2~", {key(0x53, 0xE0, S)}},
        {CSI "3;5~", {key(0x93, 0xE0, C)}},
        {CSI "3;3~", {key(0xA3, 0x00, A)}},
        {CSI "5~", {key(0x49, 0xE0)}},
        {CSI "6~", {key(0x51, 0xE0)}},
        {CSI "5;5~", {key(0x84, 0xE0, C)}},
        {CSI "6;5~", {key(0x76, 0xE0, C)}},
        {CSI "5;2~", {key(0x49, 0xE0, S)}},
        {CSI "6;3~", {key(0xA1, 0x00, A)}},
        {CSI "E", {key(0x4C, 0x00)}},  // the pad's 5 with Num Lock off
        {CSI "Z", {key(0x0F, 0x00, S)}},
    });
}

TEST(KeyDecoderTest, LegacyFunctionKeys) {
    expectCases({
        {SS3 "P", {key(0x3B, 0)}},
        {SS3 "Q", {key(0x3C, 0)}},
        {SS3 "R", {key(0x3D, 0)}},
        {SS3 "S", {key(0x3E, 0)}},
        {CSI "P", {key(0x3B, 0)}},  // kitty with its protocol on
        {CSI "R", {key(0x3D, 0)}},
        {CSI "11~", {key(0x3B, 0)}},
        {CSI "12~", {key(0x3C, 0)}},
        {CSI "13~", {key(0x3D, 0)}},
        {CSI "14~", {key(0x3E, 0)}},
        {CSI "15~", {key(0x3F, 0)}},
        {CSI "17~", {key(0x40, 0)}},
        {CSI "18~", {key(0x41, 0)}},
        {CSI "19~", {key(0x42, 0)}},
        {CSI "20~", {key(0x43, 0)}},
        {CSI "21~", {key(0x44, 0)}},
        {CSI "23~", {key(0x85, 0)}},
        {CSI "24~", {key(0x86, 0)}},
        {CSI "1;2P", {key(0x54, 0, S)}},
        {CSI "1;5P", {key(0x5E, 0, C)}},
        {CSI "1;3P", {key(0x68, 0, A)}},
        {CSI "1;2R", {key(0x56, 0, S)}},
        {CSI "15;5~", {key(0x62, 0, C)}},
        {CSI "21;2~", {key(0x5D, 0, S)}},
        {CSI "21;5~", {key(0x67, 0, C)}},
        {CSI "21;3~", {key(0x71, 0, A)}},
        {CSI "23;2~", {key(0x87, 0, S)}},
        {CSI "24;5~", {key(0x8A, 0, C)}},
        {CSI "24;3~", {key(0x8C, 0, A)}},
        {CSI "1;2S", {key(0x57, 0, S)}},
    });
}

TEST(KeyDecoderTest, RxvtMarksModifiersInTheFinalByte) {
    expectCases({
        {CSI "5^", {key(0x84, 0xE0, C)}},
        {CSI "6^", {key(0x76, 0xE0, C)}},
        {CSI "3$", {key(0x53, 0xE0, S)}},
        {CSI "11^", {key(0x5E, 0, C)}},
        {CSI "25~", {key(0x56, 0, S)}},
        {CSI "23$", {key(0x87, 0, S)}},
        {CSI "2@", {key(0x92, 0xE0, SC)}},
        {CSI "a", {key(0x48, 0xE0, S)}},
        {SS3 "d", {key(0x73, 0xE0, C)}},
    });
}

TEST(KeyDecoderTest, ModifyOtherKeysReports) {
    expectCases({
        {CSI "27;6;78~", {key(0x31, 0x0E, SC)}},
        {CSI "27;5;110~", {key(0x31, 0x0E, C)}},
        {CSI "27;6;89~", {key(0x15, 0x19, SC)}},
        {CSI "27;6;77~", {key(0x32, 0x0D, SC)}},
        {CSI "27;6;72~", {key(0x23, 0x08, SC)}},
        {CSI "27;5;109~", {key(0x32, 0x0D, C)}},
        {CSI "27;2;65~", {key(0x1E, 'A', S)}},
        {CSI "27;2;33~", {key(0x02, '!', S)}},
        {CSI "27;3;120~", {key(0x2D, 0x00, A)}},
        {CSI "27;7;120~", {key(0x2D, 0x00, C | A)}},
        {CSI "27;4;88~", {key(0x2D, 0x00, S | A)}},
        {CSI "27;2;13~", {key(0x1C, 0x0D, S)}},
        {CSI "27;5;13~", {key(0x1C, 0x0A, C)}},
        {CSI "27;3;13~", {key(0x1C, 0x00, A)}},
        {CSI "27;5;9~", {key(0x94, 0x00, C)}},
        {CSI "27;2;27~", {key(0x01, 0x1B, S)}},
        {CSI "27;2;127~", {key(0x0E, 0x08, S)}},
        {CSI "27;5;127~", {key(0x0E, 0x7F, C)}},
        {CSI "27;5;32~", {key(0x39, 0x20, C)}},
        {CSI "27;5;50~", {key(0x03, 0x00, C)}},
        {CSI "27;5;54~", {key(0x07, 0x1E, C)}},
        {CSI "27;5;45~", {key(0x0C, 0x1F, C)}},
        {CSI "27;5;91~", {key(0x1A, 0x1B, C)}},
        {CSI "27;3;49~", {key(0x78, 0x00, A)}},
        {CSI "27;3;61~", {key(0x83, 0x00, A)}},
        {CSI "27;5;49~", {}},  // Ctrl-1: the PC has no code for it
        {CSI "27;5;46~", {}},
    });
}

TEST(KeyDecoderTest, CsiUReports) {
    expectCases({
        {CSI "110;6u", {key(0x31, 0x0E, SC)}},
        {CSI "78;6u", {key(0x31, 0x0E, SC)}},  // tmux and xterm send the shifted letter
        {CSI "110:78;6u", {key(0x31, 0x0E, SC)}},
        {CSI "109;6u", {key(0x32, 0x0D, SC)}},
        {CSI "104;6u", {key(0x23, 0x08, SC)}},
        {CSI "110;5u", {key(0x31, 0x0E, C)}},
        {CSI "105;5u", {key(0x17, 0x09, C)}},
        {CSI "110;134u", {key(0x31, 0x0E, SC)}},  // Num Lock bit set
        {CSI "110;70u", {key(0x31, 0x0E, SC)}},   // Caps Lock bit set
        {CSI "110;14u", {key(0x31, 0x0E, SC)}},   // Super held as well
        {CSI "27u", {key(0x01, 0x1B)}},
        {CSI "13u", {key(0x1C, 0x0D)}},
        {CSI "9u", {key(0x0F, 0x09)}},
        {CSI "9;2u", {key(0x0F, 0x00, S)}},
        {CSI "9;5u", {key(0x94, 0x00, C)}},
        {CSI "127u", {key(0x0E, 0x08)}},
        {CSI "127;5u", {key(0x0E, 0x7F, C)}},
        {CSI "13;2u", {key(0x1C, 0x0D, S)}},
        {CSI "10u", {key(0x1C, 0x0D)}},  // kitty's Linefeed key
        {CSI "10;5u", {key(0x1C, 0x0A, C)}},
        {CSI "97;;97u", {key(0x1E, 'a')}},
        {CSI "97u", {key(0x1E, 'a')}},
        {CSI "97:65;2;65u", {key(0x1E, 'A', S)}},
        {CSI "97;2u", {key(0x1E, 'A', S)}},
        {CSI "97;65u", {key(0x1E, 'A')}},  // Caps Lock
        {CSI "49;2u", {key(0x02, '!', S)}},
        {CSI "56;129;56u", {key(0x09, '8')}},  // the top row's 8
        {CSI "120;3u", {key(0x2D, 0x00, A)}},
        {CSI "50;5u", {key(0x03, 0x00, C)}},
        {CSI "49;5u", {}},
        {CSI "233;u", {key(0x00, 0x82)}},       // é
        {CSI "233;2;201u", {key(0x00, 0x90)}},  // É from its text
        {CSI "8364u", {}},                      // € is not in code page 437
        {CSI "1090::110;6u", {key(0x31, 0x0E, SC)}},  // a Cyrillic layout's N key
        {CSI "1090::110;3u", {key(0x31, 0x0E, SC)}},
        {CSI "1090::110u", {}},
        {CSI "0;;72:105u", {key(0x23, 'H'), key(0x17, 'i')}},
        {CSI "110;6:2u", {key(0x31, 0x0E, SC)}},  // a repeat is a press
        {CSI "110;6:3u", {}},                     // releases are not keys
        {CSI "97;1:3u", {}},
        {CSI "57442u", {}},     // Left Ctrl alone
        {CSI "57447;2u", {}},   // Right Shift alone
        {CSI "57360u", {}},     // Num Lock
        {CSI "1106352;5u", {}},  // tmux leaking its own key number
        {CSI "1;1:3A", {}},
        {CSI "5;1:2~", {key(0x49, 0xE0)}},
    });
}

TEST(KeyDecoderTest, KittyKeypadCodes) {
    expectCases({
        {CSI "57407;129;56u", {key(0x48, '8')}},
        {CSI "57399;129;48u", {key(0x52, '0')}},
        {CSI "57400u", {key(0x4F, '1')}},
        {CSI "57404u", {key(0x4C, '5')}},
        {CSI "57409;129u", {key(0x53, '.')}},
        {CSI "57407;133u", {key(0x8D, 0x00, C)}},
        {CSI "57407;131u", {}},  // Alt with a pad digit
        {CSI "57419u", {key(0x48, 0x00)}},
        {CSI "57417u", {key(0x4B, 0x00)}},
        {CSI "57418u", {key(0x4D, 0x00)}},
        {CSI "57420u", {key(0x50, 0x00)}},
        {CSI "57421;5u", {key(0x84, 0x00, C)}},
        {CSI "57422;5u", {key(0x76, 0x00, C)}},
        {CSI "57423u", {key(0x47, 0x00)}},
        {CSI "57424u", {key(0x4F, 0x00)}},
        {CSI "57425u", {key(0x52, 0x00)}},
        {CSI "57426u", {key(0x53, 0x00)}},
        {CSI "57427u", {key(0x4C, 0x00)}},
        {CSI "57427~", {key(0x4C, 0x00)}},
        {CSI "57414u", {key(0x1C, 0x0D)}},
        {CSI "57414;129u", {key(0x1C, 0x0D)}},
        {CSI "57410u", {key(0x35, '/')}},
        {CSI "57411u", {key(0x37, '*')}},
        {CSI "57412u", {key(0x4A, '-')}},
        {CSI "57413u", {key(0x4E, '+')}},
        {CSI "57413;5u", {key(0x90, 0x00, C)}},
        {CSI "57419;1:3u", {}},
    });
}

TEST(KeyDecoderTest, XtermApplicationKeypad) {
    expectCases({
        {SS3 "x", {key(0x48, '8')}},
        {SS3 "p", {key(0x52, '0')}},
        {SS3 "n", {key(0x53, '.')}},
        {SS3 "M", {key(0x1C, 0x0D)}},
        {SS3 "j", {key(0x37, '*')}},
        {SS3 "k", {key(0x4E, '+')}},
        {SS3 "m", {key(0x4A, '-')}},
        {SS3 "o", {key(0x35, '/')}},
        {SS3 "5x", {key(0x8D, 0x00, C)}},
    });
}

// rxvt-unicode and mlterm: the application keypad's SS3 p..y are the pad's
// keys with Num Lock off, and with Num Lock on the pad types plain digits,
// which then carry the pad's scan codes (so that its arrows move the menu
// bar). The top row's digit still stands in for a function key after Esc.
TEST(KeyDecoderTest, RxvtAndMltermPad) {
    const DecoderSettings rxvt{.rxvtPad = true, .padDigitsAsText = true};
    expectCases(
        {
            {SS3 "r", {key(0x50, 0x00)}},
            {SS3 "x", {key(0x48, 0x00)}},
            {SS3 "t", {key(0x4B, 0x00)}},
            {SS3 "v", {key(0x4D, 0x00)}},
            {SS3 "u", {key(0x4C, 0x00)}},
            {SS3 "p", {key(0x52, 0x00)}},
            {SS3 "n", {key(0x53, 0x00)}},
            {SS3 "0;5r", {key(0x91, 0x00, C)}},  // mlterm's Ctrl with the pad
            {SS3 "0;2x", {key(0x48, 0x00, S)}},
            {SS3 "M", {key(0x1C, 0x0D)}},
            {SS3 "k", {key(0x4E, '+')}},
            {CSI "B", {key(0x50, 0xE0)}},
            {"2", {key(0x50, '2')}},
            {"8", {key(0x48, '8')}},
            {"5", {key(0x4C, '5')}},
            {"0", {key(0x52, '0')}},
            {"a", {key(0x1E, 'a')}},
            {"\x1b" "2", {key(0x01, 0x1B), key(0x3C, 0)}},
            {CSI "200~2" CSI "201~", {ps(0x03, '2')}},
        },
        rxvt);
}

TEST(KeyDecoderTest, AltWithAKey) {
    expectCases({
        {"\x1bx", {key(0x2D, 0x00, A)}},
        {"\x1bX", {key(0x2D, 0x00, A)}},
        {"\x1b-", {key(0x82, 0x00, A)}},
        {"\x1b;", {key(0x27, 0x00, A)}},
        {"\x1b\r", {key(0x1C, 0x00, A)}},
        {"\x1b\x7f", {key(0x0E, 0x00, A)}},
        {"\x1b\t", {key(0xA5, 0x00, A)}},
        {"\x1b\x18", {key(0x2D, 0x00, C | A)}},  // Ctrl-Alt-X
        {"\x1b\x0e", {key(0x31, 0x0E, SC)}},     // Ctrl-Alt-N
        {"\x1b\xc3\xa9", {key(0x01, 0x1B), key(0x00, 0x82)}},
        {"\x1b[\r", {key(0x1A, 0x00, A), key(0x1C, 0x0D)}},
    });
}

// However close together, Esc and a key whose bytes begin with ESC are two
// keys: the second is not taken for Alt with it, nor lost.
TEST(KeyDecoderTest, EscBeforeAnotherSequenceIsAKeyOfItsOwn) {
    const Ev esc = key(0x01, 0x1B);
    expectCases({
        {"\x1b" SS3 "Q", {esc, key(0x3C, 0)}},
        {"\x1b" CSI "21~", {esc, key(0x44, 0)}},
        {"\x1b" CSI "A", {esc, key(0x48, 0xE0)}},
        {"\x1b" CSI "110;6u", {esc, key(0x31, 0x0E, SC)}},
        {"\x1b" CSI "5^", {esc, key(0x84, 0xE0, C)}},
        {"\x1b\x1b\x1b", {esc, esc, esc}},
        {"\x1b\x1b" "a", {esc, key(0x1E, 0x00, A)}},
    });
}

// Esc, then a digit, is the function key the digit stands for; the Esc is
// a key as well. Only the first key after an Esc counts, and only a digit.
TEST(KeyDecoderTest, EscThenADigitStandsForAFunctionKey) {
    const Ev esc = key(0x01, 0x1B);
    expectCases({
        {"\x1b" "1", {esc, key(0x3B, 0)}},
        {"\x1b" "2", {esc, key(0x3C, 0)}},
        {"\x1b" "9", {esc, key(0x43, 0)}},
        {"\x1b" "0", {esc, key(0x44, 0)}},
        {"\x1b" "12", {esc, key(0x3B, 0), key(0x03, '2')}},
        {"\x1b\x1b" "3", {esc, esc, key(0x3D, 0)}},
        {CSI "27u" CSI "48;;48u", {esc, key(0x44, 0)}},  // kitty reporting every key
        {CSI "27u" CSI "57400;129;49u", {esc, key(0x4F, '1')}},  // the pad's 1 is a key of its own
        {"\x1b" SS3 "r", {esc, key(0x50, '2')}},
        {"\x1b" "!", {key(0x78, 0x00, A)}},  // Alt-Shift-1: no digit
        {"\x1b" "a1", {key(0x1E, 0x00, A), key(0x02, '1')}},
        {"\x1b" CSI "A" "1", {esc, key(0x48, 0xE0), key(0x02, '1')}},
        {CSI "27;3u" "1", {key(0x01, 0x00, A), key(0x02, '1')}},  // Alt-Esc
        {CSI "27;5;49~", {}},                                      // Ctrl-1 still has no code
        {"1", {key(0x02, '1')}},
        // Pasted text was not typed: an Esc before or inside it starts nothing.
        {CSI "200~\x1b" "1" CSI "201~", {ps(0x02, '1')}},
        {"\x1b" CSI "200~" "1" CSI "201~", {esc, ps(0x02, '1')}},
        {"\x1b" CSI "200~x" CSI "201~" "1", {esc, ps(0x2D, 'x'), key(0x02, '1')}},
    });
    // After a pause the caller ends the chance: the digit is typed.
    KeyDecoder decoder;
    initDecoder(decoder, {});
    std::vector<Ev> events;
    const uint8_t esc1[] = {0x1B}, one[] = {'1'};
    feedDecoder(decoder, esc1, 1, collect, &events);
    expireDecoder(decoder, collect, &events);
    EXPECT_TRUE(decoderAfterEsc(decoder));
    expireStandIn(decoder);
    EXPECT_FALSE(decoderAfterEsc(decoder));
    feedDecoder(decoder, one, 1, collect, &events);
    EXPECT_EQ(events, (std::vector<Ev>{esc, key(0x02, '1')}));
}

TEST(KeyDecoderTest, AltWithABlockLetterIsTheCommandInEveryForm) {
    std::vector<Case> cases;
    for (const BlockLetter& l : BLOCK_LETTERS) {
        const char letter = static_cast<char>(l.letter | 0x20);
        std::string lower(1, letter), upper(1, l.letter);
        std::string code = std::to_string(letter), upperCode = std::to_string(l.letter);
        std::vector<Ev> command = {key(l.scan, static_cast<uint8_t>(l.letter & 0x1F), SC)};
        for (const std::string& bytes :
             {"\x1b" + lower, "\x1b" + upper, CSI "27;3;" + code + "~", CSI "27;4;" + upperCode + "~",
              CSI + code + ";3u", CSI + code + ";4u", CSI + upperCode + ";4u", CSI "27;6;" + upperCode + "~",
              CSI + code + ";6u"})
            cases.push_back({bytes, command});
    }
    expectCases(cases);
    // The first few letters of the alphabet that are not commands stay Alt keys.
    expectCases({{"\x1b" "a", {key(0x1E, 0, A)}}, {CSI "99;3u", {key(0x2E, 0, A)}}});
}

// Alt-Backspace is undo and Alt-Shift-Backspace redo, in every form a
// terminal sends them; Alt with R (either case, any form) stands for the
// second where a terminal cannot send Shift with Alt-Backspace.
TEST(KeyDecoderTest, UndoAndRedoKeys) {
    const std::vector<Ev> undo = {key(0x0E, 0x00, A)}, redo = {key(0x0E, 0x00, S | A)};
    expectCases({
        {"\x1b\x7f", undo},
        {CSI "127;3u", undo},
        {CSI "27;3;127~", undo},
        {CSI "127;4u", redo},
        {CSI "27;4;127~", redo},
        {"\x1br", redo},
        {"\x1bR", redo},
        {CSI "114;3u", redo},
        {CSI "114;4u", redo},
        {CSI "82;4u", redo},  // tmux and xterm send the shifted letter
        {CSI "27;3;114~", redo},
        {CSI "27;4;82~", redo},
        {"\x12", {key(0x13, 0x12, C)}},  // Ctrl-R stays what it is
    });
    expectCases({{"\x1b\x08", undo}}, {.eraseIsCtrlH = true, .linuxConsole = false, .numericPad = false});
}

TEST(KeyDecoderTest, RepliesAreNeverKeys) {
    expectCases({
        {CSI "?1u", {reply(DecodedKind::KittyFlagsReply, 1)}},
        {CSI "?29u", {reply(DecodedKind::KittyFlagsReply, 29)}},
        {CSI "?0u", {reply(DecodedKind::KittyFlagsReply, 0)}},
        {CSI "?1;2c", {reply(DecodedKind::DeviceAttributes, 1)}},
        {CSI "?64;1;2;6;9;15;16;17;18;21;22;28c", {reply(DecodedKind::DeviceAttributes, 64)}},
        {CSI ">4;2m", {reply(DecodedKind::ModifyKeysReply, 2)}},
        {CSI ">4;0m", {reply(DecodedKind::ModifyKeysReply, 0)}},
        {CSI ">1;2m", {reply(DecodedKind::OtherReply)}},
        {CSI ">85;95;0c", {reply(DecodedKind::TerminalId, 85)}},
        {CSI ">65;7006;1c", {reply(DecodedKind::TerminalId, 65)}},
        {CSI ">c", {reply(DecodedKind::TerminalId, 0)}},
        {CSI "?1035;2$y", {reply(DecodedKind::OtherReply)}},
        {CSI "?2026;2$y", {reply(DecodedKind::OtherReply)}},
        {CSI "12;40R", {reply(DecodedKind::OtherReply)}},
        {"\x1b]11;rgb:0000/0000/0000\x07", {}},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
        {CSI "?1u" CSI "?62;22c", {reply(DecodedKind::KittyFlagsReply, 1), reply(DecodedKind::DeviceAttributes, 62)}},
    });
}

TEST(KeyDecoderTest, LinuxConsoleSequences) {
    const DecoderSettings console{.eraseIsCtrlH = false, .linuxConsole = true, .numericPad = false};
    expectCases(
        {
            {CSI "[A", {key(0x3B, 0)}},
            {CSI "[B", {key(0x3C, 0)}},
            {CSI "[C", {key(0x3D, 0)}},
            {CSI "[D", {key(0x3E, 0)}},
            {CSI "[E", {key(0x3F, 0)}},
            {CSI "17~", {key(0x40, 0)}},
            {CSI "24~", {key(0x86, 0)}},
            {CSI "25~", {key(0x56, 0, S)}},
            {CSI "34~", {key(0x5D, 0, S)}},
            {CSI "1~", {key(0x47, 0xE0)}},
            {CSI "4~", {key(0x4F, 0xE0)}},
            {CSI "G", {key(0x4C, 0x00)}},
            {CSI "P", {}},  // Pause
            {SS3 "x", {key(0x48, 0x00)}},
            {SS3 "p", {key(0x52, 0x00)}},
            {SS3 "n", {key(0x53, 0x00)}},
            {SS3 "l", {key(0x4E, '+')}},
            {SS3 "S", {key(0x4A, '-')}},
            {SS3 "R", {key(0x37, '*')}},
            {SS3 "Q", {key(0x35, '/')}},
            {SS3 "M", {key(0x1C, 0x0D)}},
            {SS3 "P" SS3 "x" SS3 "P" SS3 "x", {key(0x48, '8'), key(0x48, 0x00)}},  // Num Lock toggles
        },
        console);
    expectCases({{SS3 "x", {key(0x48, '8')}}, {SS3 "n", {key(0x53, '.')}}}, console, true);
    // Elsewhere SS3 R is F3; so it is where the console's pad was left
    // numeric (its Num Lock cannot be read) and SS3 can only be another
    // terminal's F1-F4 under TERM=linux, whose Shift-F1 and Ctrl-F1 are no
    // Pause either.
    expectCases({{SS3 "R", {key(0x3D, 0)}}});
    const DecoderSettings numericPad{.eraseIsCtrlH = false, .linuxConsole = true, .numericPad = true};
    expectCases({{SS3 "P", {key(0x3B, 0)}}, {SS3 "Q", {key(0x3C, 0)}}, {SS3 "R", {key(0x3D, 0)}},
                 {SS3 "x", {key(0x48, '8')}}, {CSI "[A", {key(0x3B, 0)}}, {CSI "G", {key(0x4C, 0x00)}},
                 {CSI "1;2P", {key(0x54, 0, S)}}, {CSI "1;5P", {key(0x5E, 0, C)}}},
                numericPad);
}

// Pasted keys are marked as pasted; the keys after the paste are typed again.
TEST(KeyDecoderTest, BracketedPasteIsTextOnly) {
    expectCases({
        {CSI "200~ab\r\ncd\n\re\x0e\tf" CSI "201~",
         {ps(0x1E, 'a'), pk(0x30, 'b'), pk(0x1C, 0x0D), pk(0x2E, 'c'), pk(0x20, 'd'), pk(0x1C, 0x0D),
          pk(0x1C, 0x0D), pk(0x12, 'e'), pk(0x0F, 0x09), pk(0x21, 'f')}},
        {CSI "200~\r\r\n\n" CSI "201~", {ps(0x1C, 0x0D), pk(0x1C, 0x0D), pk(0x1C, 0x0D)}},
        {CSI "200~\x08\x10\x04\x7f\x1b\r" CSI "201~", {}},
        {CSI "200~" CSI "A" CSI "2;5~" SS3 "P" CSI "201~", {}},
        {CSI "200~" CSI "31mred" CSI "0m" CSI "201~", {ps(0x13, 'r'), pk(0x12, 'e'), pk(0x20, 'd')}},
        {CSI "200~" CSI "200~" CSI "201~\x0e", {key(0x31, 0x0E, SC)}},
        {CSI "200~\xc3\xa9\xe2\x82\xac" CSI "201~", {ps(0x00, 0x82)}},
        {CSI "200~x" CSI "201~\x0e", {ps(0x2D, 'x'), key(0x31, 0x0E, SC)}},
        {"a" CSI "200~x" CSI "201~y", {key(0x1E, 'a'), ps(0x2D, 'x'), key(0x15, 'y')}},
        // A pasted ESC just before the end is no Alt prefix to the end marker.
        {CSI "200~x\x1b" CSI "201~\x0e", {ps(0x2D, 'x'), key(0x31, 0x0E, SC)}},
        {CSI "200~\x1b\x1b\x1b" CSI "201~\x0e", {key(0x31, 0x0E, SC)}},
        {CSI "200~x\x1b", {ps(0x2D, 'x')}},
        {CSI "200~x\x1b[20", {ps(0x2D, 'x')}},
        {CSI "200~x\x1b[20a", {ps(0x2D, 'x')}},
        // Each paste starts afresh, however close the next one follows;
        // what a paste drops before its first text starts nothing.
        {CSI "200~ab" CSI "201~" CSI "200~cd" CSI "201~", {ps(0x1E, 'a'), pk(0x30, 'b'), ps(0x2E, 'c'), pk(0x20, 'd')}},
        {CSI "200~" CSI "201~" CSI "200~\r" CSI "201~", {ps(0x1C, 0x0D)}},
        {CSI "200~" CSI "A\x0e" CSI "31mx" CSI "201~", {ps(0x2D, 'x')}},
        {CSI "200~x" CSI "200~y" CSI "201~", {ps(0x2D, 'x'), pk(0x15, 'y')}},
    });
}

// A paste whose end marker never comes ends when the caller's wait runs
// out: what follows is typed again, and a marker cut short is dropped.
TEST(KeyDecoderTest, APasteWithoutItsEndEndsAtTheTimeOut) {
    for (const std::string& paste : {std::string(CSI "200~ab"), std::string(CSI "200~ab\x1b[20")}) {
        SCOPED_TRACE("input: " + printable(paste));
        KeyDecoder decoder;
        initDecoder(decoder, {});
        std::vector<Ev> events;
        feedDecoder(decoder, reinterpret_cast<const uint8_t*>(paste.data()), paste.size(), collect, &events);
        EXPECT_TRUE(decoderInPaste(decoder));
        expireDecoder(decoder, collect, &events);
        EXPECT_FALSE(decoderInPaste(decoder));
        EXPECT_FALSE(decoderWaiting(decoder));
        const uint8_t after[] = {0x0E, 'z'};
        feedDecoder(decoder, after, sizeof after, collect, &events);
        EXPECT_EQ(events, (std::vector<Ev>{ps(0x1E, 'a'), pk(0x30, 'b'), key(0x31, 0x0E, SC), key(0x2C, 'z')}));
    }
}

TEST(KeyDecoderTest, UnknownAndOverlongSequencesAreSwallowed) {
    const std::string longCsi = CSI + std::string(300, '1') + "A";
    const std::string longOsc = "\x1b]" + std::string(300, 'x') + "\x07";
    const std::string longStringWithSt = "\x1b]" + std::string(300, 'x') + "\x1b\\";
    expectCases({
        {CSI "99~", {}},
        {CSI "1;2;3;4;5;6;7;8X", {}},
        {CSI "1;2$~", {}},
        {CSI "2 q", {}},
        {CSI "12:;<u", {}},
        {SS3 "z", {}},
        {longCsi, {}},
        {longCsi + "b", {key(0x30, 'b')}},
        {longOsc + "b", {key(0x30, 'b')}},
        {longStringWithSt + "b", {key(0x30, 'b')}},
        {"\x1b]" + std::string(300, 'x') + "\x1b[A", {key(0x48, 0xE0)}},
        {CSI "1\r", {key(0x1C, 0x0D)}},
        {CSI "1" CSI "A", {key(0x48, 0xE0)}},
        {CSI + std::string(300, '1') + "\x1b[B", {key(0x50, 0xE0)}},
    });
    // An overlong sequence whose end never comes is given up at the time-out.
    expectCases({{CSI + std::string(300, '1'), {}}});
}

TEST(KeyDecoderTest, Utf8TextBecomesCodePage437) {
    expectCases({
        {"\xc3\xa9", {key(0x00, 0x82)}},
        {"\xc3\x89", {key(0x00, 0x90)}},
        {"\xe2\x96\x91", {key(0x00, 0xB0)}},
        {"\xc2\xa0", {key(0x00, 0xFF)}},
        {"\xe2\x82\xac", {}},
        {"\xf0\x9f\x98\x80", {}},
        // Only a character's own byte: not a look-alike's (Greek beta for
        // the PC's sharp s), nor a control code's symbol.
        {"\xce\xb2", {}},
        {"\xc3\x9f", {key(0x00, 0xE1)}},
        {"\xe2\x98\xba", {}},
        {"\xc2\xa7", {}},
        // Malformed: swallowed, and whatever follows still decodes.
        {"\xc3" "a", {key(0x1E, 'a')}},
        {"\x80\xbf", {}},
        {"\xc0\xaf", {}},
        {"\xe0\x80\xaf", {}},
        {"\xed\xa0\x80", {}},
        {"\xf4\x90\x80\x80", {}},
        {"\xf8\x88\x80\x80\x80", {}},
        {"\xff", {}},
        {"\xe2\x96", {}},
        {"\xe2\x96\x1b[A", {key(0x48, 0xE0)}},
        {"\xc3\xc3\xa9", {key(0x00, 0x82)}},
    });
}

}  // namespace
