/*
 * Checks how Enter, Del and insertLineAtCursor split, join and add lines, following each change
 * through the text, the cursor, the redrawn screen, the block markers and the chains of storage
 * blocks. Most tests load a document, set the mode where it matters, place the cursor and press
 * one key, then compare the shared editor and screen state with what is expected. The document has
 * to be loaded before the cursor or the markers are set, since these refer to its lines. Tests of
 * the chains also use locateLine, which leaves the line's head block in linePosition.current.
 * checkLineStore returns null when the store and the markers are consistent.
 */
#include <gtest/gtest.h>

#include "tests/support/editing_fixture.h"

namespace {

using LinesTest = EditingTest;
using Lines = std::vector<std::string>;

// There is no expected column, because Enter goes to column 1 in either mode, even where it cannot
// go down a line.
struct EnterCase {
    const char* what;
    bool insert;
    Lines before;
    unsigned line, column;
    Lines after;
    unsigned expectLine;
};

// A split cuts before the cursor's column: column 3 of "abcdef" gives "ab" and "cdef". Beyond the
// end there is no tail to move, and the blanks up to the cursor are not added to the line.
const EnterCase ENTER_CASES[] = {
    {"insert mode splits the line", true, {"abcdef", "z"}, 1, 3, {"ab", "cdef", "z"}, 2},
    {"insert mode in column 1 pushes the line down", true, {"abcdef"}, 1, 1, {"", "abcdef"}, 2},
    {"insert mode at the end adds an empty line", true, {"abc", "z"}, 1, 4, {"abc", "", "z"}, 2},
    {"insert mode beyond the end adds an empty line", true, {"abc"}, 1, 40, {"abc", ""}, 2},
    {"insert mode on the last line", true, {"a", "bc"}, 2, 2, {"a", "b", "c"}, 3},
    {"overwrite mode moves to the next line", false, {"abcdef", "z"}, 1, 3, {"abcdef", "z"}, 2},
    {"overwrite mode on the last line only goes home", false, {"abcdef"}, 1, 3, {"abcdef"}, 1},
};

TEST_F(LinesTest, Enter) {
    for (const EnterCase& c : ENTER_CASES) {
        SCOPED_TRACE(c.what);
        setDocument(c.before);
        setInsertMode(c.insert);
        placeAt(c.line, c.column, c.line + 1);
        press({ENTER_KEY});
        EXPECT_EQ(documentLines(), c.after);
        expectPosition(c.expectLine, 1, c.expectLine + 1, 1, 1);
        EXPECT_EQ(rowText(23, 53, 5), (std::to_string(c.after.size()) + "    ").substr(0, 5));
        for (unsigned i = 0; i < c.after.size(); ++i) {
            // One cell more than the text is read, so that a character left from the longer line
            // before the split shows up: "ab" must be followed by a blank, not by the old "c".
            EXPECT_EQ(rowText(static_cast<int>(i) + 3, 0, static_cast<int>(c.after[i].size()) + 1), c.after[i] + " ");
        }
        EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
    }
}

TEST_F(LinesTest, EnterInTheLastWindowRowScrollsAndResetsTheView) {
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        Lines lines = numberedLines(40);
        lines[29] = ruler(150);
        setDocument(lines);
        setInsertMode(insert);
        // The cursor starts in the last window row with the view scrolled right to column 30.
        // Enter has to scroll up one line, keep the cursor in row 21 and bring the view back to
        // column 1.
        placeAt(30, 100, 21, 30);
        press({ENTER_KEY});
        expectPosition(31, 1, 21, 1, 1);
        EXPECT_EQ(rowText(22, 0, 7), insert ? ruler(150).substr(99, 7) : "line 31");
        EXPECT_EQ(rowText(21, 0, 10), ruler(150).substr(0, 10));
    }
}

