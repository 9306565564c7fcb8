// A change that needs storage blocks the pool no longer has shows the ERROR
// banner and leaves everything as it was; changes that need no new block
// still work with the pool full.
#include <gtest/gtest.h>

#include "tests/support/editing_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class PoolTest : public EditingTest {
protected:
    // Lets the pool hand out exactly `blocks` more blocks.
    static void leavePoolRoom(unsigned blocks) {
        setPoolLimitForTests(MAX_POOL_BLOCKS);
        const unsigned inUse = MAX_POOL_BLOCKS - blocksAvailable();
        setPoolLimitForTests(inUse + blocks);
        ASSERT_EQ(blocksAvailable(), blocks);
    }

    // A model of the editor as it stands, for comparing after a refusal.
    static EditorModel modelNow(const Lines& lines) {
        EditorModel m;
        m.lines = lines;
        m.lineNumber = editor.lineNumber;
        m.column = editor.column;
        m.windowRow = editor.windowRow;
        m.screenColumn = editor.screenColumn;
        m.firstColumn = editor.firstColumn;
        m.insertMode = editor.insertMode;
        m.blockBegin = editor.blockBegin;
        m.blockEnd = editor.blockEnd;
        return m;
    }
};

const std::string L27(27, 'q');
const std::string L100 = std::string(50, 'r') + std::string(50, 's');

struct RefusedCase {
    const char* what;
    Lines lines;
    unsigned line, column;
    bool insert;
    ScriptedKey key;
    unsigned room;
};

const RefusedCase REFUSED_CASES[] = {
    {"a 28th character", {L27, "end"}, 1, 28, false, typed('x'), 0},
    {"a 28th character inserted", {L27, "end"}, 1, 5, true, typed('x'), 0},
    {"a character far beyond the end", {"", "end"}, 1, 40, false, typed('x'), 0},
    {"Enter splitting a line", {"abcdef", "end"}, 1, 3, true, ENTER_KEY, 0},
    {"Enter at the end of a line", {"abcdef", "end"}, 1, 7, true, ENTER_KEY, 0},
    {"Enter splitting a long line, one block short", {L100, "end"}, 1, 60, true, ENTER_KEY, 2},
    {"a join that grows the line", {L27, "abc", "end"}, 1, 28, false, extended(SCAN_DEL), 0},
    {"a join from beyond the end", {"ab", "c", "end"}, 1, 30, false, extended(SCAN_DEL), 0},
};

TEST_F(PoolTest, RefusedChangesShowTheBannerAndChangeNothing) {
    for (const RefusedCase& c : REFUSED_CASES) {
        SCOPED_TRACE(c.what);
        restart();  // no free blocks left over from the last case
        setDocument(c.lines);
        editor.blockBegin = 1;
        editor.blockEnd = 2;
        setInsertMode(c.insert);
        placeAt(c.line, c.column, c.line + 1);
        const EditorModel before = modelNow(c.lines);
        leavePoolRoom(c.room);

        // The banner waits for a key.
        scriptKeys({c.key});
        runScript();
        EXPECT_EQ(rowText(10, 37, 6), "ERROR!");
        EXPECT_EQ(screen.cells[10][0].attr, ATTR_ERROR);
        EXPECT_EQ(differenceFromEditor(before).substr(0, 13), "window row 9:");  // only the banner differs

        // The key that closes it is not typed; the banner goes, nothing else changed.
        restart();
        setInsertMode(c.insert);
        setDocument(c.lines);
        editor.blockBegin = 1;
        editor.blockEnd = 2;
        placeAt(c.line, c.column, c.line + 1);
        leavePoolRoom(c.room);
        press({c.key, typed('z')});
        EXPECT_EQ(scriptRemaining(), 0u);
        EXPECT_EQ(differenceFromEditor(before), "");
        EXPECT_TRUE(cursorVisible());
        setPoolLimitForTests(0);
    }
}

struct AllowedCase {
    const char* what;
    Lines lines;
    unsigned line, column;
    bool insert;
    ScriptedKey key;
    unsigned room;
    Lines after;
};

const AllowedCase ALLOWED_CASES[] = {
    {"a 27th character", {std::string(26, 'q'), "end"}, 1, 27, true, typed('q'), 0, {L27, "end"}},
    {"overwriting inside a line", {L27, "end"}, 1, 3, false, typed('x'), 0, {"qqx" + L27.substr(3), "end"}},
    {"Backspace", {L100, "end"}, 1, 51, false, BACKSPACE_KEY, 0, {L100.substr(0, 49) + L100.substr(50), "end"}},
    {"Del inside a line", {L100, "end"}, 1, 1, false, extended(SCAN_DEL), 0, {L100.substr(1), "end"}},
    {"joining an empty line", {L27, "", "end"}, 1, 40, false, extended(SCAN_DEL), 0, {L27, "end"}},
    {"a join that fits the head block", {"ab", "cd", "end"}, 1, 3, false, extended(SCAN_DEL), 0, {"abcd", "end"}},
    {"Enter in overwrite mode", {"abcdef", "end"}, 1, 3, false, ENTER_KEY, 0, {"abcdef", "end"}},
    {"Enter splitting a long line with just enough room", {L100, "end"}, 1, 60, true, ENTER_KEY, 3,
     {L100.substr(0, 59), L100.substr(59), "end"}},
    {"Enter at the end with one block", {"abcdef", "end"}, 1, 7, true, ENTER_KEY, 1, {"abcdef", "", "end"}},
};

TEST_F(PoolTest, ChangesThatFitStillWork) {
    for (const AllowedCase& c : ALLOWED_CASES) {
        SCOPED_TRACE(c.what);
        restart();  // no free blocks left over from the last case
        setDocument(c.lines);
        setInsertMode(c.insert);
        placeAt(c.line, c.column, c.line + 1);
        leavePoolRoom(c.room);
        press({c.key});
        EXPECT_EQ(documentLines(), c.after);
        EXPECT_EQ(rowText(10, 37, 6), "      ");
        EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
        setPoolLimitForTests(0);
    }
}

TEST_F(PoolTest, InsertLineAtCursorReportsAFullPool) {
    setDocument({"one", "two"});
    editor.blockBegin = 1;
    editor.blockEnd = 2;
    placeAt(2, 1, 3);
    leavePoolRoom(0);
    scriptKeys({typed('z')});
    EXPECT_FALSE(insertLineAtCursor());
    EXPECT_EQ(scriptRemaining(), 0u);  // the banner took the key
    EXPECT_EQ(documentLines(), (Lines{"one", "two"}));
    EXPECT_EQ(editor.lineCount, 2);
    EXPECT_EQ(editor.blockEnd, 2);
    EXPECT_EQ(rowText(10, 37, 6), "      ");
}

TEST_F(PoolTest, TypingUntilThePoolIsFullLosesNoText) {
    // Room for two continuation blocks: the line grows to 87 characters and
    // every key after that is refused with the text kept.
    leavePoolRoom(2);
    std::string typedText;
    for (int i = 0; i < 90; ++i) {
        const char ch = static_cast<char>('a' + i % 26);
        scriptKeys({typed(static_cast<uint8_t>(ch))});
        if (i >= 87) scriptKeys({ESC_KEY});  // closes the banner
        dispatchScript();
        if (i < 87) typedText.push_back(ch);
        ASSERT_EQ(documentLines(), Lines{typedText}) << i;
    }
    EXPECT_EQ(editor.column, 88);
    EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
}

}  // namespace
