// Writes the picture the window must show at start-up in the current
// directory, as raw RGB bytes scaled by a whole number, once with the cursor
// on and once in its off half: PREFIX.on.rgb and PREFIX.off.rgb.
// Usage: start_picture PREFIX SCALE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/key_script.h"
#include "tests/window/expected_picture.h"

using namespace expected_picture;

namespace {

bool writeScaled(const std::string& path, const std::vector<uint32_t>& picture, int scale) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::vector<uint8_t> row(static_cast<size_t>(W * scale * 3));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W * scale; ++x) {
            uint32_t c = picture[static_cast<size_t>(y * W + x / scale)];
            auto* p = &row[static_cast<size_t>(x * 3)];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
        for (int i = 0; i < scale; ++i) std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: start_picture PREFIX SCALE\n");
        return 2;
    }
    int scale = std::atoi(argv[2]);
    std::vector<uint8_t> glyphs = glyphBytes();
    if (glyphs.empty()) {
        std::fprintf(stderr, "start_picture: cannot read %s\n", DEFAULT_FONT_PATH);
        return 1;
    }
    startFreshEditor();
    std::string prefix = argv[1];
    bool written = writeScaled(prefix + ".on.rgb", expectedPicture(screen, glyphs, {true, true}), scale) &&
                   writeScaled(prefix + ".off.rgb", expectedPicture(screen, glyphs, {false, true}), scale);
    return written ? 0 : 1;
}
