// Code page 437: the 256 glyphs of the PC's text mode, and a compile-time
// conversion of UTF-8 literals into code page 437 bytes.
//
// The screen holds code page 437 bytes. Texts that the editor paints (frames,
// menus, banners) are written in the source as readable UTF-8 and turned into
// bytes by cp437<"..."> at compile time; a character without a code page 437
// glyph stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/utf8.h"

// Unicode code point of each code page 437 glyph. 0x00 is the blank the
// display shows for a zero byte; 0x01-0x1F and 0x7F are the glyphs the PC
// draws for control codes, never the control codes themselves.
inline constexpr std::array<char32_t, 256> CP437_TO_UNICODE = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►',    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ',    U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',    U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',    U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',    U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',    U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',    U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç',    U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É',    U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á',    U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░',    U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└',    U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨',    U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α',    U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',    U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// The code page 437 byte for a code point, or -1 when it has none.
// ASCII maps to itself (control codes included: a typed or stored control
// code is the byte itself, whatever glyph shows for it).
constexpr int unicodeToCp437(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp == U'β') return 0xE1;  // the PC glyph serves both sharp s and beta
    if (cp == U'μ') return 0xE6;  // and both micro sign and mu
    for (int b = 0x80; b < 0x100; ++b)
        if (CP437_TO_UNICODE[static_cast<size_t>(b)] == cp) return b;
    return -1;
}

namespace cp437_detail {

// Not constexpr on purpose: reaching it during constant evaluation is a
// compile error that names the problem.
inline void screenTextNotInCodePage437() {}
inline void malformedUtf8InScreenText() {}

template <size_t N>
struct Utf8Literal {
    char bytes[N];
    consteval Utf8Literal(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

// Decodes the character at s[i] of a literal of `size` bytes (without its
// terminator); advances i. Malformed input is a build error because only
// consteval functions call it. (Not consteval itself: clang 14 refuses a
// consteval call that takes its caller's local by reference.)
constexpr char32_t literalChar(const char* s, size_t size, size_t& i) {
    Utf8Char c = decodeUtf8(s + i, size - i);
    if (c.kind != Utf8Char::Kind::Character) malformedUtf8InScreenText();
    i += c.length;
    return c.cp;
}

template <Utf8Literal L>
consteval size_t glyphCount() {
    size_t n = 0;
    for (size_t i = 0; i + 1 < sizeof(L.bytes);) {
        literalChar(L.bytes, sizeof(L.bytes) - 1, i);
        ++n;
    }
    return n;
}

}  // namespace cp437_detail

// cp437<"═══ Editor ═══">() is the std::array of the text's code page 437
// bytes (no terminator).
template <cp437_detail::Utf8Literal L>
consteval auto cp437() {
    std::array<uint8_t, cp437_detail::glyphCount<L>()> out{};
    size_t i = 0;
    for (auto& o : out) {
        int b = unicodeToCp437(cp437_detail::literalChar(L.bytes, sizeof(L.bytes) - 1, i));
        if (b < 0) cp437_detail::screenTextNotInCodePage437();
        o = static_cast<uint8_t>(b);
    }
    return out;
}

// cp437Rows<"┌──╖", "│ab║", "╘══╝">(): the code page 437 bytes of a box
// image's rows, one row after the other, as BoxImage::chars wants them. Rows
// of unequal width stop the build, so that no frame can come out ragged.
template <cp437_detail::Utf8Literal First, cp437_detail::Utf8Literal... Rest>
consteval auto cp437Rows() {
    constexpr size_t width = cp437_detail::glyphCount<First>();
    static_assert(((cp437_detail::glyphCount<Rest>() == width) && ...), "the rows of a box differ in width");
    std::array<uint8_t, width * (1 + sizeof...(Rest))> out{};
    size_t at = 0;
    auto append = [&](const auto& row) {
        for (uint8_t b : row) out[at++] = b;
    };
    append(cp437<First>());
    (append(cp437<Rest>()), ...);
    return out;
}
