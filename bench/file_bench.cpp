// Loading and saving a 1 MB text file of CR LF lines of 10 to 120
// characters; the same as UTF-8 text, with any of the upper half of code
// page 437 in every eighth character, or an accented letter in every 25th;
// starting on the file from the command line; and a save held against its
// floor: the same bytes in one write, with the same flushes and rename.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "host/dos.h"
#include "editor/editor.h"
#include "main_loop/command_line.h"
#include "main_loop/main_loop.h"
#include "files/files.h"
#include "store/line_store.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr const char* INPUT = "BENCH.TXT";
constexpr const char* UTF8_INPUT = "BENCHU8.TXT";
constexpr const char* LATIN_INPUT = "BENCHLAT.TXT";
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

// About a megabyte of UTF-8 text: the lines above with one character in
// `every` taken from the upper half of code page 437 (two or three bytes),
// or from its accented letters alone (two), as a European text has them.
std::string megabyteOfUtf8(unsigned every, bool lettersOnly) {
    static constexpr auto LETTERS = cp437<"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáíóúñÑ">();
    std::mt19937 random(2);
    std::string text;
    while (text.size() < (1u << 20)) {
        if (!text.empty()) text += "\r\n";
        size_t length = 10 + random() % 111;
        for (size_t i = 0; i < length; ++i) {
            uint8_t b = static_cast<uint8_t>(' ' + random() % 95);
            if (random() % every == 0) b = lettersOnly ? LETTERS[random() % LETTERS.size()] : 0x80 + random() % 128;
            text.append(CP437_TEXT_UTF8[b].bytes, CP437_TEXT_UTF8[b].length);
        }
    }
    return text;
}

// The directory of the input files, made once for the whole run.
ScratchDirectory& scratch() {
    static ScratchDirectory directory;
    static bool made = [] {
        if (directory.path().empty() || chdir(directory.path().c_str()) != 0) std::abort();
        if (!directory.write(INPUT, megabyteOfLines()) || !directory.write(UTF8_INPUT, megabyteOfUtf8(8, false)) ||
            !directory.write(LATIN_INPUT, megabyteOfUtf8(25, true)))
            std::abort();
        return true;
    }();
    (void)made;
    return directory;
}

// A started editor in a temporary directory holding the input files, that
// reads them as `encoding`.
void prepare(TextEncoding encoding = TextEncoding::Cp437) {
    (void)scratch();
    resetScreen();
    resetLineStore();
    resetDosForTests();
    runFormat = DocumentFormat{encoding, false};
    startEditor();
}

bool load(const char* name = INPUT) {
    FileHandle handle = openFile(name);
    if (handle == NO_FILE) return false;
    bool loaded = readDocument(handle);
    closeFile(handle);
    return loaded;
}

// Loads `name` again and again, read as `encoding`.
void BM_LoadMegabyte(benchmark::State& state, TextEncoding encoding, const char* name) {
    prepare(encoding);
    for (auto _ : state)
        if (!load(name)) state.SkipWithError("load failed");
    state.counters["lines"] = editor.lineCount;
    runFormat = DocumentFormat{};
}
BENCHMARK_CAPTURE(BM_LoadMegabyte, File, TextEncoding::Cp437, INPUT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMegabyte, Utf8File, TextEncoding::Utf8, UTF8_INPUT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMegabyte, LatinUtf8File, TextEncoding::Utf8, LATIN_INPUT)->Unit(benchmark::kMillisecond);

// `quire BENCH.TXT` from its command line to the document shown: the
// file's checks and its load.
void BM_StartOnMegabyteFile(benchmark::State& state) {
    prepare();
    const char* args[] = {"quire", INPUT};
    for (auto _ : state) {
        CommandLine line;
        if (!readCommandLine("quire", 2, args, line) || !prepareEditor(line)) state.SkipWithError("refused");
        openStartFile(line);
        resetDosForTests();
        if (chdir(scratch().path().c_str()) != 0) state.SkipWithError("the directory went");
    }
    state.counters["lines"] = editor.lineCount;
}
BENCHMARK(BM_StartOnMegabyteFile)->Unit(benchmark::kMillisecond);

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

namespace {

// What a save cannot do without: the bytes it writes, in one write to a new
// file beside the target, flushed, renamed over the target, the directory
// flushed. Timed turn about with a save of the same document, so that both
// meet the same machine; the time is the save's, and one_write_ms and
// ratio say how it stands against the floor.
bool writeOnce(const std::string& bytes, const std::string& temporary, const std::string& target) {
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    ok = fd >= 0 && close(fd) == 0 && ok && rename(temporary.c_str(), target.c_str()) == 0;
    int dir = open(scratch().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir >= 0 && fsync(dir) == 0 && close(dir) == 0 && ok;
}

std::string siblingName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d", i);
    return name;
}

// With `siblings` other files beside the document: a save does not read
// its directory in proportion to them.
void BM_SaveAgainstOneWrite(benchmark::State& state) {
    const int siblings = static_cast<int>(state.range(0));
    for (int i = 0; i < siblings; ++i)
        if (!scratch().write(siblingName(i), "")) state.SkipWithError("no sibling");
    prepare();
    if (!load()) state.SkipWithError("load failed");
    PathText path{};
    path.length = static_cast<uint8_t>(std::snprintf(reinterpret_cast<char*>(path.text), sizeof path.text, "%s", OUTPUT));
    if (!saveDocument(path)) state.SkipWithError("save failed");
    const std::string bytes = scratch().read(OUTPUT);
    const std::string target = scratch().hostPath("ONCE.TXT");
    const std::string temporary = scratch().hostPath(".once");
    using Clock = std::chrono::steady_clock;
    double saving = 0, once = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (!saveDocument(path)) state.SkipWithError("save failed");
        Clock::time_point saved = Clock::now();
        if (!writeOnce(bytes, temporary, target)) state.SkipWithError("the write failed");
        Clock::time_point written = Clock::now();
        saving += std::chrono::duration<double>(saved - start).count();
        once += std::chrono::duration<double>(written - saved).count();
        state.SetIterationTime(std::chrono::duration<double>(saved - start).count());
    }
    state.counters["one_write_ms"] = benchmark::Counter(1000 * once / static_cast<double>(state.iterations()));
    state.counters["ratio"] = once > 0 ? saving / once : 0;
    for (int i = 0; i < siblings; ++i) (void)unlink(scratch().hostPath(siblingName(i)).c_str());
}
BENCHMARK(BM_SaveAgainstOneWrite)->ArgName("siblings")->Arg(0)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
