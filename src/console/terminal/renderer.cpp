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

int decimalDigits(int n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// CSI n <final>, with n left out where it is the default, 1.
void appendCsi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) appendNumber(out, n);
    out += final;
}
int csiLength(int n) { return 3 + (n != 1 ? decimalDigits(n) : 0); }

bool sameCell(Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }

// ---- Movements ----------------------------------------------------------

// A column the cursor can be moved from relatively: on the grid, not just
// past its end.
bool columnKnown(const TerminalPen& pen) { return pen.col >= 0 && pen.col < SCREEN_COLS; }

enum class MoveKind { Position, Column, Row, Forward, Back, Backspace, Up, Down, Return, NextLine };

struct Move {
    MoveKind kind;
    int length;  // bytes
};

// The shortest way from the pen to (row, col) among the movements every
// terminal here knows: CUP, CHA, VPA, CUF/CUB/CUU/CUD, CR, BS and CR LF. The
// LF only goes down to a row of the grid, so it never starts from a
// terminal's bottom row and never scrolls.
Move planMove(const TerminalPen& pen, int row, int col) {
    Move best{MoveKind::Position, row == 0 && col == 0 ? 3
                                  : col == 0           ? 3 + decimalDigits(row + 1)
                                                       : 4 + decimalDigits(row + 1) + decimalDigits(col + 1)};
    auto consider = [&best](MoveKind kind, int length) {
        if (length < best.length) best = {kind, length};
    };
    if (pen.row == row) {
        if (col == 0) consider(MoveKind::Return, 1);
        consider(MoveKind::Column, csiLength(col + 1));
        if (columnKnown(pen) && col > pen.col) consider(MoveKind::Forward, csiLength(col - pen.col));
        if (columnKnown(pen) && col < pen.col)
            consider(pen.col - col == 1 ? MoveKind::Backspace : MoveKind::Back,
                     pen.col - col == 1 ? 1 : csiLength(pen.col - col));
    } else if (pen.row >= 0) {
        if (col == 0 && row == pen.row + 1) consider(MoveKind::NextLine, 2);
        if (columnKnown(pen) && col == pen.col) {
            consider(MoveKind::Row, csiLength(row + 1));
            consider(row > pen.row ? MoveKind::Down : MoveKind::Up,
                     csiLength(row > pen.row ? row - pen.row : pen.row - row));
        }
    }
    return best;
}

void moveTo(TerminalPen& pen, std::string& out, int row, int col) {
    if (pen.row == row && pen.col == col) return;
    switch (planMove(pen, row, col).kind) {
    case MoveKind::Position:
        out += "\x1b[";
        if (row != 0 || col != 0) appendNumber(out, row + 1);
        if (col != 0) {
            out += ';';
            appendNumber(out, col + 1);
        }
        out += 'H';
        break;
    case MoveKind::Column: appendCsi(out, col + 1, 'G'); break;
    case MoveKind::Row: appendCsi(out, row + 1, 'd'); break;
    case MoveKind::Forward: appendCsi(out, col - pen.col, 'C'); break;
    case MoveKind::Back: appendCsi(out, pen.col - col, 'D'); break;
    case MoveKind::Backspace: out += '\b'; break;
    case MoveKind::Up: appendCsi(out, pen.row - row, 'A'); break;
    case MoveKind::Down: appendCsi(out, row - pen.row, 'B'); break;
    case MoveKind::Return: out += '\r'; break;
    case MoveKind::NextLine: out += "\r\n"; break;
    }
    pen.row = row;
    pen.col = col;
}

// ---- Colours ------------------------------------------------------------

void appendColour(std::string& out, int colour, bool background, bool trueColour) {
    if (trueColour) {
        const Rgb& c = CGA_PALETTE[colour];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, c.r);
        out += ';';
        appendNumber(out, c.g);
        out += ';';
        appendNumber(out, c.b);
    } else if (background) {
        appendNumber(out, 40 + ansiColour(colour));
    } else {
        appendNumber(out, (colour & 8 ? 90 : 30) + ansiColour(colour & 7));
    }
}

int foreground(int attr) { return attr & 0x0F; }
int background(int attr) { return (attr >> 4) & 0x07; }
bool blinks(int attr) { return (attr & 0x80) != 0; }

// The parameters that take the terminal from `from` to `to`: only the parts
// that differ.
void appendAttributeChange(std::string& out, int from, int to, bool trueColour) {
    bool first = true;
    auto separate = [&out, &first] {
        if (!first) out += ';';
        first = false;
    };
    if (foreground(from) != foreground(to)) {
        separate();
        appendColour(out, foreground(to), false, trueColour);
    }
    if (background(from) != background(to)) {
        separate();
        appendColour(out, background(to), true, trueColour);
    }
    if (blinks(from) != blinks(to)) {
        separate();
        out += blinks(to) ? "5" : "25";
    }
}

