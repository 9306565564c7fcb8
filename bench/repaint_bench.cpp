// The repaint that ends nearly every key: the text window, rows 0 and 1 and
// the status line, for a short document and for one as long as the pool
// allows (every line in its head block).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/terminal/renderer.h"
#include "editor/editor.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"
#include "bench/bench_document.h"

namespace {


// The cursor on the last line, in the window's bottom row: the window's first
// row is as far from the top of the document as it can be.
void placeAtEnd(unsigned lines) {
    editor.lineNumber = static_cast<uint16_t>(lines);
    editor.windowRow = static_cast<uint8_t>(lines < WINDOW_ROWS ? lines + 1 : WINDOW_ROWS);
}

void BM_KeyRepaint(benchmark::State& state) {
    unsigned lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    placeAtEnd(lines);
    for (auto _ : state) {
        refreshText();
        drawStatus();
        benchmark::DoNotOptimize(screen.cells[22][0]);
    }
}
BENCHMARK(BM_KeyRepaint)->Arg(10)->Arg(65000)->Unit(benchmark::kMicrosecond);

// A key that scrolls the window by one line, through to the bytes the
// terminal gets: every window row and the status line change each time.
void BM_ScrollRepaintAndRender(benchmark::State& state) {
    unsigned lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    placeAtEnd(lines);
    RendererState renderer;
    initRenderer(renderer, true);
    std::string out;
    renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, out);
    bool up = false;
    for (auto _ : state) {
        editor.lineNumber = static_cast<uint16_t>(up ? lines - 1 : lines);
        up = !up;
        refreshText();
        drawStatus();
        placeCursor();
        out.clear();
        renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ScrollRepaintAndRender)->Arg(30)->Arg(65000)->Unit(benchmark::kMicrosecond);

// What one key locates: the cursor's line, then the window's first row.
void BM_LocateCursorAndWindow(benchmark::State& state) {
    unsigned lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    unsigned top = lines > 20 ? lines - 20 : 1;
    for (auto _ : state) {
        locateLine(lines);
        benchmark::DoNotOptimize(linePosition.current);
        locateLine(top);
        benchmark::DoNotOptimize(linePosition.current);
    }
}
BENCHMARK(BM_LocateCursorAndWindow)->Arg(10)->Arg(65000)->Unit(benchmark::kMicrosecond);

// The worst case: a line inserted or removed near the top forgets the
// remembered positions below it, so the next locate walks the whole chain.
void BM_LocateLastLineAfterEditAtTop(benchmark::State& state) {
    unsigned lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    BlockHandle first = nextLineLink(topSentinel());
    for (auto _ : state) {
        setNextLineLink(first, nextLineLink(first));
        locateLine(lines);
        benchmark::DoNotOptimize(linePosition.current);
    }
}
BENCHMARK(BM_LocateLastLineAfterEditAtTop)->Arg(10)->Arg(65000)->Unit(benchmark::kMicrosecond);

}  // namespace
