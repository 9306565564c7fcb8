/*
 * Loads a PSF font in stages: the whole file goes into a byte vector, its header becomes a Layout,
 * the Layout is checked against the one shape the window draws, and then the glyph rows are
 * copied. A stage that fails writes its message and stops before the copy, so a failed load leaves
 * `font` as it was.
 */
#include "console/window/window_font.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

// Large enough for any 8×16 font with a Unicode table; a bigger file is not
// one of them.
constexpr size_t MAX_FONT_FILE = 256 * 1024;

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};

// Built byte by byte, so neither the host's byte order nor alignment matters: 10 00 00 00 gives
// 16.
uint32_t little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// gzread reads plain files unchanged, so one path serves both.
bool readWhole(const char* path, std::vector<uint8_t>& bytes, char* error, size_t errorSize) {
    // Cleared first because gzopen can fail for lack of memory without setting errno, and an old
    // value would then be reported.
    errno = 0;
    gzFile file = gzopen(path, "rb");
    if (!file) {
        std::snprintf(error, errorSize, "cannot open the font %s: %s", path,
                      errno ? std::strerror(errno) : "out of memory");
        return false;
    }
    // One byte over the limit tells a file of exactly 262144 bytes, which passes, from a longer
    // one.
    bytes.resize(MAX_FONT_FILE + 1);
    int got = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    int status = Z_OK;
    const char* message = got < 0 ? gzerror(file, &status) : nullptr;
    std::string_view why = message ? message : "";
    gzclose(file);
    if (got < 0) {
        std::snprintf(error, errorSize, "cannot read the font %s: %.*s", path, static_cast<int>(why.size()),
                      why.data());
        return false;
    }
    if (static_cast<size_t>(got) > MAX_FONT_FILE) {
        std::snprintf(error, errorSize, "the font %s is too large to be a console font", path);
        return false;
    }
    bytes.resize(static_cast<size_t>(got));
    return true;
}

struct Layout {
    size_t headerSize, glyphCount, glyphBytes, width, height;
};

bool parseHeader(const std::vector<uint8_t>& b, Layout& layout) {
    if (b.size() >= 4 && b[0] == PSF1_MAGIC[0] && b[1] == PSF1_MAGIC[1]) {
        layout = {4, (b[2] & PSF1_MODE_512) ? 512u : 256u, b[3], 8, b[3]};
        return true;
    }
    if (b.size() >= 32 && std::memcmp(b.data(), PSF2_MAGIC, 4) == 0) {
        // PSF2 stores the height (24) before the width (28); Layout takes them the other way
        // round.
        layout = {little32(&b[8]), little32(&b[16]), little32(&b[20]), little32(&b[28]), little32(&b[24])};
        return true;
    }
    return false;
}

}  // namespace

bool loadConsoleFont(const char* path, ConsoleFont& font, char* error, size_t errorSize) {
    std::vector<uint8_t> bytes;
    if (!readWhole(path, bytes, error, errorSize)) return false;
    Layout layout{};
    if (!parseHeader(bytes, layout)) {
        std::snprintf(error, errorSize, "the font %s is not a PSF console font", path);
        return false;
    }
    if (layout.width != 8 || layout.height != GLYPH_ROWS || layout.glyphBytes != GLYPH_ROWS ||
        layout.glyphCount < GLYPH_COUNT) {
        std::snprintf(error, errorSize, "the font %s does not have 256 glyphs of 8x16 pixels", path);
        return false;
    }
    // The header size comes from the file, so it is compared first: otherwise the subtraction
    // could wrap. The glyphs need 256 × 16 = 4096 bytes.
    if (layout.headerSize > bytes.size() || bytes.size() - layout.headerSize < sizeof font.rows) {
        std::snprintf(error, errorSize, "the font %s is cut short", path);
        return false;
    }
    // Glyphs past the first 256 and any Unicode table are ignored.
    std::memcpy(font.rows, bytes.data() + layout.headerSize, sizeof font.rows);
    return true;
}
