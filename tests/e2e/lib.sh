# Helpers for end-to-end tests: the built quire in a real terminal.
#
# Source this from a test script run as `bash test.sh path/to/quire`. Each
# script gets a private tmux server (its own socket), a scratch directory and
# a cleanup trap; every wait polls the screen against a deadline instead of
# sleeping a fixed time.

set -uo pipefail

QUIRE=$(realpath "${1:?usage: $0 path/to/quire}")
E2E_NAME=$(basename "$0" .sh)
E2E_SOCKET="quire-e2e-$$"
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/$E2E_NAME.XXXXXX")
E2E_TIMEOUT=${E2E_TIMEOUT:-15}   # seconds any one wait may take
E2E_FAILURES=0
E2E_CHECKS=0
E2E_CLEANUP=()
# An editor the script starts outside the tmux shell (in an X terminal, in
# its own window) keeps its snapshots here, not in the user's state.
export XDG_STATE_HOME="$E2E_DIR/state"

# Every process the script started, however deep, by id. Taken before
# anything is stopped: a program whose parent has gone is handed to init and
# no longer shows as ours (script(1) and the editor in it, once their X
# terminal is killed).
e2e_descendants() {
    local -A children=()
    local pid ppid
    while read -r pid ppid; do children[$ppid]+=" $pid"; done < <(ps -e -o pid=,ppid=)
    local queue=("$$") found=()
    while ((${#queue[@]} > 0)); do
        for pid in ${children[${queue[0]}]:-}; do found+=("$pid"); queue+=("$pid"); done
        queue=("${queue[@]:1}")
    done
    echo "${found[@]}"
}

# Processes of this script whoever their parent is now: those working in
# the scratch directory (the panes' shells and what they ran) and those that
# inherited its XDG_STATE_HOME (what an X terminal ran, after the terminal
# was closed).
e2e_in_scratch() {
    local proc pid
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        [[ "$(readlink "$proc/cwd" 2>/dev/null)" == "$E2E_DIR"* ]] && echo "$pid"
    done
    grep -lzxF "XDG_STATE_HOME=$XDG_STATE_HOME" /proc/[0-9]*/environ 2>/dev/null |
        sed 's|^/proc/\([0-9]*\)/environ$|\1|' | grep -vx -e "$$" -e "$BASHPID"
}

# Running, not just a zombie that nobody has reaped yet.
e2e_alive() {
    local state
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ ${state:0:1} != Z ]]
}

# Waits up to 10 s for the processes to end, after a SIGTERM if the first
# argument is TERM; what is still running then gets SIGKILL.
# e2e_end [TERM|""] PID...
e2e_end() {
    local term=$1 pid deadline=$((SECONDS + 10))
    shift
    if [[ $term == TERM ]]; then
        for pid in "$@"; do e2e_alive "$pid" && kill "$pid" 2>/dev/null; done
    fi
    for pid in "$@"; do
        while e2e_alive "$pid" && ((SECONDS < deadline)); do sleep 0.05; done
    done
    for pid in "$@"; do e2e_alive "$pid" && kill -KILL "$pid" 2>/dev/null; done
    return 0
}

# Ends everything the script started, passing or failing, then removes the
# scratch directory. What runs in the panes gets a hang-up when the tmux
# server goes, and an editor writes its recovery file on the way out: the
# test's own clean-ups (its servers, its other folders) come once those have
# ended, and then whatever is left gets SIGTERM, as a stand-in for the
# hang-up that an editor in an X terminal never gets.
e2e_cleanup() {
    local c pid started panes=()
    started=($(e2e_descendants) $(e2e_in_scratch))
    [[ -n "${E2E_WATCHDOG:-}" ]] && kill "$E2E_WATCHDOG" 2>/dev/null
    for pid in $(tmux -L "$E2E_SOCKET" list-panes -a -F '#{pane_pid}' 2>/dev/null); do
        panes+=("$pid" $(pgrep -s "$pid"))
    done
    tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
    # tmux leaves its socket behind when its server ends.
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
    e2e_end "" "${panes[@]}"
    for c in "${E2E_CLEANUP[@]}"; do eval "$c" >/dev/null 2>&1; done
    e2e_end TERM "${started[@]}" $(e2e_in_scratch)
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# A time limit for the whole script, well inside ctest's: past it the
# script fails with the screen it saw and cleans up, rather than being
# killed by ctest with its servers left running. A command that will not
# return is ended, so that the failure can be told.
E2E_BUDGET=${E2E_BUDGET:-120}
e2e_out_of_time() {
    trap - TERM
    E2E_WATCHDOG=""
    fail "the test did not end within $E2E_BUDGET s"
    e2e_finish
}
trap e2e_out_of_time TERM
(
    trap 'exit 0' TERM
    sleep "$E2E_BUDGET" & wait $!
    kill -TERM $$
    sleep 5 & wait $!
    for pid in $(ps -o pid= --ppid $$); do [[ $pid != "$BASHPID" ]] && kill "$pid"; done
) >/dev/null 2>&1 &
E2E_WATCHDOG=$!

# Skips the whole script: only for a tool that is really not installed.
e2e_need() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIPPED: $E2E_NAME needs '$tool' (scripts/ensure-deps.sh --test installs it)"
            exit 0
        fi
    done
}
e2e_need tmux

# -u: the screen is UTF-8 whatever the locale of the run.
tm() { tmux -u -L "$E2E_SOCKET" "$@"; }

# A shell in an 80×25 pane (or the size given), in the scratch directory,
# with a prompt that tests can wait for.
e2e_start_shell() {
    local cols=${1:-80} rows=${2:-25}
    tm kill-server >/dev/null 2>&1
    tm -f /dev/null new-session -d -x "$cols" -y "$rows" -c "$E2E_DIR" \
        "env -i HOME='$E2E_DIR' HISTFILE=/dev/null PATH='$PATH' TERM=screen LANG=C.UTF-8 PS1='e2e\$ ' bash --norc --noprofile"
    tm set -g status off
    tm set -s escape-time 0
    wait_for 'e2e$' || { echo "no shell prompt in tmux"; exit 1; }
}

screen_text() { tm capture-pane -p; }
# One row (0-based) with its colours, from the default state.
screen_row_sgr() { tm capture-pane -p -e -N -S "$1" -E "$1"; }
cursor_position() { tm display -p '#{cursor_x},#{cursor_y}'; }
cursor_flag() { tm display -p '#{cursor_flag}'; }
alternate_on() { tm display -p '#{alternate_on}'; }

# Polls until the command's output contains the text (fixed string), or the
# time-out passes. wait_for TEXT [seconds]; wait_until CMD TEXT [seconds].
wait_until() {
    local cmd=$1 text=$2 limit=${3:-$E2E_TIMEOUT}
    local deadline=$((SECONDS + limit))
    while :; do
        eval "$cmd" 2>/dev/null | grep -qF -- "$text" && return 0
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}
wait_for() { wait_until screen_text "$1" "${2:-$E2E_TIMEOUT}"; }
# Polls until the command succeeds, or the time-out passes: wait_true CMD...
wait_true() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until "$@"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}
wait_gone() {
    local text=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while screen_text | grep -qF -- "$text"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}

