// Reading the console font: PSF 1 and 2, and a clear reason for every file
// that cannot serve.
#include <gtest/gtest.h>

#include <string>

#include "console/window/window_font.h"
#include "tests/files/file_fixture.h"

namespace {

// `glyphBytes` is given apart from `height`, so a caller can make a file shorter than its header
// promises. Byte i of the glyphs is i * 7 + 1 modulo 256 (1, 8, 15 and so on), which lets a test
// tell one position from another.
std::string psf1(uint8_t height, size_t glyphBytes) {
    std::string s = {'\x36', '\x04', '\x00', static_cast<char>(height)};
    for (size_t i = 0; i < glyphBytes; ++i) s += static_cast<char>(i * 7 + 1);
    return s;
}

// Least significant byte first: 512 becomes 00 02 00 00. The braces make a string of exactly four
// chars, zero bytes included.
std::string little32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A PSF 2 header of 32 bytes: magic, version, header size, flags, glyph
// count, bytes per glyph, height, width.
std::string psf2(uint32_t count, uint32_t height, uint32_t width) {
    std::string s = "\x72\xB5\x4A\x86";
    // The height goes in twice, first as the bytes per glyph: one byte for each row.
    s += little32(0) + little32(32) + little32(0) + little32(count) + little32(height) + little32(height) +
         little32(width);
    for (uint32_t i = 0; i < count * height; ++i) s += static_cast<char>(i * 7 + 1);
    return s;
}

class WindowFont : public FileTest {
protected:
    // Loads `bytes` as a font file; the error text, or "" when it loaded.
    std::string load(const std::string& bytes) {
        writeHostFile("font.psf", bytes);
        char error[300] = "";
        return loadConsoleFont(hostPath("font.psf").c_str(), font, error, sizeof error) ? "" : error;
    }
    ConsoleFont font{};
};

TEST_F(WindowFont, ReadsPsf1AndPsf2Glyphs) {
    for (const std::string& file : {psf1(16, 256 * 16), psf1(16, 256 * 16) + "unicode table", psf2(512, 16, 8)}) {
        // An assertion, since the rows below mean nothing if the file did not load.
        ASSERT_EQ(load(file), "");
        EXPECT_EQ(font.rows[0][0], 1);
        // The last row of glyph 255 is byte 255 * 16 + 15 = 4095, so its value is 28666 modulo 256
        // = 250.
        EXPECT_EQ(font.rows[255][15], static_cast<uint8_t>((256 * 16 - 1) * 7 + 1));
    }
}

TEST_F(WindowFont, SaysWhyAFileCannotServe) {
    // The first three PSF files hold all the glyph bytes their headers declare, so only height,
    // width or count can be the reason. The last promises 256 * 16 = 4096 bytes and has 100.
    struct Case {
        std::string bytes, reason;
    } cases[] = {
        {"hello, world", "is not a PSF console font"},
        {psf1(14, 256 * 14), "does not have 256 glyphs of 8x16 pixels"},
        {psf2(256, 16, 9), "does not have 256 glyphs of 8x16 pixels"},
        {psf2(128, 16, 8), "does not have 256 glyphs of 8x16 pixels"},
        {psf1(16, 100), "is cut short"},
    };
    for (const Case& c : cases) {
        std::string error = load(c.bytes);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(hostPath("font.psf")), std::string::npos) << error;
    }
    char error[300] = "";
    // Called directly, because load() would write a file first.
    EXPECT_FALSE(loadConsoleFont(hostPath("none.psf.gz").c_str(), font, error, sizeof error));
    EXPECT_NE(std::string(error).find("cannot open the font " + hostPath("none.psf.gz")), std::string::npos)
        << error;
}

}  // namespace
