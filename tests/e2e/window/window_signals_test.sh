#!/bin/bash
# quire-window ended by signals, as the terminal program is: a signal from
# outside (SIGUSR1 as much as SIGTERM) keeps the document in a recovery file
# beside it; two that come while the editor is busy still wait for the file;
# a crash keeps it in the state directory from its handler.
# Usage: window_signals_test.sh path/to/quire-window [start_picture [close_window]]
source "$(dirname "$0")/../lib.sh"

e2e_start_xvfb
state="$XDG_STATE_HOME/quire"

# Starts the window in a directory of its own, `work/NAME`; sets window_pid.
start_window() {
    local name=$1
    mkdir -p "$E2E_DIR/work/$name"
    (cd "$E2E_DIR/work/$name" && exec "$QUIRE" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err") &
    window_pid=$!
    E2E_CLEANUP+=("kill -9 $window_pid")
    local window
    window=$(e2e_focus_window quire-window "$window_pid")
    require "$name: the window opens" test -n "$window"
}
# Types TEXT and waits until the window has it: its snapshot holds it.
type_and_wait() {
    local name=$1 text=$2
    xdotool type --delay 15 "$text"
    snapshot_of() { find "$state" -name "*work%2F$name%2FNONAME.DOC@*" 2>/dev/null | head -1; }
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [[ -n "$(snapshot_of)" ]] && file_is "$(snapshot_of)" "$text"; do
        ((SECONDS >= deadline)) && { fail "$name: the window did not take '$text'"; return 1; }
        sleep 0.05
    done
}
# The window ended with one of the exit statuses given.
ended_with() {
    local status s
    wait_exited "$window_pid" || { echo "still running"; kill -9 "$window_pid"; return 1; }
    wait "$window_pid"
    status=$?
    for s in "$@"; do [[ $status -eq $s ]] && return 0; done
    echo "ended with $status"
    return 1
}

# A signal from outside: kept beside the document, said on standard error;
# signal 32 is one the C library keeps for itself, handled all the same.
for signal_and_status in "USR1 138" "32 160"; do
    read -r sig status <<<"$signal_and_status"
    name=sig$sig
    start_window $name
    type_and_wait $name "kept by $sig" && kill "-$sig" "$window_pid"
    check "SIG$sig: ends by the signal" ended_with "$status"
    check "SIG$sig: the document is in its recovery file" file_is "$E2E_DIR/work/$name/NONAME.DOC.save" "kept by $sig"
    check "SIG$sig: standard error says where" \
        grep -qF "quire-window: the document was saved in $E2E_DIR/work/$name/NONAME.DOC.save" "$E2E_DIR/$name.err"
done

# Two while it is busy (stopped: as busy as can be): the second waits for
# the file too.
start_window busy
type_and_wait busy "kept while busy" && {
    kill -STOP "$window_pid"
    kill -HUP "$window_pid"
    kill -TERM "$window_pid"
    kill -CONT "$window_pid"
}
check "two signals: ends by one of them" ended_with 129 143
check "two signals: the document is in its recovery file" \
    file_is "$E2E_DIR/work/busy/NONAME.DOC.save" "kept while busy"

# A crash: from the handler, into the state directory.
start_window crash
type_and_wait crash "kept by SEGV" && kill -SEGV "$window_pid"
check "SIGSEGV: ends by the signal" ended_with 139
kept=$(find "$state" -name '*work%2Fcrash%2FNONAME.DOC.save' | head -1)
check "SIGSEGV: the document is in the state directory" file_is "$kept" "kept by SEGV"
check "SIGSEGV: standard error says where" grep -qF "quire-window: the document was saved in $kept" "$E2E_DIR/crash.err"

e2e_finish
