#!/bin/bash
# Time from starting the real program in an 80×25 tmux pane to its first
# frame (the start-up screen's window) being on the pane, over several runs.
# tmux's own latency and the polling are measured alone first, with a
# program that prints the same marker at once.
#
#   bench/startup.sh path/to/quire [runs, default 20]
set -uo pipefail

quire=$(realpath "${1:?usage: $0 path/to/quire [runs]}")
runs=${2:-20}
socket="quire-startup-$$"
dir=$(mktemp -d "${TMPDIR:-/tmp}/quire-startup.XXXXXX")
tm() { tmux -L "$socket" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$dir"' EXIT

command -v tmux >/dev/null || { echo "startup.sh: needs tmux" >&2; exit 1; }
tm -f /dev/null new-session -d -x 80 -y 25 -c "$dir" "sleep 1000"
tm set -g status off
tm set -s escape-time 0
tm set -g remain-on-exit on

now_us() { echo $(($(date +%s%N) / 1000)); }

# Median, min and max microseconds from starting `command` to the marker
# text on the pane.
measure() {
    local command=$1 times=() i start deadline
    for ((i = 0; i < runs; ++i)); do
        # A blank pane first, so that the last run's screen cannot count.
        tm respawn-pane -k -c "$dir" "sleep 1000"
        while tm capture-pane -p | grep -qF 'Top of File'; do :; done
        start=$(now_us)
        tm respawn-pane -k -c "$dir" "$command"
        deadline=$((start + 10000000))
        until tm capture-pane -p | grep -qF 'Top of File'; do
            (($(now_us) > deadline)) && { echo "startup.sh: no start-up screen within 10 s" >&2; exit 1; }
        done
        times+=($(($(now_us) - start)))
    done
    local sorted=($(printf '%s\n' "${times[@]}" | sort -n))
    local count=${#sorted[@]}
    echo "median ${sorted[count / 2]} µs, min ${sorted[0]} µs, max ${sorted[count - 1]} µs"
}

# What tmux and the polling cost alone: a program that prints the marker at
# once.
echo "tmux and polling alone:  $(measure "printf '===== Top of File ======'; sleep 1000")"
echo "quire to its first frame: $(measure "env TERM=screen LANG=C.UTF-8 '$quire'")"
echo "($runs runs each)"
