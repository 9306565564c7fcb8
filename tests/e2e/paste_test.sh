#!/bin/bash
# Pasting in a real terminal: tmux's bracketed paste of thirty lines into the
# overwrite mode of a fresh start gives thirty lines (Enter in pasted text
# splits, whatever the mode) and leaves the mode as it was; the keys typed
# after it overwrite again.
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

e2e_finish