send_keys() { tm send-keys "$@"; }
send_hex() { tm send-keys -H "$@"; }
send_line() { tm send-keys -l "$1"; tm send-keys Enter; }
# Exact bytes: send_bytes "$(printf '\x1b[27;6;78~')".
hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  '; }
send_bytes() { send_hex $(hex "$1"); }

# The editor's fixed rows, and list row N (1-16) of the Load dialog: the
# entry's text between the box's inner rules, whatever text the window shows
# right of the box. Trailing blanks dropped.
status_line() { screen_text | sed -n 24p; }
name_line() { screen_text | sed -n 25p | sed 's/ *$//'; }
list_row() { screen_text | sed -n "$(($1 + 5))p" | sed 's/.*│   │ \(.*\)│   ║.*$/\1/; s/ *$//'; }

# The quire process on the pane's terminal.
quire_pid() {
    local tty
    tty=$(tm display -p '#{pane_tty}')
    pgrep -t "${tty#/dev/}" -x quire | head -1
}

# The command line that runs quire (with the given environment assignments
# and arguments) and then prints "quire-exit-STATUS". A non-interactive
# shell runs it: an interactive one would drop the rest of the line when
# quire dies of SIGINT.
# quire_command [NAME=value ...] [argument ...]
quire_command() {
    local assignments=()
    while [[ $# -gt 0 && "$1" == *=* ]]; do assignments+=("$1"); shift; done
    echo "bash -c '${assignments[*]} \"$QUIRE\" $*; echo quire-exit-\$?'"
}

# Starts quire from the pane's shell and waits for its start-up screen.
run_quire() {
    send_line "$(quire_command "$@")"
    wait_for 'Top of File' || fail "quire did not show its start-up screen"
}

# --- X terminals --------------------------------------------------------------

# Starts a private Xvfb on a free display and sets the variable named to its
# name (":N"); it is stopped at exit. -noreset: the server keeps its state
# (a keyboard layout loaded) when its last client leaves. E2E_XVFB_PID is
# its process. e2e_new_xvfb VARIABLE
e2e_new_xvfb() {
    e2e_need Xvfb xdotool
    local fifo
    fifo=$(mktemp -u "$E2E_DIR/displayfd.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    E2E_CLEANUP+=("kill $E2E_XVFB_PID")
    local number
    read -r -t 20 number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
    rm -f "$fifo"
    printf -v "$1" ':%s' "$number"
}

# Starts a private Xvfb and points DISPLAY at it. Programs on it find no
# session bus: none is started for them (an autolaunched one would outlive
# the test), and the accessibility bus stays off.
e2e_start_xvfb() {
    e2e_new_xvfb DISPLAY
    export DISPLAY
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-session-bus" NO_AT_BRIDGE=1
}

# Waits for the window of the class that the process PID opened and gives
# it the keyboard. The window id goes to stdout. Only that process's window
# will do: one that an earlier terminal of the script is still closing would
# take the keys meant for the new one.
# e2e_focus_window CLASS PID
e2e_focus_window() {
    local class=$1 pid=$2 deadline=$((SECONDS + E2E_TIMEOUT)) window=""
    while [[ -z "$window" ]]; do
        window=$(xdotool search --all --onlyvisible --pid "$pid" --class "$class" 2>/dev/null | head -1)
        ((SECONDS >= deadline)) && return 1
        [[ -z "$window" ]] && sleep 0.1
    done
    xdotool windowfocus --sync "$window" >/dev/null 2>&1
    echo "$window"
}

# --- A printer -------------------------------------------------------------

# Starts a private CUPS scheduler whose default queue captures its jobs'
# bytes, stopped and removed at exit; skips the script when the scheduler
# is not installed. Clients reach it as CUPS_SERVER="$CUPS_DIR/cups.sock";
# the jobs' bytes go to $CAPTURE.
e2e_start_cups() {
    local script
    script="$(dirname "${BASH_SOURCE[0]}")/../support/cups_server.sh"
    # Not inside the scratch directory, which only its owner may enter: the
    # scheduler's backend runs as lp and must reach the output directory.
    CUPS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/$E2E_NAME-cups.XXXXXX")
    E2E_CLEANUP+=("rm -rf '$CUPS_DIR'")
    bash "$script" start "$CUPS_DIR" >/dev/null
    case $? in
    0) ;;
    77) echo "SKIPPED: $E2E_NAME needs cupsd (scripts/ensure-deps.sh --test installs it)"; exit 0 ;;
    *) echo "the private CUPS scheduler did not start"; exit 1 ;;
    esac
    # Cleanups run in order: the scheduler stops before its directory goes.
    E2E_CLEANUP=("bash '$script' stop '$CUPS_DIR'" "${E2E_CLEANUP[@]}")
    bash "$script" add "$CUPS_DIR" capture >/dev/null || { echo "no capture queue"; exit 1; }
    CAPTURE="$CUPS_DIR/out/capture"
}

