#!/bin/bash
# The Load dialog in a real terminal, as a new user meets it: F3 lists the
# files and then the directories, Enter goes into a directory and loads a
# file there, a long host name is listed under an alias that loads and saves
# back to the very same file, Esc after entering a directory keeps the path
# on row 24, and a 1 MB file loads at once.
source "$(dirname "$0")/lib.sh"

# A directory whose name the editor shows as it is (at most 12 characters).
docs=$(mktemp -d /tmp/qld-XXXXXX)
E2E_CLEANUP+=("rm -rf '$docs'")
shown_dir="C:$(echo "$docs" | tr / '\\')"
printf 'first note\r\nsecond note' >"$docs/notes.txt"
printf 'long one\r\nlong two' >"$docs/a file with a long name.text"
mkdir "$docs/sub"
printf 'inside sub\r\nline two\r\nline three' >"$docs/sub/inner.txt"

e2e_start_shell
send_line "cd '$docs'"
run_quire

cursor_hidden() { [[ $(cursor_flag) == 0 ]]; }

send_keys F3
require "F3 opens the Load dialog" wait_for "Load File"
check "the alias of the long name comes first" test "$(list_row 1)" = "AFILEW~1.TEX"
check "then notes.txt" test "$(list_row 2)" = "notes.txt"
check "then the directories, marked" test "$(list_row 3) $(list_row 4) $(list_row 5)" = "►. ►.. ►sub"
check "the cursor is hidden in the dialog" cursor_hidden

# PgDn selects the last entry, sub; Enter lists it.
send_keys PageDown Enter
check "Enter on sub lists its file" wait_until "list_row 1" "inner.txt"
send_keys Enter
check "the file in sub is loaded" wait_for "inside sub"
check "its lines are shown" wait_for "line three"
check "row 24 shows its path" test "$(name_line)" = "$shown_dir\\sub\\inner.txt"
check "the status line counts its lines" wait_for "Total 3"
check "the box is gone" wait_gone "Load File"

# Up to the parent with .. and load the long-named file by its alias.
send_keys F3
wait_for "Load File" || fail "F3 did not open the dialog again"
check "the dialog opens in sub" wait_until "list_row 1" "inner.txt"
send_keys Down Down Enter
check ".. lists the parent" wait_until "list_row 2" "notes.txt"
send_keys Enter
check "the alias loads the long-named file" wait_for "long two"
check "row 24 shows the alias" test "$(name_line)" = "$shown_dir\\AFILEW~1.TEX"
send_keys IC
wait_for Insert || fail "Ins did not turn insert mode on"
send_keys -l "edited "
wait_for "edited long one" || fail "the typed text did not appear"
send_keys F2
check "F2 saves back to the long-named file" \
    wait_for_file "$docs/a file with a long name.text" "edited long one"
check "and makes no file of the alias's name" test ! -e "$docs/AFILEW~1.TEX"

# Esc after entering a directory: the path on row 24 stays, and the next F3
# opens where the dialog was left.
send_keys F3
wait_for "Load File" || fail "F3 did not open the dialog"
send_keys PageDown Enter
wait_until "list_row 1" "inner.txt" || fail "Enter did not list sub"
send_keys Escape
check "Esc closes the dialog" wait_gone "Load File"
check "row 24 keeps the old path" test "$(name_line)" = "$shown_dir\\AFILEW~1.TEX"
send_keys F3
check "the next F3 lists the entered directory" wait_until "list_row 1" "inner.txt"
send_keys Escape
wait_gone "Load File" || fail "Esc did not close the dialog"

# A 1 MB file of 12,000 lines.
python3 - "$docs/sub/big.txt" <<'EOF'
import sys
lines = ["%05d " % i + "x" * 80 for i in range(1, 12001)]
open(sys.argv[1], "wb").write("\r\n".join(lines).encode())
EOF
send_keys F3
wait_until "list_row 1" "big.txt" || fail "the big file is not listed"
start=$(date +%s%N)
send_keys Enter
check "the 1 MB file loads" wait_for "Total 12000"
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "1 MB load seen on the screen after ${elapsed} ms"
check "and shows its first line" wait_for "00001 xxxx"

# A directory of 70,001 files, more than the pool has blocks (and the 1 MB
# document holds half of them): the files are cut where the pool ends, the
# directories keep their room, and the list still ends with the way out.
mkdir "$docs/crowd"
python3 - "$docs/crowd" <<'EOF'
import os, sys
for i in range(70001):
    os.close(os.open(os.path.join(sys.argv[1], "f%05d" % i), os.O_CREAT | os.O_WRONLY, 0o644))
EOF
send_keys F3
wait_until "list_row 1" "big.txt" || fail "F3 did not list sub"
send_keys Down Down Down Enter
wait_until "list_row 5" "►crowd" || fail ".. did not list the parent"
send_keys Down Down Down Down Enter
require "the crowded directory is listed" wait_until "list_row 1" "f00000"
# PgDn to the end of the list: the 29,533 blocks the document leaves make
# 1,969 pages; 2,400 go past the end.
for _ in $(seq 1 12); do send_keys $(printf 'PageDown %.0s' $(seq 1 200)); done
last_two() { echo "$(list_row 15) $(list_row 16)"; }
check "its last entries are . and .." wait_until last_two "►. ►.." 60
send_keys Enter
check ".. leads out of it" wait_until "list_row 5" "►crowd"
send_keys Escape
wait_gone "Load File" || fail "Esc did not close the dialog"

e2e_finish
