// Text from outside the program (a file name, an argument) made safe for a
// terminal: a name holding ESC [2J must not clear the user's screen when a
// message names it, nor one holding ESC ] retitle the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Copies `text` (zero-terminated, UTF-8 or any bytes) into `out` with every
// C0 control (0x00-0x1F), DEL, C1 control (U+0080-U+009F) and every byte
// that is no part of well-formed UTF-8 (an 8-bit terminal takes 0x9B for
// CSI) written as a backslash and three octal digits, "\033" for ESC, as
// `ls -b` shows them. `out` holds `room` bytes (at least 1) and is always
// terminated; a text that does not fit is cut before the escape or
// character that would not. Returns the length written. Async-signal-safe.
size_t escapeControls(const char* text, char* out, size_t room);
// The same for code page 437 text (the editor's own names): the bytes of
// control codes escaped, every other byte as the UTF-8 of its glyph.
size_t escapeCp437(const uint8_t* text, size_t length, char* out, size_t room);

// escapeControls() into a string, for the places that may allocate.
std::string escapedControls(const char* text);
