// The cost of the editor's start-up sequence on a fresh store and fresh host
// services: the window cleared, the first line linked, the path of the
// default file composed from the current directory (which reads a
// directory above only where a name in it needs an alias), the fixed rows
// painted.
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
#include "tests/support/scratch_directory.h"

namespace {

void startFresh() { startFreshEditor(); }

// Times start-up with `dir` as the working directory, then forgets the
// names worked out there.
void timeStartsIn(benchmark::State& state, const std::string& dir) {
    {
        WorkingDirectory entered(dir);
        for (auto _ : state) {
            startFresh();
            benchmark::DoNotOptimize(screen.cells[24][0]);
        }
    }
    resetDosForTests();
}

// Where the benchmark binary was started, as the program would be.
void BM_StartEditor(benchmark::State& state) {
    for (auto _ : state) {
        startFresh();
        benchmark::DoNotOptimize(screen.cells[24][0]);
    }
}
BENCHMARK(BM_StartEditor);

// In a directory `depth` levels below a temporary one, each level holding
// `siblings` other entries, all with names of their own: none is read.
void BM_StartEditorDeep(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const int siblings = static_cast<int>(state.range(1));
    ScratchDirectory base;
    if (base.path().empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string dir = base.path();
    for (int level = 0; level < depth; ++level) {
        for (int s = 0; s < siblings; ++s) mkdir((dir + "/entry" + std::to_string(s)).c_str(), 0700);
        dir += "/level" + std::to_string(level);
        mkdir(dir.c_str(), 0700);
    }
    timeStartsIn(state, dir);
}
BENCHMARK(BM_StartEditorDeep)->Args({1, 0})->Args({6, 0})->Args({6, 200});

// In a directory whose name needs an alias, beside `siblings` others whose
// names begin alike and come before it (a /tmp full of test folders): the
// name line works out the aliases of those before it.
void BM_StartEditorBesideLongNames(benchmark::State& state) {
    const int siblings = static_cast<int>(state.range(0));
    ScratchDirectory base;
    if (base.path().empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    for (int s = 0; s < siblings; ++s) mkdir((base.path() / ("a-test-folder-" + std::to_string(s))).c_str(), 0700);
    std::string dir = base.path() / "ptybench-data";
    mkdir(dir.c_str(), 0700);
    timeStartsIn(state, dir);
}
BENCHMARK(BM_StartEditorBesideLongNames)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
