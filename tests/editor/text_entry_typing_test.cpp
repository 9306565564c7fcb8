/*
 * Checks what character keys, Backspace and Ins do to the document, the cursor and the screen. The
 * tests set up the shared editor state with setDocument and placeAt or by typing, send keys
 * through press or type, then compare documentLines, the cursor fields and rowText with expected
 * values. The table-driven tests also paint a scribble just before the key, which tells a key that
 * repainted from one that did nothing. Columns count from 1 and a line holds at most 255
 * characters, so column 256 is the furthest the cursor gets here.
 */
#include <gtest/gtest.h>

#include "tests/support/editing_fixture.h"

namespace {

using TypingTest = EditingTest;

struct TypingCase {
    const char* what;
    std::string text;
    unsigned column;
    bool insert;
    uint8_t key;
    std::string expectText;
    unsigned expectColumn;
};

// A full line of 255 characters. The change from a to b falls between columns 100 and 101, so an
// edit at column 100 that hit a neighbour or shifted the rest would not match.
const std::string FULL = std::string(100, 'a') + std::string(155, 'b');

// With "ab" and the cursor at column 6, the x lands at index 5, three spaces fill columns 3 to 5,
// and the cursor ends at 7. A refused key is a row whose text and column stay as they were.
const TypingCase TYPING_CASES[] = {
    {"past the end pads with spaces", "", 10, false, 'x', std::string(9, ' ') + "x", 11},
    {"past the end in insert mode", "ab", 6, true, 'x', "ab   x", 7},
    {"at the end appends", "abc", 4, false, 'd', "abcd", 5},
    {"insert mode shifts the rest right", "abcdef", 3, true, 'X', "abXcdef", 4},
    {"overwrite mode replaces", "abcdef", 3, false, 'X', "abXdef", 4},
    {"insert into a full line is refused", FULL, 100, true, 'X', FULL, 100},
    {"overwrite in a full line replaces", FULL, 100, false, 'X', FULL.substr(0, 99) + "X" + FULL.substr(100), 101},
    {"insert fills a line to 255", FULL.substr(1), 1, true, 'X', "X" + FULL.substr(1), 2},
    {"the last column takes the 255th character", "abc", 255, true, 'x', "abc" + std::string(251, ' ') + "x", 256},
    {"column 256 refuses in overwrite mode", FULL, 256, false, 'x', FULL, 256},
    {"column 256 refuses in insert mode", "abc", 256, true, 'x', "abc", 256},
    {"Esc is ignored", "abc", 2, true, 0x1B, "abc", 2},
    {"tab goes into the text", "ab", 3, true, 0x09, "ab\t", 4},
    {"control codes go into the text", "ab", 1, false, 0x01, "\x01" "b", 2},
    {"bytes above 0x7F go into the text", "ab", 2, true, 0xB0, "a\xB0" "b", 3},
};

TEST_F(TypingTest, CharacterKeys) {
    for (const TypingCase& c : TYPING_CASES) {
        SCOPED_TRACE(c.what);
        setDocument({"above", c.text, "below"});
        setInsertMode(c.insert);
        // Past column 80 the view has to be scrolled for the cursor to be on the screen. Column
        // 100 gives first column 21, which puts the cursor in the last of the 80 cells.
        const unsigned first = c.column > 80 ? c.column - 79 : 1;
        placeAt(2, c.column, 3, first);
        scribble();
        press({typed(c.key)});
        EXPECT_EQ(documentLines(), (std::vector<std::string>{"above", c.expectText, "below"}));
        EXPECT_EQ(editor.column, c.expectColumn);
        // Cursor and view must still agree after the key: column 100 with first column 21 is
        // screen column 80, and 80 + 21 = 100 + 1.
        EXPECT_EQ(editor.screenColumn + editor.firstColumn, editor.column + 1);
        // A key that changes nothing paints nothing either.
        EXPECT_EQ(scribbleStillThere(), c.expectColumn == c.column);
        EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
    }
}

// After 85 characters the cursor is at column 86, six more than fit, so the view starts at column
// 7 and the cursor sits in screen column 80.
TEST_F(TypingTest, TypedTextShowsAndTheViewFollowsTheCursor) {
    const std::string text = ruler(85);
    type(text);
    EXPECT_EQ(documentLines(), std::vector<std::string>{text});
    expectPosition(1, 86, 2, 80, 7);
    // Columns 7 to 85 fill 79 cells; the last cell, under the cursor, is blank.
    EXPECT_EQ(rowText(3), text.substr(6) + std::string(1, ' '));
    EXPECT_EQ(rowText(23, 76, 3), "86 ");
    EXPECT_EQ(rowText(2, 0, 19), "Top of File ====== ");  // the sentinel scrolls with the text
}

TEST_F(TypingTest, TypingInTheMiddleOfAShortLineRepaintsIt) {
    setDocument({"hello world"});
    setInsertMode(true);
    placeAt(1, 7);
    type("big ");
    EXPECT_EQ(rowText(3, 0, 15), "hello big world");
    expectPosition(1, 11, 2, 11, 1);
}

struct BackspaceCase {
    std::string text;
    unsigned column;
    std::string expectText;
    unsigned expectColumn;
};

TEST_F(TypingTest, Backspace) {
    const BackspaceCase cases[] = {
        {"abc", 5, "abc", 4},        // beyond the end: only the cursor moves
        {"abcdef", 4, "abdef", 3},   // inside the line
        {"abc", 4, "ab", 3},         // just after the last character
        {"a", 2, "", 1},
        {"abc", 1, "abc", 1},        // column 1: nothing at all
        {FULL, 256, FULL.substr(0, 254), 255},
    };
    for (const BackspaceCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 10) + " at " + std::to_string(c.column));
        // The expectation is the same in both modes: overwrite mode also closes the gap instead of
        // leaving a space.
        for (bool insert : {false, true}) {
            setDocument({c.text, "next"});
            setInsertMode(insert);
            placeAt(1, c.column, 2, c.column > 80 ? c.column - 79 : 1);
            scribble();
            press({BACKSPACE_KEY});
            EXPECT_EQ(documentLines(), (std::vector<std::string>{c.expectText, "next"}));
            EXPECT_EQ(editor.column, c.expectColumn);
            // Beyond the end of the text the key still repaints, though only the cursor moves;
            // column 1 alone leaves the scribble.
            EXPECT_EQ(scribbleStillThere(), c.column == 1);
        }
    }
}

