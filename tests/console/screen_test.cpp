/*
 * Exercises the in-memory text screen and the code page 437 conversions. The screen tests write
 * through the drawing calls and read back the shared global screen, which the fixture resets
 * before each test so that untouched cells have known attributes. The conversion tests need no
 * screen: they sweep byte sequences and take decodeUtf8 followed by unicodeToCp437 as the
 * reference for the faster lookups.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/cp437.h"
#include "tests/support/key_script.h"

namespace {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { resetScreen(); }
};

TEST_F(ScreenTest, WritesAreClippedToTheGrid) {
    static constexpr auto text = cp437<"abcdef">();
    // Columns end at 79, so from column 77 three of the six characters fit.
    writeRun(0, 77, textOf(text), 0x1E);
    EXPECT_EQ(rowText(0, 77, 3), "abc");
    EXPECT_EQ(screen.cells[0][79].attr, 0x1E);
    // Starting two columns left of the grid drops "ab" and puts "c" in column 0; the text is cut,
    // not shifted.
    writeRun(1, -2, textOf(text), 0x70);
    EXPECT_EQ(rowText(1, 0, 4), "cdef");
    writeRun(25, 0, textOf(text), 0x70);  // off the grid: nothing happens
    writeRun(-1, 0, textOf(text), 0x70);
    setAttributes(2, 78, 10, 0x0C);
    // Column 77 lies just before the run and keeps the attribute from the reset.
    EXPECT_EQ(screen.cells[2][77].attr, 0x07);
    EXPECT_EQ(screen.cells[2][79].attr, 0x0C);
}

TEST_F(ScreenTest, WriteCharsKeepsAttributesAndSetAttributesKeepsCharacters) {
    static constexpr auto text = cp437<"xy">();
    setAttributes(5, 10, 2, 0x2E);
    writeChars(5, 10, textOf(text));
    EXPECT_EQ(screen.cells[5][10].ch, 'x');
    EXPECT_EQ(screen.cells[5][11].attr, 0x2E);
    setAttributes(5, 10, 1, 0x70);
    EXPECT_EQ(screen.cells[5][10].ch, 'x');
}

TEST_F(ScreenTest, BoxesPaintRowByRowAndClearAreaBlanks) {
    static constexpr auto chars = cp437<"┌┐└┘">();
    // The characters are stored row after row: the first two form the top row, the next two the
    // bottom.
    BoxImage box{2, 2, 0x02, chars.data()};
    paintBox(box, 1, 3);
    EXPECT_EQ(rowText(1, 3, 2), "\xDA\xBF");
    EXPECT_EQ(rowText(2, 3, 2), "\xC0\xD9");
    EXPECT_EQ(screen.cells[2][4].attr, 0x02);
    clearArea(1, 4, 2, 4, 0x07);
    EXPECT_EQ(rowText(1, 3, 2), "\xDA ");
    EXPECT_EQ(screen.cells[1][4].attr, 0x07);
    EXPECT_EQ(screen.cells[1][3].attr, 0x02);
}

TEST_F(ScreenTest, CursorShapesAndPosition) {
    setCursor(3, 0);
    hideCursor();
    EXPECT_FALSE(cursorVisible());
    // A start line past the end line is what hides the cursor; its row and column are kept for
    // showCursor.
    EXPECT_EQ(screen.cursorStart, 0x1C);
    EXPECT_EQ(screen.cursorEnd, 0x1B);
    showCursor();
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(screen.cursorStart, 0x0B);
    EXPECT_EQ(screen.cursorEnd, 0x0C);
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorColumn, 0);
}

TEST(CodePage437, LiteralsConvertAtCompileTime) {
    static constexpr auto frame = cp437<"═╡ ░▒▓█ ·π">();
    const uint8_t expected[] = {0xCD, 0xB5, ' ', 0xB0, 0xB1, 0xB2, 0xDB, ' ', 0xFA, 0xE3};
    // The size counts converted characters without a terminator: ten here, although the UTF-8
    // literal is longer.
    ASSERT_EQ(frame.size(), sizeof expected);
    for (size_t i = 0; i < frame.size(); ++i) EXPECT_EQ(frame[i], expected[i]) << i;
    // The round trip requires that no two upper-half bytes share a Unicode character.
    for (int b = 0x80; b < 0x100; ++b) EXPECT_EQ(unicodeToCp437(CP437_TO_UNICODE[b]), b);
    EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

// The fast way from UTF-8 to a byte agrees with decoding and then looking
// up, for every sequence of up to three bytes.
TEST(CodePage437, Utf8TurnsIntoTheBytesItsCharactersHave) {
    unsigned found = 0;
    for (unsigned n = 1; n <= 3; ++n) {
        // Positions beyond n are held at 0 and tried once, so three bytes take 256 × 256 × 256
        // inputs and one byte only 256.
        const unsigned seconds = n > 1 ? 256 : 1, thirds = n > 2 ? 256 : 1;
        for (unsigned lead = 0; lead < 0x100; ++lead)
            for (unsigned second = 0; second < seconds; ++second)
                for (unsigned third = 0; third < thirds; ++third) {
                    const uint8_t s[3] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(second),
                                          static_cast<uint8_t>(third)};
                    Utf8Char c = decodeUtf8(s, n);
                    int want = c.kind == Utf8Char::Kind::Character ? unicodeToCp437(c.cp) : -1;
                    size_t length = 0;
                    int got = cp437ByteOfUtf8(s, n, length);
                    ASSERT_EQ(got, want) << std::hex << lead << " " << second << " " << third << " of " << n;
                    // The length has a meaning only when a byte was found, so failures are
                    // compared by -1 alone.
                    if (want < 0) continue;
                    ASSERT_EQ(length, c.length);
                    // Counts a glyph only when it fills the whole input. C3 A9 counts once at n =
                    // 2; at n = 3 it turns up with 256 different third bytes, none of them
                    // counted.
                    if (c.length == n && lead >= 0x80) ++found;
                }
    }
    EXPECT_EQ(found, 128u) << "each upper-half glyph once, in its shortest form";
}

// What the decoder asks once a chunk's masks show a lead and the bytes
// that continue it: the glyph's byte for every lead and every two bytes
// that may follow, or 0.
TEST(CodePage437, ALeadAndTheBytesContinuingItTurnIntoTheirGlyphsByte) {
    for (unsigned lead = 0x80; lead < 0x100; ++lead)
        for (unsigned second = 0x80; second < 0xC0; ++second)
            for (unsigned third = 0x80; third < 0xC0; ++third) {
                // The upper half's three-byte glyphs all begin with E2; its other glyphs take two
                // bytes.
                const bool three = lead == 0xE2;
                const uint8_t s[3] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(second),
                                      static_cast<uint8_t>(third)};
                // For two-byte leads the third byte is left out here, so the lookup must give the
                // same result for all 64 values of it.
                Utf8Char c = decodeUtf8(s, three ? 3 : 2);
                const int b = c.kind == Utf8Char::Kind::Character ? unicodeToCp437(c.cp) : -1;
                // 0 can stand for "no glyph" because upper-half bytes start at 0x80; both -1 and
                // lower-half results become 0.
                const unsigned want = b >= 0x80 ? static_cast<unsigned>(b) : 0;
                ASSERT_EQ(cp437_detail::upperHalfByteOf(lead, second, third, three), want)
                    << std::hex << lead << " " << second << " " << third;
            }
}

}  // namespace
