// The modified flag follows the document's text, not the keys: every
// command that changes a line sets it, and moves, markers and commands that
// cannot act leave it clear.
#include <gtest/gtest.h>

#include "tests/support/editing_fixture.h"

namespace {

using Lines = std::vector<std::string>;

struct FlagCase {
    const char* what;
    bool insert;
    unsigned line, column;
    unsigned blockBegin, blockEnd;
    std::vector<ScriptedKey> keys;
    bool modified;
};

const ScriptedKey DEL = extended(SCAN_DEL);

// The document is {"abc", "def", "ghi"} for every case.
const FlagCase FLAG_CASES[] = {
    {"overwrite typing", false, 1, 2, 1, 1, {typed('x')}, true},
    {"insert typing", true, 1, 2, 1, 1, {typed('x')}, true},
    {"typing beyond the end", false, 1, 40, 1, 1, {typed('x')}, true},
    {"Del inside a line", false, 1, 1, 1, 1, {DEL}, true},
    {"Del at the end joins", false, 1, 4, 1, 1, {DEL}, true},
    {"Del at the end of the next to last line", false, 2, 4, 1, 1, {DEL}, false},
    {"Backspace", false, 1, 3, 1, 1, {BACKSPACE_KEY}, true},
    {"Backspace in column 1", false, 2, 1, 1, 1, {BACKSPACE_KEY}, false},
    {"Backspace beyond the end only moves", false, 1, 10, 1, 1, {BACKSPACE_KEY}, false},
    {"Enter in insert mode splits", true, 1, 2, 1, 1, {ENTER_KEY}, true},
    {"Enter in insert mode at the end adds a line", true, 1, 4, 1, 1, {ENTER_KEY}, true},
    {"Enter in overwrite mode only moves", false, 1, 2, 1, 1, {ENTER_KEY}, false},
    {"Esc", false, 1, 2, 1, 1, {ESC_KEY}, false},
    {"cursor keys and Ins", false, 2, 2, 1, 1,
     {extended(SCAN_UP), extended(SCAN_RIGHT), extended(SCAN_END), extended(SCAN_PGDN), extended(SCAN_CTRL_PGUP),
      extended(SCAN_INS)},
     false},
    {"insert 1 line", false, 2, 1, 1, 1, {shiftCtrl(SCAN_LETTER_N)}, true},
    {"delete 1 line", false, 2, 1, 1, 1, {shiftCtrl(SCAN_LETTER_Y)}, true},
    {"delete 1 line on the last line", false, 3, 1, 1, 1, {shiftCtrl(SCAN_LETTER_Y)}, false},
    {"block begin, end and hide", false, 2, 1, 1, 1,
     {shiftCtrl(SCAN_LETTER_B), extended(SCAN_DOWN), shiftCtrl(SCAN_LETTER_K), shiftCtrl(SCAN_LETTER_H)}, false},
    {"move block", false, 3, 1, 1, 2, {shiftCtrl(SCAN_LETTER_M)}, true},
    {"move block onto itself", false, 1, 1, 1, 2, {shiftCtrl(SCAN_LETTER_M)}, false},
    {"copy block", false, 3, 1, 1, 2, {shiftCtrl(SCAN_LETTER_O)}, true},
    {"delete block", false, 3, 1, 1, 2, {shiftCtrl(SCAN_LETTER_D)}, true},
    {"delete an empty block", false, 3, 1, 2, 2, {shiftCtrl(SCAN_LETTER_D)}, false},
};

class ModifiedFlagTest : public EditingTest {
protected:
    void startOn(const FlagCase& c) {
        setDocument({"abc", "def", "ghi"});
        setInsertMode(c.insert);
        editor.blockBegin = static_cast<uint16_t>(c.blockBegin);
        editor.blockEnd = static_cast<uint16_t>(c.blockEnd);
        placeAt(c.line, c.column, c.line + 1);
        markDocumentUnmodified();
        ASSERT_FALSE(documentModified());
    }
};

TEST_F(ModifiedFlagTest, SetByEveryCommandThatChangesALineAndNoOther) {
    for (const FlagCase& c : FLAG_CASES) {
        SCOPED_TRACE(c.what);
        startOn(c);
        const Lines before = documentLines();
        scriptKeys(c.keys);
        dispatchScript();
        EXPECT_EQ(documentModified(), c.modified);
        // The flag is never set without a change: where it stays clear the
        // text is the same.
        if (!c.modified) {
            EXPECT_EQ(documentLines(), before);
        }
    }
}

TEST_F(ModifiedFlagTest, StartUpAndNewLeaveItClearAndItStaysSetUntilThen) {
    EXPECT_FALSE(documentModified()) << "after start-up";
    type("x");
    EXPECT_TRUE(documentModified());
    // Undoing by hand is still a change since the file was last written.
    press({BACKSPACE_KEY});
    EXPECT_TRUE(documentModified());
    newDocument();
    EXPECT_FALSE(documentModified());
}

TEST_F(ModifiedFlagTest, ACommandRefusedForAFullPoolLeavesItClear) {
    setDocument({std::string(27, 'q')});
    setInsertMode(true);
    placeAt(1, 28);
    markDocumentUnmodified();
    setPoolLimitForTests(MAX_POOL_BLOCKS);
    setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable());
    ASSERT_EQ(blocksAvailable(), 0u);
    // The 28th character needs a continuation block; Enter a new line.
    scriptKeys({typed('x'), ESC_KEY, ENTER_KEY, ESC_KEY, shiftCtrl(SCAN_LETTER_N), ESC_KEY});
    dispatchScript();
    EXPECT_EQ(documentLines(), (Lines{std::string(27, 'q')}));
    EXPECT_FALSE(documentModified());
}

}  // namespace
