#!/bin/bash
# quire side by side with the editors a user would otherwise pick, through a
# pseudo-terminal: ../shared/ptybench (read-only here) is built into the build
# tree, the peers are installed when missing, and one run of quire, ne, nano
# and the floor is reported as Markdown tables: ptybench's own, then the
# figures read against the floor, with quire's F3 route beside its command
# line.
#
#   scripts/bench-peers.sh BUILD_DIR [extra ptybench run options ...]
#
# PTYBENCH_DIR names another copy of ptybench (by default ../shared/ptybench
# beside the checkout, or beside the folder of worktrees). The tables go to
# BUILD_DIR/bench-peers.md, every sample to BUILD_DIR/bench-peers.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: $0 BUILD_DIR [ptybench run options]}")
shift
if [[ -z "${PTYBENCH_DIR:-}" ]]; then
    PTYBENCH_DIR=../shared/ptybench
    [[ -d $PTYBENCH_DIR || ! -d ../../shared/ptybench ]] || PTYBENCH_DIR=../../shared/ptybench
fi
ptybench_dir=$(realpath -m "$PTYBENCH_DIR")
[[ -x "$build/quire" ]] || { echo "bench-peers: no $build/quire; run make build first" >&2; exit 1; }
[[ -f "$ptybench_dir/Makefile" ]] || { echo "bench-peers: no ptybench in $ptybench_dir (set PTYBENCH_DIR)" >&2; exit 1; }

# What ptybench needs to build, and the peers it runs.
needed=(g++ make pkg-config libvterm-dev nlohmann-json3-dev ne nano jq)
missing=()
for p in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        sh "$ptybench_dir/install-deps.sh" --peers
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q jq
    else
        echo "bench-peers needs: ${missing[*]}; install them with:" >&2
        echo "  sudo sh $ptybench_dir/install-deps.sh --peers && sudo apt-get install jq" >&2
        exit 1
    fi
fi

tool="$build/ptybench"
mkdir -p "$tool"
make -s -C "$ptybench_dir" B="$tool" >/dev/null

# quire's pool holds 1 to 1.9 MB of text: the large file is 1 MB for all.
# The shared scenarios name the file on the command line; large_dialog is
# quire's F3 route to the same file (the peers have none and skip it).
# The data folder is the build tree's, not /tmp's: quire names the folder
# it starts in by a short alias, worked out from the folder above, and the
# figures must not depend on how many folders other programs left in /tmp.
status=0
"$tool/ptybench" run \
    --config "$ptybench_dir/profiles/peers.json" --config bench/ptybench-quire.json \
    --var quire="$build/quire" --editors quire,ne,nano,floor --baseline ne \
    --scenarios startup,small,large,large_dialog --data "$tool/ptybench-data" \
    --large-bytes 1000000 --md "$build/bench-peers.md" --json "$build/bench-peers.json" \
    "$@" 2>"$build/bench-peers.log" || status=$?