# Waits until the process has ended. wait_exited PID [seconds]
wait_exited() {
    local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while e2e_alive "$1"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}

# In an X terminal a test cannot read the screen; there quire runs through
# `script -q -f -c QUIRE LOG`, and what it wrote shows when it is ready for
# keys: its start-up screen drawn and the key protocol turned on (given as
# `cat -v` shows it, e.g. '^[[>4;2m'), after which the terminal encodes
# keys for that protocol. wait_for_editor LOG SEQUENCE
wait_for_editor() {
    wait_for_file "$1" "Top of File" && wait_until "cat -v '$1'" "$2"
}

file_text() { cat "$1" 2>/dev/null | tr -d '\r'; }

# A host path as the names in the editor's state directory hold it: every
# byte but letters, digits, '.', '-' and '_' as %XX (ASCII paths).
escaped() {
    local s=$1 out="" c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
        [A-Za-z0-9._-]) out+=$c ;;
        *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    echo "$out"
}
wait_for_file() { wait_until "file_text '$1'" "$2" "${3:-$E2E_TIMEOUT}"; }
# file_is FILE BYTES: FILE holds exactly BYTES (printf's backslash escapes).
file_is() { [[ -f "$1" ]] && cmp -s "$1" <(printf '%b' "$2"); }
wait_file_is() { wait_true file_is "$1" "$2"; }

pass() { E2E_CHECKS=$((E2E_CHECKS + 1)); echo "ok: $1"; }
# Once a check has failed, what follows it mostly fails with it: the waits
# after the first failure are short, so that the script soon ends with that
# failure and its screen shown first.
E2E_TIMEOUT_AFTER_FAILURE=1
fail() {
    E2E_CHECKS=$((E2E_CHECKS + 1))
    E2E_FAILURES=$((E2E_FAILURES + 1))
    ((E2E_TIMEOUT > E2E_TIMEOUT_AFTER_FAILURE)) && E2E_TIMEOUT=$E2E_TIMEOUT_AFTER_FAILURE
    echo "FAILED: $1"
    echo "--- screen ---"
    screen_text 2>/dev/null | sed 's/^/| /'
    echo "--------------"
}
# check DESCRIPTION COMMAND...: runs the command, passes when it succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# require DESCRIPTION COMMAND...: like check, but nothing after it can pass
# when it fails, so the script ends there.
require() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; e2e_finish; fi
}

e2e_finish() {
    trap '' TERM  # the time limit no longer matters: the script is ending
    echo "$((E2E_CHECKS - E2E_FAILURES)) passed, $E2E_FAILURES failed"
    [[ $E2E_FAILURES -eq 0 ]]
    exit $?
}
