// Undo and redo through the main loop: what one step is, the modified flag
// following the saved state, a new history for a new document, the bounds,
// and an undo that finds its blocks held.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <malloc.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "main_loop/main_loop.h"
#include "tests/files/own_places_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIRE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRE_TEST_ASAN 1
#endif
#endif
#if QUIRE_TEST_ASAN
// The sanitizer's runtime keeps the count that mallinfo2() no longer sees
// (declared here: gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Lines = std::vector<std::string>;
using Keys = std::vector<ScriptedKey>;

constexpr ScriptedKey UNDO{{SCAN_BACKSPACE, 0x00}, SHIFT_ALT};
constexpr ScriptedKey REDO{{SCAN_BACKSPACE, 0x00}, SHIFT_ALT | SHIFT_RIGHT};
const ScriptedKey DEL = extended(SCAN_DEL);
const ScriptedKey LEFT = extended(SCAN_LEFT);
const ScriptedKey DOWN = extended(SCAN_DOWN);
const ScriptedKey END = extended(SCAN_END);

Keys text(const std::string& s) {
    Keys keys;
    for (unsigned char c : s) keys.push_back(typed(c));
    return keys;
}
// One paste, its first key marked as the terminal marks it.
Keys pastedText(const std::string& s) {
    Keys keys;
    for (unsigned char c : s) keys.push_back(pasted(c, keys.empty()));
    return keys;
}
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct StepCase {
    const char* what;
    Lines document;
    bool insert;
    Keys keys;
    Lines afterOneUndo;
    unsigned lineAfterUndo, columnAfterUndo;
    bool insertAfterUndo;  // the mode before the step undone
};

// The cursor starts on line 1, column 1, in the mode given.
const StepCase STEP_CASES[] = {
    {"typed characters are one step", {"abc"}, true, text("xyz"), {"abc"}, 1, 1, true},
    {"a cursor key between them makes two", {"abc"}, true, text("xy") + Keys{LEFT} + text("z"), {"xyabc"}, 1, 2,
     true},
    {"Ins between them makes two", {"abc"}, true, text("x") + Keys{extended(SCAN_INS)} + text("y"), {"xabc"}, 1, 2,
     false},
    {"a run of Backspace is one step", {"abcdef"}, true, Keys{END} + Keys(3, BACKSPACE_KEY), {"abcdef"}, 1, 7, true},
    {"Backspace then Del are two", {"abcdef"}, true, Keys{END, BACKSPACE_KEY, BACKSPACE_KEY, LEFT, DEL}, {"abcd"}, 1,
     4, true},
    {"a run of Del with its joins is one step", {"ab", "cd", "ef", "end"}, true, Keys{END, DEL, DEL, DEL},
     {"ab", "cd", "ef", "end"}, 1, 3, true},
    {"each Enter is a step", {"abcd"}, true, Keys{extended(SCAN_RIGHT), ENTER_KEY, ENTER_KEY}, {"a", "bcd"}, 2, 1,
     true},
    {"a paste is one step", {"abc"}, false, pastedText("one\ntwo\n" + std::string(300, 'w')), {"abc"}, 1, 1, false},
    {"typing after a paste is another", {"abc"}, true, pastedText("p") + text("t"), {"pabc"}, 1, 2, true},
    {"a paste right after another is another", {"abc"}, false, pastedText("a\nb") + pastedText("cd"), {"a", "babc"}, 2,
     2, false},
    {"each line command is a step", {"a", "b", "c"}, true, Keys{shiftCtrl(SCAN_LETTER_Y), shiftCtrl(SCAN_LETTER_N)},
     {"b", "c"}, 1, 1, true},
};

class UndoTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        cupsSetServer("/nonexistent/quire-undo.sock");
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        setHistoryLimitsForTests(0, 0);
        FileTest::TearDown();
    }
    static void press(const Keys& keys) {
        scriptKeys(keys);
        runScript();
    }
    static void start(const Lines& document, bool insert) {
        setDocument(document);
        if (editor.insertMode != insert) press({extended(SCAN_INS)});
    }
};

TEST_F(UndoTest, OneUndoTakesBackOneStepAndRedoPutsItBack) {
    for (const StepCase& c : STEP_CASES) {
        SCOPED_TRACE(c.what);
        start(c.document, c.insert);
        press(c.keys);
        const Lines after = documentLines();
        const EditorState position = editor;
        press({UNDO});
        EXPECT_EQ(documentLines(), c.afterOneUndo);
        EXPECT_EQ(editor.lineNumber, c.lineAfterUndo);
        EXPECT_EQ(editor.column, c.columnAfterUndo);
        EXPECT_EQ(editor.insertMode, c.insertAfterUndo);
        press({REDO});
        EXPECT_EQ(documentLines(), after);
        EXPECT_EQ(editor, position);
        expectStoreIntact();
    }
}

