// The frame renderer: turns the Screen into the bytes that bring a terminal
// from what it shows to what the Screen holds.
//
// The renderer keeps a shadow of the cells it last sent and sends only the
// cells that differ, with the cursor movements and colours that are not
// already in effect, inside synchronized-output brackets (CSI ? 2026 h/l) so
// that a terminal shows the frame at once. Every code page 437 byte goes out
// as its UTF-8 glyph; a control code never reaches the terminal as itself.
// Attributes become SGR colours of the CGA palette: 24-bit where the terminal
// has it, else the 16 ANSI colours, always with both foreground and
// background given so that the terminal's own default colours never show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"

struct RendererState {
    Cell shown[SCREEN_ROWS][SCREEN_COLS];
    bool shadowValid;     // shown[] is what the terminal displays
    bool trueColour;      // 38;2;r;g;b instead of the 16 ANSI colours
    bool cursorShapes;    // DECSCUSR is understood (not by the Linux console,
                          // which prints its final byte; its cursor is an
                          // underline already)
    bool noticeShown;     // the window-too-small notice is on the display
    int noticeRows;       // the window size the notice was drawn for
    int noticeCols;
    int attr;             // SGR in effect, -1 unknown
    int row;              // the terminal's cursor, -1 unknown
    int col;
    int cursorVisible;    // -1 unknown, else 0 or 1
    int cursorStyle;      // DECSCUSR value in effect, -1 unknown
};

void initRenderer(RendererState& state, bool trueColour);
// The terminal's contents are unknown (first frame, resize, return from a
// suspension): the next frame clears and repaints everything.
void invalidateRenderer(RendererState& state);

// Appends to `out` the bytes for one frame on a terminal of `rows` × `cols`
// cells; appends nothing when the terminal already shows `screen`. A window
// smaller than the grid gets a one-line notice instead, and the full grid
// comes back once it is large enough; a larger one shows the grid at its top
// left.
void renderFrame(RendererState& state, const Screen& grid, int rows, int cols, std::string& out);

// The UTF-8 form of a code page 437 byte as it is drawn: 0x00 as a blank,
// control codes as their glyphs.
const char* glyphUtf8(uint8_t ch);

// Appends a message for the normal screen (the farewell): CR and LF move
// the cursor as in any message, every other byte shows as its glyph.
void appendMessageText(std::string& out, const uint8_t* text, size_t length);

// Appends the SGR sequence that sets attribute `attr` (foreground, background
// and blink) from any previous state.
void appendAttributeSgr(std::string& out, uint8_t attr, bool trueColour);
