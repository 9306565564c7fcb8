// Loading and saving a 1 MB text file of CR LF lines of 10 to 120
// characters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "console/console.h"
#include "host/dos.h"
#include "editor/editor.h"
#include "main_loop/main_loop.h"
#include "files/files.h"
#include "store/line_store.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr const char* INPUT = "BENCH.TXT";
constexpr const char* OUTPUT = "BENCHOUT.TXT";

std::string megabyteOfLines() {
    std::mt19937 random(1);
    std::string text;
    while (text.size() < (1u << 20)) {
        if (!text.empty()) text += "\r\n";
        size_t length = 10 + random() % 111;
        for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(' ' + random() % 95));
    }
    return text;
}

// A started editor in a temporary directory holding the input file.
void prepare() {
    // Kept for the whole run and removed at its end.
    static ScratchDirectory scratch;
    static bool done = [] {
        if (scratch.path().empty() || chdir(scratch.path().c_str()) != 0) std::abort();
        if (!scratch.write(INPUT, megabyteOfLines())) std::abort();
        return true;
    }();
    (void)done;
    resetScreen();
    resetLineStore();
    resetDosForTests();
    startEditor();
}

bool load() {
    FileHandle handle = openFile(INPUT);
    if (handle == NO_FILE) return false;
    bool loaded = readDocument(handle);
    closeFile(handle);
    return loaded;
}

void BM_LoadMegabyteFile(benchmark::State& state) {
    prepare();
    for (auto _ : state)
        if (!load()) state.SkipWithError("load failed");
    state.counters["lines"] = editor.lineCount;
}
BENCHMARK(BM_LoadMegabyteFile)->Unit(benchmark::kMillisecond);

void BM_SaveMegabyteFile(benchmark::State& state) {
    prepare();
    if (!load()) state.SkipWithError("load failed");
    PathText path{};
    path.length = static_cast<uint8_t>(std::snprintf(reinterpret_cast<char*>(path.text), sizeof path.text, "%s", OUTPUT));
    for (auto _ : state)
        if (!saveDocument(path)) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveMegabyteFile)->Unit(benchmark::kMillisecond);

}  // namespace
