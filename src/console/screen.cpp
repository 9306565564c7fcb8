/*
 * Keeps the text display as one global grid of characters and attributes plus a cursor, and
 * changes only that memory. The painting functions accept positions partly or wholly off the
 * screen and clip them, so callers need not check bounds. Boxes are painted through writeRun(),
 * and resetting goes through clearArea() and showCursor().
 */
#include "console/console.h"

namespace {

// What the display holds before anything is painted: blanks, and the
// cursor shown, as the PC leaves text mode for a program it starts.
constexpr Screen blankScreen() {
    Screen s{};
    for (auto& row : s.cells)
        for (Cell& cell : row) cell = {' ', ATTR_TEXT};
    s.cursorStart = CURSOR_SHOWN_START;
    s.cursorEnd = CURSOR_SHOWN_END;
    return s;
}

}  // namespace

// constinit has the value computed at compile time, so static constructors elsewhere can already
// use it.
constinit Screen screen = blankScreen();

namespace {

bool insideRow(int row) { return row >= 0 && row < SCREEN_ROWS; }

// SCREEN_COLS itself is a possible result, because callers use it as an exclusive end as well as a
// start.
int clampColumn(int col) {
    return col < 0 ? 0 : col > SCREEN_COLS ? SCREEN_COLS : col;
}

}  // namespace

void writeRun(int row, int col, Text text, uint8_t attr) {
    if (!insideRow(row)) return;
    for (size_t i = 0; i < text.length; ++i) {
        long c = col + static_cast<long>(i);
        // Skips to the visible part: at col -2 a five-byte text puts bytes 2 to 4 in columns 0 to
        // 2.
        if (c < 0) continue;
        if (c >= SCREEN_COLS) break;
        screen.cells[row][c] = {text.bytes[i], attr};
    }
}

void writeChars(int row, int col, Text text) {
    if (!insideRow(row)) return;
    for (size_t i = 0; i < text.length; ++i) {
        long c = col + static_cast<long>(i);
        if (c < 0) continue;
        if (c >= SCREEN_COLS) break;
        screen.cells[row][c].ch = text.bytes[i];
    }
}

void setAttributes(int row, int col, int count, uint8_t attr) {
    if (!insideRow(row)) return;
    // A zero or negative count gives `to` <= `from`, so nothing changes.
    int from = clampColumn(col), to = clampColumn(col + count);
    for (int c = from; c < to; ++c) screen.cells[row][c].attr = attr;
}

void clearArea(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r) {
        if (!insideRow(r)) continue;
        // `right` is inclusive, hence the + 1 for the exclusive end.
        int from = clampColumn(left), to = clampColumn(right + 1);
        for (int c = from; c < to; ++c) screen.cells[r][c] = {' ', attr};
    }
}

void paintBox(const BoxImage& box, int row, int col) {
    for (int i = 0; i < box.rows; ++i)
        writeRun(row + i, col, {box.chars + static_cast<size_t>(i) * box.width, box.width}, box.attr);
}

void setCursor(int row, int col) {
    // An outside position leaves the cursor where it was, and the check comes before the narrowing
    // to uint8_t.
    if (!insideRow(row) || col < 0 || col >= SCREEN_COLS) return;
    screen.cursorRow = static_cast<uint8_t>(row);
    screen.cursorColumn = static_cast<uint8_t>(col);
}

void hideCursor() {
    screen.cursorStart = CURSOR_HIDDEN_START;
    screen.cursorEnd = CURSOR_HIDDEN_END;
}

void showCursor() {
    screen.cursorStart = CURSOR_SHOWN_START;
    screen.cursorEnd = CURSOR_SHOWN_END;
}

// Visibility has no flag of its own: a start line below the end line means hidden.
bool cursorVisible() { return screen.cursorStart <= screen.cursorEnd; }

void resetScreen() {
    clearArea(0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, ATTR_TEXT);
    screen.cursorRow = 0;
    screen.cursorColumn = 0;
    showCursor();
}
