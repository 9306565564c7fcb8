#include "console/window/window_frame.h"

namespace {

// What one cell shows; equal looks draw equal pixels.
struct CellLook {
    uint8_t ch;
    uint8_t attr;
    uint8_t cursorFirst, cursorLast;  // scan lines drawn over the glyph; first > last: none
    bool glyphHidden;                 // a blinking character in its off half

    bool operator==(const CellLook&) const = default;
};

CellLook lookOf(const Screen& s, int row, int col, BlinkPhase phase) {
    const Cell& cell = s.cells[row][col];
    CellLook look{cell.ch, cell.attr, 1, 0, (cell.attr & 0x80) && !phase.textOn};
    bool cursorHere = s.cursorRow == row && s.cursorColumn == col;
    // The CRT controller draws no cursor when its shape starts below its end,
    // and stops at the cell's last scan line.
    if (cursorHere && phase.cursorOn && s.cursorStart <= s.cursorEnd && s.cursorStart < CELL_HEIGHT) {
        look.cursorFirst = s.cursorStart;
        look.cursorLast = s.cursorEnd < CELL_HEIGHT ? s.cursorEnd : CELL_HEIGHT - 1;
    }
    return look;
}

// Glyphs whose ninth column repeats their eighth: the line-drawing range.
bool extendsRight(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

void drawCell(Frame& frame, int row, int col, const CellLook& look, const ConsoleFont& font) {
    // Bit 7 is blink, so the background has the eight dark colours only.
    uint32_t fg = CGA_PALETTE[look.attr & 0x0F], bg = CGA_PALETTE[(look.attr >> 4) & 0x07];
    const uint8_t* glyph = font.rows[look.ch];
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        uint32_t* out = &frame.pixels[row * CELL_HEIGHT + y][col * CELL_WIDTH];
        bool cursorLine = y >= look.cursorFirst && y <= look.cursorLast;
        unsigned bits = look.glyphHidden ? 0u : glyph[y];
        bits <<= 1;  // bit 0: the ninth column
        if (extendsRight(look.ch) && (bits & 0x02)) bits |= 0x01;
        for (int x = 0; x < CELL_WIDTH; ++x) {
            bool on = cursorLine || (bits & (0x100u >> x));
            out[x] = on ? fg : bg;
        }
    }
}

}  // namespace

const uint32_t CGA_PALETTE[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

BlinkPhase blinkPhaseAt(uint32_t milliseconds) {
    return {(milliseconds / CURSOR_BLINK_MS) % 2 == 0, (milliseconds / TEXT_BLINK_MS) % 2 == 0};
}

bool drawScreenFrame(Frame& frame, const Screen& from, BlinkPhase phase, const ConsoleFont& font) {
    bool changed = false;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            CellLook look = lookOf(from, r, c, phase);
            frame.changed[r][c] = !frame.drawn || !(look == lookOf(frame.shown, r, c, frame.phase));
            if (!frame.changed[r][c]) continue;
            drawCell(frame, r, c, look, font);
            changed = true;
        }
    frame.shown = from;
    frame.phase = phase;
    frame.drawn = true;
    return changed;
}
