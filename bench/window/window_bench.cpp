// A key's work in the window program, from the SDL event to the frame
// presented: the event through SDL's queue, the PC key it becomes, the
// editor's command and repaint, and the changed cells drawn, uploaded and
// presented. Run on a display (make bench starts a private Xvfb).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_document.h"
#include "console/window/window_display.h"
#include "console/window/window_font.h"
#include "console/window/window_input.h"

namespace {

constexpr unsigned LINES = 65000;
ConsoleFont font;
WindowInput input;

bool openOnce() {
    static bool open = false;
    if (open) return true;
    char error[300];
    if (!loadConsoleFont(DEFAULT_FONT_PATH, font, error, sizeof error) || !openDisplay(font, error, sizeof error)) {
        std::fprintf(stderr, "window bench: %s\n", error);
        return false;
    }
    open = true;
    return true;
}

void pushKey(SDL_Scancode scancode, const char* text) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
    if (text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
        SDL_PushEvent(&t);
    }
}

// What the program does between two waits for keys.
void runPushedKeys() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) takeWindowEvent(e, input);
    WindowKeyPress press{};
    while (nextWindowKey(input, press)) {
        dispatchKey(press.key, press.shift);
        presentScreen(screen, {true, true}, false);
    }
}

void startAtLine(unsigned line) {
    buildBenchDocument(LINES);
    editor.insertMode = true;
    editor.lineNumber = static_cast<uint16_t>(line);
    editor.windowRow = WINDOW_ROWS;
    placeCursor();
    refreshText();
    presentScreen(screen, {true, true}, true);
}

// A character typed at the start of the last line and erased again: two
// keys, each repainting the window and the status line.
void BM_WindowTypeAndErase(benchmark::State& state) {
    if (!openOnce()) return state.SkipWithError("no window");
    startAtLine(LINES);
    for (auto _ : state) {
        pushKey(SDL_SCANCODE_A, "a");
        runPushedKeys();
        pushKey(SDL_SCANCODE_BACKSPACE, nullptr);
        runPushedKeys();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_WindowTypeAndErase)->Unit(benchmark::kMicrosecond);

// PgDn and PgUp in the middle of the document: every row of the window
// changes, the most a key redraws short of a box.
void BM_WindowPageDownAndUp(benchmark::State& state) {
    if (!openOnce()) return state.SkipWithError("no window");
    startAtLine(LINES / 2);
    for (auto _ : state) {
        pushKey(SDL_SCANCODE_PAGEDOWN, nullptr);
        runPushedKeys();
        pushKey(SDL_SCANCODE_PAGEUP, nullptr);
        runPushedKeys();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_WindowPageDownAndUp)->Unit(benchmark::kMicrosecond);

}  // namespace
