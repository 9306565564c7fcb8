// The window redraws only the cells whose picture changed: nothing for an
// unchanged Screen, the cursor's cell when it blinks.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/console.h"
#include "console/window/window_frame.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// Lists cells row by row and left to right, so an expected list of several cells must have that
// order.
Cells changedCells(const Frame& frame) {
    Cells cells;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c)
            if (frame.changed[r][c]) cells.push_back({r, c});
    return cells;
}

TEST(WindowFrame, RedrawsOnlyWhatChanged) {
    // The frame is carried from one draw to the next, and each expectation below counts from the
    // draw before it. The steps cannot be reordered on their own.
    static Frame frame{};
    static ConsoleFont font{};
    // The only lit row in an otherwise blank font, so the pixel check further down has something
    // to miss.
    font.rows['x'][3] = 0xFF;
    resetScreen();
    setCursor(5, 10);
    const BlinkPhase on{true, true}, cursorOff{false, true}, textOff{true, false};

    EXPECT_TRUE(drawScreenFrame(frame, screen, on, font));
    EXPECT_EQ(changedCells(frame).size(), static_cast<size_t>(SCREEN_ROWS * SCREEN_COLS)) << "the first frame";
    EXPECT_FALSE(drawScreenFrame(frame, screen, on, font));
    EXPECT_EQ(changedCells(frame), Cells{}) << "nothing changed";
    EXPECT_TRUE(drawScreenFrame(frame, screen, cursorOff, font));
    EXPECT_EQ(changedCells(frame), (Cells{{5, 10}})) << "the cursor blinks";

    static const uint8_t X[] = {'x'};
    // In 0x87 the top bit is the blink, and the rest is colour 7 on background 0.
    writeRun(7, 3, textOf(X), 0x87);  // blinking
    EXPECT_TRUE(drawScreenFrame(frame, screen, cursorOff, font));
    EXPECT_EQ(changedCells(frame), (Cells{{7, 3}})) << "one cell written";
    EXPECT_TRUE(drawScreenFrame(frame, screen, {false, false}, font));
    EXPECT_EQ(changedCells(frame), (Cells{{7, 3}})) << "blinking text";
    // Pixel row 3 of the glyph is fully lit, so finding the background colour here proves the
    // glyph was left out.
    EXPECT_EQ(frame.pixels[7 * CELL_HEIGHT + 3][3 * CELL_WIDTH], CGA_PALETTE[0]) << "its glyph in the off half";

    setCursor(6, 0);
    // The old cell (5, 10) was last drawn without the cursor, so leaving it changes nothing there.
    EXPECT_TRUE(drawScreenFrame(frame, screen, textOff, font));
    EXPECT_EQ(changedCells(frame), (Cells{{6, 0}})) << "the cursor moved while in its off half: shown at its new cell";
    hideCursor();
    EXPECT_TRUE(drawScreenFrame(frame, screen, textOff, font));
    EXPECT_EQ(changedCells(frame), (Cells{{6, 0}})) << "hidden";
    // Both phases have the text off, so only the cursor's half differs from the draw before.
    EXPECT_FALSE(drawScreenFrame(frame, screen, {false, false}, font)) << "a hidden cursor does not blink";
}

}  // namespace