// The cursor starts at column 10 in screen column 1, so deleting column 9 would put it off the
// left edge. The view has to follow to first column 9.
TEST_F(TypingTest, BackspaceInTheFirstScreenColumnScrollsBack) {
    const std::string text = ruler(120);
    setDocument({text});
    placeAt(1, 10, 2, 10);
    press({BACKSPACE_KEY});
    EXPECT_EQ(documentLines(), std::vector<std::string>{text.substr(0, 8) + text.substr(9)});
    expectPosition(1, 9, 2, 1, 9);
    EXPECT_EQ(rowText(3), (text.substr(0, 8) + text.substr(9)).substr(8, 80));
}

// The six letters of "Insert" cover the last six cells of the separator row, and switching back
// must restore them. After X is inserted the cursor is at column 2, so Y in overwrite mode
// replaces the a and gives "XYb".
TEST_F(TypingTest, InsTogglesTheModeAndItsIndicator) {
    const std::string separator = rowText(1);
    EXPECT_EQ(separator.substr(74), std::string(6, '\xCD'));
    press({extended(SCAN_INS)});
    EXPECT_TRUE(editor.insertMode);
    EXPECT_EQ(rowText(1, 74, 6), "Insert");
    EXPECT_EQ(rowText(1, 0, 74), separator.substr(0, 74));
    type("ab");
    placeAt(1, 1);
    type("X");
    EXPECT_EQ(documentLines(), std::vector<std::string>{"Xab"});
    press({extended(SCAN_INS)});
    EXPECT_FALSE(editor.insertMode);
    EXPECT_EQ(rowText(1), separator);
    type("Y");
    EXPECT_EQ(documentLines(), std::vector<std::string>{"XYb"});
}

TEST_F(TypingTest, InsertModeSurvivesANewDocument) {
    press({extended(SCAN_INS)});
    newDocument();
    refreshText();
    EXPECT_TRUE(editor.insertMode);
    EXPECT_EQ(rowText(1, 74, 6), "Insert");
}

}  // namespace
