#include "console/terminal/renderer.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

// A frame appends two thousand glyphs: straight from the one table.
constexpr const std::array<Utf8Bytes, 256>& GLYPHS = CP437_GLYPH_UTF8;

// Control codes must never be sent as themselves.
constexpr bool glyphsArePrintable() {
    for (const Utf8Bytes& g : GLYPHS)
        if (static_cast<unsigned char>(g.bytes[0]) < 0x20 || g.bytes[0] == 0x7F) return false;
    return true;
}
static_assert(glyphsArePrintable());

struct Rgb {
    uint8_t r, g, b;
};

// The CGA palette in PC colour order (bit 0 blue, bit 1 green, bit 2 red,
// bit 3 bright); colour 6 is brown, not dark yellow.
constexpr Rgb CGA_PALETTE[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI colour numbers run red, green, blue from bit 0: the PC's order reversed.
constexpr int ansiColour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void appendNumber(std::string& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += digits[--len];
}

void appendRgb(std::string& out, const char* lead, Rgb c) {
    out += lead;
    appendNumber(out, c.r);
    out += ';';
    appendNumber(out, c.g);
    out += ';';
    appendNumber(out, c.b);
}

void moveTo(RendererState& state, std::string& out, int row, int col) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, col + 1);
    out += 'H';
    state.row = row;
    state.col = col;
}

// A PC cursor whose shape starts below its end is off; a shape of a few
// scan lines at the bottom of the cell is the underline, a taller one a block.
int cursorStyleFor(const Screen& grid) {
    int height = grid.cursorEnd - grid.cursorStart + 1;
    return height <= 4 ? 3 : 1;  // blinking underline, blinking block
}

void drawCell(RendererState& state, const Screen& grid, std::string& out, int row, int col) {
    Cell cell = grid.cells[row][col];
    if (state.attr != cell.attr) {
        appendAttributeSgr(out, cell.attr, state.trueColour);
        state.attr = cell.attr;
    }
    out.append(GLYPHS[cell.ch].bytes, GLYPHS[cell.ch].length);
    state.shown[row][col] = cell;
    state.col = col + 1;
}

bool sameCell(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

// Rewriting a few unchanged cells is shorter than a cursor movement.
constexpr int SKIP_BY_WRITING = 4;

void drawChangedCells(RendererState& state, const Screen& grid, std::string& out) {
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        if (state.shadowValid && std::memcmp(state.shown[r], grid.cells[r], sizeof grid.cells[r]) == 0) continue;
        for (int c = 0; c < SCREEN_COLS; ++c) {
            if (state.shadowValid && sameCell(state.shown[r][c], grid.cells[r][c])) continue;
            if (state.row == r && state.col < c && c - state.col <= SKIP_BY_WRITING) {
                while (state.col < c) drawCell(state, grid, out, r, state.col);
            } else if (state.row != r || state.col != c) {
                moveTo(state, out, r, c);
            }
            drawCell(state, grid, out, r, c);
        }
    }
    state.shadowValid = true;
}

void drawNotice(RendererState& state, std::string& out, int rows, int cols) {
    char text[96];
    int len = std::snprintf(text, sizeof text, "quire needs a window of at least %dx%d; this one is %dx%d",
                            SCREEN_COLS, SCREEN_ROWS, cols, rows);
    if (len > cols) len = cols < 0 ? 0 : cols;
    out += "\x1b[0m\x1b[?25l\x1b[2J\x1b[H";
    out.append(text, static_cast<size_t>(len));
    state.noticeShown = true;
    state.noticeRows = rows;
    state.noticeCols = cols;
    state.shadowValid = false;
    state.attr = -1;
    state.row = state.col = -1;
    state.cursorVisible = 0;
}

void placeTerminalCursor(RendererState& state, const Screen& grid, std::string& out, bool visible) {
    if (visible && state.cursorShapes) {
        int style = cursorStyleFor(grid);
        if (state.cursorStyle != style) {
            out += "\x1b[";
            appendNumber(out, style);
            out += " q";
            state.cursorStyle = style;
        }
    }
    if (state.row != grid.cursorRow || state.col != grid.cursorColumn)
        moveTo(state, out, grid.cursorRow, grid.cursorColumn);
    if (state.cursorVisible != (visible ? 1 : 0)) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        state.cursorVisible = visible ? 1 : 0;
    }
}

}  // namespace

const char* glyphUtf8(uint8_t ch) { return GLYPHS[ch].bytes; }

void appendMessageText(std::string& out, const uint8_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (c == 0x0D || c == 0x0A)
            out += static_cast<char>(c);
        else
            out.append(GLYPHS[c].bytes, GLYPHS[c].length);
    }
}

void appendAttributeSgr(std::string& out, uint8_t attr, bool trueColour) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    out += "\x1b[0";
    if (trueColour) {
        appendRgb(out, ";38;2;", CGA_PALETTE[fg]);
        appendRgb(out, ";48;2;", CGA_PALETTE[bg]);
    } else {
        out += ';';
        appendNumber(out, (fg & 8 ? 90 : 30) + ansiColour(fg & 7));
        out += ';';
        appendNumber(out, 40 + ansiColour(bg));
    }
    if (attr & 0x80) out += ";5";
    out += 'm';
}

void initRenderer(RendererState& state, bool trueColour) {
    state = {};
    state.trueColour = trueColour;
    state.cursorShapes = true;
    invalidateRenderer(state);
}

void invalidateRenderer(RendererState& state) {
    state.shadowValid = false;
    state.noticeShown = false;
    state.attr = -1;
    state.row = state.col = -1;
    state.cursorVisible = -1;
    state.cursorStyle = -1;
}

void renderFrame(RendererState& state, const Screen& grid, int rows, int cols, std::string& out) {
    size_t start = out.size();
    out += "\x1b[?2026h";
    size_t body = out.size();
    if (rows < SCREEN_ROWS || cols < SCREEN_COLS) {
        if (!state.noticeShown || state.noticeRows != rows || state.noticeCols != cols)
            drawNotice(state, out, rows, cols);
    } else {
        bool visible = grid.cursorStart <= grid.cursorEnd;
        if (!state.shadowValid) {
            out += "\x1b[0m\x1b[2J";
            state.attr = -1;
            state.noticeShown = false;
        }
        // Hide a visible cursor while cells change, so a terminal that
        // ignores the brackets does not show it running across the screen.
        size_t beforeCells = out.size();
        bool wasVisible = state.cursorVisible == 1;
        if (wasVisible) {
            out += "\x1b[?25l";
            state.cursorVisible = 0;
        }
        size_t cellsStart = out.size();
        drawChangedCells(state, grid, out);
        if (out.size() == cellsStart && wasVisible) {
            out.resize(beforeCells);
            state.cursorVisible = 1;
        }
        placeTerminalCursor(state, grid, out, visible);
    }
    if (out.size() == body)
        out.resize(start);
    else
        out += "\x1b[?2026l";
}
