#!/bin/bash
# Two hang-ups while a paste of a megabyte is still coming in: the editor
# stops taking the paste, writes what it holds to the recovery file, whole,
# gives the terminal back and ends by the hang-up. What the file holds is
# the paste's start, line for line.
source "$(dirname "$0")/lib.sh"

e2e_start_shell
mkdir -p "$E2E_DIR/doc"
send_line "cd '$E2E_DIR/doc'"
# After quire the rest of the paste goes to a cat, not to the shell.
send_line "bash -c '\"$QUIRE\" 2>\"$E2E_DIR/err\"; echo quire-exit-\$?; stty -echo; exec cat >/dev/null'"
wait_for 'Top of File' || fail "quire did not show its start-up screen"

# 16,000 numbered lines of 64 characters: a little over a megabyte.
paste="$E2E_DIR/paste"
awk 'BEGIN { for (i = 1; i <= 16000; i++) printf "%05d %058d\n", i, i }' >"$paste"
require "the paste is a megabyte" test "$(stat -c %s "$paste")" -gt 1000000
tm load-buffer "$paste"
tm paste-buffer -p

# Some hundreds of lines are in, most of the paste is not.
lines_in() { status_line | sed -n 's/.*Total \([0-9]*\).*/\1/p'; }
wait_until "(( \$(lines_in) > 300 )) && echo in" in 60 || fail "the paste did not start to arrive"
pid=$(quire_pid)
require "the editor's process is found" test -n "$pid"
kill -HUP "$pid"
kill -HUP "$pid"

require "quire ends" wait_for "quire-exit-" 60
check "it ends by the hang-up" wait_for "quire-exit-129"
check "the terminal is given back" wait_until alternate_on 0
check "standard error names the recovery file" grep -qF "saved in $E2E_DIR/doc/NONAME.DOC.save" "$E2E_DIR/err"

saved="$E2E_DIR/doc/NONAME.DOC.save"
got=$(tr -d '\r' <"$saved" 2>/dev/null | wc -l)
check "the recovery file holds part of the paste, not all of it" \
    test "$got" -gt 300 -a "$got" -lt 16000
# Every line but the last is the paste's own line; the last one is where
# the paste was cut, a start of its line.
complete() { tr -d '\r' <"$saved" | head -n "$got" | cmp -s - <(head -n "$got" "$paste"); }
check "its lines are the paste's first lines, in order" complete
last=$(tr -d '\r' <"$saved" | sed -n "$((got + 1))p")
check "its last line is the start of the paste's next line" \
    bash -c "[[ \"\$(sed -n '$((got + 1))p' '$paste')\" == '$last'* ]]"
check "nothing else is left beside it" test "$(ls -A "$E2E_DIR/doc")" == "NONAME.DOC.save"
e2e_finish
