// Host file services: a 1 MB save and load in the pieces the editor uses,
// and one directory search over a few hundred entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos.h"
#include "tests/support/scratch_directory.h"

namespace {

// A fresh directory mapped to D: for the length of one benchmark.
struct ScratchDrive {
    ScratchDirectory scratch;
    // Initialised after scratch, whose path it copies, so the order of these two members matters.
    std::filesystem::path root = scratch.path();
    ScratchDrive() {
        // With no scratch directory there is nothing to map, and the run stops before any file is
        // touched.
        if (root.empty()) std::abort();
        resetDosForTests();
        mapDriveForTests('D', root.c_str());
        // Drives count from zero here, A: being 0, so 3 is the D: mapped above. File names without
        // a drive then land in the scratch directory.
        selectDrive(3);
    }
    // Runs before scratch is destroyed, so the mapping is dropped while its directory still
    // exists.
    ~ScratchDrive() { resetDosForTests(); }
};

constexpr size_t LINE_LENGTH = 60;
// Each line carries two more bytes for CR LF: 1,048,576 / 62 gives 16,912 whole lines, or
// 1,048,544 bytes.
constexpr size_t MEGABYTE_LINES = (1 << 20) / (LINE_LENGTH + 2);

void BM_Save1MB(benchmark::State& state) {
    ScratchDrive drive;
    std::vector<uint8_t> line(LINE_LENGTH, 'x');
    line.push_back('\r');
    line.push_back('\n');
    for (auto _ : state) {
        FileHandle h = createFile("document.txt");
        // One call for each line, so the per-call cost is part of the figure, as is the commit
        // below.
        for (size_t i = 0; i < MEGABYTE_LINES; ++i) writeFile(h, line.data(), static_cast<int>(line.size()));
        if (!commitFile(h)) state.SkipWithError("save failed");
        closeFile(h);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MEGABYTE_LINES * line.size()));
}
BENCHMARK(BM_Save1MB)->Unit(benchmark::kMillisecond);

void BM_Load1MB(benchmark::State& state) {
    ScratchDrive drive;
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before the first openFile().
    std::ofstream(drive.root / "document.txt") << std::string(1 << 20, 'y');
    uint8_t buffer[2048];
    for (auto _ : state) {
        FileHandle h = openFile("document.txt");
        while (readFile(h, buffer, sizeof buffer) > 0) {
        }
        closeFile(h);
    }
}
BENCHMARK(BM_Load1MB)->Unit(benchmark::kMillisecond);

void BM_SearchDirectory(benchmark::State& state) {
    ScratchDrive drive;
    // Each step makes one file and one directory, so an argument of 300 gives 600 entries.
    for (int i = 0; i < state.range(0); ++i) {
        std::ofstream(drive.root / ("file number " + std::to_string(i) + ".txt")) << "x";
        std::filesystem::create_directory(drive.root / ("dir" + std::to_string(i)));
    }
    for (auto _ : state) {
        int found = 0;
        for (bool ok = findFirst("*.*", 0x1F); ok; ok = findNext()) ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchDirectory)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
