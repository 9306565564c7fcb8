#include "console/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

// Both ways of making a mask, the machine's sixteen bytes at once and the
// eight at a time used elsewhere, against the bytes read one by one: every
// byte value, in places that change from round to round, sought where it
// stands.
TEST(Utf8, MasksOfSixtyFourBytesMarkTheirBytes) {
    std::mt19937 random(7);
    uint8_t bytes[64];
    for (unsigned round = 0; round < 512; ++round) {
        for (unsigned i = 0; i < 64; ++i)
            bytes[i] = static_cast<uint8_t>(round < 256 ? round * 5 + i * 41 : random());
        const uint8_t sought = bytes[round % 64];
        uint64_t equal = 0, high = 0, continuing = 0;
        for (unsigned i = 0; i < 64; ++i) {
            equal |= uint64_t{bytes[i] == sought} << i;
            high |= uint64_t{bytes[i] >= 0x80} << i;
            continuing |= uint64_t{bytes[i] >= 0x80 && bytes[i] < 0xC0} << i;
        }
        ASSERT_EQ(equalBytesMask64(bytes, sought), equal) << round;
        ASSERT_EQ(utf8_detail::equalBytesWordwise(bytes, sought), equal) << round;
        ASSERT_EQ(highBytesMask64(bytes), high) << round;
        ASSERT_EQ(utf8_detail::highBytesWordwise(bytes), high) << round;
        ASSERT_EQ(continuingBytesMask64(bytes), continuing) << round;
        ASSERT_EQ(utf8_detail::continuingBytesWordwise(bytes), continuing) << round;
    }
}

}  // namespace
