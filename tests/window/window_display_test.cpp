// The window's pixels against a picture of the Screen built here from the
// font file and the CGA colours by the rules of VGA text mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <zlib.h>

#include "console/console.h"
#include "console/window/window_display.h"
#include "console/window/window_font.h"
#include "tests/support/key_script.h"

namespace {

constexpr int W = 720, H = 400;

// The 16 CGA colours as the PC's monitors show them.
constexpr uint32_t COLOURS[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The 256 glyphs of the font file, each 16 bytes, after the 4-byte PSF 1 header.
std::vector<uint8_t> glyphBytes() {
    std::vector<uint8_t> bytes(4 + 256 * 16);
    gzFile f = gzopen(DEFAULT_FONT_PATH, "rb");
    if (!f) return {};
    int got = gzread(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(f);
    if (got != static_cast<int>(bytes.size()) || bytes[0] != 0x36 || bytes[1] != 0x04 || bytes[3] != 16) return {};
    return {bytes.begin() + 4, bytes.end()};
}

struct Phase {
    bool cursorOn, textOn;
};

// The picture of `s`: 720×400 pixels, 0xRRGGBB.
std::vector<uint32_t> expectedPicture(const Screen& s, const std::vector<uint8_t>& glyphs, Phase phase) {
    std::vector<uint32_t> out(W * H);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            Cell cell = s.cells[row][col];
            bool blinkOff = (cell.attr & 0x80) && !phase.textOn;
            uint32_t fg = COLOURS[cell.attr & 15], bg = COLOURS[(cell.attr >> 4) & 7];
            bool cursorCell = phase.cursorOn && s.cursorRow == row && s.cursorColumn == col;
            for (int y = 0; y < 16; ++y) {
                uint8_t bits = blinkOff ? 0 : glyphs[cell.ch * 16u + static_cast<unsigned>(y)];
                bool cursor = cursorCell && y >= s.cursorStart && y <= s.cursorEnd;
                for (int x = 0; x < 9; ++x) {
                    bool on;
                    if (x < 8) on = bits & (0x80 >> x);
                    else on = cell.ch >= 0xC0 && cell.ch <= 0xDF && (bits & 1);
                    out[static_cast<size_t>((row * 16 + y) * W + col * 9 + x)] = (on || cursor) ? fg : bg;
                }
            }
        }
    return out;
}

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
