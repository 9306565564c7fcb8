// The Shift-Ctrl commands on documents of numbered lines: which lines end up
// where, where the cursor and the markers go, what the window shows, and that
// a command that cannot act leaves everything, the screen included, alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/blocks/block_document.h"

namespace {

using namespace block_test;

class BlockCommandTest : public EditorTest {};

std::vector<std::string> named(std::initializer_list<unsigned> numbers) {
    std::vector<std::string> lines;
    for (unsigned n : numbers) lines.push_back(label(n));
    return lines;
}

// Moves the cursor as the cursor keys would but without repainting the
// window, so that only the marker command itself can show the highlight.
void moveTo(unsigned line, unsigned row) {
    // The globals are written directly, without refreshText. Callers keep line minus row the same
    // as before, so the text already on screen still matches the new position.
    editor.lineNumber = static_cast<uint16_t>(line);
    editor.windowRow = static_cast<uint8_t>(row);
    placeCursor();
    drawStatus();
}

// Row 23 is the status line. The tests read the line count at column 53 and the current line
// number at column 66, both blank-padded to five cells.
std::string statusField(int col, int width) { return rowText(23, col, width); }

// Needs scribble() between taking `before` and sending the key. Comparing state alone would miss a
// command that changes nothing but still repaints the window.
void expectUntouched(const Snapshot& before) {
    EXPECT_EQ(editor, before.state);
    EXPECT_EQ(documentLines(), before.lines);
    EXPECT_EQ(blocksAvailable(), before.available);
    EXPECT_TRUE(scribbleIntact()) << "repainted";
    EXPECT_TRUE(storeConsistent());
}

TEST_F(BlockCommandTest, BeginOnThreeAndEndOnSixMarksThreeToFive) {
    setDocument(numberedLines(10));
    placeAt(3, 4);
    press(SCAN_LETTER_B);
    moveTo(6, 7);
    const std::string status = rowText(23);
    press(SCAN_LETTER_K);

    EXPECT_EQ(editor.blockBegin, 3);
    EXPECT_EQ(editor.blockEnd, 6);
    EXPECT_EQ(highlightedLines(), (std::vector<unsigned>{3, 4, 5}));
    EXPECT_EQ(rowText(5, 0, 3), std::string("L3 "));  // a highlight never changes characters
    EXPECT_EQ(editor.lineNumber, 6);
    EXPECT_EQ(editor.windowRow, 7);
    EXPECT_EQ(rowText(23), status);
    EXPECT_EQ(screen.cursorRow, 8);
    EXPECT_TRUE(storeConsistent());
}

TEST_F(BlockCommandTest, EndOnTheLastLineMarksUpToTheLineBeforeIt) {
    setDocument(numberedLines(10));
    placeAt(7, 8);
    press(SCAN_LETTER_B);
    moveTo(10, 11);
    press(SCAN_LETTER_K);
    EXPECT_EQ(highlightedLines(), (std::vector<unsigned>{7, 8, 9}));
}

TEST_F(BlockCommandTest, HideKeepsTheBeginningForTheNextEnd) {
    setDocument(numberedLines(10));
    placeAt(3, 4, 3, 6);
    press(SCAN_LETTER_H);
    EXPECT_EQ(editor.blockBegin, 3);
    EXPECT_EQ(editor.blockEnd, 3);
    EXPECT_TRUE(highlightedLines().empty());

    moveTo(8, 9);
    press(SCAN_LETTER_K);
    EXPECT_EQ(highlightedLines(), (std::vector<unsigned>{3, 4, 5, 6, 7}));
}

TEST_F(BlockCommandTest, EndAtOrAboveTheBeginningLeavesNothingMarked) {
    // End 5 equals the beginning and end 2 lies above it. Both are stored as given, so code that
    // uses the markers has to treat any end <= begin as empty.
    for (unsigned end : {5u, 2u}) {
        SCOPED_TRACE(end);
        setDocument(numberedLines(10));
        placeAt(5, 6);
        press(SCAN_LETTER_B);
        moveTo(end, end + 1);
        press(SCAN_LETTER_K);
        EXPECT_EQ(editor.blockEnd, end);
        EXPECT_TRUE(highlightedLines().empty());
    }
}

TEST_F(BlockCommandTest, BlockCommandsOnAnEmptyBlockDoNothing) {
    struct Markers {
        unsigned begin, end;
    };
    for (Markers m : {Markers{5, 5}, Markers{6, 2}, Markers{1, 1}}) {
        for (uint8_t scan : {SCAN_LETTER_M, SCAN_LETTER_O, SCAN_LETTER_D, SCAN_LETTER_P}) {
            SCOPED_TRACE(testing::Message() << "[" << m.begin << ", " << m.end << ") scan " << int(scan));
            setDocument(numberedLines(10));
            placeAt(8, 9, m.begin, m.end);
            const Snapshot before = snapshot();
            scribble();
            press(scan);
            expectUntouched(before);
        }
    }
}

TEST_F(BlockCommandTest, DeleteOneLineMovesTheMarkersByTheRemovedLine) {
    struct Case {
        unsigned begin, end, line, newBegin, newEnd;
    };
    const Case cases[] = {
        {5, 8, 2, 4, 7}, {5, 8, 5, 5, 7}, {5, 8, 7, 5, 7}, {5, 8, 8, 5, 8},
        {5, 6, 5, 5, 5}, {9, 3, 5, 8, 2},
        // An end above the beginning and above the removed line stays on
        // line 1 at least.
        {5, 1, 2, 4, 1}, {2, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.begin << ", " << c.end << ") on " << c.line);
        setDocument(numberedLines(20));
        placeAt(c.line, c.line + 1, c.begin, c.end);
        press(SCAN_LETTER_Y);

        std::vector<std::string> expected = numberedLines(20);
        expected.erase(expected.begin() + (c.line - 1));
        EXPECT_EQ(documentLines(), expected);
        EXPECT_EQ(editor.lineCount, 19);
        EXPECT_EQ(editor.lineNumber, c.line);
        EXPECT_EQ(editor.windowRow, c.line + 1);
        EXPECT_EQ(editor.blockBegin, c.newBegin);
        EXPECT_EQ(editor.blockEnd, c.newEnd);
        EXPECT_EQ(rowText(screenRowOf(c.line, 0), 0, 4), padded(label(c.line + 1), 4));
        EXPECT_EQ(statusField(53, 5), "19   ");
        EXPECT_TRUE(storeConsistent());
    }
}

TEST_F(BlockCommandTest, DeleteOneLineOnTheLastLineDoesNothing) {
    // The one-line document matters as well: its only line is also its last, so the command can
    // never leave a document without lines.
    for (unsigned count : {10u, 1u}) {
        SCOPED_TRACE(count);
        setDocument(numberedLines(count));
        placeAt(count, count + 1);
        const Snapshot before = snapshot();
        scribble();
        press(SCAN_LETTER_Y);
        expectUntouched(before);
    }
}

TEST_F(BlockCommandTest, DeletedLinesGiveTheirBlocksBack) {
    setDocument({"short", std::string(100, 'x'), "after"});
    placeAt(2, 3);
    // Counted after the document is built, so the difference is just what the removed line of 100
    // characters held: four blocks.
    const unsigned before = blocksAvailable();
    press(SCAN_LETTER_Y);
    EXPECT_EQ(documentLines(), (std::vector<std::string>{"short", "after"}));
    EXPECT_EQ(blocksAvailable(), before + 4);
    EXPECT_TRUE(storeConsistent());
}

TEST_F(BlockCommandTest, InsertOneLineMovesTheMarkersByTheNewLine) {
    struct Case {
        unsigned line, newBegin, newEnd;
    };
    // With [5, 8) marked, a new line at 5 joins the block and gives [5, 9), one at 8 lands just
    // outside and changes nothing, and one at 2 pushes both markers down to [6, 9).
    for (const Case& c : {Case{5, 5, 9}, Case{8, 5, 8}, Case{2, 6, 9}, Case{7, 5, 9}}) {
        SCOPED_TRACE(c.line);
        setDocument(numberedLines(20));
        placeAt(c.line, c.line + 1, 5, 8);
        // A column other than the first, so that a command resetting the column would be noticed.
        editor.column = 3;
        editor.screenColumn = 3;
        press(SCAN_LETTER_N);

        std::vector<std::string> expected = numberedLines(20);
        expected.insert(expected.begin() + (c.line - 1), "");
        EXPECT_EQ(documentLines(), expected);
        EXPECT_EQ(editor.lineCount, 21);
        EXPECT_EQ(editor.lineNumber, c.line);
        EXPECT_EQ(editor.windowRow, c.line + 1);
        EXPECT_EQ(editor.column, 3);
        EXPECT_EQ(editor.blockBegin, c.newBegin);
        EXPECT_EQ(editor.blockEnd, c.newEnd);
        std::vector<unsigned> marked;
        for (unsigned k = c.newBegin; k < c.newEnd; ++k) marked.push_back(k);
        EXPECT_EQ(highlightedLines(), marked);
        EXPECT_EQ(rowText(screenRowOf(c.line, 0)), std::string(SCREEN_COLS, ' '));
        EXPECT_EQ(statusField(53, 5), "21   ");
        EXPECT_TRUE(storeConsistent());
    }
}

// The pool's room is set to exactly `blocks` more blocks.
void leaveRoomFor(unsigned blocks) {
    // Raised to the maximum first: under a limit left by an earlier case the room would read too
    // small, and `used` would come out too large.
    setPoolLimitForTests(MAX_POOL_BLOCKS);
    const unsigned room = blocksAvailable();
    const unsigned used = MAX_POOL_BLOCKS - room;  // the free list is empty in these documents
    setPoolLimitForTests(used + blocks);
    // A failed ASSERT here returns from this helper only; the calling test still runs on.
    ASSERT_EQ(blocksAvailable(), blocks);
}

TEST_F(BlockCommandTest, InsertOneLineWithAFullPoolChangesNothing) {
    setDocument(numberedLines(12));
    placeAt(4, 5, 2, 6);
    leaveRoomFor(0);
    const Snapshot before = snapshot();
    // Even an empty line takes a block, so no room at all is enough to refuse the insertion. If no
    // banner took the 'x', it would be typed into the document and the line comparison would fail.
    scriptKeys({shiftCtrl(SCAN_LETTER_N), typed('x')});  // the second key answers the banner
    dispatchScript();
    EXPECT_EQ(editor, before.state);
    EXPECT_EQ(documentLines(), before.lines);
    EXPECT_EQ(rowText(10, 0, 3), "L8 ") << "the banner is taken down";
    EXPECT_TRUE(storeConsistent());
}

struct Placement {
    unsigned line, row;
};

TEST_F(BlockCommandTest, CopyBlockPutsTheCopiesAboveTheCurrentLine) {
    struct Case {
        Placement cursor;
        std::vector<std::string> order;
        unsigned newBegin, newEnd;
    };
    const Case cases[] = {
        {{10, 11}, named({1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 10, 11, 12}), 10, 13},
        {{5, 6}, named({1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 5, 8},
        {{6, 4}, named({1, 2, 3, 4, 5, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}), 6, 9},
        {{1, 2}, named({2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 1, 4},
        {{12, 13}, named({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 4, 12}), 12, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor.line);
        setDocument(numberedLines(12));
        placeAt(c.cursor.line, c.cursor.row, 2, 5);
        press(SCAN_LETTER_O);

        EXPECT_EQ(documentLines(), c.order);
        EXPECT_EQ(editor.lineCount, 15);
        EXPECT_EQ(editor.lineNumber, c.cursor.line);
        EXPECT_EQ(editor.windowRow, c.cursor.row);
        EXPECT_EQ(editor.blockBegin, c.newBegin);
        EXPECT_EQ(editor.blockEnd, c.newEnd);
        const unsigned top = c.cursor.line - c.cursor.row + 1;
        EXPECT_EQ(rowText(screenRowOf(c.cursor.line, top), 0, 3), "L2 ");
        EXPECT_EQ(highlightedLines(), (std::vector<unsigned>{c.newBegin, c.newBegin + 1, c.newBegin + 2}));
        EXPECT_EQ(statusField(53, 5), "15   ");
        EXPECT_EQ(screen.cursorRow, c.cursor.row + 1);
        EXPECT_TRUE(storeConsistent());
    }
}

TEST_F(BlockCommandTest, CopyBlockWithTheCursorInsideTheBlockDoesNothing) {
    for (unsigned line : {2u, 3u, 4u}) {
        SCOPED_TRACE(line);
        setDocument(numberedLines(12));
        placeAt(line, line + 1, 2, 5);
        const Snapshot before = snapshot();
        scribble();
        press(SCAN_LETTER_O);
        expectUntouched(before);
    }
}

TEST_F(BlockCommandTest, CopiesOfLongLinesTakeTheirOwnBlocks) {
    // The lengths probe the block boundaries: an empty line still takes one block, 27 characters
    // fit in one and 28 need two.
    const std::vector<std::string> block = {"", std::string(27, 'a'), std::string(28, 'b'),
                                            std::string(255, 'c'), std::string(100, 'd')};
    std::vector<std::string> lines = {"first"};
    lines.insert(lines.end(), block.begin(), block.end());
    lines.push_back("last");
    setDocument(lines);
    placeAt(7, 8, 2, 7);
    const unsigned before = blocksAvailable();
    press(SCAN_LETTER_O);

    std::vector<std::string> expected = lines;
    expected.insert(expected.begin() + 6, block.begin(), block.end());
    EXPECT_EQ(documentLines(), expected);
    EXPECT_EQ(before - blocksAvailable(), 1u + 1u + 2u + 9u + 4u);
    EXPECT_TRUE(storeConsistent());

    // The sources are untouched by changing a copy.
    locateLine(10);
    loadWorkingLine();
    workingLine.length = 3;
    storeWorkingLine();
    EXPECT_EQ(documentLine(5), std::string(255, 'c'));
    EXPECT_TRUE(storeConsistent());
}

TEST_F(BlockCommandTest, CopyBlockNeedsRoomForEveryCopyFirst) {
    // Lines of 30, 60 and 5 characters: 2 + 3 + 1 blocks.
    struct Case {
        unsigned room;
        bool copied;
    };
    // Five blocks would hold the first two copies, 2 + 3, but not the third. The command must then
    // copy nothing at all, not stop halfway; six is the exact fit.
    for (const Case& c : {Case{5, false}, Case{0, false}, Case{6, true}}) {
        SCOPED_TRACE(c.room);
        setDocument({"top", std::string(30, 'a'), std::string(60, 'b'), "ccccc", "end"});
        placeAt(5, 6, 2, 5);
        leaveRoomFor(c.room);
        const Snapshot before = snapshot();
        scriptKeys({shiftCtrl(SCAN_LETTER_O), typed('x')});  // answers the banner, if there is one
        dispatchScript();
        if (c.copied) {
            EXPECT_EQ(editor.lineCount, 8);
            EXPECT_EQ(blocksAvailable(), 0u);
            // The cursor is on the first copy, and the typed 'x' replaces its first character,
            // leaving 29 of the 30.
            EXPECT_EQ(documentLine(5), std::string("x").append(29, 'a')) << "no banner took the second key";
            EXPECT_EQ(documentLine(7), "ccccc");
        } else {
            EXPECT_EQ(editor, before.state);
            EXPECT_EQ(documentLines(), before.lines);
            EXPECT_EQ(blocksAvailable(), c.room);
            EXPECT_EQ(rowText(10, 0, 6), std::string(6, ' ')) << "the banner is taken down";
        }
        EXPECT_EQ(scriptRemaining(), 0u);
        EXPECT_TRUE(storeConsistent());
        // Drops this case's limit so that it does not carry over into the next case's setDocument.
        setPoolLimitForTests(0);
    }
}

TEST_F(BlockCommandTest, MoveBlockRelinksTheBlockAboveTheCurrentLine) {
    struct Case {
        unsigned begin, end;
        Placement cursor, after;
        std::vector<std::string> order;
        unsigned newBegin, newEnd;
    };
    const Case cases[] = {
        // Upward: the cursor goes with the block's first line to window row 2.
        {2, 5, {10, 11}, {7, 2}, named({1, 5, 6, 7, 8, 9, 2, 3, 4, 10, 11, 12}), 7, 10},
        {2, 5, {6, 7}, {3, 2}, named({1, 5, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}), 3, 6},
        {1, 3, {12, 13}, {10, 2}, named({3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 12}), 10, 12},
        // Downward: the cursor row stays and shows the block's first line.
        {8, 10, {3, 4}, {3, 4}, named({1, 2, 8, 9, 3, 4, 5, 6, 7, 10, 11, 12}), 3, 5},
        {8, 10, {7, 5}, {7, 5}, named({1, 2, 3, 4, 5, 6, 8, 9, 7, 10, 11, 12}), 7, 9},
        {11, 12, {1, 2}, {1, 2}, named({11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.begin << ", " << c.end << ") to " << c.cursor.line);
        setDocument(numberedLines(12));
        placeAt(c.cursor.line, c.cursor.row, c.begin, c.end);
        editor.column = 4;
        editor.screenColumn = 4;
        // placeAt put the screen cursor in the old column, so it is placed again after the column
        // changes.
        placeCursor();
        const unsigned available = blocksAvailable();
        press(SCAN_LETTER_M);

        EXPECT_EQ(documentLines(), c.order);
        EXPECT_EQ(editor.lineCount, 12);
        EXPECT_EQ(editor.lineNumber, c.after.line);
        EXPECT_EQ(editor.windowRow, c.after.row);
        EXPECT_EQ(editor.column, 4);
        EXPECT_EQ(editor.blockBegin, c.newBegin);
        EXPECT_EQ(editor.blockEnd, c.newEnd);
        EXPECT_EQ(blocksAvailable(), available) << "no block taken or released";
        EXPECT_EQ(screen.cursorRow, c.after.row + 1);
        // Columns count from 1 in the editor and from 0 on the screen.
        EXPECT_EQ(screen.cursorColumn, 3);
        const unsigned top = c.after.line - c.after.row + 1;
        EXPECT_EQ(rowText(screenRowOf(c.after.line, top), 0, 3), padded(label(c.begin), 3));
        std::vector<unsigned> marked;
        for (unsigned k = c.newBegin; k < c.newEnd; ++k) marked.push_back(k);
        EXPECT_EQ(highlightedLines(), marked);
        EXPECT_EQ(statusField(66, 5), padded(std::to_string(c.after.line), 5));
        EXPECT_TRUE(storeConsistent());
    }
}

TEST_F(BlockCommandTest, MoveBlockWithTheCursorInOrJustBelowTheBlockDoesNothing) {
    for (unsigned line : {2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(line);
        setDocument(numberedLines(12));
        placeAt(line, line + 1, 2, 5);
        const Snapshot before = snapshot();
        scribble();
        press(SCAN_LETTER_M);
        expectUntouched(before);
    }
}

TEST_F(BlockCommandTest, DeleteBlockLeavesTheFollowingLineCurrentInRowTwo) {
    struct Case {
        unsigned begin, end;
        Placement cursor;
        std::vector<std::string> left;
        const char* aboveCursor;  // what window row 1 shows afterwards
    };
    const Case cases[] = {
        {4, 7, {9, 10}, named({1, 2, 3, 7, 8, 9, 10}), "L3"},
        {1, 3, {1, 2}, named({3, 4, 5, 6, 7, 8, 9, 10}), "===== Top of File ======"},
        {2, 10, {10, 11}, named({1, 10}), "L1"},
        {5, 6, {2, 3}, named({1, 2, 3, 4, 6, 7, 8, 9, 10}), "L4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.begin << ", " << c.end << ")");
        setDocument(numberedLines(10));
        placeAt(c.cursor.line, c.cursor.row, c.begin, c.end);
        editor.column = 6;
        editor.screenColumn = 6;
        const unsigned available = blocksAvailable();
        press(SCAN_LETTER_D);

        const unsigned m = c.end - c.begin;
        EXPECT_EQ(documentLines(), c.left);
        EXPECT_EQ(editor.lineCount, 10 - m);
        EXPECT_EQ(editor.lineNumber, c.begin);
        EXPECT_EQ(editor.windowRow, 2);
        EXPECT_EQ(editor.blockBegin, c.begin);
        EXPECT_EQ(editor.blockEnd, c.begin);
        EXPECT_EQ(editor.column, 6);
        EXPECT_EQ(editor.screenColumn, 6);
        // Each of these short labels takes one block, so m removed lines give back m blocks.
        EXPECT_EQ(blocksAvailable(), available + m);
        EXPECT_EQ(screen.cursorRow, 3);
        EXPECT_EQ(screen.cursorColumn, 5);
        EXPECT_EQ(rowText(2, 0, 24).substr(0, std::string(c.aboveCursor).size()), c.aboveCursor);
        EXPECT_EQ(rowText(3, 0, 3), padded(label(c.end), 3));
        EXPECT_TRUE(highlightedLines().empty());
        EXPECT_EQ(statusField(53, 5), padded(std::to_string(10 - m), 5));
        EXPECT_EQ(statusField(66, 5), padded(std::to_string(c.begin), 5));
        EXPECT_TRUE(storeConsistent());
    }
}

TEST_F(BlockCommandTest, OtherKeysWithShiftAndCtrlDoNothing) {
    // The last two entries spell out their shift states, to cover the right shift alone and both
    // shifts together with Alt.
    const ScriptedKey keys[] = {
        shiftCtrl(0x1E, 0x01),                     // A
        shiftCtrl(0x2D, 0x18),                     // X
        shiftCtrl(SCAN_ENTER, 0x0D),
        shiftCtrl(SCAN_BACKSPACE, 0x08),
        shiftCtrl(SCAN_HOME), shiftCtrl(SCAN_UP), shiftCtrl(SCAN_DOWN), shiftCtrl(SCAN_END),
        shiftCtrl(SCAN_PGDN), shiftCtrl(SCAN_INS), shiftCtrl(SCAN_DEL),
        shiftCtrl(SCAN_F1), shiftCtrl(SCAN_F3), shiftCtrl(SCAN_F10),
        {{0x1E, 'A'}, SHIFT_CTRL | SHIFT_RIGHT},
        {{0x48, 0}, SHIFT_CTRL | SHIFT_LEFT | SHIFT_RIGHT | SHIFT_ALT},
    };
    for (const ScriptedKey& key : keys) {
        SCOPED_TRACE(testing::Message() << "scan " << int(key.key.scan) << " shift " << int(key.shift));
        setDocument(numberedLines(10));
        // A real block is marked, so a key wrongly taken for hide or delete would show up in the
        // markers or the lines.
        placeAt(5, 6, 3, 7);
        const Snapshot before = snapshot();
        scribble();
        scriptKeys({key});
        dispatchScript();
        expectUntouched(before);
        EXPECT_EQ(screen.cursorRow, 7);
        EXPECT_TRUE(cursorVisible());
    }
}

TEST_F(BlockCommandTest, EitherShiftWithCtrlReachesTheCommandsWhateverAlt) {
    const ShiftState shifts[] = {SHIFT_CTRL | SHIFT_LEFT, SHIFT_CTRL | SHIFT_RIGHT,
                                 SHIFT_CTRL | SHIFT_LEFT | SHIFT_RIGHT, SHIFT_CTRL | SHIFT_RIGHT | SHIFT_ALT};
    for (ShiftState shift : shifts) {
        SCOPED_TRACE(int(shift));
        setDocument(numberedLines(10));
        placeAt(4, 5);
        scriptKeys({{{SCAN_LETTER_B, 0x02}, shift}});
        dispatchScript();
        // placeAt left the beginning at its default of 1, so a 4 here proves that the command ran.
        EXPECT_EQ(editor.blockBegin, 4);
    }
}

}  // namespace