TEST_F(LinesTest, SplitLinkAHeadBeforeTheLineItSplits) {
    // The new line takes the old line's place in the chain; the old line,
    // with its blocks, moves down holding the tail.
    setDocument({"first", "abcdef", "last"});
    locateLine(2);
    // The handle is copied before the split, because later locateLine calls change linePosition.
    const BlockHandle split = linePosition.current;
    setInsertMode(true);
    placeAt(2, 4, 3);
    press({ENTER_KEY});
    locateLine(3);
    EXPECT_EQ(linePosition.current, split);
    locateLine(2);
    EXPECT_NE(linePosition.current, split);
    EXPECT_EQ(documentLines(), (Lines{"first", "abc", "def", "last"}));
}

TEST_F(LinesTest, JoinGrowsTheCurrentLineBeforeTheNextLineGoes) {
    // The current line keeps its head block and takes its new continuation
    // block while the next line still holds its own; only then does the next
    // line go to the free list, head block first, then its chain.
    setDocument({"abc", ruler(40), "end"});
    locateLine(1);
    const BlockHandle current = linePosition.current;
    locateLine(2);
    const BlockHandle next = linePosition.current;
    const uint8_t* head = blockBytes(next);
    // Bytes 30 and 31 of a block hold the handle of the next block in the chain, low byte first. A
    // 40-character line does not fit the 27 characters of a head block, so the link must not be 0.
    const BlockHandle nextChain = static_cast<BlockHandle>(head[30] | (head[31] << 8));
    ASSERT_NE(nextChain, 0);
    placeAt(1, 4);
    press({extended(SCAN_DEL)});
    EXPECT_EQ(documentLines(), (Lines{"abc" + ruler(40), "end"}));
    locateLine(1);
    EXPECT_EQ(linePosition.current, current);
    // The order of the free list shows only in what allocateBlock hands out. Had the next line
    // been freed first, the join would have taken its continuation block from there, and these two
    // handles would not both come back in this order. The calls change the store, so they stand
    // last.
    EXPECT_EQ(allocateBlock(), next);
    EXPECT_EQ(allocateBlock(), nextChain);
}

TEST_F(LinesTest, SplitOfALongLineMovesBlocksAcrossTheChains) {
    const std::string text = ruler(240);
    setDocument({text, "end"});
    setInsertMode(true);
    // The cut after 59 characters falls inside the chain, beyond the head block's 27, so the tail
    // has to be repacked to start in a head block of its own.
    placeAt(1, 60, 2, 1);
    press({ENTER_KEY});
    EXPECT_EQ(documentLines(), (Lines{text.substr(0, 59), text.substr(59), "end"}));
    EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
}

struct DelCase {
    const char* what;
    Lines before;
    unsigned line, column;
    Lines after;
};

const std::string A200(200, 'a');
const std::string B100(100, 'b');

// The cursor's column decides what fits: 255 - (column - 1) characters. At column 251 there is
// room for 5, so "HELLOWORLD" leaves "WORLD" below; at column 200 the 3 letters and 196 blanks
// leave room for 56 of the 100. An empty next line is removed without adding blanks. The last line
// of the document is never joined onto the one above.
const DelCase DEL_CASES[] = {
    {"inside the line", {"abcdef", "x", "y"}, 1, 2, {"acdef", "x", "y"}},
    {"on the last character", {"abcdef", "x", "y"}, 1, 6, {"abcde", "x", "y"}},
    {"on the last line's character", {"x", "abc"}, 2, 1, {"x", "bc"}},
    {"at the end joins", {"abc", "def", "end"}, 1, 4, {"abcdef", "end"}},
    {"beyond the end joins at the cursor", {"abc", "def", "end"}, 1, 8, {"abc    def", "end"}},
    {"an empty following line goes, the spaces too", {"abc", "", "end"}, 1, 8, {"abc", "end"}},
    {"an empty line joins", {"", "def", "end"}, 1, 1, {"def", "end"}},
    // A join never loses a character: what does not fit stays below.
    {"what does not fit stays as the next line", {std::string(250, 'a'), "HELLOWORLD", "end"}, 1, 251,
     {std::string(250, 'a') + "HELLO", "WORLD", "end"}},
    {"beyond the end, the spaces count", {"abc", B100, "end"}, 1, 200,
     {"abc" + std::string(196, ' ') + B100.substr(0, 56), B100.substr(56), "end"}},
    {"joined lengths of exactly 255", {A200, B100.substr(0, 55), "end"}, 1, 201, {A200 + B100.substr(0, 55), "end"}},
    {"onto a full line nothing fits", {std::string(255, 'a'), "def", "end"}, 1, 256,
     {std::string(255, 'a'), "def", "end"}},
    {"from column 256 nothing fits", {"abc", "def", "end"}, 1, 256, {"abc", "def", "end"}},
    {"from column 256 an empty line still goes", {"abc", "", "end"}, 1, 256, {"abc", "end"}},
    {"not onto the last line", {"abc", "def", "ghi"}, 2, 4, {"abc", "def", "ghi"}},
    {"not on the last line", {"abc", "def"}, 2, 4, {"abc", "def"}},
    {"not in a one-line document", {"abc"}, 1, 4, {"abc"}},
};

