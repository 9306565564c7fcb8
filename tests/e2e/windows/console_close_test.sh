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
full_document "$work/FULL.TXT"

e2e_start_shell
# tell FILE EVENTS [--busy MS]: Del on the first character of FILE, then
# the events.
tell() {
    local file=$1 events=$2
    shift 2
    rm -f "$work/$file".save*
    run_injector "$file" --event "$events" "$@"
}

for event in close logoff shutdown; do
    tell NOTES.TXT "$event"
    check "$event: quire.exe ends itself" ended_itself
    check "$event: the recovery file holds the changed document" kept NOTES.TXT
    check "$event: the console is given back" given_back
    check "$event: quire.exe says where the document went" said "quire: the document was saved in Z:$work/NOTES.TXT.save"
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
