/*
 * Sends cursor keys to the editing fixture and checks where the cursor lands, which part of the
 * document the window shows and whether the key caused a repaint. A test loads a document, may
 * place the cursor, presses keys and then compares the position and the screen text. Two tables
 * drive the vertical moves and End/Home; the other tests walk through single scenarios in which
 * later presses start from the state earlier ones left. Positions obey column = first visible
 * column + screen column - 1, as in 81 = 2 + 80 - 1.
 */
#include <gtest/gtest.h>

#include "tests/support/editing_fixture.h"

namespace {

using CursorTest = EditingTest;

// Window rows run from 1 to 21 and sit one below the screen's zero-based rows, so window row 1 is
// read with rowText(2).
struct VerticalCase {
    const char* what;
    unsigned lines;
    unsigned line, row;  // start
    uint8_t scan;
    unsigned expectLine, expectRow;
    bool repaints;  // whether the window is painted again
};

const VerticalCase VERTICAL_CASES[] = {
    {"Up on line 1 with the top sentinel hidden", 30, 1, 1, SCAN_UP, 1, 2, true},
    {"Up on line 1 below the top sentinel", 30, 1, 2, SCAN_UP, 1, 2, true},
    {"Up inside the window", 30, 10, 5, SCAN_UP, 9, 4, false},
    {"Up in the first window row scrolls", 30, 10, 1, SCAN_UP, 9, 1, true},
    {"Down inside the window", 30, 3, 4, SCAN_DOWN, 4, 5, false},
    {"Down in the last window row scrolls", 30, 25, 21, SCAN_DOWN, 26, 21, true},
    {"Down on the last line of a short document", 5, 5, 6, SCAN_DOWN, 5, 6, false},
    {"Down on the last line of 19 lines", 19, 19, 3, SCAN_DOWN, 19, 3, false},
    {"Down on the last line of 20 lines", 20, 20, 3, SCAN_DOWN, 20, 20, true},
    {"Down on the last line of 30 lines", 30, 30, 1, SCAN_DOWN, 30, 20, true},
    {"PgDn with 10 lines below", 30, 20, 7, SCAN_PGDN, 30, 1, true},
    {"PgDn with exactly 20 lines below", 30, 10, 7, SCAN_PGDN, 30, 1, true},
    {"PgDn with 21 lines below", 31, 10, 7, SCAN_PGDN, 30, 7, true},
    {"PgDn on the last line", 30, 30, 4, SCAN_PGDN, 30, 1, true},
    {"PgUp far from the top keeps the row", 100, 30, 5, SCAN_PGUP, 10, 5, true},
    {"PgUp near the top shows line 1 first", 100, 30, 15, SCAN_PGUP, 10, 10, true},
    {"PgUp within the first page", 100, 12, 5, SCAN_PGUP, 1, 2, true},
    {"PgUp on line 21 in row 1", 100, 21, 1, SCAN_PGUP, 1, 1, true},
    {"PgUp on line 1 with the top sentinel", 100, 1, 2, SCAN_PGUP, 1, 2, true},
    {"Ctrl-PgUp", 100, 57, 9, SCAN_CTRL_PGUP, 1, 2, true},
    {"Ctrl-PgDn on a short document", 7, 2, 3, SCAN_CTRL_PGDN, 7, 7, true},
    {"Ctrl-PgDn on a long document", 100, 2, 3, SCAN_CTRL_PGDN, 100, 20, true},
};

TEST_F(CursorTest, VerticalMovesAndPaging) {
    for (const VerticalCase& c : VERTICAL_CASES) {
        SCOPED_TRACE(c.what);
        setDocument(numberedLines(c.lines));
        placeAt(c.line, 7, c.row);
        // Marks the screen after the setup and just before the key, so that the check below
        // reflects this key press alone.
        scribble();
        press({extended(c.scan)});
        // Vertical moves never change the column.
        expectPosition(c.expectLine, 7, c.expectRow, 7, 1);
        const std::string expected = "line " + std::to_string(c.expectLine);
        EXPECT_EQ(rowText(c.expectRow + 1, 0, static_cast<int>(expected.size())), expected);
        // The line number is left-aligned in five cells, and the blanks matter: going from 10 to 9
        // must leave no old digit behind.
        EXPECT_EQ(rowText(23, 66, 5), (std::to_string(c.expectLine) + "     ").substr(0, 5));
        EXPECT_EQ(scribbleStillThere(), !c.repaints);
    }
}

TEST_F(CursorTest, WindowShowsSentinelsAtTheDocumentsEnds) {
    setDocument(numberedLines(30));
    placeAt(1, 1, 1);
    press({extended(SCAN_UP)});
    EXPECT_EQ(rowText(2, 0, 24), "===== Top of File ======");
    EXPECT_EQ(rowText(3, 0, 6), "line 1");
    press({extended(SCAN_CTRL_PGDN)});
    EXPECT_EQ(rowText(21, 0, 7), "line 30");
    EXPECT_EQ(rowText(22, 0, 24), "==== Bottom of File ====");
    press({extended(SCAN_PGDN)});
    EXPECT_EQ(rowText(2, 0, 7), "line 30");
    EXPECT_EQ(rowText(3, 0, 24), "==== Bottom of File ====");
    EXPECT_EQ(rowText(4), std::string(80, ' '));
}

TEST_F(CursorTest, RightScrollsAtTheLastScreenColumnAndLeftScrollsBack) {
    const std::string text = ruler(200);
    setDocument({text});
    placeAt(1, 80);
    press({extended(SCAN_RIGHT)});
    expectPosition(1, 81, 2, 80, 2);
    EXPECT_EQ(rowText(3), text.substr(1, 80));
    EXPECT_EQ(screen.cells[3][79].ch, static_cast<uint8_t>(text[80]));  // column 81 under the cursor
    EXPECT_EQ(rowText(23, 76, 3), "81 ");

    // Walking back to screen column 1 does not scroll; one more Left does.
    for (int i = 0; i < 79; ++i) press({extended(SCAN_LEFT)});
    expectPosition(1, 2, 2, 1, 2);
    press({extended(SCAN_LEFT)});
    expectPosition(1, 1, 2, 1, 1);
    EXPECT_EQ(rowText(3), text.substr(0, 80));
}

TEST_F(CursorTest, RightWithinTheViewPaintsNothing) {
    setDocument({"abc"});
    scribble();
    press({extended(SCAN_RIGHT), extended(SCAN_RIGHT), extended(SCAN_RIGHT), extended(SCAN_RIGHT)});
    expectPosition(1, 5, 2, 5, 1);  // beyond the end of the line
    EXPECT_TRUE(scribbleStillThere());
    EXPECT_EQ(rowText(23, 76, 3), "5  ");
}

TEST_F(CursorTest, HorizontalLimits) {
    setDocument({"abc"});
    scribble();
    press({extended(SCAN_LEFT)});
    expectPosition(1, 1, 2, 1, 1);
    EXPECT_TRUE(scribbleStillThere());

    // Column 256 is the limit, and 177 is the first visible column that puts it at screen column
    // 80. The screen is marked again because the cursor and view have been set anew.
    placeAt(1, 256, 2, 177);
    scribble();
    press({extended(SCAN_RIGHT)});
    expectPosition(1, 256, 2, 80, 177);
    EXPECT_TRUE(scribbleStillThere());
}

// End goes one past the text, so column is length + 1. Up to column 80 the view stays at 1; beyond
// that first is column - 79, as in 101 - 79 = 22 for length 100.
struct EndCase {
    unsigned length;
    unsigned column, screenColumn, first;
};

TEST_F(CursorTest, EndAndHome) {
    const EndCase cases[] = {
        {0, 1, 1, 1}, {10, 11, 11, 1}, {78, 79, 79, 1}, {79, 80, 80, 1}, {100, 101, 80, 22}, {255, 256, 80, 177},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = ruler(c.length);
        setDocument({"x", text});
        placeAt(2, 5, 3);
        press({extended(SCAN_END)});
        expectPosition(2, c.column, 3, c.screenColumn, c.first);
        // In a scrolled view this yields 79 characters, because the cursor takes the last screen
        // column just past the text.
        const std::string shown = c.first <= text.size() ? text.substr(c.first - 1, 80) : "";
        EXPECT_EQ(rowText(4, 0, static_cast<int>(shown.size())), shown);
        EXPECT_EQ(rowText(3, 0, 1), c.first == 1 ? "x" : " ");  // every row scrolls with the view
        press({extended(SCAN_HOME)});
        expectPosition(2, 1, 3, 1, 1);
        EXPECT_EQ(rowText(3, 0, 1), "x");
    }
}

TEST_F(CursorTest, VerticalMovesKeepAScrolledView) {
    setDocument({ruler(120), "short"});
    placeAt(1, 1);
    press({extended(SCAN_END), extended(SCAN_DOWN)});
    expectPosition(2, 121, 3, 80, 42);
    EXPECT_EQ(rowText(4), std::string(80, ' '));  // "short" lies left of the view
}

}  // namespace
