#include "console/windows/windows_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

// The CGA palette in the console's colour order, which is the PC's (bit 0
// blue, bit 1 green, bit 2 red, bit 3 bright) as COLORREF 0x00BBGGRR;
// colour 6 is brown, not dark yellow.
constexpr COLORREF CGA_PALETTE[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

constexpr DWORD EDITOR_INPUT_MODE = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr size_t TITLE_SIZE = 1024;

struct SavedConsole {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    DWORD inputMode = 0;
    wchar_t title[TITLE_SIZE] = {};
    bool titleSaved = false;
};

SavedConsole saved;
ConsoleDisplay display;
volatile LONG opened = 0;    // 1 while the console is the editor's
volatile LONG restored = 0;  // 1 once given back

// The program's buffer at 80x25: the window shrinks first, since a buffer
// may not be smaller than its window. Consoles that size their buffers
// themselves (a terminal's pseudo console) keep theirs.
void fitTo80x25(HANDLE buffer) {
    SMALL_RECT window{0, 0, SCREEN_COLS - 1, SCREEN_ROWS - 1};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(buffer, &info)) {
        SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min<int>(info.srWindow.Right - info.srWindow.Left, SCREEN_COLS - 1)),
                           static_cast<SHORT>(std::min<int>(info.srWindow.Bottom - info.srWindow.Top, SCREEN_ROWS - 1))};
        SetConsoleWindowInfo(buffer, TRUE, &smaller);
    }
    SetConsoleScreenBufferSize(buffer, COORD{SCREEN_COLS, SCREEN_ROWS});
    SetConsoleWindowInfo(buffer, TRUE, &window);
}

void usePcColours(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(buffer, &info)) return;
    for (int i = 0; i < 16; ++i) info.ColorTable[i] = CGA_PALETTE[i];
    info.wAttributes = ATTR_TEXT;
    // The call takes the window's right and bottom as one past the last
    // cell, where the query gives the last cell itself.
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    SetConsoleScreenBufferInfoEx(buffer, &info);
}

// Text on its way to a console, a piece at a time: nothing is allocated,
// so that a crash filter can say what it did.
struct WideText {
    HANDLE out = nullptr;
    size_t length = 0;
    wchar_t text[256];
};

// To a console as such; elsewhere (a file, a pipe) in UTF-8.
void flush(WideText& w) {
    DWORD mode = 0, written = 0;
    if (w.length == 0) return;
    if (GetConsoleMode(w.out, &mode)) {
        WriteConsoleW(w.out, w.text, static_cast<DWORD>(w.length), &written, nullptr);
    } else {
        char utf8[3 * sizeof w.text / sizeof w.text[0]];
        int n = WideCharToMultiByte(CP_UTF8, 0, w.text, static_cast<int>(w.length), utf8, sizeof utf8, nullptr,
                                    nullptr);
        if (n > 0) WriteFile(w.out, utf8, static_cast<DWORD>(n), &written, nullptr);
    }
    w.length = 0;
}

// A character of the basic plane, or a pair of surrogates, kept together.
void put(WideText& w, char32_t c) {
    if (w.length + 2 > sizeof w.text / sizeof w.text[0]) flush(w);
    if (c < 0x10000) {
        w.text[w.length++] = static_cast<wchar_t>(c);
    } else {
        w.text[w.length++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        w.text[w.length++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

}  // namespace

bool openConsoleSession(char* why, size_t whySize) {
    saved.input = GetStdHandle(STD_INPUT_HANDLE);
    saved.output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD outputMode = 0;
    if (!GetConsoleMode(saved.input, &saved.inputMode) || !GetConsoleMode(saved.output, &outputMode)) {
        std::snprintf(why, whySize, "standard input and output must be a console");
        return false;
    }
    HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE) {
        std::snprintf(why, whySize, "cannot make a screen buffer of its own in the console");
        return false;
    }
    saved.titleSaved = GetConsoleTitleW(saved.title, TITLE_SIZE) > 0 || GetLastError() == ERROR_SUCCESS;
    fitTo80x25(buffer);
    usePcColours(buffer);
    if (!SetConsoleActiveScreenBuffer(buffer) || !SetConsoleMode(saved.input, EDITOR_INPUT_MODE)) {
        SetConsoleActiveScreenBuffer(saved.output);
        CloseHandle(buffer);
        std::snprintf(why, whySize, "cannot set up the console");
        return false;
    }
    SetConsoleTitleW(L"quire");
    display.buffer = buffer;
    invalidateDisplay(display);
    InterlockedExchange(&opened, 1);
    return true;
}

void restoreConsoleSession() {
    if (opened == 0 || InterlockedExchange(&restored, 1) != 0) return;
    SetConsoleActiveScreenBuffer(saved.output);
    SetConsoleMode(saved.input, saved.inputMode);
    if (saved.titleSaved) SetConsoleTitleW(saved.title);
    // The keys typed for the editor stay with it.
    FlushConsoleInputBuffer(saved.input);
}

bool consoleSessionOpen() { return opened != 0 && restored == 0; }

HANDLE consoleInput() { return saved.input; }

ConsoleDisplay& consoleDisplay() { return display; }

void consoleWindowSize(int& cols, int& rows) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(display.buffer, &info)) {
        cols = SCREEN_COLS;
        rows = SCREEN_ROWS;
        return;
    }
    cols = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
}

void writeGivenBack(const uint8_t* text, size_t length) {
    WideText w;
    w.out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        put(w, c == 0x0D || c == 0x0A ? c : CP437_TO_UNICODE[c]);
    }
    flush(w);
}

void writeErrorText(const char* utf8) {
    WideText w;
    w.out = GetStdHandle(STD_ERROR_HANDLE);
    size_t n = std::strlen(utf8);
    for (size_t i = 0; i < n;) {
        Utf8Char c = decodeUtf8(utf8 + i, n - i);
        i += c.length;
        if (c.kind != Utf8Char::Kind::Character) {
            put(w, U'\uFFFD');
        } else if (c.cp == '\n') {
            put(w, '\r');
            put(w, '\n');
        } else {
            put(w, c.cp);
        }
    }
    flush(w);
}
