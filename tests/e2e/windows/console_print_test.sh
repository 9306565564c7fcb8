#!/bin/bash
# quire.exe's Print File through Wine's spooler: the RAW job reaches a
# private CUPS scheduler, whose default queue captures the document's own
# code page 437 bytes with CR LF after each line; with no printer at all the
# ERROR banner shows.
# Usage: console_print_test.sh quire.exe inject_keys.exe WINE-PREFIX
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"
e2e_start_cups

run_quire_exe() {
    send_line "CUPS_SERVER='$1' bash '$WINE_RUN' '$PREFIX' '$QUIRE'; echo \"ended \$?\""
    require "quire.exe shows its start-up screen" wait_for "==== Bottom of File ====" 60
}
# Utility, Print File, from the menu bar's first title.
print_file() {
    send_keys F10
    wait_for "Write to" || fail "F10 did not open File"
    send_keys Right Right
    wait_for "Change Drive" || fail "Utility did not open"
    send_keys Down Down Down Enter
}
# Utility is open last: Left twice is File, Up its Exit.
exit_quire() {
    send_keys F10
    wait_for "Change Drive" || fail "F10 did not open Utility"
    send_keys Left Left Up Enter
    wait_for "ended 0" 30 || fail "File, Exit did not end quire.exe"
}

e2e_start_shell
run_quire_exe "$CUPS_DIR/cups.sock"
send_keys IC
wait_for "Insert" || fail "Ins did not turn insert mode on"
send_keys -l "first line"
send_keys Enter
send_keys -l "caf"
send_hex c3 a9   # e acute, typed as UTF-8 in the terminal
check "the lines are typed" wait_until status_line "Total 2     │ Line 2     Col 5"
print_file
check "the job reaches the default printer as the document's bytes" wait_file_is "$CAPTURE" 'first line\r\ncaf\x82\r\n'
check "... and no ERROR banner shows" test -z "$(screen_text | grep -F 'ERROR')"
exit_quire

run_quire_exe "$E2E_DIR/no-cups"
send_keys x
print_file
check "with no printer, Print File shows the ERROR banner" wait_for "ERROR"
send_keys Escape
check "... which a key takes away" wait_gone "ERROR"
exit_quire
e2e_finish
