#!/bin/bash
# Typing, splitting and joining lines, paging through 100 lines and scrolling
# a 200-character line sideways, in a real terminal: the built editor runs in
# a detached 80x25 tmux session and the screen is read back with
# capture-pane. Every check polls the screen until it matches or a deadline
# passes.
set -euo pipefail

quire=${1:?usage: editing_test.sh path/to/quire}
quire=$(realpath "$quire")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

socket="quire-editing-$$"
work=$(mktemp -d)
# The editor's snapshots stay in the scratch directory, not the user's state.
export XDG_STATE_HOME="$work/state"
tmx() { tmux -L "$socket" "$@"; }
# The editor gets a hang-up when the server goes and writes its recovery
# file in the directory on the way out: the directory goes once it has ended.
cleanup() {
    local pid
    pid=$(tmx display -p -t editor '#{pane_pid}' 2>/dev/null) || pid=""
    tmx kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"  # tmux leaves it behind
    if [[ -n "$pid" ]]; then
        for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

screen_now() { tmx capture-pane -t editor -p; }
row() { screen_now | sed -n "$(($1 + 1))p"; }

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    screen_now
    exit 1
}

# wait_row ROW TEXT: screen row ROW (0-24) starts with TEXT.
wait_row() {
    local r=$1 text=$2 line
    for _ in $(seq 1 400); do
        line=$(row "$r")
        [[ "$line" == "$text"* ]] && return 0
        sleep 0.05
    done
    fail "row $r should start with '$text' but is '$line'"
}

# wait_status LINES LINE COL: the numbers on the status line.
wait_status() {
    local want line
    # capture-pane drops the blanks at the end of a row.
    want=$(printf 'Total %-5s │ Line %-5s Col %s' "$1" "$2" "$3")
    for _ in $(seq 1 400); do
        line=$(row 23)
        [[ "${line#*║ }" == "$want" ]] && return 0
        sleep 0.05
    done
    fail "status line should show '$want' but is '$line'"
}

# wait_cursor ROW COL: where the terminal's cursor stands.
wait_cursor() {
    local at
    for _ in $(seq 1 400); do
        at=$(tmx display-message -t editor -p '#{cursor_y} #{cursor_x}')
        [[ "$at" == "$1 $2" ]] && return 0
        sleep 0.05
    done
    fail "cursor should be at $1 $2 but is at $at"
}

keys() { tmx send-keys -t editor "$@"; }
text() { tmx send-keys -t editor -l "$1"; }

cd "$work"
tmx new-session -d -s editor -x 80 -y 25 "$quire"
wait_row 2 "===== Top of File ======"
wait_row 4 "==== Bottom of File ===="
wait_cursor 3 0

# Overwrite mode at start; Ins shows the indicator.
bars() { printf '═%.0s' $(seq 1 "$1"); }
wait_row 1 "$(bars 35)╡ Editor ╞$(bars 35)"
keys IC
wait_row 1 "$(bars 35)╡ Editor ╞$(bars 29)Insert"

# Three lines typed.
text "alpha beta"; keys Enter
text "gamma"; keys Enter
text "delta"
wait_row 3 "alpha beta"
wait_row 4 "gamma"
wait_row 5 "delta"
wait_row 6 "==== Bottom of File ===="
wait_status 3 3 6
wait_cursor 5 5

# Split line 1 before " beta": the tail goes to a new line 2.
keys Up Up Home Right Right Right Right Right Enter
wait_row 4 " beta"
wait_row 5 "gamma"
wait_status 4 2 1
wait_cursor 4 0
[[ $(row 3) == "alpha" ]] || fail "line 1 should be exactly 'alpha'"

# Join it back: Del at the end of line 1.
keys Up End DC
wait_row 3 "alpha beta"
wait_row 4 "gamma"
wait_status 3 1 6
# Backspace and Del inside a line.
keys BSpace
wait_row 3 "alph beta"
keys Home DC
wait_row 3 "lph beta"
wait_status 3 1 1

# Lines 4 … 100, typed at the end of the document.
keys C-NPage End
wait_status 3 3 6
lines=""
for n in $(seq 4 100); do lines+=$'\r'"line $n"; done
text "$lines"
wait_status 100 100 9
wait_row 22 "line 100"
wait_row 2 "line 80"
wait_cursor 22 8

# Paging.
keys C-PPage
wait_status 100 1 9
wait_row 2 "===== Top of File ======"
wait_row 3 "lph beta"
wait_cursor 3 8
keys NPage
wait_status 100 21 9
wait_row 2 "line 20"
wait_row 3 "line 21"
keys NPage NPage
wait_status 100 61 9
wait_row 3 "line 61"
keys PPage
wait_status 100 41 9
wait_row 3 "line 41"
keys Down Down Down
wait_cursor 6 8
keys NPage NPage
wait_status 100 84 9
wait_row 6 "line 84"
keys NPage
wait_status 100 100 9
wait_row 2 "line 100"
wait_row 3 "==== Bottom of File ===="
wait_cursor 2 8
keys C-NPage
wait_row 21 "line 100"
wait_row 22 "==== Bottom of File ===="
wait_cursor 21 8

# A 200-character line scrolls sideways.
long=""
for c in a b c d e f g h i j k l m n o p q r s t; do long+=$(printf "$c%.0s" $(seq 1 10)); done
keys End Enter
text "$long"
wait_status 101 101 201
wait_row 22 "${long:121:79}"
wait_cursor 22 79
wait_row 21 "" # the short line above is scrolled out of view
[[ $(row 21) == "" ]] || fail "line 100 should be out of view"
keys Home
wait_status 101 101 1
wait_row 22 "${long:0:80}"
wait_row 21 "line 100"
wait_cursor 22 0
for _ in $(seq 1 80); do keys Right; done
wait_status 101 101 81
wait_row 22 "${long:1:80}"
wait_cursor 22 79
for _ in $(seq 1 80); do keys Left; done
wait_status 101 101 1
wait_row 22 "${long:0:80}"
wait_cursor 22 0
keys End
wait_row 22 "${long:121:79}"
keys Up
wait_status 101 100 201
wait_cursor 21 79

echo "1 passed, 0 failed"
