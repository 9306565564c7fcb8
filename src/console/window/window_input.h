// SDL's events as the console sees them: key presses become PC keys, text
// from the layout's input becomes code page 437 characters, and closing the
// window is a hang-up.
//
// A key that types a character waits for the text SDL reports with it, so
// that a layout other than US types its own character (with the physical
// key's scan code); a key the text input gives nothing for (a dead key) types
// nothing itself. Every other key is its PC code at once, and the text SDL
// may report along with it (Alt with a letter) is dropped. The right Alt with
// a typing key waits too: a text other than the key's own character is the
// layout's AltGr character and is typed; the key's own is the Alt key.
#pragma once

#include <SDL_events.h>
#include <cstddef>
#include <cstdint>

#include "console/console.h"

struct WindowKeyPress {
    KeyEvent key;
    ShiftState shift;
};

// Keys decoded and not yet read, and the presses still waiting for text.
struct WindowInput {
    static constexpr size_t CAPACITY = 64;
    WindowKeyPress keys[CAPACITY];
    size_t keyCount;
    struct Waiting {
        SDL_Scancode scancode;
        WindowKeyPress press;
        // A right-Alt press: X reports AltGr as the right Alt, so only its text
        // tells them apart. `alt` is what the press is as an Alt key, and
        // `own` the character the key types without AltGr.
        bool rightAlt;
        bool altValid;
        WindowKeyPress alt;
        char32_t own;
    } waiting[8];
    size_t waitingCount;
    bool dropText;     // the last press was a command: its text is not typed
    bool closed;       // the window was closed: a hang-up
    bool exposed;      // the window must be drawn again
    bool fullScreenAsked;  // Alt-Enter: the window goes full screen or back
};

// Takes one SDL event into `input`.
void takeWindowEvent(const SDL_Event& event, WindowInput& input);
// Removes and returns the oldest decoded key; false when there is none.
[[nodiscard]] bool nextWindowKey(WindowInput& input, WindowKeyPress& press);
