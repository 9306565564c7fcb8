#!/bin/bash
# Keys through tmux with extended keys on: tmux forwards Shift-Ctrl letters
# only to a program that asked for modifyOtherKeys, and the pad's own codes
# only in application keypad mode, so these show that quire asked for both.
source "$(dirname "$0")/lib.sh"

e2e_start_shell 80 25
tm set -s extended-keys on

# --- as decoded: quire --keys -------------------------------------------------
send_line "$(quire_command --keys)"
require "the key viewer starts" wait_for "press keys; Esc twice ends"
# send-keys name | scan char shift | bytes tmux sent
while read -r name expected; do
    send_keys "$name"
    check "$name reads as $expected" wait_for "$expected"
done <<'KEYS'
C-S-n   scan 31 char 0E shift 06 bytes 1b 5b 37 38 3b 36 75
C-S-y   scan 15 char 19 shift 06 bytes 1b 5b 38 39 3b 36 75
C-S-b   scan 30 char 02 shift 06 bytes 1b 5b 36 36 3b 36 75
C-S-k   scan 25 char 0B shift 06 bytes 1b 5b 37 35 3b 36 75
C-S-h   scan 23 char 08 shift 06 bytes 1b 5b 37 32 3b 36 75
C-S-o   scan 18 char 0F shift 06 bytes 1b 5b 37 39 3b 36 75
C-S-d   scan 20 char 04 shift 06 bytes 1b 5b 36 38 3b 36 75
C-S-p   scan 19 char 10 shift 06 bytes 1b 5b 38 30 3b 36 75
M-m     scan 32 char 0D shift 06 bytes 1b 6d
C-PageDown scan 76 char E0 shift 04 bytes 1b 5b 36 3b 35 7e
C-PageUp   scan 84 char E0 shift 04 bytes 1b 5b 35 3b 35 7e
IC      scan 52 char E0 shift 00 bytes 1b 5b 32 7e
DC      scan 53 char E0 shift 00 bytes 1b 5b 33 7e
KP8     scan 48 char 38 shift 00 bytes 1b 4f 78
KP0     scan 52 char 30 shift 00 bytes 1b 4f 70
KPEnter scan 1C char 0D shift 00 bytes 1b 4f 4d
F10     scan 44 char 00 shift 00 bytes 1b 5b 32 31 7e
KEYS
send_keys Escape
send_keys Escape
check "Esc twice ends the key viewer" wait_for "quire-exit-0"

# --- their effect in the editor ----------------------------------------------
send_line "clear"
run_quire
send_keys IC
check "Ins shows Insert" wait_until "screen_text | sed -n 2p" "Insert"
send_keys -l "one"
send_keys Enter
send_keys -l "two"
send_keys Enter
send_keys -l "three"
check "three lines typed" wait_for "Total 3"
send_keys C-PageUp
check "Ctrl-PgUp goes to line 1" wait_for "Line 1 "
send_keys C-S-n
check "Shift-Ctrl-N inserts a line" wait_for "Total 4"
[[ "$(screen_text | sed -n 4p)" == "" && "$(screen_text | sed -n 5p)" == "one" ]] &&
    pass "the new line is above line one" || fail "Shift-Ctrl-N did not insert above the cursor's line"
send_keys C-PageDown
check "Ctrl-PgDn goes to the last line" wait_for "Line 4 "
send_keys C-S-y
check "Shift-Ctrl-Y on the last line deletes nothing" wait_for "Total 4"
send_keys Up
send_keys C-S-y
check "Shift-Ctrl-Y deletes the cursor's line" wait_for "Total 3"
# Raw mode: the keys that would signal or stop a cooked terminal are keys.
pid=$(quire_pid)
send_keys C-c C-z 'C-\' C-s C-q
send_keys -l "still here"
check "Ctrl-C, Ctrl-Z, Ctrl-\\, Ctrl-S, Ctrl-Q neither stop nor freeze quire" wait_for "still here"
[[ "$(quire_pid)" == "$pid" ]] && pass "the same quire is running" || fail "quire was ended by a key"

# Bracketed paste: the text arrives as typed characters, never as commands.
tm set-buffer -b e2e $'pasted\x0e text'
tm paste-buffer -p -b e2e
check "a paste is typed in, whole" wait_until "screen_text | grep -E 'herepasted.? text'" "pasted"
check "a control code inside a paste is no command" wait_for "Total 3"
kill -TERM "$pid"
wait_for "quire-exit-143" || fail "quire did not end"

e2e_finish
