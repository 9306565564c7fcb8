// The Load dialog in a directory of 10,000 files: listing it (both searches,
// the entry blocks, the first paint), and paging through all of it, where
// every paint walks the list from its head.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr int FILES = 10000;
constexpr int DIRECTORIES = 20;

// A fresh editor whose current directory holds the files and directories.
void prepare() {
    // Kept for the whole run and removed at its end.
    static ScratchDirectory scratch;
    static bool done = [] {
        if (scratch.path().empty() || chdir(scratch.path().c_str()) != 0) std::abort();
        for (int i = 0; i < FILES; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%05d.TXT", i);
            FILE* f = std::fopen(name, "wb");
            if (!f || std::fclose(f) != 0) std::abort();
        }
        for (int i = 0; i < DIRECTORIES; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "D%02d", i);
            if (mkdir(name, 0755) != 0) std::abort();
        }
        return true;
    }();
    (void)done;
    startFreshEditor();
}

void runDialog(const std::vector<ScriptedKey>& keys) {
    scriptKeys(keys);
    runLoadDialog();
}

// F3 to the listed, painted directory, then Esc.
void BM_LoadDialogListsTenThousandEntries(benchmark::State& state) {
    prepare();
    const unsigned free = blocksAvailable();
    for (auto _ : state) runDialog({ESC_KEY});
    if (blocksAvailable() != free) state.SkipWithError("entry blocks were not given back");
    state.counters["entries"] = FILES + DIRECTORIES + 2;
}
BENCHMARK(BM_LoadDialogListsTenThousandEntries)->Unit(benchmark::kMillisecond);

// PgDn from the first entry to the last, then PgUp and PgDn at the end of
// the list, where each paint walks the most links. The listing is in the
// time once; per_key is the time divided by the keys.
void BM_LoadDialogPagesToTheEnd(benchmark::State& state) {
    prepare();
    constexpr int PAGES = (FILES + DIRECTORIES + 2) / 15 + 1;
    constexpr int AT_THE_END = 10000;
    std::vector<ScriptedKey> keys(PAGES, extended(SCAN_PGDN));
    for (int i = 0; i < AT_THE_END; ++i) keys.push_back(extended(i % 2 == 0 ? SCAN_PGUP : SCAN_PGDN));
    keys.push_back(ESC_KEY);
    for (auto _ : state) runDialog(keys);
    state.counters["per_key"] = benchmark::Counter(static_cast<double>(keys.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadDialogPagesToTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
