// The glyphs the window draws: a PC console font of 256 glyphs 8 pixels wide
// and 16 high, in code page 437 order, read from a PSF file (version 1 or 2,
// gzip-compressed or not).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int GLYPH_ROWS = 16;
inline constexpr int GLYPH_COUNT = 256;

// Where Debian's console-data package puts the VGA font.
inline constexpr char DEFAULT_FONT_PATH[] = "/usr/share/consolefonts/default8x16.psf.gz";

// Row r of glyph c: bit 7 is the leftmost pixel.
struct ConsoleFont {
    uint8_t rows[GLYPH_COUNT][GLYPH_ROWS];
};

// Reads the font at `path`. False when it cannot be read or is not a PSF
// font of at least 256 glyphs of 8×16 pixels; `error` (room for `errorSize`
// bytes) then says why, naming the file.
[[nodiscard]] bool loadConsoleFont(const char* path, ConsoleFont& font, char* error, size_t errorSize);
