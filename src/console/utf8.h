// UTF-8 in both directions, for every part that meets it: the terminal's
// output and input, the printer's jobs, host file names and the screen texts
// written in the source. constexpr, so that glyph tables and screen texts are
// made at compile time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes of one character; only the first `length` are meaningful.
struct Utf8Bytes {
    char bytes[4];
    uint8_t length;
};

// The UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
constexpr Utf8Bytes encodeUtf8(char32_t cp) {
    Utf8Bytes out{};
    auto byte = [](char32_t v) { return static_cast<char>(static_cast<uint8_t>(v)); };
    if (cp < 0x80) {
        out.bytes[0] = byte(cp);
        out.length = 1;
    } else if (cp < 0x800) {
        out.bytes[0] = byte(0xC0 | (cp >> 6));
        out.bytes[1] = byte(0x80 | (cp & 0x3F));
        out.length = 2;
    } else if (cp < 0x10000) {
        out.bytes[0] = byte(0xE0 | (cp >> 12));
        out.bytes[1] = byte(0x80 | ((cp >> 6) & 0x3F));
        out.bytes[2] = byte(0x80 | (cp & 0x3F));
        out.length = 3;
    } else {
        out.bytes[0] = byte(0xF0 | (cp >> 18));
        out.bytes[1] = byte(0x80 | ((cp >> 12) & 0x3F));
        out.bytes[2] = byte(0x80 | ((cp >> 6) & 0x3F));
        out.bytes[3] = byte(0x80 | (cp & 0x3F));
        out.length = 4;
    }
    return out;
}

// What the bytes at the start of a text hold.
struct Utf8Char {
    enum class Kind : uint8_t {
        Character,  // `cp`, taking `length` bytes
        Partial,    // the start of a well-formed character; more bytes needed
        Malformed,  // the first `length` bytes (at least 1) begin no character
    };
    Kind kind;
    char32_t cp;
    size_t length;
};

// Decodes the character at the start of `s` (n >= 1 bytes). Only the
// shortest form of a code point up to U+10FFFF that is not a surrogate is a
// character. A malformed sequence spans its lead byte alone, or the bytes
// before the first one that cannot continue it, so that a reader dropping
// them starts afresh at a byte that may begin a character.
template <typename Byte>
constexpr Utf8Char decodeUtf8(const Byte* s, size_t n) {
    using Kind = Utf8Char::Kind;
    auto at = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t lead = at(0);
    if (lead < 0x80) return {Kind::Character, lead, 1};
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return {Kind::Malformed, 0, 1};
    for (size_t i = 1; i < n && i < length; ++i)
        if ((at(i) & 0xC0) != 0x80) return {Kind::Malformed, 0, i};
    if (n >= 2) {
        // Overlong forms, surrogates and code points past U+10FFFF.
        uint8_t second = at(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return {Kind::Malformed, 0, 1};
    }
    if (n < length) return {Kind::Partial, 0, n};
    char32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (at(i) & 0x3F);
    return {Kind::Character, cp, length};
}

// The first byte outside ASCII from `p` on, or `end`: eight bytes at a time,
// for text that is mostly ASCII.
inline const uint8_t* firstNonAscii(const uint8_t* p, const uint8_t* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (uint64_t high = w & 0x8080808080808080u) return p + std::countr_zero(high) / 8;
            p += 8;
        }
    }
    while (p < end && *p < 0x80) ++p;
    return p;
}

// Masks of the 64 bytes at `p`, bit i for byte i: those equal to `byte`,
// those outside ASCII, those that continue a character (80 to BF). Sixteen
// bytes are compared at once where the machine can, eight elsewhere.
namespace utf8_detail {

inline constexpr uint64_t HIGHS = 0x8080808080808080u;

// `highs` of each eight bytes (their high bits only) make eight bits of
// the mask.
template <typename Highs>
uint64_t wordwiseMask64(const uint8_t* p, Highs highs) {
    uint64_t mask = 0;
    for (unsigned i = 0; i < 8; ++i) {
        uint64_t w;
        std::memcpy(&w, p + 8 * i, 8);
        if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
        mask |= ((highs(w) >> 7) * 0x0102040810204080u >> 56) << (8 * i);
    }
    return mask;
}

inline uint64_t equalBytesWordwise(const uint8_t* p, uint8_t byte) {
    return wordwiseMask64(p, [byte](uint64_t w) {
        // The bytes that differ from `byte` are those with a bit set.
        const uint64_t x = w ^ (0x0101010101010101u * byte), lows = ~HIGHS;
        return ~(((x & lows) + lows) | x) & HIGHS;
    });
}
inline uint64_t highBytesWordwise(const uint8_t* p) {
    return wordwiseMask64(p, [](uint64_t w) { return w & HIGHS; });
}
inline uint64_t continuingBytesWordwise(const uint8_t* p) {
    return wordwiseMask64(p, [](uint64_t w) { return w & ~(w << 1) & HIGHS; });
}

#if defined(__SSE2__)
template <typename Compare>
uint64_t mask64(const uint8_t* p, Compare compare) {
    uint64_t mask = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(compare(v)))} << (16 * i);
    }
    return mask;
}
#endif

}  // namespace utf8_detail

inline uint64_t equalBytesMask64(const uint8_t* p, uint8_t byte) {
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi8(static_cast<char>(byte));
    return utf8_detail::mask64(p, [b](__m128i v) { return _mm_cmpeq_epi8(v, b); });
#else
    return utf8_detail::equalBytesWordwise(p, byte);
#endif
}

inline uint64_t highBytesMask64(const uint8_t* p) {
#if defined(__SSE2__)
    return utf8_detail::mask64(p, [](__m128i v) { return v; });
#else
    return utf8_detail::highBytesWordwise(p);
#endif
}

inline uint64_t continuingBytesMask64(const uint8_t* p) {
#if defined(__SSE2__)
    // 80 ... BF are the signed bytes below -64.
    return utf8_detail::mask64(p, [](__m128i v) { return _mm_cmplt_epi8(v, _mm_set1_epi8(-64)); });
#else
    return utf8_detail::continuingBytesWordwise(p);
#endif
}