void appendFullAttribute(std::string& out, int attr, bool trueColour) {
    out += '0';
    out += ';';
    appendColour(out, foreground(attr), false, trueColour);
    out += ';';
    appendColour(out, background(attr), true, trueColour);
    if (blinks(attr)) out += ";5";
}

// Sets the pen's attribute: what differs from the one in effect, or a reset
// and the whole attribute when that is shorter or nothing is known.
void changeAttribute(TerminalPen& pen, std::string& out, uint8_t attr, bool trueColour) {
    if (pen.attr == attr) return;
    out += "\x1b[";
    size_t params = out.size();
    appendFullAttribute(out, attr, trueColour);
    if (pen.attr >= 0) {
        size_t fullEnd = out.size();
        appendAttributeChange(out, pen.attr, attr, trueColour);
        size_t changeLength = out.size() - fullEnd;
        if (changeLength < fullEnd - params)
            out.erase(params, fullEnd - params);
        else
            out.resize(fullEnd);
    }
    out += 'm';
    pen.attr = attr;
}

// ---- Cells --------------------------------------------------------------

// Longest run of unchanged cells worth writing again instead of moving over.
constexpr int GAP_CHECKED = 8;

// Writes the unchanged cells from the pen up to column `col` of its row
// when that is shorter than moving over them: they must need no colour of
// their own.
bool rewriteGap(TerminalPen& pen, const Cell* want, int row, int col, std::string& out) {
    if (pen.row != row || !columnKnown(pen) || pen.col >= col || col - pen.col > GAP_CHECKED) return false;
    int bytes = 0;
    for (int c = pen.col; c < col; ++c) {
        if (want[c].attr != pen.attr) return false;
        bytes += GLYPHS[want[c].ch].length;
    }
    if (bytes > planMove(pen, row, col).length) return false;
    for (int c = pen.col; c < col; ++c) out.append(GLYPHS[want[c].ch].bytes, GLYPHS[want[c].ch].length);
    pen.col = col;
    return true;
}

// Draws the cells of `row` that differ from `shown`, or all of them when
// `shown` is null.
void drawRow(TerminalPen& pen, const Cell* want, const Cell* shown, int row, bool trueColour, std::string& out) {
    for (int c = 0; c < SCREEN_COLS; ++c) {
        if (shown && sameCell(shown[c], want[c])) continue;
        if ((pen.row != row || pen.col != c) && !rewriteGap(pen, want, row, c, out)) moveTo(pen, out, row, c);
        changeAttribute(pen, out, want[c].attr, trueColour);
        out.append(GLYPHS[want[c].ch].bytes, GLYPHS[want[c].ch].length);
        pen.col = c + 1;
    }
}

// ---- Cursor -------------------------------------------------------------

// A PC cursor whose shape starts below its end is off; a shape of a few
// scan lines at the bottom of the cell is the underline, a taller one a block.
int cursorStyleFor(const Screen& grid) {
    int height = grid.cursorEnd - grid.cursorStart + 1;
    return height <= 4 ? 3 : 1;  // blinking underline, blinking block
}

bool cursorShown(const Screen& grid) { return grid.cursorStart <= grid.cursorEnd; }

void setCursorVisible(RendererState& state, std::string& out, bool visible) {
    if (state.cursorVisible == (visible ? 1 : 0)) return;
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    state.cursorVisible = visible ? 1 : 0;
}

// The cursor's shape and visibility; its place is a movement like any other.
void setCursorLook(RendererState& state, const Screen& grid, std::string& out) {
    bool visible = cursorShown(grid);
    if (visible && state.cursorShapes) {
        int style = cursorStyleFor(grid);
        if (state.cursorStyle != style) {
            out += "\x1b[";
            appendNumber(out, style);
            out += " q";
            state.cursorStyle = style;
        }
    }
    setCursorVisible(state, out, visible);
}

// ---- Frames -------------------------------------------------------------

// Frames that change at most this many rows go out without brackets.
constexpr int BARE_ROWS = 2;

// Appends `text` word-wrapped to `cols`, one line per row from `row` on,
// while rows last; a word longer than a line is cut. Returns the next row.
int appendWrapped(std::string& out, const std::string& text, int row, int rows, int cols) {
    size_t at = 0;
    while (at < text.size() && row < rows) {
        size_t end = at + static_cast<size_t>(cols);
        if (end >= text.size()) {
            end = text.size();
        } else {
            size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > at) end = space;
        }
        out += "\x1b[";
        appendNumber(out, row + 1);
        out += ";1H";
        out.append(text, at, end - at);
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
        ++row;
    }
    return row;
}

// The window is too small for the screen: say so, and that keys wait, in
// lines that fit a narrow window.
void drawNotice(RendererState& state, std::string& out, int rows, int cols) {
    char size[64];
    std::snprintf(size, sizeof size, "quire needs a window of at least %dx%d; this one is %dx%d.", SCREEN_COLS,
                  SCREEN_ROWS, cols, rows);
    out += "\x1b[?2026h\x1b[0m\x1b[?25l\x1b[2J";
    if (cols > 0) {
        int row = appendWrapped(out, size, 0, rows, cols);
        appendWrapped(out, "Keys do nothing until it is larger.", row, rows, cols);
    }
    out += "\x1b[?2026l";
    state.noticeShown = true;
    state.noticeRows = rows;
    state.noticeCols = cols;
    state.shadowValid = false;
    state.pen = {-1, -1, -1};
    state.cursorVisible = 0;
}

// A frame a terminal must not show half drawn: in synchronized output, the
// cursor hidden meanwhile. `rows` lists the changed rows; null is all of
// them, on a cleared display.
void drawAtomic(RendererState& state, const Screen& grid, const int* rows, int count, std::string& out) {
    out += "\x1b[?2026h";
    if (state.cursorVisible == 1) setCursorVisible(state, out, false);
    if (!rows) {
        out += "\x1b[0m\x1b[2J";
        state.pen.attr = -1;
        state.noticeShown = false;
        for (int r = 0; r < SCREEN_ROWS; ++r) drawRow(state.pen, grid.cells[r], nullptr, r, state.trueColour, out);
        std::memcpy(state.shown, grid.cells, sizeof state.shown);
        state.shadowValid = true;
    } else {
        for (int i = 0; i < count; ++i) {
            int r = rows[i];
            drawRow(state.pen, grid.cells[r], state.shown[r], r, state.trueColour, out);
            std::memcpy(state.shown[r], grid.cells[r], sizeof state.shown[r]);
        }
    }
    moveTo(state.pen, out, grid.cursorRow, grid.cursorColumn);
    setCursorLook(state, grid, out);
    out += "\x1b[?2026l";
}

// A small frame, as it is; of its two rows, whichever order ends shorter
// (typing: the row the pen's colour suits first).
void drawBare(RendererState& state, const Screen& grid, const int* rows, int count, std::string& out) {
    size_t start = out.size();
    TerminalPen pen = state.pen;
    for (int i = 0; i < count; ++i) drawRow(pen, grid.cells[rows[i]], state.shown[rows[i]], rows[i], state.trueColour, out);
    moveTo(pen, out, grid.cursorRow, grid.cursorColumn);
    if (count == 2) {
        std::string reversed;
        TerminalPen other = state.pen;
        for (int i = count - 1; i >= 0; --i)
            drawRow(other, grid.cells[rows[i]], state.shown[rows[i]], rows[i], state.trueColour, reversed);
        moveTo(other, reversed, grid.cursorRow, grid.cursorColumn);
        if (reversed.size() < out.size() - start) {
            out.resize(start);
            out += reversed;
            pen = other;
        }
    }
    state.pen = pen;
    for (int i = 0; i < count; ++i) std::memcpy(state.shown[rows[i]], grid.cells[rows[i]], sizeof state.shown[rows[i]]);
    setCursorLook(state, grid, out);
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
    out += "\x1b[";
    appendFullAttribute(out, attr, trueColour);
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
    state.pen = {-1, -1, -1};
    state.cursorVisible = -1;
    state.cursorStyle = -1;
}

void renderFrame(RendererState& state, const Screen& grid, int rows, int cols, std::string& out) {
    if (rows < SCREEN_ROWS || cols < SCREEN_COLS) {
        if (!state.noticeShown || state.noticeRows != rows || state.noticeCols != cols)
            drawNotice(state, out, rows, cols);
        return;
    }
    if (!state.shadowValid) {
        drawAtomic(state, grid, nullptr, SCREEN_ROWS, out);
        return;
    }
    int changed[SCREEN_ROWS];
    int count = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (std::memcmp(state.shown[r], grid.cells[r], sizeof grid.cells[r]) != 0) changed[count++] = r;
    if (count > BARE_ROWS)
        drawAtomic(state, grid, changed, count, out);
    else
        drawBare(state, grid, changed, count, out);
}
