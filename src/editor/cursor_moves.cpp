// Cursor movement and paging. Every action keeps
// screenColumn = column - firstColumn + 1 with screenColumn in 1 … 80, and
// keeps the window's first line (lineNumber - windowRow + 1) between the top
// sentinel and the current line. Vertical moves never change the column: the
// cursor may stand beyond the end of a line.
#include "editor/editor.h"
#include "store/line_store.h"

namespace {

// The page step: one line of the previous page stays in view.
constexpr unsigned PAGE_LINES = 20;
// On the last line, Down and Ctrl-PgDn show it one row above the window's
// bottom so that the bottom sentinel shows below it.
constexpr uint8_t LAST_LINE_ROW = 20;
// Lines of at most this length fit the view with the cursor after them.
constexpr unsigned SHORT_LINE = 78;

}  // namespace

void cursorUp() {
    if (editor.lineNumber == 1) {
        // Brings the top sentinel into view above line 1.
        editor.windowRow = 2;
        placeCursor();
        refreshText();
        return;
    }
    --editor.lineNumber;
    drawStatus();
    if (editor.windowRow == 1) {
        refreshText();
    } else {
        --editor.windowRow;
        placeCursor();
    }
}

void cursorDown() {
    if (editor.lineNumber == editor.lineCount) {
        if (editor.lineCount >= LAST_LINE_ROW) {
            editor.windowRow = LAST_LINE_ROW;
            placeCursor();
            refreshText();
        }
        return;
    }
    ++editor.lineNumber;
    drawStatus();
    if (editor.windowRow == WINDOW_ROWS) {
        refreshText();
    } else {
        ++editor.windowRow;
        placeCursor();
    }
}

void cursorLeft() {
    if (editor.column == 1) return;
    --editor.column;
    drawStatus();
    if (editor.screenColumn == 1) {
        --editor.firstColumn;
    } else {
        --editor.screenColumn;
        placeCursor();
    }
    refreshText();
}

void cursorRight() {
    if (editor.column == MAX_COLUMN) return;
    ++editor.column;
    drawStatus();
    if (editor.screenColumn == SCREEN_COLS) {
        ++editor.firstColumn;
        refreshText();
    } else {
        ++editor.screenColumn;
        placeCursor();
    }
}

void cursorHome() {
    editor.screenColumn = 1;
    placeCursor();
    editor.column = 1;
    drawStatus();
    editor.firstColumn = 1;
    refreshText();
}

void cursorEnd() {
    locateLine(editor.lineNumber);
    loadWorkingLine();
    const unsigned length = workingLine.length;
    editor.column = static_cast<uint16_t>(length + 1);
    drawStatus();
    if (length <= SHORT_LINE) {
        editor.screenColumn = static_cast<uint8_t>(length + 1);
        placeCursor();
        editor.firstColumn = 1;
    } else {
        // The cursor goes to the last screen column, just after the text.
        editor.screenColumn = SCREEN_COLS;
        placeCursor();
        editor.firstColumn = static_cast<uint16_t>(length - SHORT_LINE);
    }
    refreshText();
}

void pageUp() {
    // Within a page of the top: the same as going to line 1.
    if (editor.lineNumber <= PAGE_LINES) {
        documentTop();
        return;
    }
    // Distance from the current line to the line above the window.
    const unsigned aboveWindow = editor.lineNumber - editor.windowRow;
    if (aboveWindow <= PAGE_LINES) {
        // Line 1 becomes the first window row.
        editor.windowRow = static_cast<uint8_t>(editor.lineNumber - PAGE_LINES);
        placeCursor();
    }
    editor.lineNumber = static_cast<uint16_t>(editor.lineNumber - PAGE_LINES);
    refreshText();
    drawStatus();
}

void pageDown() {
    if (unsigned(editor.lineCount - editor.lineNumber) <= PAGE_LINES) {
        // The last line becomes the first window row.
        editor.windowRow = 1;
        editor.lineNumber = editor.lineCount;
        placeCursor();
    } else {
        editor.lineNumber = static_cast<uint16_t>(editor.lineNumber + PAGE_LINES);
    }
    refreshText();
    drawStatus();
}

void documentTop() {
    editor.windowRow = 2;
    editor.lineNumber = 1;
    placeCursor();
    refreshText();
    drawStatus();
}

void documentBottom() {
    editor.lineNumber = editor.lineCount;
    editor.windowRow = editor.lineCount < LAST_LINE_ROW ? static_cast<uint8_t>(editor.lineCount) : LAST_LINE_ROW;
    placeCursor();
    refreshText();
    drawStatus();
}