// The block commands that only set markers are steps too, so that a block
// lost to a stray Hide Block comes back; Print Block changes nothing and is
// no step.
TEST_F(UndoTest, MarkerCommandsAreStepsAndPrintIsNone) {
    start({"a", "b", "c", "d", "e"}, false);
    press({DOWN, shiftCtrl(SCAN_LETTER_B), DOWN, DOWN, shiftCtrl(SCAN_LETTER_K), shiftCtrl(SCAN_LETTER_H)});
    EXPECT_EQ(editor.blockEnd, editor.blockBegin);
    press({shiftCtrl(SCAN_LETTER_P)});  // nothing to print: no banner, no step
    press({UNDO});
    EXPECT_EQ(editor.blockBegin, 2);
    EXPECT_EQ(editor.blockEnd, 4);
    EXPECT_EQ(screen.cells[4][0].attr, ATTR_INVERSE) << "the highlight is back";
    bool bannerUp = false;
    scriptKeys({shiftCtrl(SCAN_LETTER_P)});
    scriptAction([&] { bannerUp = screen.cells[10][0].attr == ATTR_ERROR; });
    press({ESC_KEY});
    EXPECT_TRUE(bannerUp) << "the printer failed";
    press({UNDO});
    EXPECT_EQ(editor.blockEnd, 1) << "the undo took back Set Block End, not the print";
    EXPECT_EQ(editor.lineNumber, 4);
    press({UNDO});
    EXPECT_EQ(editor.blockBegin, 1);
    EXPECT_EQ(editor.lineNumber, 2) << "Set Block Begin undone: the position before it";
    press({UNDO});
    EXPECT_EQ(editor.lineNumber, 2) << "the Down keys before it were no step";
}

// Undo and redo bring the document back to the saved text, and then it
// counts as unmodified; a save keeps the history.
TEST_F(UndoTest, TheModifiedFlagFollowsTheSavedState) {
    writeHostFile("F.TXT", "one\r\ntwo");
    press({extended(SCAN_F3), ENTER_KEY});
    ASSERT_EQ(documentLines(), (Lines{"one", "two"}));
    ASSERT_FALSE(documentModified());
    press(text("xy") + Keys{DOWN} + text("z"));
    EXPECT_TRUE(documentModified());
    press({UNDO});
    EXPECT_TRUE(documentModified());
    press({UNDO});
    EXPECT_FALSE(documentModified()) << "back at the loaded text";
    press({REDO});
    EXPECT_TRUE(documentModified());
    press({extended(SCAN_F2)});
    EXPECT_FALSE(documentModified());
    EXPECT_EQ(readHostFile("F.TXT"), "xye\r\ntwo");
    press({UNDO});
    EXPECT_TRUE(documentModified()) << "the loaded text is no longer what the file holds";
    press({REDO, REDO});
    EXPECT_TRUE(documentModified());
    press({UNDO});
    EXPECT_FALSE(documentModified()) << "back at the saved text";
    // A new change where the saved state could have been redone: that state
    // can no longer come back.
    press({UNDO, typed('q'), UNDO});
    EXPECT_TRUE(documentModified());
    EXPECT_EQ(documentLines(), (Lines{"one", "two"}));
    press({REDO});
    EXPECT_EQ(documentLines(), (Lines{"qne", "two"}));
}

