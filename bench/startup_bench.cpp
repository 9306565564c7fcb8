// The cost of the editor's start-up sequence on a fresh store and fresh host
// services: the window cleared, the first line linked, the path of the
// default file composed from the current directory (which lists every
// directory above it to find the names it shows), the fixed rows painted.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "host/dos.h"
#include "editor/editor.h"
#include "store/line_store.h"
#include "tests/support/key_script.h"

namespace {

void startFresh() { startFreshEditor(); }

// Where the benchmark binary was started, as the program would be.
void BM_StartEditor(benchmark::State& state) {
    for (auto _ : state) {
        startFresh();
        benchmark::DoNotOptimize(screen.cells[24][0]);
    }
}
BENCHMARK(BM_StartEditor);

// In a directory `depth` levels below a temporary one, each level holding
// `siblings` other entries: the path composed at start lists them all.
void BM_StartEditorDeep(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const int siblings = static_cast<int>(state.range(1));
    char base[] = "/tmp/qstart-XXXXXX";
    char saved[4096];
    if (!mkdtemp(base) || !getcwd(saved, sizeof saved)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string dir = base;
    for (int level = 0; level < depth; ++level) {
        for (int s = 0; s < siblings; ++s) mkdir((dir + "/entry" + std::to_string(s)).c_str(), 0700);
        dir += "/level" + std::to_string(level);
        mkdir(dir.c_str(), 0700);
    }
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("cannot enter the directory");
        return;
    }
    for (auto _ : state) {
        startFresh();
        benchmark::DoNotOptimize(screen.cells[24][0]);
    }
    if (chdir(saved) != 0) std::perror(saved);
    std::string remove = std::string("rm -rf ") + base;
    if (std::system(remove.c_str()) != 0) std::perror(remove.c_str());
    resetDosForTests();
}
BENCHMARK(BM_StartEditorDeep)->Args({1, 0})->Args({6, 0})->Args({6, 200});

}  // namespace
