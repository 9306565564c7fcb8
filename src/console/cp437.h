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

// The UTF-8 of every byte's glyph, as a screen shows it: control codes and
// all, so that no byte ever reaches a terminal as a control code. None takes
// more than three bytes, and the byte after the last is zero.
inline constexpr std::array<Utf8Bytes, 256> CP437_GLYPH_UTF8 = [] {
    std::array<Utf8Bytes, 256> table{};
    for (size_t b = 0; b < 256; ++b) table[b] = encodeUtf8(CP437_TO_UNICODE[b]);
    return table;
}();

// The UTF-8 of every byte as text (files, names, printouts, messages): ASCII,
// control codes included, as itself; the upper half as its glyph. The one
// mapping unicodeToCp437() reverses.
inline constexpr std::array<Utf8Bytes, 256> CP437_TEXT_UTF8 = [] {
    std::array<Utf8Bytes, 256> table{};
    for (size_t b = 0; b < 256; ++b) table[b] = encodeUtf8(b < 0x80 ? static_cast<char32_t>(b) : CP437_TO_UNICODE[b]);
    return table;
}();

namespace cp437_detail {

// Where the upper half's glyphs lie: Latin-1, Greek and a few others among
// the code points of two UTF-8 bytes (below U+0800), punctuation,
// mathematics and box drawing among those of three that begin with E2
// (U+2000 to U+2FFF). One table gives the byte of each, those of two bytes
// first, 0 for none (no upper-half byte is 0).
inline constexpr char32_t TWO_BYTE_END = 0x800;
inline constexpr char32_t E2_FIRST = 0x2000, E2_END = 0x3000;
inline constexpr size_t E2_AT = TWO_BYTE_END;  // where the table's E2 part starts

inline constexpr auto UPPER_HALF_BYTES = [] {
    std::array<uint8_t, TWO_BYTE_END + (E2_END - E2_FIRST)> table{};
    for (size_t b = 0x80; b < 0x100; ++b) {
        char32_t cp = CP437_TO_UNICODE[b];
        if (cp < TWO_BYTE_END) table[cp] = static_cast<uint8_t>(b);
        else if (cp >= E2_FIRST && cp < E2_END) table[E2_AT + (cp - E2_FIRST)] = static_cast<uint8_t>(b);
    }
    return table;
}();

// The byte of the upper-half glyph whose UTF-8 is `lead` and one continuing
// byte, or when `three` is 1 an E2 and two; 0 for none, and for a lead
// that begins no such glyph. Chooses with masks, not jumps.
constexpr uint8_t upperHalfByteOf(uint32_t lead, uint32_t second, uint32_t third, uint32_t three) {
    const uint32_t threeMask = 0u - three;
    const uint32_t index = ((((lead & 0x1F) << 6) | (second & 0x3F)) & ~threeMask) |
                           ((E2_AT + (((second & 0x3F) << 6) | (third & 0x3F))) & threeMask);
    const uint32_t leads = three | static_cast<uint32_t>(lead - 0xC2 <= 0xDF - 0xC2);
    return static_cast<uint8_t>(UPPER_HALF_BYTES[index] & (0u - leads));
}

}  // namespace cp437_detail

// The code page 437 byte that stands for a code point as text, or -1 when
// none does: ASCII (control codes included) is itself, and each glyph of
// the upper half is its byte. Nothing else has a byte, not even the
// symbols the PC draws for control codes (a ☺ stored as 0x01 would come
// back as a control code, not as itself), nor look-alikes of a glyph (Greek
// beta for the sharp s): every byte found here turns back into the very
// code point it came from.
constexpr int unicodeToCp437(char32_t cp) {
    using namespace cp437_detail;
    if (cp < 0x80) return static_cast<int>(cp);
    uint8_t b = 0;
    if (cp < TWO_BYTE_END) b = UPPER_HALF_BYTES[cp];
    else if (cp >= E2_FIRST && cp < E2_END) b = UPPER_HALF_BYTES[E2_AT + (cp - E2_FIRST)];
    return b == 0 ? -1 : b;
}

// unicodeToCp437() of the UTF-8 character at the start of `s` (n >= 1
// bytes), with `length` its bytes; -1, length untold, when the bytes are no
// character or the character has no byte. Reads only ASCII and the forms
// the upper half's glyphs take (two bytes, or three after E2), all at once,
// and chooses between them with masks, not jumps, so that text full of
// characters of every length is turned into bytes at the speed of a table.
constexpr int cp437ByteOfUtf8(const uint8_t* s, size_t n, size_t& length) {
    const uint32_t lead = s[0];
    const uint32_t second = n > 1 ? s[1] : 0;
    const uint32_t third = n > 2 ? s[2] : 0;
    const uint32_t ascii = lead < 0x80;
    const uint32_t three = lead == 0xE2;
    const uint32_t b = cp437_detail::upperHalfByteOf(lead, second, third, three);
    length = ascii ? 1 : 2 + three;
    const uint32_t upper = static_cast<uint32_t>((second & 0xC0) == 0x80) &
                           (static_cast<uint32_t>((third & 0xC0) == 0x80) | (1 - three)) & static_cast<uint32_t>(b != 0);
    const uint32_t asciiMask = 0u - ascii;
    const uint32_t bad = 0u - (1 - (ascii | upper));  // all ones unless ASCII or an upper-half glyph
    return static_cast<int>((lead & asciiMask) | (b & ~asciiMask) | bad);
}

// Every upper-half glyph lies in the ranges above and maps back to its byte.
static_assert([] {
    for (size_t b = 0x80; b < 0x100; ++b)
        if (unicodeToCp437(CP437_TO_UNICODE[b]) != static_cast<int>(b)) return false;
    return true;
}());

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