# Medians against the floor's (and ne's, for opening the large file).
[[ -f "$build/bench-peers.json" ]] || exit $status
against_floor=$(jq -r '
    def m(e; s; k): .summary[e][s][k].median // null;
    def f(x; d): if x == null then "–"
                 else (x * pow(10; d) | round) as $n | pow(10; d) as $p
                      | "\(($n / $p) | floor).\(($p + $n % $p) | tostring | .[1:])" end;
    def r(x; y): if x == null or y == null or y == 0 then "–" else f(x / y; 2) end;
    . as $all
    | (.meta.editors) as $eds
    | [ ($eds[] as $e | {name: $e, start: $all | m($e; "startup"; "startup_ms"),
                   key: $all | m($e; "small"; "key_small_ms"),
                   open: $all | m($e; "large"; "open_large_ms")}),
        (select(.summary.quire.large_dialog) | {name: "quire, F3", start: null, key: null,
                   open: $all | m("quire"; "large_dialog"; "open_large_dialog_ms")}) ] as $rows
    | ($all | m("floor"; "startup"; "startup_ms")) as $fs
    | ($all | m("floor"; "small"; "key_small_ms")) as $fk
    | ($all | m("floor"; "large"; "open_large_ms")) as $fo
    | ($all | m("ne"; "large"; "open_large_ms")) as $no
    | "| editor | start→ready ms | × floor | key@small p50 ms | × floor | open large→end ms | × floor | × ne |",
      "|---|---:|---:|---:|---:|---:|---:|---:|",
      ($rows[] | "| \(.name) | \(f(.start; 1)) | \(r(.start; $fs)) | \(f(.key; 2)) | \(r(.key; $fk)) | \(f(.open; 1)) | \(r(.open; $fo)) | \(r(.open; $no)) |")
    ' "$build/bench-peers.json")
{
    echo
    echo "Against the floor (open large→end: the file named on the command line; quire, F3: opened through its file list):"
    echo
    echo "$against_floor"
} | tee -a "$build/bench-peers.md"

# Bytes to the terminal for one key of each kind, read from ptybench's trace
# of one session per editor on the large file (its screen command sends each
# key once the screen has been quiet for 150 ms). A line the harness writes
# right after output is the emulator answering a query, not a key.
session_keys() {  # EDITOR: "kind<TAB>keys" lines, in the order sent
    local c i
    for c in a b c d e f g h i j; do printf 'typed\t%s\n' "$c"; done
    for i in 1 2 3 4 5; do printf 'page\t<PgDn>\n'; done
    case $1 in
        quire) printf 'menu\t<F10>\nclose\t<Esc>\ndialog\t<F3>\n' ;;
        ne) printf 'menu\t<F1>\nclose\t<F1>\ndialog\t<C-o>\n' ;;
        nano) printf 'dialog\t<C-r><C-t>\n' ;;  # no menus; ^T lists the files
    esac
}
bytes_row() {  # EDITOR
    local editor=$1 trace="$tool/bytes-$1.trace" kinds=() sends=() kind keys
    while IFS=$'\t' read -r kind keys; do
        kinds+=("$kind")
        sends+=(--send "$keys")
    done < <(session_keys "$editor")
    "$tool/ptybench" screen --config "$ptybench_dir/profiles/peers.json" --config bench/ptybench-quire.json \
        --var quire="$build/quire" --editor "$editor" --file large --large-bytes 1000000 --settle-ms 150 \
        --data "$tool/ptybench-data" --trace "$trace" "${sends[@]}" >/dev/null 2>&1 || true
    LC_ALL=C awk -v editor="$editor" -v kinds="${kinds[*]}" '
        function median(kind,    n, i, j, v, x) {
            n = 0
            for (i = 1; i <= keys; ++i) if (kind_of[i] == kind) v[++n] = bytes[i] + 0
            if (n == 0) return "–"
            for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        BEGIN { keys = split(kinds, kind_of, " ") }
        $2 == "->" { if (last != "" && $1 - last >= 100) ++key; next }
        $2 == "<-" {
            last = $1
            if (key > 0 && key <= keys) {
                line = $0
                sub(/^ *[0-9.]+ <- /, "", line)
                gsub(/\\e|\\x[0-9a-f][0-9a-f]/, "E", line)
                bytes[key] += length(line)
            }
        }
        END {
            if (key < keys) { print "| " editor " | session cut short after " key " of " keys " keys | | | |"; exit }
            print "| " editor " | " median("typed") " | " median("page") " | " median("menu") " | " median("dialog") " |"
        }' "$trace"
}
{
    echo
    echo "Bytes to the terminal (medians; the large file named on the command line, 80×25, TERM=xterm-256color):"
    echo
    echo "| editor | typed character | page key | menu opening | file list opening |"
    echo "|---|---:|---:|---:|---:|"
    for editor in quire ne nano; do bytes_row "$editor"; done
} | tee -a "$build/bench-peers.md"
exit $status
