#!/bin/bash
# The built editor under valgrind's memcheck in a real terminal, from
# start-up through editing, block commands, a paste, a save, the Load
# dialog, the help window and Write to, to File -> Exit: no error, and
# nothing definitely lost.
source "$(dirname "$0")/lib.sh"
e2e_need valgrind

log="$E2E_DIR/memcheck.log"
e2e_start_shell
send_line "valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --log-file='$log' '$QUIRE'; echo quire-exit-\$?"
require "quire starts under valgrind" wait_for 'Top of File' 60

# Typing in both modes, lines split and joined.
send_keys IC
send_keys -l "alpha beta"
send_keys Enter
send_keys -l gamma
send_keys Enter Up End DC BSpace Home DC
send_keys -l delta
# Del at the end of line 2 joins nothing: the last line is never joined.
wait_until status_line "Total 3" 30 || fail "the typed lines did not arrive"
# A block marked, copied, moved and deleted; a line inserted and deleted.
send_keys Home M-b Down M-k C-NPage M-o M-n M-y C-PgUp M-m M-d
# Ninety pasted lines, paging through them, a long line scrolled sideways.
for i in $(seq 1 90); do echo "pasted line $i with some more text after it"; done >"$E2E_DIR/paste"
tm load-buffer "$E2E_DIR/paste"
tm paste-buffer -p
wait_until status_line "Total 9" 60 || fail "the paste did not arrive"
send_keys PgUp PgUp PgDn C-PgUp
send_keys -l "$(printf 'x%.0s' $(seq 1 120))"
send_keys End Home
# Saved, then the Load dialog walked and left.
send_keys F2
wait_until "ls '$E2E_DIR'" NONAME.DOC 30 || fail "F2 did not save"
send_keys F3
wait_for "Load File" 30 || fail "F3 did not open the Load dialog"
send_keys Down Down Up Escape
wait_gone "Load File" 30 || fail "Esc did not close the Load dialog"
send_keys -l end
wait_for "end" 30 || fail "typing after the dialog did not arrive"

# The help window, the menus' Write to, and the end: File -> Exit.
send_keys F1
wait_for "Define Key" 30 || fail "F1 did not show the help window"
send_keys Escape
wait_gone "Define Key" 30 || fail "a key did not close the help window"
send_keys F10
wait_for "Load     F3" 30 || fail "F10 did not open the File menu"
send_keys Down Down Enter
wait_for "Write to ───" 30 || fail "Write to did not ask for a name"
send_keys -l OTHER.TXT
send_keys Enter
wait_until "ls '$E2E_DIR'" OTHER.TXT 30 || fail "Write to did not save"
send_keys Escape
wait_gone "Load     F3" 30 || fail "Esc did not close the menus"
send_keys F10
wait_for "Load     F3" 30 || fail "F10 did not open the File menu again"
send_keys Up Enter
require "File -> Exit ends the editor" wait_for "quire-exit-0" 60
wait_until "cat '$log'" "ERROR SUMMARY" 30 || fail "valgrind wrote no summary"

check "memcheck finds no error" grep -q "ERROR SUMMARY: 0 errors" "$log"
check "nothing is definitely lost" \
    bash -c "grep -q 'definitely lost: 0 bytes' '$log' || grep -q 'no leaks are possible' '$log' || grep -q 'All heap blocks were freed' '$log'"
if ((E2E_FAILURES > 0)); then sed 's/^/memcheck| /' "$log"; fi
e2e_finish
