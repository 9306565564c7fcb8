// SDL's key and text events as the window's keys: the layout's text wins
// for typing keys, commands drop the text SDL sends along with them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/window/window_input.h"

namespace {

SDL_Event keyDown(SDL_Scancode s, uint16_t mods = 0, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = s;
    e.key.keysym.mod = mods;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event keyUp(SDL_Scancode s) {
    SDL_Event e = keyDown(s);
    e.type = SDL_KEYUP;
    return e;
}

SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event windowEvent(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

struct Key {
    uint8_t scan, ch;
    ShiftState shift;
    bool operator==(const Key&) const = default;
};

void PrintTo(const Key& k, std::ostream* os) {
    char s[40];
    std::snprintf(s, sizeof s, "{scan %02X char %02X shift %02X}", k.scan, k.ch, k.shift);
    *os << s;
}

std::vector<Key> keysOf(std::initializer_list<SDL_Event> events, WindowInput& input) {
    for (const SDL_Event& e : events) takeWindowEvent(e, input);
    std::vector<Key> keys;
    WindowKeyPress p{};
    while (nextWindowKey(input, p)) keys.push_back({p.key.scan, p.key.ch, p.shift});
    return keys;
}

std::vector<Key> keysOf(std::initializer_list<SDL_Event> events) {
    WindowInput input{};
    return keysOf(events, input);
}

using Keys = std::vector<Key>;

TEST(WindowInput, TypingKeysTakeTheLayoutsCharacterWithTheirScanCode) {
    // US: the table and the text agree.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_A), text("a"), keyUp(SDL_SCANCODE_A)}), (Keys{{0x1E, 'a', 0}}));
    // AZERTY: the key where US has Q types 'a'.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_Q), text("a")}), (Keys{{0x10, 'a', 0}}));
    // German: Shift-2 is '"', and the key right of L is 'ö' (0x94).
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_2, KMOD_LSHIFT), text("\""), keyDown(SDL_SCANCODE_SEMICOLON), text("ö")}),
              (Keys{{0x03, '"', SHIFT_LEFT}, {0x27, 0x94, 0}}));
    // The pad's digits type through the text too.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_KP_8, KMOD_NUM), text("8")}), (Keys{{0x48, '8', SHIFT_NUM_LOCK}}));
}

TEST(WindowInput, ADeadKeyTypesNothingAndTheComposedCharacterTypesOnce) {
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_LEFTBRACKET), keyUp(SDL_SCANCODE_LEFTBRACKET), keyDown(SDL_SCANCODE_E),
                      text("ê"), keyUp(SDL_SCANCODE_E)}),
              (Keys{{0x12, 0x88, 0}}));
}

TEST(WindowInput, AltGrTypesTheLayoutsCharacterButRightAltIsAlt) {
    // German: AltGr-Q is '@', AltGr-E is the euro sign, which code page 437 lacks.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_Q, KMOD_MODE), text("@"), keyDown(SDL_SCANCODE_E, KMOD_MODE), text("€"),
                      keyDown(SDL_SCANCODE_B), text("b")}),
              (Keys{{0x10, '@', 0}, {0x30, 'b', 0}}));
    // US: right Alt is Alt, and the text X sends along is not typed.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_E, KMOD_RALT), text("e")}), (Keys{{0x12, 0x00, SHIFT_ALT}}));
}

