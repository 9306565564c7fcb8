// The picture of a Screen as VGA text mode shows it, built from the font file
// and the CGA colours alone, to hold the window's pixels against.
#pragma once

#include <cstdint>
#include <vector>
#include <zlib.h>

#include "console/console.h"
#include "console/window/window_font.h"

namespace expected_picture {

constexpr int W = 720, H = 400;

// The 16 CGA colours as the PC's monitors show them.
constexpr uint32_t COLOURS[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The 256 glyphs of the font file, each 16 bytes, after the 4-byte PSF 1 header.
inline std::vector<uint8_t> glyphBytes() {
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
inline std::vector<uint32_t> expectedPicture(const Screen& s, const std::vector<uint8_t>& glyphs, Phase phase) {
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

}  // namespace expected_picture
