// Pasted text is inserted whatever the mode and leaves the mode alone; it
// keeps its text and its line breaks exactly, the text after the cursor
// following it. When the pool runs out part way, what fitted stays and one
// ERROR banner shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "files/files.h"
#include "tests/support/editing_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

using Lines = std::vector<std::string>;

class PasteTest : public EditingTest {
protected:
    static void paste(const std::string& text) {
        scriptPaste(text);
        dispatchScript();
    }
    static bool indicatorSaysInsert() { return screen.cells[1][74].ch == 'I'; }
};

std::string numbered(unsigned n) {
    std::string text;
    for (unsigned i = 1; i <= n; ++i) text += "pasted " + std::to_string(i) + "\n";
    return text;
}

Lines numberedThenEmpty(unsigned n) {
    Lines lines;
    for (unsigned i = 1; i <= n; ++i) lines.push_back("pasted " + std::to_string(i));
    lines.push_back("");
    return lines;
}

struct PasteCase {
    const char* what;
    Lines document;
    unsigned line, column;
    std::string text;
    Lines after;
    unsigned lineAfter, columnAfter;
};

const PasteCase PASTE_CASES[] = {
    {"thirty lines into an empty document", {""}, 1, 1, numbered(30), numberedThenEmpty(30), 31, 1},
    {"into the middle of a line", {"headtail", "next"}, 1, 5, "one\ntwo", {"headone", "twotail", "next"}, 2, 4},
    {"beyond the end of a line", {"ab"}, 1, 5, "x\ny", {"ab  x", "y"}, 2, 2},
    {"a tab and an empty line", {"z"}, 1, 1, "\t\n\n", {"\t", "", "z"}, 3, 1},
    {"a line longer than a line may be goes on below", {""}, 1, 1, std::string(300, 'w'),
     {std::string(255, 'w'), std::string(45, 'w')}, 2, 46},
    {"at column 256 of a short line: on the next line", {"ab"}, 1, 256, "xy", {"ab", "xy"}, 2, 3},
    // The text after the cursor follows the last pasted character, on a line
    // of its own only when it does not fit there; no other line break is
    // added and nothing is lost.
    {"lines longer than the tail leaves room for", {std::string(109, 't')}, 1, 1,
     std::string(200, 'A') + "\n" + std::string(200, 'B') + "\n" + std::string(10, 'C'),
     {std::string(200, 'A'), std::string(200, 'B'), std::string(10, 'C') + std::string(109, 't')}, 3, 11},
    {"into a full line: the tail goes below", {std::string(255, 'f')}, 1, 11, "ab",
     {std::string(10, 'f') + "ab", std::string(245, 'f')}, 1, 13},
    {"a long line goes on below, the tail after it", {"abcdef"}, 1, 4, std::string(300, 'x'),
     {"abc" + std::string(252, 'x'), std::string(48, 'x') + "def"}, 2, 49},
    {"a line break takes the tail that went below", {"head" + std::string(100, 't')}, 1, 5,
     std::string(200, 'x') + "\nyz", {"head" + std::string(200, 'x'), "yz" + std::string(100, 't')}, 2, 3},
    {"a full tail stays on its own line", {std::string(255, 'f')}, 1, 1, std::string(300, 'x'),
     {std::string(255, 'x'), std::string(45, 'x'), std::string(255, 'f')}, 2, 46},
};

TEST_F(PasteTest, InsertsInEitherModeAndLeavesTheModeAsItWas) {
    for (bool insert : {false, true}) {
        for (const PasteCase& c : PASTE_CASES) {
            SCOPED_TRACE(std::string(c.what) + (insert ? ", insert mode" : ", overwrite mode"));
            restart();
            setInsertMode(insert);
            setDocument(c.document);
            placeAt(c.line, c.column, c.line < WINDOW_ROWS ? c.line + 1 : WINDOW_ROWS);
            paste(c.text);
            EXPECT_EQ(documentLines(), c.after);
            EXPECT_EQ(editor.lineNumber, c.lineAfter);
            EXPECT_EQ(editor.column, c.columnAfter);
            EXPECT_EQ(editor.insertMode, insert);
            EXPECT_EQ(indicatorSaysInsert(), insert);
            EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
        }
    }
}

// A typed key between two pastes makes them two: the second one's line
// break splits the line at the cursor again instead of taking the tail that
// the first one left on the line below.
TEST_F(PasteTest, AKeyBetweenTwoPastesEndsTheFirst) {
    setDocument({"head" + std::string(100, 't')});
    placeAt(1, 5);
    paste(std::string(200, 'x'));
    press({ESC_KEY});
    paste("\n");
    EXPECT_EQ(documentLines(), (Lines{"head" + std::string(200, 'x'), "", std::string(100, 't')}));
    EXPECT_EQ(editor.lineNumber, 2);
}

TEST_F(PasteTest, TypedKeysAfterAPasteFollowTheModeAgain) {
    setDocument({"abc"});
    paste("xy\n");
    type("Q");
    press({ENTER_KEY});
    EXPECT_EQ(documentLines(), (Lines{"xy", "Qbc"})) << "typed Q overwrites, typed Enter moves down";
}

// The pool holds a few lines of the paste: those stay, the banner shows once
// and takes the first key typed after the paste; the next key types again.
TEST_F(PasteTest, PoolRunningOutKeepsWhatFittedAndShowsOneBanner) {
    setPoolLimitForTests(MAX_POOL_BLOCKS);
    setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable() + 5);
    scriptPaste(numbered(40));
    scriptKeys({ESC_KEY});
    scriptText("z");
    dispatchScript();

    Lines lines = documentLines();
    ASSERT_GE(lines.size(), 3u);
    ASSERT_LT(lines.size(), 40u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], "pasted " + std::to_string(i + 1));
    EXPECT_EQ(lines.back(), "pasted " + std::to_string(lines.size()) + "z")
        << "one banner took Esc; the z after it was typed where the paste stopped";
    EXPECT_FALSE(editor.insertMode);
    EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
}

// In the dialogs pasted text is never a choice: a line break pasted into the
// Load dialog loads nothing, and one pasted into the Write-to field neither
// saves nor joins the name.
TEST_F(PasteTest, DialogsTakeNoCommandFromPastedText) {
    ScratchDirectory drive;
    ASSERT_TRUE(drive.write("A.TXT", "loaded"));
    mapDriveForTests('D', drive.path().c_str());
    selectDrive('D' - 'A');
    scriptPaste("x\n");
    scriptKeys({ESC_KEY});
    runLoadDialog();
    EXPECT_EQ(scriptRemaining(), 0u);
    EXPECT_EQ(documentLines(), Lines{""}) << "A.TXT, the first entry, was not loaded";

    writeToName = FieldText{};
    scriptPaste("a.txt\n\tb");
    scriptKeys({ESC_KEY});
    EXPECT_FALSE(editField(writeToName, 6, 7)) << "Esc ended the field, not the pasted line break";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(writeToName.text), writeToName.length), "a.txtb");
}

}  // namespace