TEST(WindowInput, AltGrReportedAsRightAltTypesWhatTheLayoutGives) {
    // X reports a German AltGr as KMOD_RALT; the key's own text marks an Alt key.
    const uint16_t RALT = KMOD_RALT, RALT_SHIFT = KMOD_RALT | KMOD_LSHIFT;
    struct Case {
        const char* what;
        SDL_Scancode scancode;
        uint16_t mods;
        SDL_Keycode sym;
        const char* typed;
        Keys keys;
    } cases[] = {
        {"German AltGr-Q", SDL_SCANCODE_Q, RALT, SDLK_q, "@", {{0x10, '@', 0}}},
        {"German AltGr-2", SDL_SCANCODE_2, RALT, SDLK_2, "²", {{0x03, 0xFD, 0}}},
        {"German AltGr-E, a euro sign code page 437 lacks", SDL_SCANCODE_E, RALT, SDLK_e, "€", {}},
        {"German AltGr-Z on the key US calls Y", SDL_SCANCODE_Y, RALT, SDLK_z, "←", {}},
        {"German AltGr-Y on the key US calls Z", SDL_SCANCODE_Z, RALT, SDLK_y, "»", {{0x2C, 0xAF, 0}}},
        {"right Alt where the layout has no third character", SDL_SCANCODE_Y, RALT, SDLK_z, "z",
         {{0x15, 0x19, SHIFT_CTRL | SHIFT_LEFT}}},
        {"US right Alt-E", SDL_SCANCODE_E, RALT, SDLK_e, "e", {{0x12, 0x00, SHIFT_ALT}}},
        {"US right Alt-Shift-E", SDL_SCANCODE_E, RALT_SHIFT, SDLK_e, "E", {{0x12, 0x00, SHIFT_ALT | SHIFT_LEFT}}},
        {"US right Alt-N, a block command", SDL_SCANCODE_N, RALT, SDLK_n, "n",
         {{0x31, 0x0E, SHIFT_CTRL | SHIFT_LEFT}}},
        {"right Alt-2 without a keysym, the US table's own", SDL_SCANCODE_2, RALT, SDLK_UNKNOWN, "2",
         {{0x79, 0x00, SHIFT_ALT}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf({keyDown(c.scancode, c.mods, c.sym), text(c.typed), keyUp(c.scancode)}), c.keys) << c.what;
    // A key that the next key's text follows: each press takes its own text.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_Q, RALT, SDLK_q), text("@"), keyDown(SDL_SCANCODE_B, 0, SDLK_b), text("b")}),
              (Keys{{0x10, '@', 0}, {0x30, 'b', 0}}));
    // No text at all for the press: the Alt key is not lost.
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_N, RALT, SDLK_n), keyUp(SDL_SCANCODE_N)}),
              (Keys{{0x31, 0x0E, SHIFT_CTRL | SHIFT_LEFT}}));
}

TEST(WindowInput, CommandsDropTheTextThatComesWithThem) {
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_N, KMOD_LALT), text("n"), keyDown(SDL_SCANCODE_N, KMOD_LCTRL),
                      keyDown(SDL_SCANCODE_N, KMOD_LCTRL | KMOD_LSHIFT), text("N")}),
              (Keys{{0x31, 0x0E, SHIFT_CTRL | SHIFT_LEFT},
                    {0x31, 0x0E, SHIFT_CTRL},
                    {0x31, 0x0E, SHIFT_CTRL | SHIFT_LEFT}}));
}

TEST(WindowInput, TextWithoutAKeyIsTypedWithScanCodeZero) {
    // An input method's composed text; only what code page 437 has.
    EXPECT_EQ(keysOf({text("ñ日ß")}), (Keys{{0x00, 0xA4, 0}, {0x00, 0xE1, 0}}));
}

SDL_Event repeated(SDL_Event e) {
    e.key.repeat = 1;
    return e;
}

TEST(WindowInput, KeysTypedAheadAndRepeatedKeepTheirOrder) {
    WindowInput input{};
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_A), text("a"), keyDown(SDL_SCANCODE_F2), keyDown(SDL_SCANCODE_B),
                      repeated(keyDown(SDL_SCANCODE_B)), text("b"), text("b")},
                     input),
              (Keys{{0x1E, 'a', 0}, {0x3C, 0x00, 0}, {0x30, 'b', 0}, {0x30, 'b', 0}}));
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_DOWN), repeated(keyDown(SDL_SCANCODE_DOWN))}, input),
              (Keys{{0x50, 0xE0, 0}, {0x50, 0xE0, 0}}));
}

TEST(WindowInput, AltEnterAsksForFullScreenAndClosingIsAHangUp) {
    WindowInput input{};
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_RETURN, KMOD_LALT)}, input), Keys{});
    EXPECT_TRUE(input.fullScreenAsked);
    EXPECT_FALSE(input.closed);
    EXPECT_EQ(keysOf({keyDown(SDL_SCANCODE_RETURN, KMOD_LCTRL)}, input), (Keys{{0x1C, 0x0A, SHIFT_CTRL}}));
    EXPECT_EQ(keysOf({windowEvent(SDL_WINDOWEVENT_EXPOSED)}, input), Keys{});
    EXPECT_TRUE(input.exposed);
    EXPECT_EQ(keysOf({windowEvent(SDL_WINDOWEVENT_CLOSE)}, input), Keys{});
    EXPECT_TRUE(input.closed);
}

}  // namespace
