#!/bin/bash
# quire side by side with the editors a user would otherwise pick, through a
# pseudo-terminal: ../shared/ptybench (read-only here) is built into the build
# tree, the peers are installed when missing, and one run of quire, ne, nano
# and the floor is reported as a Markdown table.
#
#   scripts/bench-peers.sh BUILD_DIR [extra ptybench run options ...]
#
# PTYBENCH_DIR names another copy of ptybench. The table goes to
# BUILD_DIR/bench-peers.md, every sample to BUILD_DIR/bench-peers.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: $0 BUILD_DIR [ptybench run options]}")
shift
ptybench_dir=$(realpath "${PTYBENCH_DIR:-../shared/ptybench}")
[[ -x "$build/quire" ]] || { echo "bench-peers: no $build/quire; run make build first" >&2; exit 1; }
[[ -f "$ptybench_dir/Makefile" ]] || { echo "bench-peers: no ptybench in $ptybench_dir (set PTYBENCH_DIR)" >&2; exit 1; }

# What ptybench needs to build, and the peers it runs.
needed=(g++ make pkg-config libvterm-dev nlohmann-json3-dev ne nano)
missing=()
for p in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        sh "$ptybench_dir/install-deps.sh" --peers
    else
        echo "bench-peers needs: ${missing[*]}; install them with:" >&2
        echo "  sudo sh $ptybench_dir/install-deps.sh --peers" >&2
        exit 1
    fi
fi

tool="$build/ptybench"
mkdir -p "$tool"
make -s -C "$ptybench_dir" B="$tool" >/dev/null

# quire's pool holds 1 to 1.9 MB of text: the large file is 1 MB for all.
"$tool/ptybench" run \
    --config "$ptybench_dir/profiles/peers.json" --config bench/ptybench-quire.json \
    --var quire="$build/quire" --editors quire,ne,nano,floor --baseline ne \
    --large-bytes 1000000 --md "$build/bench-peers.md" --json "$build/bench-peers.json" \
    "$@" 2>"$build/bench-peers.log"
