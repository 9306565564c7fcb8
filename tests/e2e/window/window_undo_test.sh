#!/bin/bash
# Undo and redo in quire-window under Xvfb, with real X key events: a block
# marked and deleted, Alt-Backspace and F2 write the file as it was;
# Alt-Shift-Backspace and F2 write it without the block again, and so do
# Alt-Backspace and Alt-R.
# Usage: window_undo_test.sh path/to/quire-window [more arguments, unused]
source "$(dirname "$0")/../lib.sh"

e2e_start_xvfb
work="$E2E_DIR/work"
mkdir "$work"
ORIGINAL='one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\n'
WITHOUT_BLOCK='one\r\nfive\r\nsix\r\n'
printf '%b' "$ORIGINAL" >"$work/f.txt"

(cd "$work" && exec "$QUIRE" f.txt >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.err") &
window_pid=$!
E2E_CLEANUP+=("kill $window_pid")
window=$(e2e_focus_window quire-window "$window_pid")
require "the window opens" test -n "$window"

keys() { xdotool key --delay 15 "$@"; }

# Lines 2 to 4 marked with the Alt forms of Shift-Ctrl-B and K, then deleted.
keys Down alt+b Down Down Down alt+k alt+d F2
require "Delete Block, F2: the file without the block" wait_file_is "$work/f.txt" "$WITHOUT_BLOCK"
keys alt+BackSpace F2
require "Alt-Backspace, F2: the file is the original" wait_file_is "$work/f.txt" "$ORIGINAL"
keys alt+shift+BackSpace F2
check "Alt-Shift-Backspace, F2: the block is gone again" wait_file_is "$work/f.txt" "$WITHOUT_BLOCK"
keys alt+BackSpace F2
require "Alt-Backspace again, F2: the original" wait_file_is "$work/f.txt" "$ORIGINAL"
keys alt+r F2
check "Alt-R, F2: the block is gone again" wait_file_is "$work/f.txt" "$WITHOUT_BLOCK"

kill "$window_pid"
e2e_finish
