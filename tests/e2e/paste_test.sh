#!/bin/bash
# Pasting in a real terminal: tmux's bracketed paste of thirty lines into the
# overwrite mode of a fresh start gives thirty lines (Enter in pasted text
# splits, whatever the mode) and leaves the mode as it was; the keys typed
# after it overwrite again. Then a paste into a line with text after the
# cursor, and Del joining onto a long line: every character kept.
source "$(dirname "$0")/lib.sh"

e2e_start_shell
run_quire

for i in $(seq 1 30); do echo "pasted line $i"; done >"$E2E_DIR/thirty"
tm load-buffer "$E2E_DIR/thirty"
tm paste-buffer -p
check "thirty pasted lines and the empty one after them are all there" \
    wait_until status_line "Total 31"
check "the cursor stands on the line after the paste" \
    wait_until status_line "Line 31"
check "the mode is still overwrite" \
    bash -c "! tmux -L '$E2E_SOCKET' capture-pane -p | sed -n 2p | grep -q Insert"

send_keys C-PgUp
wait_until status_line "Line 1 " || fail "Ctrl-PgUp did not go to the top"
send_keys -l X
send_keys F2
# Thirty lines, each ended by CR LF, the last (empty) line after them.
saved_lines() {
    echo "$(file_text "$E2E_DIR/NONAME.DOC" | sed -n '1p;30p' | paste -sd '|')|$(wc -l <"$E2E_DIR/NONAME.DOC")"
}
check "the typed X overwrote the first character and the file has every line" \
    wait_until saved_lines "Xasted line 1|pasted line 30|30"

# The lengths of the lines a file holds, one line.
line_lengths() { file_text "$1" | awk '{ printf "%d ", length($0) }'; }

# 200 A, 200 B and 10 C with two line breaks, pasted before 109 characters.
send_keys F10 Up Enter
wait_for '$ ' || fail "File -> Exit did not end quire"
printf '%0109d\r\n%s\r\n%s\r\n' 0 HELLOWORLD end >"$E2E_DIR/tail.txt"
run_quire tail.txt
{ printf 'A%.0s' $(seq 200); echo; printf 'B%.0s' $(seq 200); echo; printf 'C%.0s' $(seq 10); } >"$E2E_DIR/lines"
tm load-buffer "$E2E_DIR/lines"
tm paste-buffer -p
wait_until status_line "Line 3 " || fail "the paste did not end on its third line"
send_keys F2
check "the pasted lines keep their length and the tail follows the last one" \
    wait_until "line_lengths '$E2E_DIR/tail.txt'" "200 200 119 10 3 "

# The third line made 250 characters long, End, Del with HELLOWORLD below:
# HELLO joins it, WORLD stays.
send_keys End
send_keys -l "$(printf 'x%.0s' $(seq 131))"
wait_until status_line "Col 251" || fail "the line did not reach 250 characters"
send_keys DC F2
check "Del joins what fits and leaves the rest as the next line" \
    wait_until "line_lengths '$E2E_DIR/tail.txt'; file_text '$E2E_DIR/tail.txt' | sed -n '3s/^.*\(.\{10\}\)$/\\1/p;4p' | paste -sd '|'" \
    "200 200 255 5 3 xxxxxHELLO|WORLD"

e2e_finish
