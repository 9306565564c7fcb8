#!/bin/bash
# Undo and redo in a real terminal: a block marked and deleted, Alt-Backspace
# and F2 write the file as it was, redo and F2 write it without the block
# again; redo comes as Alt-R (the key for terminals that send Alt-Backspace
# whether Shift is held or not) and as the Alt-Shift-Backspace of xterm's
# modifyOtherKeys and of the kitty protocol; two pastes in a row are undone
# one at a time; quire --keys names the keys.
source "$(dirname "$0")/lib.sh"

CSI=$'\e['
ORIGINAL='one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n'
WITHOUT_BLOCK='one\r\nfive\r\nsix\r\n'

e2e_start_shell
printf '%b' "$ORIGINAL" >"$E2E_DIR/f.txt"
run_quire f.txt

# Alt-B on line 2, Alt-K on line 5: lines 2 to 4 marked; Alt-D deletes them.
send_keys Down
send_keys M-b
send_keys Down Down Down
send_keys M-k
send_keys M-d
wait_until status_line "Total 4 " || fail "Delete Block did not delete three lines"
send_keys F2
require "the file without the block" wait_file_is "$E2E_DIR/f.txt" "$WITHOUT_BLOCK"

send_keys M-BSpace
wait_until status_line "Total 7 " || fail "Alt-Backspace did not bring the block back"
check "the cursor back where Delete Block was pressed" wait_until status_line "Line 5 "
send_keys F2
require "Alt-Backspace, F2: the file is the original" wait_file_is "$E2E_DIR/f.txt" "$ORIGINAL"

send_keys M-r
wait_until status_line "Total 4 " || fail "Alt-R did not delete the block again"
send_keys F2
check "Alt-R, F2: the block is gone again" wait_file_is "$E2E_DIR/f.txt" "$WITHOUT_BLOCK"

for form in "27;4;127~" "127;4u"; do
    send_keys M-BSpace F2
    wait_file_is "$E2E_DIR/f.txt" "$ORIGINAL" || fail "Alt-Backspace, F2 did not write the original"
    send_bytes "${CSI}${form}"
    send_keys F2
    check "Alt-Shift-Backspace as CSI $form redoes" wait_file_is "$E2E_DIR/f.txt" "$WITHOUT_BLOCK"
done

# Nothing to redo: the document stays as it is, and the cursor where the
# redo left it, on line 2.
send_keys M-r
send_keys -l x
send_keys F2
check "a redo with nothing to redo changes nothing" wait_file_is "$E2E_DIR/f.txt" 'one\r\nxive\r\nsix\r\n'

# Two pastes with no key between them are two changes: one undo takes back
# the second alone.
tm set-buffer -b first "AA"
tm set-buffer -b second "BB"
tm paste-buffer -p -b first
tm paste-buffer -p -b second
wait_until "tm capture-pane -p" "xAABBive" || fail "the two pastes did not show"
send_keys M-BSpace
send_keys F2
check "two pastes, Alt-Backspace, F2: the first paste stays" wait_file_is "$E2E_DIR/f.txt" 'one\r\nxAAive\r\nsix\r\n'

# quire --keys names them: Alt-Backspace undo, Alt-R redo.
send_keys F10 Up Enter
wait_for 'quire-exit-0' || fail "File -> Exit did not end quire"
send_line clear
wait_gone 'quire-exit-0' || fail "the screen was not cleared"
send_line "$(quire_command --keys)"
wait_for 'Esc twice ends' || fail "the key viewer did not start"
send_keys M-BSpace
send_keys M-r
check "--keys shows Alt-Backspace as undo" wait_for "scan 0E char 00 shift 08 bytes 1b 7f = undo"
check "--keys shows Alt-R as redo" wait_for "scan 0E char 00 shift 0A bytes 1b 72 = redo (Alt-R)"
send_keys Escape Escape
wait_for 'quire-exit-0' || fail "Esc twice did not end the key viewer"

e2e_finish
