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
#include "tests/support/editor_fixture.h"

namespace {

const std::string BLANK_ROW(80, ' ');

std::string padded(const std::string& s) { return (s + BLANK_ROW).substr(0, 80); }

// Replaces the document with `lines` straight through the store.
void fillDocument(const std::vector<std::string>& lines) {
    clearDocument();
    BlockHandle line = linePosition.current;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) line = linkEmptyLine(line);
        linePosition.current = line;
        workingLine.length = static_cast<uint8_t>(lines[i].size());
        std::memcpy(workingLine.text, lines[i].data(), lines[i].size());
        storeWorkingLine();
    }
    editor.lineCount = static_cast<uint16_t>(lines.size());
}

std::string documentLine(unsigned n) {
    locateLine(n);
    loadWorkingLine();
    return std::string(reinterpret_cast<const char*>(workingLine.text), workingLine.length);
}

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

void scribbleOverWindowAndFrame() {
    static constexpr auto junk = cp437<"▒▒▒▒▒▒▒▒▒▒">();
    BoxImage box{10, 1, 0x02, junk.data()};
    for (int r = 0; r <= 22; ++r) paintBox(box, r, 30);
}

struct Snapshot {
    std::vector<std::string> text;
    std::vector<std::vector<uint8_t>> attrs;
};
Snapshot rows(int from, int to) {
    Snapshot s;
    for (int r = from; r <= to; ++r) {
        s.text.push_back(rowText(r));
        s.attrs.push_back(rowAttributes(r));
    }
    return s;
}
void expectSame(const Snapshot& a, const Snapshot& b) {
    ASSERT_EQ(a.text.size(), b.text.size());
    for (size_t i = 0; i < a.text.size(); ++i) {
        EXPECT_EQ(a.text[i], b.text[i]) << "row offset " << i;
        EXPECT_EQ(a.attrs[i], b.attrs[i]) << "row offset " << i;
    }
}

void expectSameState(const EditorState& a, const EditorState& b) {
    EXPECT_EQ(a.lineNumber, b.lineNumber);
    EXPECT_EQ(a.column, b.column);
    EXPECT_EQ(a.lineCount, b.lineCount);
    EXPECT_EQ(a.windowRow, b.windowRow);
    EXPECT_EQ(a.screenColumn, b.screenColumn);
    EXPECT_EQ(a.firstColumn, b.firstColumn);
    EXPECT_EQ(a.insertMode, b.insertMode);
    EXPECT_EQ(a.blockBegin, b.blockBegin);
    EXPECT_EQ(a.blockEnd, b.blockEnd);
}

using WindowTest = EditorTest;

TEST_F(WindowTest, StartUpShowsTheEmptyDocumentBetweenTheSentinels) {
    EXPECT_EQ(rowText(2), padded("===== Top of File ======"));
    EXPECT_EQ(rowText(3), BLANK_ROW);
    EXPECT_EQ(rowText(4), padded("==== Bottom of File ===="));
    for (int r = 2; r <= 22; ++r) {
        if (r > 4) {
            EXPECT_EQ(rowText(r), BLANK_ROW) << r;
        }
        EXPECT_EQ(rowAttributes(r), std::vector<uint8_t>(80, 0x07)) << r;
    }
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
    EXPECT_EQ(fault, nullptr) << fault;
}

TEST_F(WindowTest, StartingAgainAfterEditingGivesTheSameScreen) {
    Snapshot first = rows(0, 23);
    fillDocument(numberedLines(30));
    editor.lineNumber = 12;
    setModeIndicator(true);
    refreshText();
    clearScript();
    EXPECT_THROW(start(), ScriptEnded);  // the loop asks for a key at once
    expectSame(rows(0, 23), first);
}

TEST_F(WindowTest, AWindowNearTheEndShowsTheBottomSentinelThenBlanks) {
    fillDocument(numberedLines(40));
    for (int r = 2; r <= 22; ++r) writeRun(r, 0, textOf(cp437<"XXXXXXXXXX">()), 0x1E);
    paintWindow(25, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rowText(2 + i), padded("line " + std::to_string(25 + i))) << i;
    EXPECT_EQ(rowText(18), padded("==== Bottom of File ===="));
    for (int r = 19; r <= 22; ++r) EXPECT_EQ(rowText(r), BLANK_ROW) << r;
    for (int r = 2; r <= 22; ++r) EXPECT_EQ(rowAttributes(r), std::vector<uint8_t>(80, 0x07)) << r;
}

TEST_F(WindowTest, AFullWindowShowsTwentyOneLinesAndLeavesTheLastOneLocated) {
    fillDocument(numberedLines(100));
    paintWindow(0, 1);
    EXPECT_EQ(rowText(2), padded("===== Top of File ======"));
    EXPECT_EQ(rowText(22), padded("line 20"));
    // Painting reads through the WorkingLine; what it leaves there and in the
    // located position is what locating the last row would have left.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(workingLine.text), workingLine.length), "line 20");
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
    fillDocument(numberedLines(8));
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
    for (int i = 0; i < 255; ++i) longest.push_back(static_cast<char>(0x21 + i % 90));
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
        fillDocument({longest.substr(0, c.length)});
        paintWindow(1, c.first);
        std::string expected = padded(longest.substr(c.shownFrom, c.shownCount));
        EXPECT_EQ(rowText(2), expected) << c.length << " from " << c.first;
        const std::string bottom = "==== Bottom of File ====";
        EXPECT_EQ(rowText(3), padded(c.first > bottom.size() ? "" : bottom.substr(c.first - 1))) << c.first;
    }
    fillDocument({"abc"});
    paintWindow(0, 7);
    EXPECT_EQ(rowText(2), padded("Top of File ======"));
}

