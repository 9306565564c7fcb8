// The frame renderer: turns the Screen into the bytes that bring a terminal
// from what it shows to what the Screen holds.
//
// The renderer keeps a shadow of the cells it last sent and sends only the
// cells that differ. It remembers the terminal's pen across frames (the
// colours in effect and where the cursor stands), so that a colour or a
// position already in effect is not sent again, a change of colour names only
// what changes, and each movement takes its shortest form. A frame that
// changes cells on at most two rows (a typed character and the column number,
// a highlight moved by one entry) goes out bare: a few dozen bytes in one
// write, drawn in whichever order of its rows costs less. A larger frame (a
// page, a menu, a dialog, a full repaint) is wrapped in synchronized output
// (CSI ? 2026 h/l), with a visible cursor hidden while it is drawn, so that no
// terminal shows it half drawn. Every code page 437 byte goes out as its UTF-8
// glyph; a control code never reaches the terminal as itself. Attributes become
// SGR colours of the CGA palette: 24-bit where the terminal has it, else the
// 16 ANSI colours, always with both foreground and background in effect so
// that the terminal's own default colours never show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"

// What the terminal draws with: the attribute its SGR state stands for and
// where its cursor is. -1 is unknown. A column of SCREEN_COLS is just past
// the grid's last one, where an 80-column terminal holds the cursor on the
// last column until the next character wraps it: only movements to an
// absolute column are safe from there.
struct TerminalPen {
    int attr;
    int row;
    int col;
};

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
    TerminalPen pen;
    int cursorVisible;    // -1 unknown, else 0 or 1
    int cursorStyle;      // DECSCUSR value in effect, -1 unknown
};

void initRenderer(RendererState& state, bool trueColour);
// The terminal's contents are unknown (first frame, resize, return from a
// suspension): the next frame clears and repaints everything.
void invalidateRenderer(RendererState& state);

// Appends to `out` the bytes for one frame on a terminal of `rows` × `cols`
// cells; appends nothing when the terminal already shows `screen`. A window
// smaller than the grid gets a notice instead (what size is needed, and that
// keys do nothing meanwhile, wrapped to the window's width), and the full
// grid comes back once it is large enough; a larger one shows the grid at
// its top left.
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
