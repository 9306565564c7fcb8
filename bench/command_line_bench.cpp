// `quire FILE` on a megabyte of text, as far as the terminal: the command
// line read, the file judged before anything is shown (prepareEditor), the
// document loaded from those bytes (openStartFile), the last line reached
// with Ctrl-PgDn, and both frames rendered. The side-by-side figure of the
// same path, through a pseudo-terminal, is make bench-peers' open large→end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/console.h"
#include "console/terminal/renderer.h"
#include "host/dos.h"
#include "main_loop/command_line.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines of 10 to 120 characters with CR LF after each, as the side-by-side
// benchmark's large file has them.
std::string textOfAboutAMegabyte() {
    std::string text;
    uint32_t seed = 7;
    while (text.size() < 1000000) {
        seed = seed * 1664525u + 1013904223u;
        size_t length = 10 + (seed >> 8) % 111;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (i * 7 + seed) % 26));
        text += "\r\n";
    }
    return text;
}

void BM_OpenLargeFileFromCommandLine(benchmark::State& state) {
    ScratchDirectory scratch;
    if (scratch.path().empty() || !scratch.write("large.txt", textOfAboutAMegabyte())) {
        state.SkipWithError("no scratch file");
        return;
    }
    const char* argv[] = {"quire", "large.txt"};
    std::string frames;
    Clock::duration judging{}, loading{}, showing{};
    {
        WorkingDirectory entered(scratch.path());
        for (auto _ : state) {
            clearScript();
            resetScreen();
            resetLineStore();
            resetDosForTests();
            auto start = Clock::now();
            CommandLine line;
            if (!readCommandLine("quire", 2, argv, line) || !prepareEditor(line)) {
                state.SkipWithError("the file was refused");
                break;
            }
            auto judged = Clock::now();
            openStartFile(line);
            auto loaded = Clock::now();
            RendererState renderer;
            initRenderer(renderer, false);
            frames.clear();
            renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, frames);
            dispatchKey(KeyEvent{SCAN_CTRL_PGDN, 0}, 0);
            renderFrame(renderer, screen, SCREEN_ROWS, SCREEN_COLS, frames);
            benchmark::DoNotOptimize(frames.data());
            auto shown = Clock::now();
            judging += judged - start;
            loading += loaded - judged;
            showing += shown - loaded;
        }
    }
    resetDosForTests();
    state.counters["frame_bytes"] = static_cast<double>(frames.size());
    // Where the time goes: prepareEditor(), openStartFile(), the jump and
    // both frames; milliseconds per run.
    auto perRun = [&state](Clock::duration d) {
        return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count(), benchmark::Counter::kAvgIterations);
    };
    state.counters["judge_ms"] = perRun(judging);
    state.counters["load_ms"] = perRun(loading);
    state.counters["end_ms"] = perRun(showing);
}
BENCHMARK(BM_OpenLargeFileFromCommandLine)->Unit(benchmark::kMillisecond);

}  // namespace
