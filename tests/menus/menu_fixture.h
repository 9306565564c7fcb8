// The menus run from the real main loop: keys are scripted, the loop runs
// until the script is used up (inside the menus or back in the editor), and
// the tests read the screen. A scratch directory is the working directory,
// so that whatever an item might write lands there and can be seen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "menus/menus.h"
#include "tests/files/file_fixture.h"

namespace menu_test {

inline constexpr ScriptedKey F10_KEY = extended(SCAN_F10);
inline constexpr ScriptedKey UP_KEY = extended(SCAN_UP);
inline constexpr ScriptedKey DOWN_KEY = extended(SCAN_DOWN);
inline constexpr ScriptedKey LEFT_KEY = extended(SCAN_LEFT);
inline constexpr ScriptedKey RIGHT_KEY = extended(SCAN_RIGHT);

// Where each menu shows, by its number (1 File … 4 Block).
struct MenuGeometry {
    const char* name;
    int titleColumn, titleWidth;
    int boxColumn, boxWidth, boxRows;  // boxRows 0: no box
};
inline constexpr MenuGeometry MENUS[] = {
    {"none", 0, 0, 0, 0, 0},
    {"File", 3, 6, 2, 15, 8},
    {"Edit", 12, 6, 0, 0, 0},
    {"Utility", 21, 9, 20, 20, 7},
    {"Block", 33, 7, 32, 30, 9},
};

// The rows 0-22 and the cursor, to compare before and after.
struct Picture {
    Cell cells[23][SCREEN_COLS];
    uint8_t cursorRow, cursorColumn;
    bool cursorShown;
    bool operator==(const Picture& o) const {
        return std::memcmp(cells, o.cells, sizeof cells) == 0 && cursorRow == o.cursorRow &&
               cursorColumn == o.cursorColumn && cursorShown == o.cursorShown;
    }
};
inline Picture picture() {
    Picture p{};
    std::memcpy(p.cells, screen.cells, sizeof p.cells);
    p.cursorRow = screen.cursorRow;
    p.cursorColumn = screen.cursorColumn;
    p.cursorShown = cursorVisible();
    return p;
}

// Cells of row 0 that carry the highlight; empty when none does.
inline std::vector<int> highlightedTitleColumns() {
    std::vector<int> columns;
    for (int c = 0; c < SCREEN_COLS; ++c)
        if (screen.cells[0][c].attr == ATTR_INVERSE) columns.push_back(c);
    return columns;
}
inline std::vector<int> columnsFrom(int first, int count) {
    std::vector<int> columns;
    for (int c = first; c < first + count; ++c) columns.push_back(c);
    return columns;
}

// The screen rows of a box whose cells carry the bar attribute inside the
// frame; empty when no row does. Frame cells and the other rows must show
// the box's own attribute, or the result names row -1.
inline std::vector<int> barRows(const MenuGeometry& m) {
    std::vector<int> rows;
    for (int r = 1; r < 1 + m.boxRows; ++r) {
        bool inner = r > 1 && r < m.boxRows;
        bool bar = inner && screen.cells[r][m.boxColumn + 1].attr == ATTR_INVERSE;
        for (int c = m.boxColumn; c < m.boxColumn + m.boxWidth; ++c) {
            bool frame = c == m.boxColumn || c == m.boxColumn + m.boxWidth - 1;
            uint8_t want = bar && !frame ? ATTR_INVERSE : ATTR_MENU_BOX;
            if (screen.cells[r][c].attr != want) return {-1};
        }
        if (bar) rows.push_back(r);
    }
    return rows;
}

class MenuTest : public FileTest {
protected:
    // Scripts `keys` and runs the main loop until they are used up.
    static void run(std::initializer_list<ScriptedKey> keys) {
        scriptKeys(keys);
        runScript();
    }
    // The menus are open (cursor hidden) on `menu` with the bar on `item`
    // (0: a menu without a box).
    static void expectShowing(int menu, int item) {
        const MenuGeometry& m = MENUS[menu];
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(cursorVisible());
        EXPECT_EQ(highlightedTitleColumns(), columnsFrom(m.titleColumn, m.titleWidth));
        if (m.boxRows > 0) {
            EXPECT_EQ(barRows(m), std::vector<int>{item + 1});
        }
    }
    // The menus are closed: no highlight, rows 0-22 show the editor, and the
    // cursor is visible at the editing position.
    static void expectClosed() {
        EXPECT_TRUE(highlightedTitleColumns().empty());
        EXPECT_TRUE(cursorVisible());
        EXPECT_EQ(screen.cursorRow, editor.windowRow + 1);
        EXPECT_EQ(screen.cursorColumn, editor.screenColumn - 1);
    }
};

}  // namespace menu_test