TEST_F(LinesTest, Del) {
    for (const DelCase& c : DEL_CASES) {
        SCOPED_TRACE(c.what);
        setDocument(c.before);
        // Columns past 80 need a scrolled view: column 251 gets first column 172, which puts the
        // cursor in screen column 80.
        placeAt(c.line, c.column, c.line + 1, c.column > 80 ? c.column - 79 : 1);
        scribble();
        // Read before the key, so that a Del that scrolls the view sideways fails the position
        // check.
        const uint16_t firstColumn = editor.firstColumn;
        press({extended(SCAN_DEL)});
        EXPECT_EQ(documentLines(), c.after);
        // Del never moves the cursor.
        expectPosition(c.line, c.column, c.line + 1, c.column - firstColumn + 1, firstColumn);
        // What scribble left on the screen must survive exactly where the text stays the same: a
        // Del that cannot act does not redraw, and one that acts does.
        EXPECT_EQ(scribbleStillThere(), c.before == c.after);
        EXPECT_EQ(rowText(23, 53, 5), (std::to_string(c.after.size()) + "    ").substr(0, 5));
        EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
    }
}

TEST_F(LinesTest, JoinedLineShowsAndTheBelowMovesUp) {
    setDocument({"abc", "def", "ghi", "end"});
    placeAt(1, 4);
    press({extended(SCAN_DEL)});
    EXPECT_EQ(rowText(3, 0, 7), "abcdef ");
    EXPECT_EQ(rowText(4, 0, 4), "ghi ");
    EXPECT_EQ(rowText(5, 0, 4), "end ");
    EXPECT_EQ(rowText(6, 0, 24), "==== Bottom of File ====");
    // The bottom marker stood in this row before the join, so the row has to be blanked when the
    // marker moves up to row 6.
    EXPECT_EQ(rowText(7), std::string(80, ' '));
}

TEST_F(LinesTest, InsertLineAtCursor) {
    setDocument({"one", "two", "three"});
    placeAt(2, 3, 3);
    EXPECT_TRUE(insertLineAtCursor());
    EXPECT_EQ(documentLines(), (Lines{"one", "", "two", "three"}));
    // The cursor keeps its line and column and so stands on the new empty line, at column 3 beyond
    // its end, while "two" moves down.
    expectPosition(2, 3, 3, 3, 1);
    EXPECT_EQ(rowText(4, 0, 4), "    ");
    EXPECT_EQ(rowText(5, 0, 3), "two");
    EXPECT_EQ(rowText(23, 53, 5), "4    ");
}

enum class Change { InsertLine, EnterSplit, EnterAtEnd, Join, JoinThatDoesNotFit };

// The expected markers form a half-open range: the line expectEnd itself is not highlighted.
struct MarkerCase {
    Change change;
    unsigned line;
    unsigned expectBegin, expectEnd;
};

