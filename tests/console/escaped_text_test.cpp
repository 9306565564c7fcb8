/*
 * Checks escaping of text for display. UTF-8 input goes through a form that returns a string and
 * one that fills a caller's buffer, and both must give the same text; code page 437 input has a
 * function of its own that yields UTF-8. The buffer form must also return the length written,
 * without the terminating NUL.
 */
#include "console/escaped_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(EscapedText, ControlsAndWhatIsNotUtf8AreShownAsOctalEscapes) {
    // U+009B is well-formed UTF-8 but a control, so both its bytes are escaped; U+00A0 passes
    // unchanged.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"NOTES.TXT", "NOTES.TXT"},
        {"a\x1b[2Jb", "a\\033[2Jb"},
        {"\x1b]0;title\x07", "\\033]0;title\\007"},
        {"tab\there\nnext\r", "tab\\011here\\012next\\015"},
        {"del\x7f", "del\\177"},
        {"c1 \xc2\x9b in UTF-8", "c1 \\302\\233 in UTF-8"},
        {"raw \x9b[31m", "raw \\233[31m"},
        {"overlong \xc0\xaf", "overlong \\300\\257"},
        {"cut \xe2\x96", "cut \\342\\226"},
        {"caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80 \xc2\xa0", "caf\xc3\xa9 \xe2\x96\x91 \xf0\x9f\x98\x80 \xc2\xa0"},
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapedControls(c.text), c.shown);
        char out[128];
        EXPECT_EQ(escapeControls(c.text, out, sizeof out), std::strlen(c.shown));
        EXPECT_STREQ(out, c.shown);
    }
}

// Cut short, the text ends before the escape or character that does not
// fit: never half an escape, never past the room.
TEST(EscapedText, TooLittleRoomCutsBetweenWholeEscapesAndCharacters) {
    struct Case {
        const char* text;
        size_t room;
        const char* shown;
    } cases[] = {
        {"ab\x1b", 5, "ab"},   {"ab\x1b", 7, "ab\\033"}, {"a\xc3\xa9", 3, "a"},
        {"a\xc2\x9b", 8, "a"}, {"abc", 1, ""},           {"abc", 3, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.room);
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(escapeControls(c.text, out, c.room), std::strlen(c.shown));
        EXPECT_STREQ(out, c.shown);
        for (size_t i = c.room; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << "written past the room at " << i;
    }
}

TEST(EscapedText, CodePage437NamesShowTheirGlyphsAndEscapeTheirControls) {
    const uint8_t name[] = {'A', 0x1B, 0x80, 0xDB, 0x7F, 0x07, 'z'};
    char out[64];
    escapeCp437(name, sizeof name, out, sizeof out);
    EXPECT_STREQ(out, "A\\033\xc3\x87\xe2\x96\x88\\177\\007z");
}

}  // namespace
