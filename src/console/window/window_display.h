// The window on the desktop: the Frame shown scaled by a whole number
// (crisp pixels), centred on black when the window is larger, and full
// screen on request. Private state: one window per process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/window/window_font.h"
#include "console/window/window_frame.h"

// Opens the window at the largest whole scale that fits the display, with
// `font` for its glyphs (kept by reference). False when SDL's video or the
// window cannot be set up; `error` says why.
[[nodiscard]] bool openDisplay(const ConsoleFont& font, char* error, size_t errorSize);
void closeDisplay();

// Shows `from` at `phase` when it looks different from what the window shows,
// or always with `force` (the window was exposed or resized). True when a
// frame was presented.
bool presentScreen(const Screen& from, BlinkPhase phase, bool force);
void toggleFullScreen();

// Reads back what was last presented, the whole drawable area of the window
// (`width` × `height` pixels, 0xAARRGGBB, row by row); for tests.
[[nodiscard]] bool readDisplayPixels(uint32_t* pixels, int& width, int& height, size_t capacity);
