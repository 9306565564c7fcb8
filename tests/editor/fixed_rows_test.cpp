// The menu bar, the separator with the mode indicator, the status line and
// the ERROR banner, cell by cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_fixture.h"

namespace {

using FixedRowsTest = EditorTest;

std::string repeated(char ch, size_t n) { return std::string(n, ch); }

// The four slices, 51 + 4 + 21 + 4 columns, cover the whole 80-column row, so a shifted title or
// badge fails in one of them.
TEST_F(FixedRowsTest, MenuBarHasTheTitlesAndTheFramedBadge) {
    const std::string row = rowText(0);
    EXPECT_EQ(row.substr(0, 51), "    File     Edit     Utility     Block            ");
    EXPECT_EQ(row.substr(51, 4), "\xB0\xB1\xB2 ");
    EXPECT_EQ(row.substr(55, 21), "quire text editor 1.0");
    EXPECT_EQ(row.substr(76, 4), " \xB2\xB1\xB0");
    EXPECT_EQ(rowAttributes(0), std::vector<uint8_t>(80, 0x07));
}

TEST_F(FixedRowsTest, SeparatorShowsTheTitleBrightAndTheModeAtTheEnd) {
    // 35 bars, the 10-column title frame and 35 bars make 80 columns. The frame's left edge and
    // its blank take columns 35 and 36, so the six letters of the title stand at 37 to 42, the
    // cells expected bright below.
    const std::string start = repeated('\xCD', 35) + "\xB5 Editor \xC6" + repeated('\xCD', 35);
    EXPECT_EQ(rowText(1), start);
    std::vector<uint8_t> attrs(80, 0x07);
    for (int c = 37; c <= 42; ++c) attrs[c] = 0x0F;
    EXPECT_EQ(rowAttributes(1), attrs);

    setModeIndicator(true);
    EXPECT_EQ(rowText(1), start) << "the indicator shows only with the next drawFrame";
    drawFrame();
    // The word takes the last six columns, 74 to 79, in place of bars and with the normal
    // attribute. Switching the indicator off has to bring those bars back.
    EXPECT_EQ(rowText(1), start.substr(0, 74) + "Insert");
    EXPECT_EQ(rowAttributes(1), attrs);
    setModeIndicator(false);
    drawFrame();
    EXPECT_EQ(rowText(1), start);
    EXPECT_EQ(rowAttributes(1), attrs);
}

TEST_F(FixedRowsTest, StatusLineAtStartUp) {
    EXPECT_EQ(rowText(23), " F1-Help  F2-Save  F3-Load  F10-Menu         \xBA Total 1     \xB3 Line 1     Col 1   ");
    EXPECT_EQ(rowAttributes(23), std::vector<uint8_t>(80, 0x70));
}

TEST_F(FixedRowsTest, StatusNumbersAreLeftAlignedAndBlankPadded) {
    struct Case {
        uint16_t lineCount, lineNumber, column;
        const char *total, *line, *col;
    };
    const Case cases[] = {
        {123, 7, 45, "123  ", "7    ", "45 "},
        {65535, 65535, 256, "65535", "65535", "256"},
        {10, 9, 100, "10   ", "9    ", "100"},
        {12345, 10000, 99, "12345", "10000", "99 "},
        {1, 1, 1, "1    ", "1    ", "1  "},  // shorter numbers leave no old digits behind
    };
    // The labels come from the start-up row and only the number fields are replaced: five columns
    // at 53, five at 66, three at 76. Each replacement is as wide as its field, so the later
    // offsets do not shift.
    const std::string fixed = rowText(23);
    for (const Case& c : cases) {
        // The fields are set directly, so extremes such as 65535 lines need no document of that
        // size.
        editor.lineCount = c.lineCount;
        editor.lineNumber = c.lineNumber;
        editor.column = c.column;
        drawStatus();
        std::string expected = fixed;
        expected.replace(53, 5, c.total).replace(66, 5, c.line).replace(76, 3, c.col);
        EXPECT_EQ(rowText(23), expected) << c.lineCount << " " << c.lineNumber << " " << c.column;
        EXPECT_EQ(rowAttributes(23), std::vector<uint8_t>(80, 0x70));
    }
}

TEST_F(FixedRowsTest, ErrorBannerWaitsForOneKeyAndLeavesTheCursorShown) {
    const std::string banner = repeated('\xDB', 6) + repeated('\xB2', 8) + repeated('\xB1', 10) +
                               repeated('\xB0', 12) + " ERROR! " + repeated('\xB0', 12) + repeated('\xB1', 10) +
                               repeated('\xB2', 8) + repeated('\xDB', 6);
    ASSERT_EQ(banner.size(), 80u);
    // The second round starts with the cursor shown, as the first one left it, so both starting
    // states are covered.
    for (bool hiddenBefore : {true, false}) {
        if (hiddenBefore) hideCursor();
        const std::string rowAbove = rowText(9), rowBelow = rowText(11);
        // The second key is there to be left over, which proves that showError stops after one;
        // clearScript drops it before the next round.
        scriptKeys({typed('x'), typed('y')});
        showError();
        EXPECT_EQ(scriptRemaining(), 1u) << "exactly one key is taken";
        EXPECT_EQ(rowText(10), banner);
        EXPECT_EQ(rowAttributes(10), std::vector<uint8_t>(80, 0x0C));
        EXPECT_EQ(rowText(9), rowAbove);
        EXPECT_EQ(rowText(11), rowBelow);
        EXPECT_EQ(screen.cursorStart, CURSOR_SHOWN_START);
        EXPECT_EQ(screen.cursorEnd, CURSOR_SHOWN_END);
        EXPECT_EQ(screen.cursorRow, 3);
        clearScript();
    }
    // The key is discarded: nothing reaches the document or the position.
    EXPECT_EQ(editor.column, 1);
    EXPECT_EQ(editor.lineCount, 1);
}

TEST_F(FixedRowsTest, TheBannerHidesTheCursorWhileItWaits) {
    clearScript();
    // With the script empty the wait throws instead of returning, so the cursor is seen as it was
    // during the wait, before showError could show it again.
    EXPECT_THROW(showError(), ScriptEnded);  // the wait ends the script mid-banner
    EXPECT_FALSE(cursorVisible());
}

}  // namespace
