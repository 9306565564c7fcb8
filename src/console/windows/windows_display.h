// The Windows console's display: the Screen in a screen buffer of the
// program's own, as CHAR_INFO cells (each byte's code page 437 glyph, the
// attribute byte as the console's colours), the cursor with its place and
// size.
//
// Only the rows that changed since the last present are written. The
// console has no blinking text: attribute bit 7, which the console would
// take for a bright background, is left out, and a blinking cell shows
// steadily in its colours. A console window smaller than 80x25 shows a
// short notice until it is large enough again, keeping all state; a larger
// one shows the screen at its top left.
#pragma once

#include <windows.h>

#include <cstdint>

#include "console/console.h"

struct ConsoleDisplay {
    HANDLE buffer = INVALID_HANDLE_VALUE;
    CHAR_INFO shown[SCREEN_ROWS][SCREEN_COLS];
    bool shownValid = false;  // `shown` is what the buffer holds
    bool noticeShown = false;
    int noticeCols = 0, noticeRows = 0;
    int cursorRow = -1, cursorColumn = -1;
    int cursorSize = -1;  // percent of the cell; 0: hidden
};

// The console's cell for a Screen cell.
CHAR_INFO consoleCellOf(Cell cell);

// Rows first..last, written in one call.
struct RowRun {
    int first, last;
};
// The runs of rows of `cells` that differ from `shown` (every row when
// `shown` is not valid), top to bottom; returns how many.
int changedRowRuns(const CHAR_INFO (*shown)[SCREEN_COLS], const CHAR_INFO (*cells)[SCREEN_COLS], bool shownValid,
                   RowRun out[SCREEN_ROWS]);
// The console's cursor size (1-100 percent of the cell) for the PC cursor
// shape, 0 for a hidden cursor.
int cursorSizeOf(uint8_t start, uint8_t end);

// Draws what changed of `from` since the last call; `windowCols` and
// `windowRows` are the size of the console window.
void presentScreen(ConsoleDisplay& display, const Screen& from, int windowCols, int windowRows);
// The next present draws every row and sets the cursor anew.
void invalidateDisplay(ConsoleDisplay& display);
