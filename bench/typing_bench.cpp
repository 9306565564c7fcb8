// The cost of editing keys at the far end of the largest document: each key
// locates its line from the top, stores it and repaints the window and the
// status line, all as the main loop runs them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "console/console.h"
#include "editor/editor.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"
#include "bench/bench_document.h"

namespace {


// The cursor at column 1 of `line`, the line in the window's bottom row.
void placeOn(unsigned line) {
    editor.lineNumber = static_cast<uint16_t>(line);
    editor.windowRow = static_cast<uint8_t>(line < WINDOW_ROWS ? line + 1 : WINDOW_ROWS);
    editor.column = 1;
    editor.screenColumn = 1;
    editor.firstColumn = 1;
    placeCursor();
    refreshText();
}

void key(KeyEvent k) { dispatchKey(k, 0); }

// A character typed in insert mode at the end of the last line; the line
// grows across storage-block boundaries and the view scrolls sideways, and
// every 200 characters (outside the timing) it is emptied again.
void BM_TypeCharacterAtEnd(benchmark::State& state) {
    const unsigned lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    editor.insertMode = true;
    placeOn(lines);
    key({SCAN_END, 0});
    const unsigned startColumn = editor.column;
    for (auto _ : state) {
        key({0x1E, 'a'});
        if (editor.column >= startColumn + 200) {
            state.PauseTiming();
            for (unsigned i = 0; i < 200; ++i) key({SCAN_BACKSPACE, 0x08});
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(screen.cells[22][0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeCharacterAtEnd)->Arg(10)->Arg(65000)->Unit(benchmark::kMicrosecond);

// Enter splitting the second-to-last line, then Up, End and Del joining it
// back: four keys per iteration, the document the same after each.
void BM_SplitAndJoinAtEnd(benchmark::State& state) {
    const unsigned lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    editor.insertMode = true;
    placeOn(lines - 1);
    for (auto _ : state) {
        key({SCAN_HOME, 0});
        key({SCAN_RIGHT, 0});
        key({SCAN_RIGHT, 0});
        key({SCAN_ENTER, 0x0D});
        key({SCAN_UP, 0});
        key({SCAN_END, 0});
        key({SCAN_DEL, 0});
        benchmark::DoNotOptimize(screen.cells[22][0]);
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_SplitAndJoinAtEnd)->Arg(10)->Arg(65000)->Unit(benchmark::kMicrosecond);

}  // namespace