TEST_F(WindowTest, ZeroBytesAndControlCodesArePaintedAsStored) {
    fillDocument({std::string("a\0b\tc\x1b", 6)});
    paintWindow(1, 1);
    EXPECT_EQ(rowText(2, 0, 7), std::string("a\0b\tc\x1b ", 7));
}

TEST_F(WindowTest, RefreshTextPaintsFromTheCursorsWindowAndRemovesBoxes) {
    fillDocument(numberedLines(30));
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

    scribbleOverWindowAndFrame();
    refreshText();
    expectSame(rows(0, 22), painted);
    expectSame(rows(0, 1), frame);
}

TEST_F(WindowTest, NewDocumentResetsThePositionButNotTheWindowOrTheMode) {
    fillDocument(numberedLines(12));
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
    expectSame(rows(2, 22), window);
    EXPECT_EQ(documentLine(1), "");
    const char* fault = checkLineStore(1, 1, 1);
    EXPECT_EQ(fault, nullptr) << fault;
}

// Keys that would save and repaint run in a directory of their own, so that a
// save lands there.
class DispatchTest : public EditorTest {
protected:
    std::filesystem::path home;
    std::filesystem::path dir;
    void SetUp() override {
        home = std::filesystem::current_path();
        char pattern[] = "/tmp/quire-dispatch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
        EditorTest::SetUp();
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
        EditorTest::TearDown();
    }
    // Whether the last keys repainted rows 0-22 over a scribble.
    static bool repainted() { return rowText(5, 30, 10) == std::string(10, ' '); }
};

TEST_F(DispatchTest, CharacterCodeE0IsAnExtendedKeyLikeZero) {
    for (uint8_t ch : {0x00, 0xE0}) {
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
    EXPECT_EQ(documentLine(1), "");
    EXPECT_EQ(editor.column, 1);
}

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
    // ExtendedKeysRunTheirCommands and OtherKeysAreTyped...
    fillDocument({"hello world", "second"});
    refreshText();
    scriptKeys({shiftCtrl(SCAN_END), shiftCtrl(SCAN_DOWN), shiftCtrl(SCAN_RIGHT), shiftCtrl(0x1E, 'a'),
                shiftCtrl(0x1E, 0x01), shiftCtrl(SCAN_DEL), shiftCtrl(SCAN_INS), shiftCtrl(SCAN_ENTER, 0x0D)});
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

// Each extended key does exactly what its command does when called directly,
// whichever of the two extended character codes it comes with.
TEST_F(DispatchTest, ExtendedKeysRunTheirCommands) {
    struct Case {
        uint8_t scan;
        void (*command)();
    };
    const Case cases[] = {
        {SCAN_HOME, cursorHome},    {SCAN_UP, cursorUp},     {SCAN_PGUP, pageUp},
        {SCAN_LEFT, cursorLeft},    {SCAN_RIGHT, cursorRight}, {SCAN_END, cursorEnd},
        {SCAN_DOWN, cursorDown},    {SCAN_PGDN, pageDown},   {SCAN_INS, toggleInsert},
        {SCAN_DEL, deleteKey},      {SCAN_CTRL_PGDN, documentBottom}, {SCAN_CTRL_PGUP, documentTop},
    };
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back(std::string(70, static_cast<char>('a' + i % 26)) + std::to_string(i));
    auto placeMidDocument = [&] {
        fillDocument(lines);
        editor = {30, 50, 60, 10, 40, 11, false, 1, 1};
        setModeIndicator(false);
        refreshText();
        drawStatus();
        placeCursor();
    };
    for (const Case& c : cases) {
        placeMidDocument();
        c.command();
        const EditorState expected = editor;
        const Snapshot expectedScreen = rows(0, 24);
        const std::vector<std::string> expectedLines = {documentLine(29), documentLine(30), documentLine(31)};
        for (uint8_t ch : {0x00, 0xE0}) {
            placeMidDocument();
            dispatchKey({c.scan, ch}, 0);
            SCOPED_TRACE(testing::Message() << "scan " << int(c.scan) << " character " << int(ch));
            expectSameState(editor, expected);
            expectSame(rows(0, 24), expectedScreen);
            EXPECT_EQ(documentLine(30), expectedLines[1]) << int(c.scan);
            EXPECT_EQ(documentLine(31), expectedLines[2]) << int(c.scan);
        }
    }
}

TEST_F(DispatchTest, OtherKeysAreTypedAndInsTwiceRestoresTheSeparator) {
    const std::string separator = rowText(1);
    scriptKeys({extended(SCAN_INS)});
    runScript();
    EXPECT_TRUE(editor.insertMode);
    EXPECT_EQ(rowText(1, 74, 6), "Insert");
    scriptKeys({{{SCAN_INS, 0xE0}, 0}});
    runScript();
    EXPECT_FALSE(editor.insertMode);
    EXPECT_EQ(rowText(1), separator);

    // Ctrl alone and Alt are no Shift-Ctrl: the character is typed.
    scriptKeys({typed('q'), {{0x10, 0x11}, SHIFT_CTRL}, {{0x1E, 0x82}, SHIFT_ALT}});
    runScript();
    EXPECT_EQ(documentLine(1), "q\x11\x82");
    EXPECT_EQ(editor.column, 4);
}

}  // namespace
