// Draws quire-window's icon as the window itself would draw it: a few cells
// of the editor's screen through the window's own cell drawing, so with the
// same VGA glyphs and CGA colours, pixel for pixel. Writes a 48×48 PNG and
// an SVG of the same pixels that scales to any size.
// Usage: make_icon FONT PNG SVG
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "console/console.h"
#include "console/cp437.h"
#include "console/window/window_font.h"
#include "console/window/window_frame.h"

namespace {

constexpr int ICON_SIZE = 48;
constexpr int ICON_COLS = 5, ICON_ROWS = 3;  // 45×48 pixels of cells
constexpr int LEFT_MARGIN = (ICON_SIZE - ICON_COLS * CELL_WIDTH) / 2;
static_assert(ICON_ROWS * CELL_HEIGHT == ICON_SIZE);

// The start of the name in a box drawn as the Load dialog's is, in its
// colours, the cursor under the next letter.
constexpr auto ICON_CHARS = cp437Rows<"┌───╖", "│qu ║", "╘═══╝">();
constexpr uint8_t ICON_ATTR = ATTR_LOAD_BOX;
constexpr int CURSOR_ROW = 1, CURSOR_COL = 3;

// The icon's pixels, 0xAARRGGBB; the margins are transparent.
using Pixels = std::vector<uint32_t>;

Pixels drawIcon(const ConsoleFont& font) {
    auto shown = std::make_unique<Screen>();
    std::memset(shown.get(), 0, sizeof *shown);
    for (int r = 0; r < ICON_ROWS; ++r)
        for (int c = 0; c < ICON_COLS; ++c)
            shown->cells[r][c] = {ICON_CHARS[static_cast<size_t>(r * ICON_COLS + c)], ICON_ATTR};
    shown->cursorRow = CURSOR_ROW;
    shown->cursorColumn = CURSOR_COL;
    shown->cursorStart = CURSOR_SHOWN_START;
    shown->cursorEnd = CURSOR_SHOWN_END;

    auto frame = std::make_unique<Frame>();
    frame->drawn = false;
    drawScreenFrame(*frame, *shown, {true, true}, font);

    Pixels icon(ICON_SIZE * ICON_SIZE, 0);
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_COLS * CELL_WIDTH; ++x)
            icon[static_cast<size_t>(y * ICON_SIZE + LEFT_MARGIN + x)] = frame->pixels[y][x];
    return icon;
}

void putBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void putChunk(std::string& out, const char type[5], const std::string& data) {
    putBig32(out, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    putBig32(out, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An 8-bit RGBA PNG: each row unfiltered (filter byte 0), the whole deflated.
bool encodePng(const Pixels& icon, std::string& png) {
    std::string raw;
    for (int y = 0; y < ICON_SIZE; ++y) {
        raw.push_back(0);
        for (int x = 0; x < ICON_SIZE; ++x) {
            uint32_t p = icon[static_cast<size_t>(y * ICON_SIZE + x)];
            for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<char>(p >> shift));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string header;
    putBig32(header, ICON_SIZE);
    putBig32(header, ICON_SIZE);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
    png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return true;
}

// One rectangle per run of equal pixels in a row: pixel art that stays
// crisp at any size.
std::string encodeSvg(const Pixels& icon) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\" "
                      "shape-rendering=\"crispEdges\">\n";
    char rect[96];
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE;) {
            uint32_t p = icon[static_cast<size_t>(y * ICON_SIZE + x)];
            int end = x + 1;
            while (end < ICON_SIZE && icon[static_cast<size_t>(y * ICON_SIZE + end)] == p) ++end;
            if (p >> 24) {
                std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06x\"/>\n", x,
                              y, end - x, p & 0xFFFFFF);
                svg += rect;
            }
            x = end;
        }
    return svg + "</svg>\n";
}

bool writeFile(const char* path, const std::string& bytes) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icon FONT PNG SVG\n");
        return 2;
    }
    auto font = std::make_unique<ConsoleFont>();
    char error[256];
    if (!loadConsoleFont(argv[1], *font, error, sizeof error)) {
        std::fprintf(stderr, "make_icon: %s\n", error);
        return 1;
    }
    Pixels icon = drawIcon(*font);
    std::string png;
    if (!encodePng(icon, png) || !writeFile(argv[2], png)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    if (!writeFile(argv[3], encodeSvg(icon))) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
