// The console's cells and cursor for the Screen, and which rows a present
// writes.
#include <gtest/gtest.h>

#include <cstring>

#include "console/windows/windows_display.h"

namespace {

// Each row pairs a character byte and attribute with the console cell they must become. The glyph
// column holds the Unicode character for the code page 437 byte, such as 0xC9 to U+2554. The top
// attribute bit never reaches the console: 0x8F becomes 0x0F and 0xF0 becomes 0x70.
TEST(WindowsDisplay, CellsAreTheGlyphsInTheConsolesColours) {
    struct Case {
        Cell cell;
        wchar_t glyph;
        WORD attributes;
    } cases[] = {
        {{'A', 0x07}, L'A', 0x07},
        {{0x00, 0x70}, L' ', 0x70},          // the blank a zero byte shows
        {{0x01, 0x1E}, L'\u263A', 0x1E},     // a control code is its glyph
        {{0xC9, 0x2E}, L'\u2554', 0x2E},     // frames
        {{0xE1, 0x0C}, L'\u00DF', 0x0C},
        {{0xFF, 0x0F}, L'\u00A0', 0x0F},
        {{'x', 0x8F}, L'x', 0x0F},           // no blink, and no bright background for it
        {{'x', 0xF0}, L'x', 0x70},
    };
    for (const Case& c : cases) {
        CHAR_INFO got = consoleCellOf(c.cell);
        EXPECT_EQ(got.Char.UnicodeChar, c.glyph) << "byte " << int(c.cell.ch);
        EXPECT_EQ(got.Attributes, c.attributes) << "attribute " << int(c.cell.attr);
    }
}

TEST(WindowsDisplay, TheCursorSizeFollowsItsShape) {
    EXPECT_EQ(cursorSizeOf(CURSOR_SHOWN_START, CURSOR_SHOWN_END), 12);  // the PC's underline
    EXPECT_EQ(cursorSizeOf(CURSOR_HIDDEN_START, CURSOR_HIDDEN_END), 0);
    EXPECT_EQ(cursorSizeOf(0, 15), 100);
    EXPECT_EQ(cursorSizeOf(0, 31), 100);
    EXPECT_EQ(cursorSizeOf(15, 15), 6);
}

struct Rows {
    CHAR_INFO cells[SCREEN_ROWS][SCREEN_COLS];
    Rows() { std::memset(cells, 0, sizeof cells); }
};

// With false the shown cells count for nothing, so even two equal screens give one run over all
// rows; with true they give none.
TEST(WindowsDisplay, OnlyChangedRowsAreWrittenInRuns) {
    Rows shown, now;
    RowRun runs[SCREEN_ROWS];
    ASSERT_EQ(changedRowRuns(shown.cells, now.cells, false, runs), 1);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].last, SCREEN_ROWS - 1);
    EXPECT_EQ(changedRowRuns(shown.cells, now.cells, true, runs), 0);

    // One changed cell, by glyph or by attribute, marks its whole row. Rows 3 and 4 touch and must
    // join into one run, while 10 and 24 stand alone.
    now.cells[3][79].Attributes = 0x70;
    now.cells[4][0].Char.UnicodeChar = L'a';
    now.cells[10][40].Char.UnicodeChar = L'b';
    now.cells[24][0].Attributes = 0x0E;
    ASSERT_EQ(changedRowRuns(shown.cells, now.cells, true, runs), 3);
    EXPECT_EQ(runs[0].first, 3);
    EXPECT_EQ(runs[0].last, 4);
    EXPECT_EQ(runs[1].first, 10);
    EXPECT_EQ(runs[1].last, 10);
    EXPECT_EQ(runs[2].first, 24);
    EXPECT_EQ(runs[2].last, 24);
}

}  // namespace
