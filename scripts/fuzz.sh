#!/bin/bash
# Builds every fuzz/*.cpp as a libFuzzer program (clang, with AddressSanitizer
# and UBSan) in build-fuzz/ and runs each for a while.
#
#   scripts/fuzz.sh [seconds per target] [target ...]
#
# The time is 60 s unless given here or in FUZZ_SECONDS (make fuzz
# FUZZ_SECONDS=600 passes it through the environment).
# Targets are named by their file (key_stream, read_document, ...); all of
# them when none is named. Each keeps its corpus in build-fuzz/corpus/<name>/
# across runs; a crashing input is written to build-fuzz/crashes/<name>/ and
# the script goes on with the next target, then fails at the end. Replay one
# with: build-fuzz/fuzz_<name> build-fuzz/crashes/<name>/crash-...
set -uo pipefail

cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
build=${FUZZ_BUILD:-build-fuzz}
mkdir -p "$build"
# Absolute: targets that write files run in temporary directories of their own.
build=$(cd "$build" && pwd)
jobs=${JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is needed (Debian: apt-get install clang)" >&2
    exit 1
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh [seconds per target] [target ...]" >&2
    exit 2
fi

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIRE_LIBFUZZER=ON -DQUIRE_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" || exit 1

failed=()
for name in "${targets[@]}"; do
    corpus="$build/corpus/$name"
    crashes="$build/crashes/$name"
    mkdir -p "$corpus" "$crashes"
    echo "== $name: $seconds s"
    if ! "$build/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" 2>"$build/$name.log"; then
        failed+=("$name")
        echo "fuzz.sh: $name failed; see $build/$name.log and $crashes/" >&2
        tail -n 30 "$build/$name.log" >&2
    else
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done' "$build/$name.log"
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz.sh: failures in: ${failed[*]}" >&2
    exit 1
fi
