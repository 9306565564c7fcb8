#!/bin/bash
# Printing from the real program: libcups is not among what it maps at start,
# and the first Print Block opens it and sends the job to a private scheduler
# whose default queue captures the bytes.
source "$(dirname "$0")/lib.sh"

e2e_start_cups

not() { ! "$@"; }
links_cups() { readelf -d "$QUIRE" | grep -q 'NEEDED.*libcups'; }
maps_cups() { grep -q 'libcups' "/proc/$(quire_pid)/maps"; }
shows_error() { screen_text | grep -qF 'ERROR!'; }
captured() { [[ "$(cat "$CAPTURE" 2>/dev/null)" == "$1" ]]; }
wait_captured() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until captured "$1"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}

check "the program does not link libcups" not links_cups

e2e_start_shell
run_quire COLORTERM= CUPS_SERVER="$CUPS_DIR/cups.sock"
check "libcups is not mapped at start" not maps_cups

send_keys IC
wait_for 'Insert' || fail "Ins did not turn insert mode on"
send_line "printed line"
send_keys -l "last"
wait_for 'Total 2     │ Line 2     Col 5' || fail "two lines not typed"
send_keys Up
send_hex 1b 62   # Alt-B: the block begins on line 1
send_keys Down
send_hex 1b 6b   # Alt-K: and ends before line 2
send_hex 1b 70   # Alt-P: print it
check "exactly the marked line arrives at the printer, with CR LF" wait_captured $'printed line\r'
check "libcups is mapped once something was printed" maps_cups
check "no ERROR banner" not shows_error

e2e_finish