// The snapshot follows the modified flag: undo back to the text on disk
// takes away the snapshot of what was undone, as a save would, so that
// --recover offers nothing that is not unsaved work.
class UndoSnapshotTest : public OwnPlacesTest {
protected:
    void SetUp() override {
        OwnPlacesTest::SetUp();
        cupsSetServer("/nonexistent/quire-undo.sock");
        setIdleHook(takeSnapshot, 2000);
    }
    void TearDown() override {
        removeSnapshot();
        cupsSetServer(nullptr);
        OwnPlacesTest::TearDown();
    }
    static void press(const Keys& keys) {
        scriptKeys(keys);
        runScript();
    }
    // The snapshot's text, or nothing when there is none.
    static std::optional<std::string> snapshotText() {
        std::vector<KeptCopy> copies;
        EXPECT_TRUE(listKeptCopies(copies));
        std::optional<std::string> text;
        for (const KeptCopy& c : copies) {
            if (c.kind != CopyKind::Snapshot) continue;
            EXPECT_FALSE(text) << "one snapshot at most";
            std::ifstream in(c.path, std::ios::binary);
            text = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return text;
    }
};

TEST_F(UndoSnapshotTest, UndoBackToTheSavedTextTakesTheSnapshotAway) {
    writeHostFile("F.TXT", "one\r\ntwo");
    press({extended(SCAN_F3), ENTER_KEY});
    ASSERT_EQ(documentLines(), (Lines{"one", "two"}));
    press(text("xy") + Keys{IDLE_PAUSE});
    ASSERT_EQ(snapshotText(), "xye\r\ntwo");
    press(Keys{DOWN} + text("z") + Keys{IDLE_PAUSE, UNDO, IDLE_PAUSE});
    EXPECT_EQ(snapshotText(), "xye\r\ntwo") << "one undo: still unsaved";
    press({UNDO, IDLE_PAUSE});
    EXPECT_FALSE(documentModified());
    EXPECT_EQ(snapshotText(), std::nullopt) << "back at the file's text";
    press({REDO, IDLE_PAUSE});
    EXPECT_EQ(snapshotText(), "xye\r\ntwo") << "redone: unsaved again";

    // The saved state reached by redo, past a save, counts the same.
    press({extended(SCAN_F2), UNDO, IDLE_PAUSE});
    EXPECT_EQ(snapshotText(), "one\r\ntwo");
    press({REDO});
    EXPECT_FALSE(documentModified());
    EXPECT_EQ(snapshotText(), std::nullopt) << "redone to the saved text";
}

TEST_F(UndoTest, NewAndLoadStartANewHistory) {
    writeHostFile("A.TXT", "loaded");
    start({"abc"}, true);
    // File -> New: the fourth item.
    press(text("x") + Keys{extended(SCAN_F10), DOWN, DOWN, DOWN, ENTER_KEY});
    ASSERT_EQ(documentLines(), Lines{""});
    press({UNDO, REDO});
    EXPECT_EQ(documentLines(), Lines{""});
    EXPECT_FALSE(documentModified());

    // F3, Enter on the first entry, A.TXT.
    press(text("y") + Keys{extended(SCAN_F3), ENTER_KEY});
    ASSERT_EQ(documentLines(), Lines{"loaded"});
    press({UNDO, REDO});
    EXPECT_EQ(documentLines(), Lines{"loaded"});
    EXPECT_FALSE(documentModified());
    EXPECT_EQ(undoableSteps() + redoableSteps(), 0u);
}

// Beyond the bounds the oldest steps go, and undo stops where they went;
// when the saved state went with them, reaching it still counts.
TEST_F(UndoTest, TheOldestStepsGoBeyondTheBounds) {
    setHistoryLimitsForTests(3, 0);
    start({"", "end"}, true);
    markDocumentUnmodified();
    press(text("a") + Keys{ENTER_KEY} + text("b"));  // three steps, then the saved state
    press({extended(SCAN_F2)});
    press(Keys{ENTER_KEY} + text("c"));  // two more: "a" and its Enter go
    EXPECT_EQ(undoableSteps(), 3u);
    press({UNDO, UNDO});
    EXPECT_EQ(documentLines(), (Lines{"a", "b", "end"}));
    EXPECT_FALSE(documentModified());
    press({UNDO, UNDO});
    EXPECT_EQ(documentLines(), (Lines{"a", "", "end"})) << "no step before the oldest kept";
    EXPECT_TRUE(documentModified());

    // Bytes: each deleted 255-character line takes its text into the
    // history; a bound with room for two of them keeps two.
    setDocument(Lines(8, std::string(255, 'w')));
    press({shiftCtrl(SCAN_LETTER_Y)});
    const size_t one = historyBytes();
    press({shiftCtrl(SCAN_LETTER_Y)});
    const size_t two = historyBytes();
    ASSERT_GT(two, one);
    const size_t bound = two + (two - one) / 2;
    setHistoryLimitsForTests(0, bound);
    press(Keys(3, shiftCtrl(SCAN_LETTER_Y)));
    EXPECT_EQ(undoableSteps(), 2u);
    EXPECT_LE(historyBytes(), bound);
    press({UNDO, UNDO, UNDO});
    EXPECT_EQ(editor.lineCount, 5);
}

// What the process has taken from the allocator, where it can tell.
size_t allocatedBytes() {
#if QUIRE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// The bound holds for the memory the history takes, not only for the
// records it counts: the oldest steps give theirs back as they go. Many
// large steps (a Copy Block and a Delete Block of 1,000 lines each, again
// and again) pass through a bound of 4 MiB.
TEST_F(UndoTest, TheMemoryItTakesStaysWithinTheBound) {
    constexpr size_t BOUND = size_t{4} << 20;
    Lines lines(1500, std::string(200, 'm'));
    lines.push_back("end");
    setDocument(lines);
    setHistoryLimitsForTests(0, BOUND);
    const size_t before = allocatedBytes();
    for (int i = 0; i < 40; ++i) {
        editor.blockBegin = 1;
        editor.blockEnd = 1001;
        press({extended(SCAN_CTRL_PGDN), shiftCtrl(SCAN_LETTER_O), shiftCtrl(SCAN_LETTER_D)});
        ASSERT_EQ(editor.lineCount, 1501u);
    }
    EXPECT_LT(undoableSteps(), 80u) << "the bound dropped the oldest steps";
    EXPECT_LE(historyBytes(), BOUND);
    const size_t taken = allocatedBytes() - before;
    EXPECT_LE(taken, BOUND + BOUND / 4) << "the history takes " << taken << " bytes";
    press({UNDO, UNDO});
    EXPECT_EQ(documentLines(), lines) << "the last Copy and Delete Block undone";
}

// A borrower of blocks (the Load dialog's list is one) holding a block that
// an undo or redo must have back: the banner, and nothing changes.
class HeldBlocksTest : public UndoTest {
protected:
    // Takes every block the pool could still give, as a borrower would.
    void borrowAll() {
        setPoolLimitForTests(MAX_POOL_BLOCKS);
        setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable() + 12);
        while (blocksAvailable() > 0) borrowed.push_back(allocateBlock());
    }
    void giveBack() {
        for (BlockHandle b : borrowed) releaseBlock(b);
        borrowed.clear();
    }
    // Presses `key` and tells whether the banner showed, for the Esc after
    // it. (The store's own check would count borrowed blocks as lost.)
    static bool bannerFor(const ScriptedKey& key) {
        bool bannerUp = false;
        scriptKeys({key});
        scriptAction([&] { bannerUp = screen.cells[10][0].attr == ATTR_ERROR; });
        scriptKeys({ESC_KEY});
        const KeyEvent k = readKey();
        dispatchKey(k, readShiftState());
        EXPECT_EQ(scriptRemaining(), 0u) << "the banner took the Esc";
        clearScript();
        return bannerUp;
    }
    std::vector<BlockHandle> borrowed;
};

TEST_F(HeldBlocksTest, UndoAndRedo) {
    // Two lines deleted as a block go to the free list first one first; a
    // borrower then takes the first one's nine blocks. The undo puts the
    // second line back before it finds the first one's blocks held, and
    // must take that back too.
    const std::string full(255, 'a');
    start({full, "b", "c"}, false);
    press({DOWN, DOWN, shiftCtrl(SCAN_LETTER_K), shiftCtrl(SCAN_LETTER_D)});
    ASSERT_EQ(documentLines(), Lines{"c"});
    for (int i = 0; i < 9; ++i) borrowed.push_back(allocateBlock());
    const EditorState position = editor;
    EXPECT_TRUE(bannerFor(UNDO));
    EXPECT_EQ(documentLines(), Lines{"c"});
    EXPECT_EQ(editor, position);
    EXPECT_EQ(undoableSteps(), 2u);
    EXPECT_EQ(screen.cells[10][0].attr, ATTR_TEXT) << "the window painted over the banner";
    giveBack();
    expectStoreIntact();
    press({UNDO});
    EXPECT_EQ(documentLines(), (Lines{full, "b", "c"}));
    expectStoreIntact();

    // A paste into an empty line, undone: its redo needs the blocks back.
    start({"", "end"}, false);
    press(pastedText(full));
    press({UNDO});
    borrowAll();
    EXPECT_TRUE(bannerFor(REDO));
    EXPECT_EQ(documentLines(), (Lines{"", "end"}));
    EXPECT_EQ(redoableSteps(), 1u);
    giveBack();
    expectStoreIntact();
    press({REDO});
    EXPECT_EQ(documentLines(), (Lines{full, "end"}));
    expectStoreIntact();
}

}  // namespace
