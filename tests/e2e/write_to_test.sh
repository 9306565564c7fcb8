#!/bin/bash
# A name typed in Write to, as a user goes on working: row 24 keeps the name
# exactly as typed, and after the user has gone into another directory in
# the Load dialog and left it with Esc, F2 still writes the file written to,
# not a file of that name in the directory now current.
source "$(dirname "$0")/lib.sh"

docs=$(mktemp -d /tmp/qwt-XXXXXX)
E2E_CLEANUP+=("rm -rf '$docs'")
mkdir "$docs/sub"
printf 'theirs' >"$docs/sub/notes.txt"
printf 'other' >"$docs/sub/other.txt"

e2e_start_shell
send_line "cd '$docs'"
run_quire


send_keys -l "mine"
wait_for "mine" || fail "the text was not typed"
send_keys F10 Down Down Enter
require "Write to asks for a name" wait_for "┌────────── Write to ───────────╖"
send_keys -l notes.txt
send_keys Enter
check "Write to saves in the current directory" wait_file_is "$docs/notes.txt" "mine"
send_keys Escape
wait_gone "Load     F3" || fail "Esc did not close File"
check "row 24 shows the name as typed" test "$(name_line)" = "notes.txt"

# Into sub (the last entry) and out with Esc: sub stays current.
send_keys F3
wait_for "Load File" || fail "F3 did not open the dialog"
send_keys PageDown Enter
require "Enter on sub lists it" wait_until "list_row 2" "other.txt"
send_keys Escape
wait_gone "Load File" || fail "Esc did not close the dialog"

send_keys -l " more"
wait_for "mine more" || fail "the text was not typed"
send_keys F2
check "F2 writes the file written to" wait_file_is "$docs/notes.txt" "mine more"
check "... and leaves sub's file of that name alone" file_is "$docs/sub/notes.txt" "theirs"
check "... making nothing else in sub" test "$(ls -A "$docs/sub" | tr '\n' ' ')" = "notes.txt other.txt "
check "row 24 still shows the name as typed" test "$(name_line)" = "notes.txt"

# File -> Save does the same.
send_keys -l "!"
wait_for "mine more!" || fail "the text was not typed"
send_keys F10 Down Enter
check "File -> Save writes the file written to" wait_file_is "$docs/notes.txt" "mine more!"
check "... and leaves sub's file alone" file_is "$docs/sub/notes.txt" "theirs"

e2e_finish
