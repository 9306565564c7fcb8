#!/bin/bash
# quire.exe under Wine crashing: a thread of its own process faults, or
# calls abort(), as a stray call in the program would
# (tests/windows/inject_keys.cpp). The document, changed and as large as
# the pool holds, must be kept in the state directory byte for byte,
# quire.exe must say where, end by the crash and give the console back.
# Usage: console_crash_test.sh quire.exe inject_keys.exe WINE-PREFIX
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"

work="$E2E_DIR/work"
mkdir "$work"
# 7,281 lines of 255 characters, each line in nine blocks.
awk 'BEGIN { for (i = 0; i < 250; i++) s = s sprintf("%c", 97 + i % 26)
             for (n = 1; n <= 7281; n++) printf "%05d%s%s", n, s, (n < 7281 ? "\r\n" : "") }' >"$work/FULL.TXT"

e2e_start_shell
run=0
# crash HOW: Del on the first character of FULL.TXT, then the crash.
# Wine's own default action for a crash, its debugger, takes the console
# over (its title, pages of report): it is left out, as Windows' error
# reporting stays out of the console.
crash() {
    run=$((run + 1))
    rm -f "$PREFIX"/drive_c/users/*/AppData/Local/quire/*"$(basename "$E2E_DIR")"*
    send_line clear
    wait_gone "status$((run - 1))"
    send_line "cd '$work' && WINEDLLOVERRIDES=winedbg.exe=d bash '$WINE_RUN' '$PREFIX' '$INJECT' --crash $1 '$(windows_path "$QUIRE")' FULL.TXT; echo \$? >'$E2E_DIR/status$run'"
    wait_for_file "$E2E_DIR/status$run" "" 90
    told=$(tm capture-pane -p -N | tr -d '\n' | tr -s ' ')
    echo "$1: ${told#*status$run\'}"
    kept=$(ls "$PREFIX"/drive_c/users/*/AppData/Local/quire/*"$(basename "$E2E_DIR")"*FULL.TXT.save 2>/dev/null)
}

# A fault (the filter of exceptions no one handles), and abort() (the C
# library's SIGABRT).
for how in fault abort; do
    crash $how
    check "$how: quire.exe ended by it, the console given back" test "$(cat "$E2E_DIR/status$run")" = 0
    check "$how: the document is kept in the state directory" test -n "$kept"
    check "$how: ... byte for byte, the change with it" cmp -s "$kept" <(tail -c +2 "$work/FULL.TXT")
    check "$how: ... and quire.exe says where" grep -qF "quire: the document was saved in C:/users/" <<<"$told"
done
e2e_finish
