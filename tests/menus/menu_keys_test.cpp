// Opening the menus, moving between menus and items, and leaving them: what
// each key does in each menu, and the cells and attributes each showing
// paints.
#include "tests/menus/menu_fixture.h"

namespace {

using namespace menu_test;

// Reads the part of a screen row that the menu's box covers, borders included, so one string
// comparison checks a whole drawn row.
std::string boxText(int row, const MenuGeometry& m) { return rowText(row, m.boxColumn, m.boxWidth); }

// Turns the bytes of a code page 437 literal into a string with one char per cell, the form
// rowText is compared in. A UTF-8 literal would not do, as each border character takes three bytes
// there.
template <size_t N>
std::string bytesOf(const std::array<uint8_t, N>& a) {
    return std::string(a.begin(), a.end());
}

TEST_F(MenuTest, FirstF10ShowsFileWithTheBarOnLoad) {
    const std::string line = "a first line longer than the box";
    setDocument({line, "second"});
    // Read before F10, since the box's top border then covers part of row 1.
    const std::string separator = rowText(1);
    run({F10_KEY});

    expectShowing(MENU_FILE, 1);
    const MenuGeometry& file = MENUS[MENU_FILE];
    EXPECT_EQ(rowText(0, 3, 6), " File ") << "the title keeps its characters";
    const std::string rows[] = {
        bytesOf(cp437<"┌─────────────╖">()), bytesOf(cp437<"│ Load     F3 ║">()),
        bytesOf(cp437<"│ Save     F2 ║">()), bytesOf(cp437<"│ Write to    ║">()),
        bytesOf(cp437<"│ New         ║">()), bytesOf(cp437<"│ OS Shell    ║">()),
        bytesOf(cp437<"│ Exit        ║">()), bytesOf(cp437<"╘═════════════╝">()),
    };
    // Six items between two borders make eight rows, starting at screen row 1: Load is i = 1 on
    // row 2, the bottom border is i = 7 on row 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(boxText(1 + i, file), rows[i]) << "box row " << i;
    // The box's top row lies over the separator; the rest of it stays.
    EXPECT_EQ(rowText(1, 0, 2), separator.substr(0, 2));
    EXPECT_EQ(rowText(1, 17, 63), separator.substr(17));
    // Beside the box the text window shows through.
    EXPECT_EQ(rowText(3, 17, 10), line.substr(17, 10));
}

TEST_F(MenuTest, EachMenuShowsItsTitleAndBoxAndSwitchingTakesTheLastOneDown) {
    const std::string separator = rowText(1);
    // From File: Right once for Edit, twice for Utility, three times for Block.
    for (int menu = MENU_FILE; menu <= MENU_BLOCK; ++menu) {
        SCOPED_TRACE(MENUS[menu].name);
        // Each round starts from a fresh editor, because the menu opened last is remembered and
        // the number of Right presses assumes that F10 opens File.
        startFreshEditor();
        setDocument({"a line of text that runs under every box"});
        const Picture editing = picture();
        scriptKeys({F10_KEY});
        for (int i = MENU_FILE; i < menu; ++i) scriptKeys({RIGHT_KEY});
        runScript();

        EXPECT_EQ(menuState.currentMenu, menu);
        expectShowing(menu, 1);
        const MenuGeometry& m = MENUS[menu];
        if (m.boxRows == 0) {
            // Edit: only the title; the window and separator are the editor's.
            Picture shown = picture();
            // Evens out the two differences allowed in Edit, the attributes of row 0 and the
            // hidden cursor. The comparison then still covers the characters of row 0 and both
            // character and attribute of the rows below.
            for (int c = 0; c < SCREEN_COLS; ++c) shown.cells[0][c].attr = editing.cells[0][c].attr;
            shown.cursorShown = true;
            EXPECT_TRUE(shown == editing);
            continue;
        }
        // Nothing of an earlier menu is left: outside this box, rows 1-22 are
        // the editor's.
        for (int r = 1; r <= 22; ++r)
            for (int c = 0; c < SCREEN_COLS; ++c) {
                bool inBox = r <= m.boxRows && c >= m.boxColumn && c < m.boxColumn + m.boxWidth;
                if (inBox) continue;
                ASSERT_EQ(screen.cells[r][c].ch, editing.cells[r][c].ch) << "row " << r << " column " << c;
                ASSERT_EQ(screen.cells[r][c].attr, editing.cells[r][c].attr) << "row " << r << " column " << c;
            }
        EXPECT_EQ(rowText(1, m.boxColumn + m.boxWidth, 5), separator.substr(m.boxColumn + m.boxWidth, 5));
    }
}

// One run of keys from a freshly opened File menu, with the menu and bar position it must end in.
// Two tests share it: the first presses Right until it reaches menu and then plays the keys, while
// the keypad test uses menu only as the expected result.
struct MoveCase {
    const char* what;
    int menu;  // how many Right presses from File, plus 1
    std::vector<ScriptedKey> keys;
    // Items count from 1 at the top; the case that ends in Edit, which has no box, gives 0.
    int barItem;
};

TEST_F(MenuTest, UpAndDownMoveTheBarAndWrapAtBothEnds) {
    // The wraps fix the item counts: Up from item 1 gives 6 in File, 5 in Utility and 7 in Block.
    // Six Downs in File go 2, 3, 4, 5, 6 and back to 1.
    const MoveCase cases[] = {
        {"File: Down", MENU_FILE, {DOWN_KEY}, 2},
        {"File: Up on Load reaches Exit", MENU_FILE, {UP_KEY}, 6},
        {"File: Down on Exit is back on Load", MENU_FILE, {UP_KEY, DOWN_KEY}, 1},
        {"File: round the whole menu", MENU_FILE, {DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY}, 1},
        {"Utility: Up on Help reaches Lock Terminal", MENU_UTILITY, {UP_KEY}, 5},
        {"Utility: Down on Lock Terminal", MENU_UTILITY, {UP_KEY, DOWN_KEY}, 1},
        {"Block: Up on Set Begin reaches Print Block", MENU_BLOCK, {UP_KEY}, 7},
        {"Block: Down, Down, Up", MENU_BLOCK, {DOWN_KEY, DOWN_KEY, UP_KEY}, 2},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        startFreshEditor();
        scriptKeys({F10_KEY});
        for (int i = MENU_FILE; i < c.menu; ++i) scriptKeys({RIGHT_KEY});
        scriptKeys(c.keys);
        runScript();
        expectShowing(c.menu, c.barItem);
        EXPECT_EQ(menuState.selectedItem, c.barItem);
    }
}

// Up and Down paint the box and its bar again and nothing else: neither the
// title highlight nor the window. A switch of menu repaints rows 0-22.
TEST_F(MenuTest, UpAndDownRepaintOnlyTheBox) {
    // Edit is left out because it has no box to repaint.
    for (int menu : {MENU_FILE, MENU_UTILITY, MENU_BLOCK}) {
        const MenuGeometry& m = MENUS[menu];
        SCOPED_TRACE(m.name);
        startFreshEditor();
        scriptKeys({F10_KEY});
        for (int i = MENU_FILE; i < menu; ++i) scriptKeys({RIGHT_KEY});
        // Spoils three places while the menu is up: the title highlight, the window at row 12 and
        // a cell of the box. A spoiled place that survives the next keys was not repainted. The
        // actions hold m by reference, which works because runScript plays them within the same
        // round.
        scriptAction([&m] {
            setAttributes(0, m.titleColumn, m.titleWidth, ATTR_TEXT);
            writeRun(12, 70, textOf(cp437<"mark">()), 0x4F);
            writeRun(m.boxRows, m.boxColumn + 2, textOf(cp437<"x">()), 0x4F);  // inside the box's last item
        });
        scriptKeys({DOWN_KEY, DOWN_KEY, UP_KEY});
        scriptAction([&m] {
            // The bar went from item 1 to 3 and back to 2. Item n is on row n + 1, hence row 3,
            // and no second row may still carry the bar.
            EXPECT_EQ(barRows(m), std::vector<int>{3});
            EXPECT_TRUE(highlightedTitleColumns().empty()) << "the title highlight is not painted again";
            EXPECT_EQ(rowText(12, 70, 4), "mark") << "the window is not repainted";
            EXPECT_NE(rowText(m.boxRows, m.boxColumn + 2, 1), "x") << "the box is";
        });
        scriptKeys({RIGHT_KEY});
        runScript();
        EXPECT_EQ(rowText(12, 70, 4), "    ");
        EXPECT_FALSE(highlightedTitleColumns().empty());
    }
}

TEST_F(MenuTest, LeftAndRightWrapBetweenFileAndBlockAndPutTheBarOnTheFirstItem) {
    struct SwitchCase {
        const char* what;
        std::vector<ScriptedKey> keys;
        int menu;
    };
    // In the Save case, Down puts File's bar on item 2, Left wraps to Block, Right wraps back to
    // File, and the bar must be on 1 again. In the Print Block case the bar leaves Block on item
    // 7, which Utility, with five items, does not have.
    const SwitchCase cases[] = {
        {"Left in File opens Block", {LEFT_KEY}, MENU_BLOCK},
        {"Right in Block opens File", {LEFT_KEY, RIGHT_KEY}, MENU_FILE},
        {"Right in File opens Edit", {RIGHT_KEY}, MENU_EDIT},
        {"Left in Edit opens File", {RIGHT_KEY, LEFT_KEY}, MENU_FILE},
        {"the bar on Save does not follow to Block and back", {DOWN_KEY, LEFT_KEY, RIGHT_KEY}, MENU_FILE},
        {"the bar on Print Block does not follow to Utility", {LEFT_KEY, UP_KEY, LEFT_KEY}, MENU_UTILITY},
        {"Up and Down do nothing in Edit", {RIGHT_KEY, UP_KEY, DOWN_KEY, DOWN_KEY}, MENU_EDIT},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        startFreshEditor();
        scriptKeys({F10_KEY});
        scriptKeys(c.keys);
        runScript();
        EXPECT_EQ(menuState.currentMenu, c.menu);
        expectShowing(c.menu, 1);
    }
}

// Esc, Enter and F10 in each menu: whether the menus close. A typed letter
// follows each case: it reaches the text (overwriting, the start mode) only
// when the menus closed.
TEST_F(MenuTest, EscEnterAndF10CloseOnlyWhereTheyShould) {
    struct LeaveCase {
        const char* what;
        std::vector<ScriptedKey> toMenu;
        ScriptedKey key;
        bool closes;
    };
    const std::vector<ScriptedKey> toFile{}, toEdit{RIGHT_KEY}, toUtility{RIGHT_KEY, RIGHT_KEY}, toBlock{LEFT_KEY};
    // F10 closes all four menus. Esc closes File and Utility but not Edit or Block, while Enter
    // closes Edit but not Block. The other keys tried here leave the menu open.
    const LeaveCase cases[] = {
        {"Esc in File", toFile, ESC_KEY, true},
        {"Esc in Utility", toUtility, ESC_KEY, true},
        {"Esc in Edit", toEdit, ESC_KEY, false},
        {"Esc in Block", toBlock, ESC_KEY, false},
        {"Enter in Edit", toEdit, ENTER_KEY, true},
        {"Enter in Block", toBlock, ENTER_KEY, false},
        {"F10 in File", toFile, F10_KEY, true},
        {"F10 in Edit", toEdit, F10_KEY, true},
        {"F10 in Utility", toUtility, F10_KEY, true},
        {"F10 in Block", toBlock, F10_KEY, true},
        {"F1 in File", toFile, extended(SCAN_F1), false},
        {"F2 in File", toFile, extended(SCAN_F2), false},
        {"F3 in Block", toBlock, extended(SCAN_F3), false},
        {"a letter in Utility", toUtility, typed('q', 0x10), false},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        startFreshEditor();
        setDocument({"text"});
        const std::string separator = rowText(1);
        scriptKeys({F10_KEY});
        scriptKeys(c.toMenu);
        // The z is a probe: with the menus closed it overwrites the first t and gives zext,
        // otherwise the menu swallows it and text stays.
        scriptKeys({c.key, typed('z', 0x2C)});
        runScript();
        if (c.closes) {
            expectClosed();
            EXPECT_EQ(rowText(1), separator) << "no box is left over the separator";
            EXPECT_EQ(documentLines(), std::vector<std::string>{"zext"});
        } else {
            EXPECT_FALSE(cursorVisible());
            EXPECT_FALSE(highlightedTitleColumns().empty());
            EXPECT_EQ(documentLines(), std::vector<std::string>{"text"});
        }
        // Checked for each case, though it matters most for F2: the File box shows that key beside
        // Save, yet pressing it inside the menu must write no file.
        EXPECT_EQ(directoryEntries(), std::vector<std::string>{}) << "nothing was saved";
    }
}

TEST_F(MenuTest, ClosingRepaintsTheEditorAndTheNextF10OpensTheMenuOpenLast) {
    setDocument({"one", "two", "three"});
    scriptKeys({DOWN_KEY, DOWN_KEY, typed('x')});
    dispatchScript();
    const Picture editing = picture();

    run({F10_KEY, RIGHT_KEY, RIGHT_KEY, DOWN_KEY, DOWN_KEY, ESC_KEY});
    EXPECT_TRUE(picture() == editing) << "box, bar and highlight are gone; the cursor is back";

    run({F10_KEY});
    // The menu is remembered across closing but the item is not: two Downs had left the bar on 3,
    // and it is back on 1.
    expectShowing(MENU_UTILITY, 1);

    // A fresh start opens File again.
    startFreshEditor();
    run({F10_KEY});
    expectShowing(MENU_FILE, 1);
}

TEST_F(MenuTest, TheNumericPadsArrowsActByScanCodeInTheMenusAndTypeDigitsInTheEditor) {
    // With Num Lock on the pad's 8, 2, 4 and 6 carry a digit and the arrow's
    // scan code.
    const ScriptedKey pad8{{SCAN_UP, '8'}, SHIFT_NUM_LOCK}, pad2{{SCAN_DOWN, '2'}, SHIFT_NUM_LOCK},
        pad4{{SCAN_LEFT, '4'}, SHIFT_NUM_LOCK}, pad6{{SCAN_RIGHT, '6'}, SHIFT_NUM_LOCK};
    // Here the keys alone lead to the menu: 4 and then 6 twice go from File to Block, back to File
    // by the wrap and on to Edit.
    const MoveCase cases[] = {
        {"2 twice", MENU_FILE, {pad2, pad2}, 3},
        {"2 twice and 8", MENU_FILE, {pad2, pad2, pad8}, 2},
        {"8 wraps to Exit", MENU_FILE, {pad8}, 6},
        {"4 opens Block", MENU_BLOCK, {pad4}, 1},
        {"4 and 6 twice open Edit", MENU_EDIT, {pad4, pad6, pad6}, 0},
        {"6 twice opens Utility", MENU_UTILITY, {pad6, pad6}, 1},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        startFreshEditor();
        scriptKeys({F10_KEY});
        scriptKeys(c.keys);
        runScript();
        EXPECT_EQ(menuState.currentMenu, c.menu);
        expectShowing(c.menu, c.barItem);
    }

    startFreshEditor();
    // After Esc the same four keys count by their character: they are typed in the order pressed
    // and none moves the cursor.
    run({F10_KEY, ESC_KEY, pad8, pad2, pad4, pad6});
    expectClosed();
    EXPECT_EQ(documentLines(), std::vector<std::string>{"8246"});
}

TEST_F(MenuTest, PastedTextChoosesNothingInTheMenus) {
    const ScriptedKey pastedEnter{{SCAN_ENTER, 0x0D, true}, 0}, pastedX{{0x2D, 'x', true}, 0},
        pastedDown{{SCAN_DOWN, 0x00, true}, 0};
    setDocument({"keep me"});
    // The bar on New, then a paste ending in a line break.
    run({F10_KEY, DOWN_KEY, DOWN_KEY, DOWN_KEY, pastedX, pastedEnter, pastedDown});
    // Three Downs moved the bar from 1 to 4. A pasted Down that counted would have put it on 5,
    // and a pasted Enter that counted would have chosen New.
    expectShowing(MENU_FILE, 4);
    EXPECT_EQ(documentLines(), std::vector<std::string>{"keep me"});

    startFreshEditor();
    setDocument({"keep me"});
    // Edit suits this check because a typed Enter closes it, so Edit still showing means the
    // pasted one was ignored.
    run({F10_KEY, RIGHT_KEY, pastedEnter, pastedX});
    expectShowing(MENU_EDIT, 0);
}

}  // namespace
