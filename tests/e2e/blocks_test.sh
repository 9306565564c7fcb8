#!/bin/bash
# The Shift-Ctrl block commands in a real terminal: keys go in as the bytes a
# terminal sends for Shift-Ctrl-letter (kitty's CSI u and xterm's
# modifyOtherKeys), marked lines show black on light grey, and blocks are
# copied, moved and deleted as the screen then shows.
source "$(dirname "$0")/lib.sh"

CSI=$'\e['
code_of() { printf '%d' "'$1"; }
# Shift-Ctrl-letter as CSI u (the lower-case letter's code) and as
# modifyOtherKeys (the upper-case letter's code).
shift_ctrl_u() { send_bytes "${CSI}$(code_of "$1");6u"; }
shift_ctrl_mok() { send_bytes "${CSI}27;6;$(code_of "$1")~"; }

MARKED=$'\e[30m\e[47m'
PLAIN=$'\e[37m\e[40m'

row_text() { screen_text | sed -n "$(($1 + 1))p"; }
# The text window's first n rows (screen rows 2 … 2 + n - 1).
window_lines() { screen_text | sed -n "3,$((2 + $1))p"; }
TOP="===== Top of File ======"
BOTTOM="==== Bottom of File ===="
wait_window() {
    local want=$1 n deadline=$((SECONDS + E2E_TIMEOUT))
    n=$(printf '%s\n' "$want" | wc -l)
    while [[ "$(window_lines "$n")" != "$want" ]]; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}
# Screen rows whose cells are black on light grey, among rows 2 … 12.
marked_rows() {
    local r out=""
    for r in 2 3 4 5 6 7 8 9 10 11 12; do
        [[ "$(screen_row_sgr "$r")" == "$MARKED"* ]] && out+="$r "
    done
    echo "${out% }"
}
wait_marked() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [[ "$(marked_rows)" != "$1" ]]; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}
status() { printf 'Total %-5s │ Line %-5s' "$1" "$2"; }
lines() { printf '%s\n' "$@"; }

e2e_start_shell
# No printer reachable, whatever the machine has.
run_quire COLORTERM= CUPS_SERVER="$E2E_DIR/no-cups.sock"
send_keys IC
wait_for 'Insert' || fail "Ins did not turn insert mode on"
for word in one two three four five; do
    send_keys -l "$word"
    send_keys Enter
done
send_keys -l six
check "six lines typed" wait_window "$(lines "$TOP" one two three four five six)"
check "row of an unmarked line is light grey on black" wait_until "screen_row_sgr 3" "${PLAIN}one"

# Mark lines 2 and 3: begin on line 2, end on line 4.
send_keys Up Up Up Up
wait_for "$(status 6 2)" || fail "cursor did not reach line 2"
shift_ctrl_u b
send_keys Down Down
wait_for "$(status 6 4)" || fail "cursor did not reach line 4"
shift_ctrl_mok K
check "lines 2 and 3 marked black on light grey" wait_marked "4 5"
check "a marked row keeps its text" wait_until "screen_row_sgr 4" "${MARKED}two"
check "the line at the end marker is not marked" wait_until "screen_row_sgr 6" "${PLAIN}four"

# Shift-Ctrl with other letters does nothing at all.
shift_ctrl_u a
shift_ctrl_mok Q
send_bytes "${CSI}1;6H"  # Shift-Ctrl-Home
# Nothing may change: once a Down after them has moved the cursor, they
# have been read, and anything they did shows.
send_keys Down
check "other Shift-Ctrl keys move the cursor nowhere" wait_for "$(status 6 5)"
check "nor change anything" wait_window "$(lines "$TOP" one two three four five six)"

# Copy above line 6.
send_keys Down
shift_ctrl_u o
check "copies stand above line 6" wait_window "$(lines "$TOP" one two three four five two three six)"
check "the copies are the block now" wait_marked "8 9"
check "eight lines, cursor on the first copy" wait_for "$(status 8 6)"

# Move the copies to the top: the block goes above line 1.
send_keys Up Up Up Up Up
wait_for "$(status 8 1)" || fail "cursor did not reach line 1"
shift_ctrl_mok M
check "the block moved above line 1" wait_window "$(lines "$TOP" two three one two three four five six)"
check "the moved lines are marked" wait_marked "3 4"
check "cursor on the first moved line" wait_for "$(status 8 1)"

# Down to the old line 6: the block now lies above the cursor, and moving it
# takes the cursor along to window row 2.
send_keys Down Down Down Down Down Down
wait_for "$(status 8 7)" || fail "cursor did not reach line 7"
shift_ctrl_u m
check "the block moved down to above line 7" wait_window "$(lines four two three five six "$BOTTOM")"
check "cursor in window row 2, column 4 as before, on the block's first line" wait_until cursor_position "3,3"
check "status shows line 5" wait_for "$(status 8 5)"
check "the moved lines are marked" wait_marked "3 4"

# Delete it: the line after it is current, in window row 2.
shift_ctrl_mok D
check "the block is gone" wait_window "$(lines four five six "$BOTTOM")"
check "nothing is marked" wait_marked ""
check "six lines, cursor on the line after the block" wait_for "$(status 6 5)"
check "cursor in window row 2" wait_until cursor_position "3,3"

# Insert and delete single lines.
shift_ctrl_u n
check "Insert 1 line adds an empty line" wait_window "$(lines four "" five six "$BOTTOM")"
check "seven lines" wait_for "$(status 7 5)"
shift_ctrl_mok Y
shift_ctrl_u y
check "Delete 1 line twice" wait_window "$(lines four six "$BOTTOM")"
shift_ctrl_u y
# Once an Up after it shows, it has been read.
send_keys Up
check "Delete 1 line on the last line does nothing" wait_for "$(status 5 4)"
check "... to the document" wait_window "$(lines four six "$BOTTOM")"

# Print Block with no printer: the ERROR banner, gone at the next key.
shift_ctrl_u b
send_keys Down
shift_ctrl_u k
check "line 4 marked" wait_marked "2"
shift_ctrl_mok P
check "no printer: the ERROR banner" wait_for "ERROR!"
send_keys Escape
check "the banner goes at the next key" wait_gone "ERROR!"
check "the document is as it was" wait_window "$(lines four six "$BOTTOM")"
shift_ctrl_u h
check "Hide Block unmarks" wait_marked ""

e2e_finish
