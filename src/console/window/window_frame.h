// The window's picture of the Screen, drawn as VGA text mode draws it: each
// cell 9×16 pixels, the 8×16 glyph with a ninth column that is blank except
// for the line-drawing glyphs 0xC0-0xDF, where it repeats the eighth so that
// lines join; the 16 CGA colours; attribute bit 7 as blink; the cursor as the
// scan lines of its shape in the cell's foreground colour.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/window/window_font.h"

inline constexpr int CELL_WIDTH = 9;
inline constexpr int CELL_HEIGHT = GLYPH_ROWS;
inline constexpr int FRAME_WIDTH = SCREEN_COLS * CELL_WIDTH;    // 720
inline constexpr int FRAME_HEIGHT = SCREEN_ROWS * CELL_HEIGHT;  // 400

// Colours as 0xAARRGGBB.
extern const uint32_t CGA_PALETTE[16];

// Which half of their blink the blinking parts are in.
struct BlinkPhase {
    bool cursorOn;
    bool textOn;  // blinking characters (attribute bit 7) show their glyph
};

// The VGA rates at 70 frames a second: the cursor changes every 8 frames,
// blinking characters every 16.
inline constexpr uint32_t CURSOR_BLINK_MS = 114;
inline constexpr uint32_t TEXT_BLINK_MS = 229;
BlinkPhase blinkPhaseAt(uint32_t milliseconds);

// A frame of FRAME_WIDTH × FRAME_HEIGHT pixels and the cells it shows.
struct Frame {
    uint32_t pixels[FRAME_HEIGHT][FRAME_WIDTH];
    Screen shown;
    BlinkPhase phase;
    bool drawn;  // false until the first drawScreenFrame()
    bool changed[SCREEN_ROWS][SCREEN_COLS];  // redrawn by the last drawScreenFrame()
};

// Brings `frame` up to date with `from` at `phase`, redrawing only the cells
// whose picture changed. True when any pixel changed.
bool drawScreenFrame(Frame& frame, const Screen& from, BlinkPhase phase, const ConsoleFont& font);
