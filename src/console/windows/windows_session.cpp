#include "console/windows/windows_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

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

void writeWide(HANDLE out, const std::wstring& text) {
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::string utf8;
    for (wchar_t w : text) {
        Utf8Bytes u = encodeUtf8(static_cast<char32_t>(w));
        utf8.append(u.bytes, u.length);
    }
    WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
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
    std::wstring wide;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        wide += c == 0x0D || c == 0x0A ? static_cast<wchar_t>(c) : static_cast<wchar_t>(CP437_TO_UNICODE[c]);
    }
    writeWide(GetStdHandle(STD_OUTPUT_HANDLE), wide);
}

void writeErrorText(const char* utf8) {
    std::wstring wide;
    size_t n = std::strlen(utf8);
    for (size_t i = 0; i < n;) {
        Utf8Char c = decodeUtf8(utf8 + i, n - i);
        i += c.length;
        if (c.kind != Utf8Char::Kind::Character) {
            wide += L'\uFFFD';
        } else if (c.cp == '\n') {
            wide += L"\r\n";
        } else if (c.cp >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((c.cp - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((c.cp - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(c.cp);
        }
    }
    writeWide(GetStdHandle(STD_ERROR_HANDLE), wide);
}
