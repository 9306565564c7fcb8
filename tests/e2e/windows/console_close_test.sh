#!/bin/bash
# quire.exe under Wine told to end as Windows tells a console program: a
# thread of its own process at kernelbase's CtrlRoutine with the event, and
# the process ended by the system once the event's handler returns or its
# time is up (tests/windows/inject_keys.cpp). Each run changes the document
# first; the recovery file beside it must hold the change, byte for byte,
# quire.exe must have ended itself, and the console must be given back.
# Usage: console_close_test.sh quire.exe inject_keys.exe WINE-PREFIX
E2E_BUDGET=240
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"

work="$E2E_DIR/work"
mkdir "$work"
printf 'first line\r\nsecond' >"$work/NOTES.TXT"
# A document that fills the pool: 7,281 lines of 255 characters, each line
# in nine blocks.
awk 'BEGIN { for (i = 0; i < 250; i++) s = s sprintf("%c", 97 + i % 26)
             for (n = 1; n <= 7281; n++) printf "%05d%s%s", n, s, (n < 7281 ? "\r\n" : "") }' >"$work/FULL.TXT"

e2e_start_shell
run=0
# tell FILE EVENTS [--busy MS]: Del on the first character of FILE, then
# the events; what the injector and quire.exe said is in $told. The
# injector's output stays the console's: Wine shows a console in the
# terminal only to a program whose output is the terminal.
tell() {
    local file=$1 events=$2
    shift 2
    run=$((run + 1))
    rm -f "$work/$file".save*
    send_line clear
    wait_gone "status$((run - 1))"
    send_line "cd '$work' && bash '$WINE_RUN' '$PREFIX' '$INJECT' --event $events $* '$(windows_path "$QUIRE")' $file; echo \$? >'$E2E_DIR/status$run'"
    wait_for_file "$E2E_DIR/status$run" "" 90
    # Wine breaks the console's long lines itself: the rows, joined.
    told=$(tm capture-pane -p -N | tr -d '\n' | tr -s ' ')
    echo "$events $*: ${told#*status$run\'}"
}
# The file with its first character deleted.
changed() { tail -c +2 "$work/$1"; }
kept() { [[ -f "$work/$1.save" ]] && cmp -s "$work/$1.save" <(changed "$1"); }
ended_itself() {
    grep -q "quire.exe ended itself" <<<"$told" && test "$(cat "$E2E_DIR/status$run")" = 0
}
given_back() { grep -q "console input mode given back, title given back, screen buffer given back" <<<"$told"; }

for event in close logoff shutdown; do
    tell NOTES.TXT "$event"
    check "$event: quire.exe ends itself" ended_itself
    check "$event: the recovery file holds the changed document" kept NOTES.TXT
    check "$event: the console is given back" given_back
    check "$event: quire.exe says where the document went" grep -qF "quire: the document was saved in Z:$work/NOTES.TXT.save" <<<"$told"
done

tell FULL.TXT close
check "close with the pool full: quire.exe ends itself within the system's five seconds" ended_itself
check "... and the recovery file holds the whole document" kept FULL.TXT

# The editor's thread held for seven seconds (a long command, a slow disk):
# the handler must not return before the document is kept, for the system
# ends the process then; shutdown gives up to twenty seconds.
tell FULL.TXT shutdown --busy 7000
check "shutdown while the editor is busy: quire.exe ends itself once it is free" ended_itself
check "... keeping the whole document" kept FULL.TXT
check "... and giving the console back" given_back
e2e_finish
