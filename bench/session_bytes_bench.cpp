// What reaches the terminal: the bytes of each frame of a scripted session
// (typing, paging, the menus, the Load dialog), per kind of key, in both
// colour modes. scripts/bench-peers.sh measures the same actions for ne and
// nano through a terminal emulator.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "tests/support/rendered_session.h"

namespace {

struct Tally {
    double frames = 0;
    double bytes = 0;
};

// Counter names: bytes per key of each kind.
constexpr std::array<const char*, SESSION_ACTIONS> COUNTERS = {
    "B/start", "B/typed", "B/PgDn", "B/PgUp", "B/F10", "B/menu_next", "B/menu_Esc", "B/F3", "B/F3_Down", "B/F3_Esc",
};

void BM_SessionBytes(benchmark::State& state) {
    std::array<Tally, SESSION_ACTIONS> tallies{};
    for (auto _ : state) {
        tallies = {};
        bool ran = runRenderedSession(state.range(0) != 0, [&tallies](SessionAction action, const std::string& bytes) {
            Tally& t = tallies[static_cast<size_t>(action)];
            t.frames += 1;
            t.bytes += static_cast<double>(bytes.size());
        });
        if (!ran) {
            state.SkipWithError("the session could not run");
            return;
        }
    }
    for (size_t a = 0; a < tallies.size(); ++a)
        if (tallies[a].frames > 0) state.counters[COUNTERS[a]] = tallies[a].bytes / tallies[a].frames;
}
BENCHMARK(BM_SessionBytes)->ArgName("truecolour")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
