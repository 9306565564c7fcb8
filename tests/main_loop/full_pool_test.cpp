// Every command that takes blocks from the pool, run through the main loop
// with the pool filled to its last block and beyond: with less room than it
// needs the command shows the ERROR banner and changes nothing; with just
// enough it does its whole work. Either way the pool accounts for every
// block afterwards.
#include <algorithm>

#include "main_loop/main_loop.h"
#include "tests/files/file_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string L27(27, 'q');  // a head block full
const std::string L100 = std::string(50, 'r') + std::string(50, 's');
const std::string F255(255, 'f');  // a full line
const std::string B240(240, 'b');

struct PoolCase {
    const char* what;
    Lines lines;
    unsigned line, column;
    bool insert;
    unsigned blockBegin, blockEnd;
    std::vector<ScriptedKey> keys;
    Lines done;        // the document once the command has done its work
    unsigned need;     // blocks it must find free
    int net;           // blocks it takes in the end (negative: gives back)
    bool bannerIfShort = true;
};

const ScriptedKey F3 = extended(SCAN_F3);
const ScriptedKey F10 = extended(SCAN_F10);

const std::vector<PoolCase> CASES = {
    {"typing a 28th character", {L27, "end"}, 1, 28, false, 1, 1, {typed('x')}, {L27 + "x", "end"}, 1, 1},
    {"typing far beyond the end", {"", "end"}, 1, 40, false, 1, 1, {typed('x')},
     {std::string(39, ' ') + "x", "end"}, 1, 1},
    {"inserting into a full head block", {L27, "end"}, 1, 5, true, 1, 1, {typed('x')},
     {"qqqqx" + std::string(23, 'q'), "end"}, 1, 1},
    {"Enter splitting a line", {"abcdef", "end"}, 1, 3, true, 1, 1, {ENTER_KEY}, {"ab", "cdef", "end"}, 1, 1},
    {"Enter at the end of a line", {"abcdef", "end"}, 1, 7, true, 1, 1, {ENTER_KEY}, {"abcdef", "", "end"}, 1, 1},
    // The head part takes a head and two continuation blocks before the
    // tail gives two back.
    {"Enter splitting a long line", {L100, "end"}, 1, 60, true, 1, 1, {ENTER_KEY},
     {L100.substr(0, 59), L100.substr(59), "end"}, 3, 1},
    {"Del joining a line that then needs a continuation block", {L27, "abc", "end"}, 1, 28, false, 1, 1,
     {extended(SCAN_DEL)}, {L27 + "abc", "end"}, 1, 0},
    // The part before the cursor takes a new line of four blocks before the
    // tail's line gives three back.
    {"pasted text into a full line, the tail going below", {F255, "end"}, 1, 100, false, 1, 1, {pasted('x')},
     {F255.substr(0, 99) + "x", F255.substr(99), "end"}, 4, 1},
    {"Del joining what fits of a long line", {L27, B240, "end"}, 1, 28, false, 1, 1, {extended(SCAN_DEL)},
     {L27 + B240.substr(0, 228), B240.substr(228), "end"}, 8, 0},
    {"pasted text in overwrite mode, into a full head block", {L27, "end"}, 1, 5, false, 1, 1, {pasted('x')},
     {"qqqqx" + std::string(23, 'q'), "end"}, 1, 1},
    {"pasted Enter in overwrite mode", {"abcdef", "end"}, 1, 3, false, 1, 1, {pasted('\n')},
     {"ab", "cdef", "end"}, 1, 1},
    {"Shift-Ctrl-N", {"one", "two"}, 1, 1, false, 1, 1, {shiftCtrl(SCAN_LETTER_N)}, {"", "one", "two"}, 1, 1},
    {"Shift-Ctrl-O copying two lines", {"L1", "L2", "L3", "L4"}, 4, 1, false, 1, 3, {shiftCtrl(SCAN_LETTER_O)},
     {"L1", "L2", "L3", "L1", "L2", "L4"}, 2, 2},
    {"Shift-Ctrl-O copying a long line", {L100, "x"}, 2, 1, false, 1, 2, {shiftCtrl(SCAN_LETTER_O)},
     {L100, L100, "x"}, 4, 4},
    {"Shift-Ctrl-M", {"L1", "L2", "L3", "L4"}, 4, 1, false, 1, 3, {shiftCtrl(SCAN_LETTER_M)},
     {"L3", "L1", "L2", "L4"}, 0, 0},
    {"Shift-Ctrl-Y", {"one", "two"}, 1, 1, false, 1, 1, {shiftCtrl(SCAN_LETTER_Y)}, {"two"}, 0, -1},
    {"Shift-Ctrl-D", {"L1", "L2", "L3"}, 1, 1, false, 1, 3, {shiftCtrl(SCAN_LETTER_D)}, {"L3"}, 0, -2},
    // The list borrows a block an entry and gives every one back.
    {"F3 and Esc", {"one", "two"}, 1, 1, false, 1, 1, {F3, extended(SCAN_DOWN), ESC_KEY}, {"one", "two"}, 0, 0},
    // The first F10 opens File, its bar on Load. (The Block menu only
    // names the block commands; Enter there runs none.)
    {"Load from the File menu", {"one", "two"}, 2, 1, false, 1, 1, {F10, ENTER_KEY, ENTER_KEY}, {"a", "b", "c"}, 2,
     1, false},
    // The load needs one block more, but F.TXT is listed only once ".",
    // ".." and SUB have theirs: the reserve holds two of them, the third
    // and the file's entry need two blocks free. Short of them the first
    // entry is ".", and Enter lists the directory again: nothing is
    // loaded, and there is nothing to refuse.
    {"F3 loading a file one line longer", {"one", "two"}, 2, 1, false, 1, 1, {F3, ENTER_KEY}, {"a", "b", "c"}, 2,
     1, false},
};

class FullPoolTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        writeHostFile("F.TXT", "a\r\nb\r\nc");
        writeHostFile("G.TXT", "g");
        std::filesystem::create_directory(directory / "SUB");
    }

    static void start(const PoolCase& c) {
        startFreshEditor();
        setDocument(c.lines);
        if (c.insert) toggleInsert();
        editor.lineNumber = static_cast<uint16_t>(c.line);
        editor.windowRow = static_cast<uint8_t>(c.line + 1);
        editor.column = static_cast<uint16_t>(c.column);
        editor.screenColumn = static_cast<uint8_t>(c.column);
        editor.blockBegin = static_cast<uint16_t>(c.blockBegin);
        editor.blockEnd = static_cast<uint16_t>(c.blockEnd);
        placeCursor();
        drawStatus();
        refreshText();
    }
    // Leaves exactly `blocks` blocks for the command.
    static void leaveRoom(unsigned blocks) {
        setPoolLimitForTests(MAX_POOL_BLOCKS);
        setPoolLimitForTests(MAX_POOL_BLOCKS - blocksAvailable() + blocks);
        ASSERT_EQ(blocksAvailable(), blocks);
    }
};

TEST_F(FullPoolTest, EveryCommandThatTakesBlocksDoesAllOrNothing) {
    for (const PoolCase& c : CASES) {
        std::vector<unsigned> rooms = {0, 1, c.need > 0 ? c.need - 1 : 0, c.need};
        std::sort(rooms.begin(), rooms.end());
        rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
        for (unsigned room : rooms) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(room) + " blocks free");
            start(c);
            leaveRoom(room);
            // Whether the ERROR banner is up when the next key is asked for.
            bool bannerUp = false;
            scriptKeys(c.keys);
            scriptAction([&] { bannerUp = screen.cells[10][0].attr == ATTR_ERROR; });
            scriptKeys({ESC_KEY});
            runScript();

            EXPECT_EQ(checkLineStore(editor.lineCount, editor.blockBegin, editor.blockEnd), nullptr);
            EXPECT_TRUE(cursorVisible());
            if (room >= c.need) {
                EXPECT_FALSE(bannerUp);
                EXPECT_EQ(documentLines(), c.done);
                EXPECT_EQ(static_cast<int>(blocksAvailable()), static_cast<int>(room) - c.net);
            } else {
                EXPECT_EQ(bannerUp, c.bannerIfShort);
                EXPECT_EQ(documentLines(), c.lines);
                EXPECT_EQ(blocksAvailable(), room);
                EXPECT_EQ(editor.lineNumber, c.line);
                EXPECT_EQ(editor.column, c.column);
                EXPECT_EQ(editor.blockBegin, c.blockBegin);
                EXPECT_EQ(editor.blockEnd, c.blockEnd);
            }
            EXPECT_EQ(editor.insertMode, c.insert);
            setPoolLimitForTests(0);
        }
    }
}

}  // namespace
