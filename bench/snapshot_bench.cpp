// The snapshot: of a full pool (7,281 lines of 255 characters, each in
// nine blocks, about 1.9 MB), written, flushed to disk and renamed into a
// state directory under /tmp; and, while typing, a key together with the
// snapshot that falls due with it, which is what a key meets once every two
// seconds of steady typing (against BM_TypeCharacterAtEnd, the key alone).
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
#include "bench/bench_document.h"

namespace {

constexpr unsigned FULL_LINES = (MAX_POOL_BLOCKS - 2) / (1 + continuationBlocksFor(MAX_LINE_LENGTH));

void fillPoolWithLongLines() {
    startFreshEditor();
    std::vector<std::string> lines;
    for (unsigned n = 1; n <= FULL_LINES; ++n) lines.emplace_back(MAX_LINE_LENGTH, static_cast<char>('a' + n % 26));
    setDocument(lines);
}

bool privateStateDirectory() {
    static ScratchDirectory stateHome;
    return !stateHome.path().empty() && setenv("XDG_STATE_HOME", stateHome.path().c_str(), 1) == 0;
}

void BM_SnapshotOfAFullPool(benchmark::State& state) {
    if (!privateStateDirectory()) state.SkipWithError("no state directory");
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

// A character typed at the end of the last line of `lines` short lines, and
// the snapshot it makes due, as the console runs it before the next key.
void BM_KeyWithItsSnapshot(benchmark::State& state) {
    if (!privateStateDirectory()) state.SkipWithError("no state directory");
    const auto lines = static_cast<unsigned>(state.range(0));
    buildBenchDocument(lines);
    editor.insertMode = true;
    editor.lineNumber = static_cast<uint16_t>(lines);
    editor.windowRow = static_cast<uint8_t>(lines < WINDOW_ROWS ? lines + 1 : WINDOW_ROWS);
    dispatchKey({SCAN_END, 0}, 0);
    const unsigned startColumn = editor.column;
    for (auto _ : state) {
        dispatchKey({0x1E, 'a'}, 0);
        takeSnapshot();
        if (editor.column >= startColumn + 200) {
            state.PauseTiming();
            for (unsigned i = 0; i < 200; ++i) dispatchKey({SCAN_BACKSPACE, 0x08}, 0);
            state.ResumeTiming();
        }
    }
    std::vector<KeptCopy> written;
    if (!listKeptCopies(written) || written.size() != 1) state.SkipWithError("no snapshot was written");
    state.SetItemsProcessed(state.iterations());
    removeSnapshot();
}
BENCHMARK(BM_KeyWithItsSnapshot)->Arg(10)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace
