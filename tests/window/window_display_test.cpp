// The window's pixels against a picture of the Screen built here from the
// font file and the CGA colours by the rules of VGA text mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "console/console.h"
#include "console/window/window_display.h"
#include "console/window/window_font.h"
#include "tests/support/key_script.h"
#include "tests/window/expected_picture.h"

namespace {

using namespace expected_picture;

// Every glyph in several attributes: plain, reverse, the Load dialog's,
// bright on red, and blinking; the cursor over a blank of the Load dialog's
// colours.
void paintAllGlyphs() {
    constexpr uint8_t ATTRS[] = {0x07, 0x70, 0x1E, 0x4F, 0x8E};
    int cell = 0;
    for (uint8_t attr : ATTRS)
        for (int ch = 0; ch < 256; ++ch, ++cell) {
            uint8_t byte = static_cast<uint8_t>(ch);
            writeRun(cell / 80, cell % 80, {&byte, 1}, attr);
        }
    constexpr int BLANK_ON_BLUE = 2 * 256 + ' ';
    setCursor(BLANK_ON_BLUE / 80, BLANK_ON_BLUE % 80);
    showCursor();
}

class WindowDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        char error[300];
        ASSERT_TRUE(loadConsoleFont(DEFAULT_FONT_PATH, font, error, sizeof error)) << error;
        ASSERT_TRUE(openDisplay(font, error, sizeof error)) << error;
    }
    // The window stays open to the end of the process: closing it unloads
    // the X libraries SDL opened, and the leak checker would then see their
    // memory as lost.

    // Presents the Screen and compares the whole drawable area of the window
    // with the picture, scaled and centred as the window shows it.
    void expectWindowShows(Phase phase) {
        std::vector<uint8_t> glyphs = glyphBytes();
        ASSERT_EQ(glyphs.size(), 256u * 16) << "cannot read " << DEFAULT_FONT_PATH;
        std::vector<uint32_t> want = expectedPicture(screen, glyphs, phase);
        presentScreen(screen, {phase.cursorOn, phase.textOn}, true);
        std::vector<uint32_t> got(4096 * 4096);
        int w = 0, h = 0;
        ASSERT_TRUE(readDisplayPixels(got.data(), w, h, got.size()));
        int scale = std::min(w / W, h / H);
        ASSERT_GE(scale, 1);
        int left = (w - W * scale) / 2, top = (h - H * scale) / 2;
        long wrong = 0;
        std::string first;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int fx = (x - left) / scale, fy = (y - top) / scale;
                bool inside = x >= left && y >= top && fx < W && fy < H;
                uint32_t expected = inside ? want[static_cast<size_t>(fy * W + fx)] : 0;
                uint32_t actual = got[static_cast<size_t>(y * w + x)] & 0xFFFFFF;
                if (actual == expected) continue;
                if (wrong++ == 0)
                    first = "first at window pixel " + std::to_string(x) + "," + std::to_string(y) + " (row " +
                            std::to_string(fy / 16) + ", column " + std::to_string(fx / 9) + ")";
            }
        EXPECT_EQ(wrong, 0) << first << " at scale " << scale;
    }

    static ConsoleFont font;
};

ConsoleFont WindowDisplay::font;

TEST_F(WindowDisplay, StartUpScreen) {
    startFreshEditor();
    expectWindowShows({true, true});
    expectWindowShows({false, true});
}

TEST_F(WindowDisplay, EveryGlyphInSeveralAttributesWithTheCursorAndBlinking) {
    startFreshEditor();
    presentScreen(screen, {true, true}, true);
    // Drawn over the start-up screen: only the changed cells are redrawn.
    paintAllGlyphs();
    expectWindowShows({true, true});
    expectWindowShows({false, false});
    expectWindowShows({true, true});
}

TEST_F(WindowDisplay, AHiddenCursorIsNotDrawn) {
    startFreshEditor();
    paintAllGlyphs();
    hideCursor();
    expectWindowShows({true, true});
}

}  // namespace
