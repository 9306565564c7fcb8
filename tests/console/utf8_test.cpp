#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = Utf8Char::Kind;

std::string encoded(char32_t cp) {
    Utf8Bytes u = encodeUtf8(cp);
    return {u.bytes, u.length};
}

Utf8Char decoded(const std::string& s) { return decodeUtf8(s.data(), s.size()); }

static_assert(encodeUtf8(U'═').length == 3 && decodeUtf8("\xE2\x95\x90", 3).cp == U'═',
              "both directions work at compile time");

TEST(Utf8, EveryCodePointGoesThereAndBackInItsShortestForm) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string bytes = encoded(cp);
        size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        ASSERT_EQ(bytes.size(), shortest) << std::hex << unsigned{cp};
        Utf8Char c = decoded(bytes + "x");
        ASSERT_EQ(c.kind, Kind::Character) << std::hex << unsigned{cp};
        ASSERT_EQ(unsigned{c.cp}, unsigned{cp});
        ASSERT_EQ(c.length, shortest);
    }
    EXPECT_EQ(encoded(U'é'), "\xC3\xA9");
    EXPECT_EQ(encoded(U'░'), "\xE2\x96\x91");
    EXPECT_EQ(encoded(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

TEST(Utf8, WhatIsNotACharacterSaysHowMuchToDrop) {
    struct Case {
        const char* bytes;
        Kind kind;
        size_t length;
    };
    const std::vector<Case> cases = {
        {"\x80", Kind::Malformed, 1},              // a continuation byte alone
        {"\xC0\x80", Kind::Malformed, 1},          // overlong NUL
        {"\xC1\xBF", Kind::Malformed, 1},          // overlong
        {"\xE0\x9F\xBF", Kind::Malformed, 1},      // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", Kind::Malformed, 1},  // overlong four-byte form
        {"\xED\xA0\x80", Kind::Malformed, 1},      // a surrogate
        {"\xF4\x90\x80\x80", Kind::Malformed, 1},  // past U+10FFFF
        {"\xF5\x80\x80\x80", Kind::Malformed, 1},  // no such lead byte
        {"\xFF", Kind::Malformed, 1},
        {"\xC3" "A", Kind::Malformed, 1},          // cut short by a byte that starts afresh
        {"\xE2\x96" "A", Kind::Malformed, 2},
        {"\xF0\x9F\x98\xC3", Kind::Malformed, 3},
        {"\xC3", Kind::Partial, 1},                // the rest has not come yet
        {"\xE2\x96", Kind::Partial, 2},
        {"\xF0\x9F\x98", Kind::Partial, 3},
        {"\xE0", Kind::Partial, 1},
    };
    for (const Case& c : cases) {
        Utf8Char d = decoded(c.bytes);
        EXPECT_EQ(d.kind, c.kind) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(d.length, c.length) << testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace
