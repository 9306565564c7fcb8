// The cost of the Shift-Ctrl commands at the far end of the largest
// document, each with its repaint, as the main loop runs them.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "console/console.h"
#include "editor/editor.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"
#include "bench/bench_document.h"

namespace {

constexpr unsigned LINES = 65000;


// The cursor on `line` in window row 11, the markers at [begin, end).
void placeAt(unsigned line, unsigned begin, unsigned end) {
    editor.lineNumber = static_cast<uint16_t>(line);
    editor.windowRow = 11;
    editor.blockBegin = static_cast<uint16_t>(begin);
    editor.blockEnd = static_cast<uint16_t>(end);
    placeCursor();
}

void command(uint8_t scan) { dispatchKey({scan, 0}, SHIFT_CTRL | SHIFT_LEFT); }

void BM_SetBlockBeginAndEnd(benchmark::State& state) {
    buildBenchDocument(LINES);
    placeAt(LINES - 10, 1, 1);
    for (auto _ : state) {
        command(SCAN_LETTER_B);
        command(SCAN_LETTER_K);
        benchmark::DoNotOptimize(screen.cells[12][0]);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SetBlockBeginAndEnd)->Unit(benchmark::kMicrosecond);

// Delete 1 line, then Insert 1 line in its place.
void BM_DeleteAndInsertLine(benchmark::State& state) {
    buildBenchDocument(LINES);
    placeAt(LINES - 10, 1, 1);
    for (auto _ : state) {
        command(SCAN_LETTER_Y);
        command(SCAN_LETTER_N);
        benchmark::DoNotOptimize(screen.cells[12][0]);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_DeleteAndInsertLine)->Unit(benchmark::kMicrosecond);

// Ten lines from near the top moved to near the end and back: relinking
// costs the same whatever the distance; the lookups and the repaint are what
// is measured.
void BM_MoveBlockDownAndBack(benchmark::State& state) {
    buildBenchDocument(LINES);
    const unsigned far = LINES - 10;
    for (auto _ : state) {
        placeAt(far, 100, 110);
        command(SCAN_LETTER_M);  // the block lands at [far - 10, far)
        placeAt(100, far - 10, far);
        command(SCAN_LETTER_M);  // and back at [100, 110)
        benchmark::DoNotOptimize(screen.cells[12][0]);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MoveBlockDownAndBack)->Unit(benchmark::kMicrosecond);

// Twenty lines copied near the end, then the copies deleted again.
void BM_CopyAndDeleteBlock(benchmark::State& state) {
    buildBenchDocument(LINES);
    const unsigned begin = LINES - 100, cursor = LINES - 50;
    for (auto _ : state) {
        placeAt(cursor, begin, begin + 20);
        command(SCAN_LETTER_O);
        command(SCAN_LETTER_D);
        benchmark::DoNotOptimize(screen.cells[12][0]);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CopyAndDeleteBlock)->Unit(benchmark::kMicrosecond);

// Delete Block of 60,000 lines undone, and redone, each with the repaint
// that follows. The block is deleted once, outside the timing; the other
// move of each pair runs outside the timing too.
void undoRedoDeletedBlock(benchmark::State& state, bool timeUndo) {
    constexpr unsigned BLOCK_LINES = 60000;
    buildBenchDocument(LINES);
    placeAt(LINES - 10, 1, BLOCK_LINES + 1);
    command(SCAN_LETTER_D);
    const KeyEvent backspace{SCAN_BACKSPACE, 0x00};
    bool bothWays = true;
    for (auto _ : state) {
        if (!timeUndo) state.PauseTiming();
        dispatchKey(backspace, SHIFT_ALT);
        bothWays = bothWays && editor.lineCount == LINES;
        if (!timeUndo) state.ResumeTiming();
        if (timeUndo) state.PauseTiming();
        dispatchKey(backspace, SHIFT_ALT | SHIFT_LEFT);
        bothWays = bothWays && editor.lineCount == LINES - BLOCK_LINES;
        if (timeUndo) state.ResumeTiming();
        benchmark::DoNotOptimize(screen.cells[12][0]);
    }
    if (!bothWays) state.SkipWithError("the block was not put back and deleted again");
}
void BM_UndoDeleteBlockOf60000Lines(benchmark::State& state) { undoRedoDeletedBlock(state, true); }
void BM_RedoDeleteBlockOf60000Lines(benchmark::State& state) { undoRedoDeletedBlock(state, false); }
BENCHMARK(BM_UndoDeleteBlockOf60000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoDeleteBlockOf60000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
