/*
 * Turns text into a form a terminal can show, in one pass with no allocation except in the string
 * version. Both escapers build their output through append(), which adds a whole piece or nothing
 * and moves the shared length only on success. The first piece that does not fit ends the loop,
 * and the terminator then goes at that length.
 */
#include "console/escaped_text.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Appends `count` bytes when they fit with the terminator; false when not.
bool append(const char* bytes, size_t count, char* out, size_t room, size_t& length) {
    // `>=` keeps one byte for the terminator: with room 5 and length 0, four bytes fit; with room
    // 4 they do not.
    if (length + count >= room) return false;
    for (size_t i = 0; i < count; ++i) out[length + i] = bytes[i];
    length += count;
    return true;
}

bool appendEscaped(uint8_t byte, char* out, size_t room, size_t& length) {
    // Three octal digits hold any byte: 0x1B is 27, giving 0, 3 and 3, so "\033".
    const char escaped[4] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                             static_cast<char>('0' + (byte & 7))};
    return append(escaped, sizeof escaped, out, room, length);
}

}  // namespace

size_t escapeControls(const char* text, char* out, size_t room) {
    size_t length = 0, n = 0;
    while (text[n] != 0) ++n;
    for (size_t at = 0; at < n;) {
        Utf8Char c = decodeUtf8(text + at, n - at);
        bool ok = true;
        if (c.kind == Utf8Char::Kind::Character && !isControl(c.cp)) {
            ok = append(text + at, c.length, out, room, length);
            at += c.length;
        } else if (c.kind == Utf8Char::Kind::Character) {
            // A C1 control is two bytes in UTF-8: both are shown, so that
            // the name can be told from one with other bytes there.
            size_t before = length;
            for (size_t i = 0; i < c.length && ok; ++i) ok = appendEscaped(static_cast<uint8_t>(text[at + i]), out, room, length);
            // Takes back a first escape whose second did not fit, so the output never ends in half
            // a character.
            if (!ok) length = before;
            at += c.length;
        } else {
            // Only one byte is taken, so decoding starts afresh at the next and a valid character
            // there survives.
            ok = appendEscaped(static_cast<uint8_t>(text[at]), out, room, length);
            ++at;
        }
        if (!ok) break;
    }
    out[length] = 0;
    return length;
}

size_t escapeCp437(const uint8_t* text, size_t length, char* out, size_t room) {
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = text[i];
        bool ok;
        // 0x80-0x9F are glyphs in this code page, not C1 controls, so they go through the table.
        if (b < 0x20 || b == 0x7F) {
            ok = appendEscaped(b, out, room, written);
        } else {
            Utf8Bytes u = encodeUtf8(b < 0x80 ? char32_t{b} : CP437_TO_UNICODE[b]);
            ok = append(u.bytes, u.length, out, room, written);
        }
        if (!ok) break;
    }
    out[written] = 0;
    return written;
}

std::string escapedControls(const char* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    // The worst case is four characters for each byte, plus the terminator, so nothing is cut.
    std::string out(n * 4 + 1, '\0');
    out.resize(escapeControls(text, out.data(), out.size()));
    return out;
}
