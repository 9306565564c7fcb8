/*
 * Keeps a console buffer matching the Screen at little cost. presentScreen converts every cell,
 * compares the result with the copy in `shown`, writes the runs of rows that differ and then sets
 * the cursor if it changed. The comparison is with that copy, not with the buffer itself, so
 * whatever disturbs the buffer must be followed by invalidateDisplay, or stale rows stay on view.
 * A window too small takes another path: the notice overwrites the buffer and invalidates the
 * copy, so the next full present redraws everything.
 */
#include "console/windows/windows_display.h"

#include <cwchar>
#include <cstring>

#include "console/cp437.h"

namespace {

// The PC's cursor shapes count the scan lines of a 16-line cell.
constexpr int CELL_LINES = 16;
constexpr WORD NOTICE_ATTRIBUTE = ATTR_TEXT;

bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
    return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

bool sameRow(const CHAR_INFO* a, const CHAR_INFO* b) {
    for (int c = 0; c < SCREEN_COLS; ++c)
        if (!sameCell(a[c], b[c])) return false;
    return true;
}

// Writes rows first..last of `cells` (whole rows) in one call.
void writeRows(HANDLE buffer, const CHAR_INFO (*cells)[SCREEN_COLS], int first, int last) {
    SMALL_RECT rect{0, static_cast<SHORT>(first), SCREEN_COLS - 1, static_cast<SHORT>(last)};
    // The source pointer already starts at row `first`, so the source origin is 0,0 and the height
    // is the run's own: rows 3 to 5 go out as a block 3 high.
    WriteConsoleOutputW(buffer, &cells[first][0], COORD{SCREEN_COLS, static_cast<SHORT>(last - first + 1)},
                        COORD{0, 0}, &rect);
}

void showNotice(ConsoleDisplay& display, int cols, int rows) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(display.buffer, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), done = 0;
    FillConsoleOutputCharacterW(display.buffer, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(display.buffer, NOTICE_ATTRIBUTE, cells, COORD{0, 0}, &done);
    wchar_t text[96];
    int length = std::swprintf(text, sizeof text / sizeof text[0],
                               L"quire needs a window of at least %dx%d; this one is %dx%d", SCREEN_COLS, SCREEN_ROWS,
                               cols, rows);
    if (length > cols) length = cols;
    // Zero or a negative length, which swprintf returns on failure, writes no text. The text goes
    // to the window's corner, which need not be the buffer's.
    if (length > 0)
        WriteConsoleOutputCharacterW(display.buffer, text, static_cast<DWORD>(length),
                                     COORD{info.srWindow.Left, info.srWindow.Top}, &done);
    CONSOLE_CURSOR_INFO hidden{1, FALSE};
    SetConsoleCursorInfo(display.buffer, &hidden);
    // Must come before noticeShown is set, because invalidateDisplay clears that flag.
    invalidateDisplay(display);
    display.noticeShown = true;
    display.noticeCols = cols;
    display.noticeRows = rows;
}

void placeCursor(ConsoleDisplay& display, const Screen& from) {
    if (display.cursorRow != from.cursorRow || display.cursorColumn != from.cursorColumn) {
        SetConsoleCursorPosition(display.buffer, COORD{from.cursorColumn, from.cursorRow});
        display.cursorRow = from.cursorRow;
        display.cursorColumn = from.cursorColumn;
    }
    int size = cursorSizeOf(from.cursorStart, from.cursorEnd);
    if (display.cursorSize != size) {
        // The console takes sizes from 1 to 100 only, so a hidden cursor is passed as size 1 and
        // not visible.
        CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(size > 0 ? size : 1), size > 0};
        SetConsoleCursorInfo(display.buffer, &cursor);
        display.cursorSize = size;
    }
}

}  // namespace

CHAR_INFO consoleCellOf(Cell cell) {
    CHAR_INFO out{};
    out.Char.UnicodeChar = static_cast<wchar_t>(CP437_TO_UNICODE[cell.ch]);
    out.Attributes = static_cast<WORD>(cell.attr & 0x7F);
    return out;
}

int changedRowRuns(const CHAR_INFO (*shown)[SCREEN_COLS], const CHAR_INFO (*cells)[SCREEN_COLS], bool shownValid,
                   RowRun out[SCREEN_ROWS]) {
    int count = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        if (shownValid && sameRow(cells[r], shown[r])) continue;
        // Adjacent changed rows extend the last run: rows 2, 3 and 7 give {2, 3} and {7, 7}.
        if (count > 0 && out[count - 1].last == r - 1)
            out[count - 1].last = r;
        else
            out[count++] = {r, r};
    }
    return count;
}

int cursorSizeOf(uint8_t start, uint8_t end) {
    if (start > end) return 0;
    int lines = end - start + 1;
    int percent = lines * 100 / CELL_LINES;
    return percent < 1 ? 1 : percent > 100 ? 100 : percent;
}

void invalidateDisplay(ConsoleDisplay& display) {
    display.shownValid = false;
    display.noticeShown = false;
    // No place or size on the screen equals -1, so placeCursor sets both again.
    display.cursorRow = display.cursorColumn = -1;
    display.cursorSize = -1;
}

void presentScreen(ConsoleDisplay& display, const Screen& from, int windowCols, int windowRows) {
    if (windowCols < SCREEN_COLS || windowRows < SCREEN_ROWS) {
        // Repeated calls at an unchanged size leave the notice alone; a new size redraws it, since
        // the text names the size.
        if (!display.noticeShown || display.noticeCols != windowCols || display.noticeRows != windowRows)
            showNotice(display, windowCols, windowRows);
        return;
    }
    // Clears noticeShown too: left set, a later shrink to the same size would draw no notice.
    if (display.noticeShown) invalidateDisplay(display);
    CHAR_INFO cells[SCREEN_ROWS][SCREEN_COLS];
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) cells[r][c] = consoleCellOf(from.cells[r][c]);
    RowRun runs[SCREEN_ROWS];
    int count = changedRowRuns(display.shown, cells, display.shownValid, runs);
    for (int i = 0; i < count; ++i) writeRows(display.buffer, cells, runs[i].first, runs[i].last);
    std::memcpy(display.shown, cells, sizeof cells);
    display.shownValid = true;
    placeCursor(display, from);
}
