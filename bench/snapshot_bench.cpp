// The idle snapshot of a full pool: 7,281 lines of 255 characters, each in
// nine blocks, about 1.9 MB, written, flushed to disk and renamed into a
// state directory under /tmp: the pause a user could feel two seconds after
// the last key (about 10 ms on an ext4 disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "files/files.h"
#include "main_loop/main_loop.h"
#include "store/line_store.h"
#include "tests/support/editor_model.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr unsigned FULL_LINES = (MAX_POOL_BLOCKS - 2) / (1 + continuationBlocksFor(MAX_LINE_LENGTH));

void fillPoolWithLongLines() {
    startFreshEditor();
    std::vector<std::string> lines;
    for (unsigned n = 1; n <= FULL_LINES; ++n) lines.emplace_back(MAX_LINE_LENGTH, static_cast<char>('a' + n % 26));
    setDocument(lines);
}

void BM_SnapshotOfAFullPool(benchmark::State& state) {
    static ScratchDirectory stateHome;
    if (stateHome.path().empty() || setenv("XDG_STATE_HOME", stateHome.path().c_str(), 1) != 0)
        state.SkipWithError("no state directory");
    fillPoolWithLongLines();
    if (blocksAvailable() > continuationBlocksFor(MAX_LINE_LENGTH)) state.SkipWithError("the pool is not full");
    for (auto _ : state) {
        // A change since the last snapshot, as a key would make.
        locateLine(1);
        loadWorkingLine();
        storeWorkingLine();
        takeSnapshot();
    }
    std::vector<KeptCopy> written;
    if (!listKeptCopies(written) || written.size() != 1) state.SkipWithError("no snapshot was written");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FULL_LINES * (MAX_LINE_LENGTH + 2));
    removeSnapshot();
}
BENCHMARK(BM_SnapshotOfAFullPool)->Unit(benchmark::kMillisecond);

}  // namespace
