// The renderer on its own: a full frame (first frame, resize) and the frame
// after one typed character, in both colour modes.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/terminal/renderer.h"

namespace {

// Every cell differs from its neighbours in character and, every few
// cells, in attribute: a worst case for the SGR and glyph output.
void fillBusyScreen() {
    resetScreen();
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c)
            screen.cells[r][c] = {static_cast<uint8_t>(r * SCREEN_COLS + c), static_cast<uint8_t>((r * 7 + c / 5) & 0x7F)};
}

void BM_RenderFullFrame(benchmark::State& state) {
    fillBusyScreen();
    RendererState renderer;
    initRenderer(renderer, state.range(0) != 0);
    std::string out;
    for (auto _ : state) {
        invalidateRenderer(renderer);
        out.clear();
        renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderFullFrame)->ArgName("truecolour")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RenderOneCell(benchmark::State& state) {
    fillBusyScreen();
    RendererState renderer;
    initRenderer(renderer, state.range(0) != 0);
    std::string out;
    renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, out);
    uint8_t ch = 'a';
    for (auto _ : state) {
        screen.cells[12][40].ch = ch;
        ch = ch == 'a' ? 'b' : 'a';
        setCursor(12, 41);
        out.clear();
        renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderOneCell)->ArgName("truecolour")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