// Block [5, 8) of a 20-line document.
const MarkerCase MARKER_CASES[] = {
    {Change::InsertLine, 2, 6, 9},  {Change::InsertLine, 5, 5, 9},  {Change::InsertLine, 7, 5, 9},
    {Change::InsertLine, 8, 5, 8},  {Change::InsertLine, 12, 5, 8},
    // Enter moves the markers as if the new line were the one below.
    {Change::EnterSplit, 3, 6, 9},  {Change::EnterSplit, 4, 5, 9},  {Change::EnterSplit, 7, 5, 8},
    {Change::EnterAtEnd, 4, 5, 9},  {Change::EnterAtEnd, 7, 5, 8},
    // A join counts as removing the line that stays.
    {Change::Join, 2, 4, 7},        {Change::Join, 4, 4, 7},        {Change::Join, 5, 5, 7},
    {Change::Join, 7, 5, 7},        {Change::Join, 8, 5, 8},
    // Part of the next line stays, so no line goes and no marker moves.
    {Change::JoinThatDoesNotFit, 2, 5, 8}, {Change::JoinThatDoesNotFit, 5, 5, 8},
};

TEST_F(LinesTest, MarkersFollowInsertedAndRemovedLines) {
    for (const MarkerCase& c : MARKER_CASES) {
        SCOPED_TRACE(std::to_string(int(c.change)) + " on line " + std::to_string(c.line));
        setDocument(numberedLines(20));
        editor.blockBegin = 5;
        editor.blockEnd = 8;
        // In overwrite mode Enter would add no line and the markers would have nothing to follow.
        setInsertMode(true);
        switch (c.change) {
        case Change::InsertLine:
            placeAt(c.line, 1, c.line + 1);
            EXPECT_TRUE(insertLineAtCursor());
            break;
        case Change::EnterSplit: placeAt(c.line, 3, c.line + 1); press({ENTER_KEY}); break;
        case Change::EnterAtEnd: placeAt(c.line, 20, c.line + 1); press({ENTER_KEY}); break;
        case Change::Join: placeAt(c.line, 20, c.line + 1); press({extended(SCAN_DEL)}); break;
        case Change::JoinThatDoesNotFit:
            placeAt(c.line, 252, c.line + 1, 173);  // room for 4 of the next line's 6 or 7
            press({extended(SCAN_DEL)});
            // If a line had gone after all, the marker checks below would be testing an ordinary
            // join.
            ASSERT_EQ(editor.lineCount, 20);
            break;
        }
        EXPECT_EQ(editor.blockBegin, c.expectBegin);
        EXPECT_EQ(editor.blockEnd, c.expectEnd);
        // The highlight follows the markers.
        const int top = static_cast<int>(editor.lineNumber) - editor.windowRow + 1;
        // Screen rows 0 and 1 lie above the text window, so line top is in row 2. The last column
        // is checked, past the end of these short lines, because the highlight has to span the
        // full width.
        for (int line = top; line < top + WINDOW_ROWS; ++line) {
            const bool marked = line >= int(c.expectBegin) && line < int(c.expectEnd);
            EXPECT_EQ(screen.cells[line - top + 2][79].attr, marked ? ATTR_INVERSE : ATTR_TEXT) << line;
        }
        EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
    }
}

TEST_F(LinesTest, JoiningKeepsTheMarkersInsideTheDocument) {
    // Block up to the last line; joins shrink the document under it.
    setDocument(numberedLines(6));
    editor.blockBegin = 6;
    editor.blockEnd = 6;
    for (int i = 0; i < 4; ++i) press({extended(SCAN_END), extended(SCAN_DEL)});
    EXPECT_EQ(editor.lineCount, 2);
    EXPECT_EQ(editor.blockBegin, 2);
    EXPECT_EQ(editor.blockEnd, 2);
    EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);

    // Begin set below an end still on line 1, then joins above the begin:
    // the end stays on line 1 instead of dropping out of the document.
    setDocument(numberedLines(8));
    editor.blockBegin = 5;
    editor.blockEnd = 1;
    // Begin is greater than 1 and drops from 5 to 3; end equals the joined line's number, so it is
    // not lowered to 0.
    for (int i = 0; i < 2; ++i) press({extended(SCAN_END), extended(SCAN_DEL)});
    EXPECT_EQ(editor.lineCount, 6);
    EXPECT_EQ(editor.blockBegin, 3);
    EXPECT_EQ(editor.blockEnd, 1);
    EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
}

}  // namespace
