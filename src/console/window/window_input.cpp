#include "console/window/window_input.h"

#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"
#include "console/window/window_keys.h"

namespace {

void push(WindowInput& in, WindowKeyPress press) {
    // A full queue means keys are arriving far faster than any command runs;
    // the newest are the ones given up.
    if (in.keyCount < WindowInput::CAPACITY) in.keys[in.keyCount++] = press;
}

bool isModifierKey(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK || s == SDL_SCANCODE_MODE;
}

WindowInput::Waiting& wait(WindowInput& in, SDL_Scancode scancode, WindowKeyPress press) {
    if (in.waitingCount == sizeof in.waiting / sizeof in.waiting[0]) {
        // The oldest has waited through seven other presses: no text is coming for it.
        for (size_t i = 1; i < in.waitingCount; ++i) in.waiting[i - 1] = in.waiting[i];
        --in.waitingCount;
    }
    WindowInput::Waiting& w = in.waiting[in.waitingCount++];
    w = {};
    w.scancode = scancode;
    w.press = press;
    return w;
}

char32_t foldCase(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

void takeKeyDown(const SDL_KeyboardEvent& e, WindowInput& in) {
    SDL_Scancode s = e.keysym.scancode;
    uint16_t mods = e.keysym.mod;
    if (isModifierKey(s)) return;
    bool enter = s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER;
    if (enter && (mods & KMOD_ALT) && !(mods & (KMOD_CTRL | KMOD_SHIFT))) {
        if (!e.repeat) in.fullScreenAsked = true;
        in.dropText = true;
        return;
    }
    WindowKey k = windowKeyFor(s, mods);
    // X gives AltGr as the right Alt: the text decides (see window_input.h).
    if ((mods & KMOD_RALT) && !(mods & (KMOD_LALT | KMOD_CTRL))) {
        WindowKey typed = windowKeyFor(s, mods & ~KMOD_RALT);
        if (typed.valid && typed.typesText) {
            in.dropText = false;
            WindowInput::Waiting& w = wait(in, s, {typed.key, typed.shift});
            w.rightAlt = true;
            w.altValid = k.valid;
            w.alt = {k.key, k.shift};
            // The layout's own character for the key, else the US one.
            w.own = e.keysym.sym > 0 && e.keysym.sym < 0x110000 ? static_cast<char32_t>(e.keysym.sym) : typed.key.ch;
            return;
        }
    }
    if (k.valid && !k.typesText) {
        push(in, {k.key, k.shift});
        in.dropText = true;
        return;
    }
    in.dropText = false;
    // A key the US table does not know may still type a character in the
    // user's layout; the PC gives typed characters without a key scan code 0.
    if (k.valid) wait(in, s, {k.key, k.shift});
    else if (!(mods & (KMOD_CTRL | KMOD_ALT))) wait(in, s, {{0, 0}, shiftStateOf(mods)});
}

void takeKeyUp(const SDL_KeyboardEvent& e, WindowInput& in) {
    size_t kept = 0;
    for (size_t i = 0; i < in.waitingCount; ++i) {
        const WindowInput::Waiting& w = in.waiting[i];
        if (w.scancode != e.keysym.scancode) in.waiting[kept++] = w;
        // No text at all (an input method kept it): the Alt key is not lost.
        else if (w.rightAlt && w.altValid) push(in, w.alt);
    }
    in.waitingCount = kept;
}

// SDL's text is UTF-8; a malformed or unfinished sequence ends the text.
bool nextCodePoint(const char* s, size_t& i, char32_t& cp) {
    size_t left = std::strlen(s + i);
    if (left == 0) return false;
    Utf8Char c = decodeUtf8(s + i, left);
    if (c.kind != Utf8Char::Kind::Character) return false;
    cp = c.cp;
    i += c.length;
    return true;
}

void takeText(const SDL_TextInputEvent& e, WindowInput& in) {
    size_t i = 0;
    char32_t cp = 0;
    while (nextCodePoint(e.text, i, cp)) {
        int byte = unicodeToCp437(cp);
        if (in.waitingCount > 0) {
            WindowInput::Waiting w = in.waiting[0];
            for (size_t j = 1; j < in.waitingCount; ++j) in.waiting[j - 1] = in.waiting[j];
            --in.waitingCount;
            if (w.rightAlt && foldCase(cp) == foldCase(w.own)) {
                if (w.altValid) push(in, w.alt);
                continue;
            }
            WindowKeyPress press = w.press;
            press.key.ch = static_cast<uint8_t>(byte);
            if (byte >= 0x20) push(in, press);
        } else if (!in.dropText && byte >= 0x20) {
            push(in, {{0, static_cast<uint8_t>(byte)}, 0});
        }
    }
}

void takeWindowChange(const SDL_WindowEvent& e, WindowInput& in) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: in.closed = true; break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: in.exposed = true; break;
    default: break;
    }
}

}  // namespace

void takeWindowEvent(const SDL_Event& event, WindowInput& input) {
    switch (event.type) {
    case SDL_KEYDOWN: takeKeyDown(event.key, input); break;
    case SDL_KEYUP: takeKeyUp(event.key, input); break;
    case SDL_TEXTINPUT: takeText(event.text, input); break;
    case SDL_WINDOWEVENT: takeWindowChange(event.window, input); break;
    case SDL_QUIT: input.closed = true; break;
    default: break;
    }
}

bool nextWindowKey(WindowInput& input, WindowKeyPress& press) {
    if (input.keyCount == 0) return false;
    press = input.keys[0];
    for (size_t i = 1; i < input.keyCount; ++i) input.keys[i - 1] = input.keys[i];
    --input.keyCount;
    return true;
}
