// Start-up, the text window and the main loop's dispatch, read off the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/cp437.h"
#include "files/files.h"
#include "main_loop/main_loop.h"
#include "tests/files/file_fixture.h"
#include "tests/support/editor_fixture.h"

namespace {

const std::string BLANK_ROW(80, ' ');

// Appending a whole blank row before cutting means short, empty and overlong strings all come out
// exactly 80 characters long.
std::string padded(const std::string& s) { return (s + BLANK_ROW).substr(0, 80); }

// Replaces the document with `lines` straight through the store.
std::vector<std::string> numberedLines(int count) {
    // Counting starts at 1, so document line n reads "line n" and a test can tell from a screen
    // row which line was painted there.
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Covers columns 30 to 39 of rows 0 to 22. DispatchTest::repainted reads those columns on row 5,
// so the two must keep the same position and width.
void scribbleOverWindowAndFrame() {
    static constexpr auto junk = cp437<"▒▒▒▒▒▒▒▒▒▒">();
    BoxImage box{10, 1, 0x02, junk.data()};
    for (int r = 0; r <= 22; ++r) paintBox(box, r, 30);
}

// The two vectors run in parallel: index i in both is screen row from + i of the call to rows.
struct Snapshot {
    std::vector<std::string> text;
    std::vector<std::vector<uint8_t>> attrs;
};
// Both ends are included, so rows(0, 23) holds 24 rows and leaves out the name line on row 24.
Snapshot rows(int from, int to) {
    Snapshot s;
    for (int r = from; r <= to; ++r) {
        s.text.push_back(rowText(r));
        s.attrs.push_back(rowAttributes(r));
    }
    return s;
}
void expectSame(const Snapshot& a, const Snapshot& b) {
    // The size check has to be fatal, because the loop indexes b by the length of a.
    ASSERT_EQ(a.text.size(), b.text.size());
    for (size_t i = 0; i < a.text.size(); ++i) {
        EXPECT_EQ(a.text[i], b.text[i]) << "row offset " << i;
        EXPECT_EQ(a.attrs[i], b.attrs[i]) << "row offset " << i;
    }
}

using WindowTest = EditorTest;

TEST_F(WindowTest, StartUpShowsTheEmptyDocumentBetweenTheSentinels) {
    EXPECT_EQ(rowText(2), padded("===== Top of File ======"));
    EXPECT_EQ(rowText(3), BLANK_ROW);
    EXPECT_EQ(rowText(4), padded("==== Bottom of File ===="));
    // Rows 2 to 22 are the 21 rows of the text window. The attribute is checked on the sentinels
    // and the empty line too, the text only below them.
    for (int r = 2; r <= 22; ++r) {
        if (r > 4) {
            EXPECT_EQ(rowText(r), BLANK_ROW) << r;
        }
        EXPECT_EQ(rowAttributes(r), std::vector<uint8_t>(80, 0x07)) << r;
    }
    // Screen positions count from 0: window row 2 is screen row 3, and screen column 1 is cell 0.
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorColumn, 0);
    EXPECT_EQ(screen.cursorStart, CURSOR_SHOWN_START);
    EXPECT_EQ(screen.cursorEnd, CURSOR_SHOWN_END);

    EXPECT_EQ(editor.lineNumber, 1);
    EXPECT_EQ(editor.column, 1);
    EXPECT_EQ(editor.lineCount, 1);
    EXPECT_EQ(editor.windowRow, 2);
    EXPECT_EQ(editor.screenColumn, 1);
    EXPECT_EQ(editor.firstColumn, 1);
    EXPECT_FALSE(editor.insertMode);
    EXPECT_EQ(editor.blockBegin, 1);
    EXPECT_EQ(editor.blockEnd, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(fileName.name), "NONAME.DOC");
    const char* fault = checkLineStore(1, 1, 1);
    // The message is only streamed when the check fails, and then fault is not null.
    EXPECT_EQ(fault, nullptr) << fault;
}

// The line count, cursor line and insert mode are all changed first, so that a value start()
// failed to reset would show up in the comparison.
TEST_F(WindowTest, StartingAgainAfterEditingGivesTheSameScreen) {
    Snapshot first = rows(0, 23);
    setDocument(numberedLines(30));
    editor.lineNumber = 12;
    setModeIndicator(true);
    refreshText();
    clearScript();
    EXPECT_THROW(start(), ScriptEnded);  // the loop asks for a key at once
    expectSame(rows(0, 23), first);
}

TEST_F(WindowTest, AWindowNearTheEndShowsTheBottomSentinelThenBlanks) {
    setDocument(numberedLines(40));
    // Marks the start of every window row in another attribute, so that a row paintWindow skipped
    // cannot pass for a blank one.
    for (int r = 2; r <= 22; ++r) writeRun(r, 0, textOf(cp437<"XXXXXXXXXX">()), 0x1E);
    paintWindow(25, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rowText(2 + i), padded("line " + std::to_string(25 + i))) << i;
    EXPECT_EQ(rowText(18), padded("==== Bottom of File ===="));
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(rowText(r), BLANK_ROW) << r;
    for (int r = 2; r <= 22; ++r) EXPECT_EQ(rowAttributes(r), std::vector<uint8_t>(80, 0x07)) << r;
}

TEST_F(WindowTest, AFullWindowShowsTwentyOneLinesAndLeavesTheLastOneLocated) {
    setDocument(numberedLines(100));
    paintWindow(0, 1);
    EXPECT_EQ(rowText(2), padded("===== Top of File ======"));
    EXPECT_EQ(rowText(22), padded("line 20"));
    // Painting reads through the WorkingLine; what it leaves there and in the
    // located position is what locating the last row would have left.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(workingLine.text), workingLine.length), "line 20");
    // Copied before locateLine overwrites the global, so that the position left by painting can be
    // compared with the one a direct lookup gives.
    LinePosition painted = linePosition;
    locateLine(20);
    EXPECT_EQ(painted.current, linePosition.current);
    EXPECT_EQ(painted.previous, linePosition.previous);

    paintWindow(90, 1);  // ten lines, the bottom sentinel, ten blank rows
    EXPECT_EQ(rowText(11), padded("line 99"));
    EXPECT_EQ(rowText(13), padded("==== Bottom of File ===="));
    EXPECT_EQ(rowText(14), BLANK_ROW);
}

TEST_F(WindowTest, MarkedLinesAreInverseAcrossTheWholeRow) {
    setDocument(numberedLines(8));
    editor.blockBegin = 3;
    editor.blockEnd = 6;
    paintWindow(0, 1);
    for (unsigned line = 0; line <= 9; ++line) {
        uint8_t expected = line >= 3 && line < 6 ? 0x70 : 0x07;
        EXPECT_EQ(rowAttributes(static_cast<int>(line) + 2), std::vector<uint8_t>(80, expected)) << line;
    }
    EXPECT_EQ(rowText(5), padded("line 3"));

    editor.blockBegin = 6;
    editor.blockEnd = 3;  // an empty block marks nothing
    paintWindow(0, 1);
    for (int r = 2; r <= 22; ++r) EXPECT_EQ(rowAttributes(r), std::vector<uint8_t>(80, 0x07)) << r;
}

TEST_F(WindowTest, TheFirstColumnShiftsEveryRowAndShortLinesGoBlank) {
    std::string longest;
    // The characters run from 0x21 to 0x7A without a space and repeat only after 90, more than a
    // row is wide, so a view shifted by a few columns cannot look right by chance.
    for (int i = 0; i < 255; ++i) longest.push_back(static_cast<char>(0x21 + i % 90));
    // The first column counts from 1 and shownFrom from 0. A line of 60 seen from column 50 shows
    // 11 characters from index 49; a line of 49 ends just before the view and shows none.
    struct Case {
        size_t length;
        unsigned first;
        size_t shownFrom, shownCount;
    };
    const Case cases[] = {
        {30, 50, 0, 0},      {49, 50, 0, 0},   {50, 50, 49, 1},    {60, 50, 49, 11},
        {255, 1, 0, 80},     {255, 200, 199, 56}, {255, 255, 254, 1}, {0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        setDocument({longest.substr(0, c.length)});
        paintWindow(1, c.first);
        std::string expected = padded(longest.substr(c.shownFrom, c.shownCount));
        EXPECT_EQ(rowText(2), expected) << c.length << " from " << c.first;
        const std::string bottom = "==== Bottom of File ====";
        // The sentinel has 24 characters. The test on its size also keeps substr from throwing
        // when the first column is far beyond it, as with 50.
        EXPECT_EQ(rowText(3), padded(c.first > bottom.size() ? "" : bottom.substr(c.first - 1))) << c.first;
    }
    setDocument({"abc"});
    paintWindow(0, 7);
    EXPECT_EQ(rowText(2), padded("Top of File ======"));
}

TEST_F(WindowTest, ZeroBytesAndControlCodesArePaintedAsStored) {
    // The explicit length keeps the zero byte, which would otherwise end the string after the a.
    // Each byte takes one cell, so the tab is not expanded and the seventh cell is blank.
    setDocument({std::string("a\0b\tc\x1b", 6)});
    paintWindow(1, 1);
    EXPECT_EQ(rowText(2, 0, 7), std::string("a\0b\tc\x1b ", 7));
}

TEST_F(WindowTest, RefreshTextPaintsFromTheCursorsWindowAndRemovesBoxes) {
    setDocument(numberedLines(30));
    editor.lineNumber = 25;
    editor.windowRow = 5;
    editor.column = 5;
    editor.firstColumn = 3;
    editor.screenColumn = 3;
    Snapshot frame = rows(0, 1);
    refreshText();
    Snapshot painted = rows(0, 22);
    EXPECT_EQ(rowText(2), padded("ne 21"));
    EXPECT_EQ(rowText(6), padded("ne 25"));

    // The scribble crosses the frame rows as well as the window, so this second refresh has to
    // restore both.
    scribbleOverWindowAndFrame();
    refreshText();
    expectSame(rows(0, 22), painted);
    expectSame(rows(0, 1), frame);
}

TEST_F(WindowTest, NewDocumentResetsThePositionButNotTheWindowOrTheMode) {
    setDocument(numberedLines(12));
    editor = {9, 40, 12, 7, 20, 21, true, 2, 5};
    paintWindow(3, 21);
    Snapshot window = rows(2, 22);
    newDocument();
    EXPECT_EQ(editor.lineNumber, 1);
    EXPECT_EQ(editor.column, 1);
    EXPECT_EQ(editor.lineCount, 1);
    EXPECT_EQ(editor.windowRow, 2);
    EXPECT_EQ(editor.screenColumn, 1);
    EXPECT_EQ(editor.firstColumn, 1);
    EXPECT_EQ(editor.blockBegin, 1);
    EXPECT_EQ(editor.blockEnd, 1);
    EXPECT_TRUE(editor.insertMode);
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorColumn, 0);
    EXPECT_EQ(rowText(23, 53, 5), "1    ");
    // The old text stays on the screen after newDocument; a caller that wants the empty document
    // shown has to call refreshText.
    expectSame(rows(2, 22), window);
    EXPECT_EQ(documentLine(1), "");
    const char* fault = checkLineStore(1, 1, 1);
    EXPECT_EQ(fault, nullptr) << fault;
}

// Keys that would save and repaint run in a directory of their own, so that a
// save lands there.
class DispatchTest : public FileTest {
protected:
    // Whether the last keys repainted rows 0-22 over a scribble.
    static bool repainted() { return rowText(5, 30, 10) == std::string(10, ' '); }
};

TEST_F(DispatchTest, CharacterCodeE0IsAnExtendedKeyLikeZero) {
    for (uint8_t ch : {0x00, 0xE0}) {
        // Scribbled again on each pass, since the repaint of the first key would otherwise make
        // the second look successful too.
        scribbleOverWindowAndFrame();
        scriptKeys({{{SCAN_F2, ch}, 0}});
        runScript();
        EXPECT_TRUE(repainted()) << int(ch);
        EXPECT_EQ(scriptRemaining(), 0u);
    }
    // An extended key without a command neither types nor repaints.
    scribbleOverWindowAndFrame();
    scriptKeys({{{0x3F, 0xE0}, 0}, {{0x3F, 0x00}, 0}, {{0x85, 0xE0}, 0}});
    runScript();
    EXPECT_FALSE(repainted());
    // An empty line shows that 0xE0 was not stored as a character, although other bytes above 0x7F
    // can be typed.
    EXPECT_EQ(documentLine(1), "");
    EXPECT_EQ(editor.column, 1);
}

// A block command needs Ctrl and at least one Shift key. Alt and the lock keys neither cause nor
// prevent it.
TEST_F(DispatchTest, ShiftCtrlKeysGoToTheBlockCommandsAlone) {
    struct Case {
        ShiftState shift;
        bool blockCommand;
    };
    const Case cases[] = {
        {SHIFT_CTRL | SHIFT_LEFT, true},
        {SHIFT_CTRL | SHIFT_RIGHT, true},
        {SHIFT_CTRL | SHIFT_LEFT | SHIFT_RIGHT, true},
        {SHIFT_CTRL | SHIFT_LEFT | SHIFT_ALT | SHIFT_CAPS_LOCK, true},
        {SHIFT_CTRL, false},
        {SHIFT_LEFT | SHIFT_RIGHT, false},
        {SHIFT_CTRL | SHIFT_ALT | SHIFT_NUM_LOCK, false},
        {0, false},
    };
    for (const Case& c : cases) {
        scribbleOverWindowAndFrame();
        dispatchKey({SCAN_F2, 0}, c.shift);  // F2 repaints unless it is taken as a block command
        EXPECT_EQ(repainted(), !c.blockCommand) << int(c.shift);
    }
}

TEST_F(DispatchTest, ShiftCtrlNeverTypesOrMovesTheCursor) {
    // The same keys without Shift-Ctrl would type, move and split lines: see
    // ExtendedKeysMoveEditAndSwitchModes and OtherKeysAreTyped...
    setDocument({"hello world", "second"});
    refreshText();
    scriptKeys({shiftCtrl(SCAN_END), shiftCtrl(SCAN_DOWN), shiftCtrl(SCAN_RIGHT), shiftCtrl(0x1E, 'a'),
                shiftCtrl(0x1E, 0x01), shiftCtrl(SCAN_DEL), shiftCtrl(SCAN_INS), shiftCtrl(SCAN_ENTER, 0x0D)});
    // Taken over all 25 rows before any key runs, so a typed character, a moved status value or
    // the Insert indicator would show as a difference.
    Snapshot before = rows(0, 24);
    runScript();
    EXPECT_EQ(documentLine(1), "hello world");
    EXPECT_EQ(documentLine(2), "second");
    EXPECT_EQ(editor.lineCount, 2);
    EXPECT_EQ(editor.lineNumber, 1);
    EXPECT_EQ(editor.column, 1);
    EXPECT_FALSE(editor.insertMode);
    expectSame(rows(0, 24), before);
}

// What each extended key does, from the middle of a document with the view
// scrolled sideways, whichever of the two extended character codes it comes
// with: where the cursor goes, what the window shows there, and what changes.
TEST_F(DispatchTest, ExtendedKeysMoveEditAndSwitchModes) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back(std::string(70, static_cast<char>('a' + i % 26)) + std::to_string(i));
    // Line 30, column 50, in window row 10; screen column 0 shows column 11.
    const EditorState middle{30, 50, 60, 10, 40, 11, false, 1, 1};
    struct Case {
        const char* key;
        uint8_t scan;
        EditorState after;
    };
    const Case cases[] = {
        {"Home", SCAN_HOME, {30, 1, 60, 10, 1, 1, false, 1, 1}},
        {"Up", SCAN_UP, {29, 50, 60, 9, 40, 11, false, 1, 1}},
        {"Down", SCAN_DOWN, {31, 50, 60, 11, 40, 11, false, 1, 1}},
        {"Left", SCAN_LEFT, {30, 49, 60, 10, 39, 11, false, 1, 1}},
        {"Right", SCAN_RIGHT, {30, 51, 60, 10, 41, 11, false, 1, 1}},
        // A line that fits on the screen is shown from its start.
        {"End", SCAN_END, {30, 73, 60, 10, 73, 1, false, 1, 1}},
        // Twenty lines up; the window then starts at line 1.
        {"PgUp", SCAN_PGUP, {10, 50, 60, 10, 40, 11, false, 1, 1}},
        {"PgDn", SCAN_PGDN, {50, 50, 60, 10, 40, 11, false, 1, 1}},
        {"Ctrl-PgUp", SCAN_CTRL_PGUP, {1, 50, 60, 2, 40, 11, false, 1, 1}},
        {"Ctrl-PgDn", SCAN_CTRL_PGDN, {60, 50, 60, 20, 40, 11, false, 1, 1}},
        {"Ins", SCAN_INS, {30, 50, 60, 10, 40, 11, true, 1, 1}},
        {"Del", SCAN_DEL, middle},
    };
    for (const Case& c : cases) {
        for (uint8_t ch : {0x00, 0xE0}) {
            SCOPED_TRACE(testing::Message() << c.key << " with character " << int(ch));
            setDocument(lines);
            // Assigning the state paints nothing, so the indicator, frame, text, status and cursor
            // are redrawn to match. Without this a case would start from the screen of the
            // previous one, such as the Insert indicator left by Ins.
            editor = middle;
            setModeIndicator(false);
            drawFrame();
            refreshText();
            drawStatus();
            placeCursor();
            dispatchKey({c.scan, ch}, 0);
            EXPECT_EQ(editor, c.after);
            std::vector<std::string> expected = lines;
            if (c.scan == SCAN_DEL) expected[29].erase(49, 1);
            EXPECT_EQ(documentLines(), expected);
            // The cursor sits on its line's text as the window shows it.
            const EditorState& e = editor;
            EXPECT_EQ(screen.cursorRow, e.windowRow + 1);
            EXPECT_EQ(screen.cursorColumn, e.screenColumn - 1);
            std::string shown = expected[e.lineNumber - 1].substr(e.firstColumn - 1);
            // Cuts or pads the visible part to one full row, so cells after the end of the line
            // must be blank.
            shown.resize(SCREEN_COLS, ' ');
            EXPECT_EQ(rowText(e.windowRow + 1), shown);
            // Checked in both directions: the indicator shows in insert mode and is absent
            // otherwise.
            EXPECT_EQ(rowText(1, 74, 6) == "Insert", e.insertMode);
        }
    }
}

TEST_F(DispatchTest, OtherKeysAreTypedAndInsTwiceRestoresTheSeparator) {
    const std::string separator = rowText(1);
    scriptKeys({extended(SCAN_INS)});
    runScript();
    EXPECT_TRUE(editor.insertMode);
    EXPECT_EQ(rowText(1, 74, 6), "Insert");
    // The second Ins comes with character code 0xE0 and must switch the mode back, not type a
    // character.
    scriptKeys({{{SCAN_INS, 0xE0}, 0}});
    runScript();
    EXPECT_FALSE(editor.insertMode);
    EXPECT_EQ(rowText(1), separator);

    // Ctrl alone and Alt are no Shift-Ctrl: the character is typed.
    scriptKeys({typed('q'), {{0x10, 0x11}, SHIFT_CTRL}, {{0x1E, 0x82}, SHIFT_ALT}});
    runScript();
    // The codes 0x11 and 0x82 are stored as they came, and three characters from column 1 leave
    // the cursor at column 4.
    EXPECT_EQ(documentLine(1), "q\x11\x82");
    EXPECT_EQ(editor.column, 4);
}

}  // namespace
