#!/bin/bash
# The menus as a new user meets them, in tmux: F1's help, F10 and every item
# of File, Utility and Block, the numeric pad inside the menus, and Exit,
# which asks nothing, writes nothing and gives the terminal back as it was.
source "$(dirname "$0")/lib.sh"

# A directory whose name the editor shows as it is (at most 12 characters).
docs=$(mktemp -d /tmp/qme-XXXXXX)
E2E_CLEANUP+=("rm -rf '$docs'")
shown_path="C:$(echo "$docs" | tr / '\\')\\NONAME.DOC"

# A printer of our own for Print File, when the machine has the scheduler.
cups=$(mktemp -d /tmp/qmc-XXXXXX)
E2E_CLEANUP+=("rm -rf '$cups'")
server_script="$(dirname "$0")/../support/cups_server.sh"
printing=0
if bash "$server_script" start "$cups" >/dev/null 2>&1; then
    E2E_CLEANUP=("bash '$server_script' stop '$cups'" "${E2E_CLEANUP[@]}")
    bash "$server_script" add "$cups" capture >/dev/null 2>&1 && printing=1
fi

row() { screen_text | sed -n "$(($1 + 1))p"; }
# Waits until screen row $1 (0-based) contains the text.
wait_row() { wait_until "row $1" "$2"; }
# Row $1 with its colours; 16 colours, so 0x70 is black on light grey.
INVERSE=$'\e[30m\e[47m'
wait_inverse() { wait_until "screen_row_sgr $1" "$INVERSE$2"; }
# A lone Esc is told from the start of a key sequence by the pause after
# it: the next key goes only once the Esc has shown its effect. An Esc that
# changes nothing goes in kitty's form, which needs no pause.
escape() { send_keys Escape; }
escape_unseen() { send_hex 1b 5b 32 37 75; }
absent() { ! screen_text | grep -qF -- "$1"; }
# file_is FILE BYTES: BYTES with printf's backslash escapes (\r, \n).

LETTER='Dear reader,\r\nthe menus work.'

e2e_start_shell
send_line "cd '$docs'; stty -g > '$E2E_DIR/before'"
send_line "clear; COLORTERM= CUPS_SERVER='$cups/cups.sock' '$QUIRE'"
require "quire starts" wait_for "Top of File"

# --- F1: the help window, closed by any key, which does nothing else --------
send_keys F1
check "F1 shows the help window" wait_for "■ Define Key ■"
check "the help names quire and its makers" wait_for "the quire team"
check "the cursor stays visible under the help" wait_until cursor_flag 1
send_keys F10
check "a key closes the help" wait_gone "Define Key"
check "the key that closed it opened no menu" absent "Load     F3"
check "... and the window is the editor's again" wait_row 4 "==== Bottom of File ===="

# A short letter to work on, in insert mode.
send_keys IC
wait_for Insert || fail "Ins did not turn insert mode on"
send_keys -l "Dear reader,"
send_keys Enter
send_keys -l "the menus work."
wait_for "the menus work." || fail "the text was not typed"

# --- File ----------------------------------------------------------------------
send_keys F10
check "F10 opens File" wait_for "│ Load     F3 ║"
check "its title is highlighted" wait_inverse 0 " File "
check "the bar is on Load" wait_inverse 2 " Load     F3 "
check "the cursor is hidden in the menus" wait_until cursor_flag 0
send_keys Up
check "Up on Load wraps to Exit" wait_inverse 7 " Exit        "
send_keys Down Down
check "Down on Exit wraps to Load and on to Save" wait_inverse 3 " Save     F2 "
send_keys Enter
check "Save writes the document" wait_file_is "$docs/NONAME.DOC" "$LETTER"
check "... and the menus close" wait_gone "Load     F3"
check "... with the cursor back at the text" wait_until cursor_position "15,4"
send_keys F10 Down Down Enter
check "Write to asks for a name" wait_for "┌────────── Write to ───────────╖"
check "... with the cursor shown in its field" wait_until cursor_position "7,6"
send_keys -l LETTER.TXT
send_keys Enter
check "Write to saves under the typed name" wait_file_is "$docs/LETTER.TXT" "$LETTER"
check "... and File comes back with the bar on Load" wait_inverse 2 " Load     F3 "
check "... the prompt taken down" wait_gone "Write to ──"
check "... and the name line shows the new name" wait_row 24 "LETTER.TXT"
escape
check "Esc closes File" wait_gone "Load     F3"

# --- Edit, Utility: Help, Change Drive, Print File, Time & Date, Lock Terminal ---
send_keys F10 Right
check "Right opens Edit: a title and no box" wait_inverse 0 " Edit "
check "... and File's box is gone" wait_gone "Load     F3"
send_keys Right
check "Right again opens Utility" wait_for "│ Help          F1 ║"
send_keys Enter
check "Help shows the help window" wait_for "■ Define Key ■"
send_keys -l q
check "a key brings Utility back" wait_gone "Define Key"
check "... with the bar on Help" wait_inverse 2 " Help          F1 "
check "... and the key was not typed" wait_row 4 "the menus work."
send_keys Down Enter
check "Change Drive shows the current drive" wait_for "│ Change Disk-Drive From [C] to [ ] ║"
check "... with the cursor in the second bracket" wait_until cursor_position "56,5"
check "... visible" wait_until cursor_flag 1
send_keys -l 1
send_keys Up Left
check "a digit and the arrow keys are ignored" wait_for "│ Change Disk-Drive From [C] to [ ] ║"
send_keys -l q
check "a letter with no drive closes the window" wait_gone "Change Disk-Drive"
# Had the digit or an arrow closed the window, the letter would be text now.
check "... the window, which was still waiting for it" test "$(row 4)" == "the menus work."
send_keys F10
wait_for "│ Help          F1 ║" || fail "Utility did not open again"
send_keys Down Enter
check "... and the drive is still C" wait_for "│ Change Disk-Drive From [C] to [ ] ║"
escape
check "Esc closes the drive window" wait_gone "Change Disk-Drive"

send_keys F10
check "F10 opens the menu open last: Utility" wait_for "│ Help          F1 ║"
if ((printing)); then
    send_keys Down Down Down Enter
    check "Print File prints the whole document" \
        wait_file_is "$cups/out/capture" "$LETTER\r\n"
    check "... and the menus close" wait_gone "Help          F1"
else
    echo "SKIPPED: Print File (cupsd is not installed)"
    escape
    wait_gone "Help          F1" || fail "Esc did not close Utility"
fi
for item in "Down Down:Time & Date" "Up:Lock Terminal"; do
    keys=${item%%:*} name=${item#*:}
    send_keys F10
    wait_for "│ Help          F1 ║" || fail "Utility did not open for $name"
    # shellcheck disable=SC2086
    send_keys $keys Enter
    check "$name closes the menus" wait_gone "Help          F1"
    check "... and leaves the text as it was" wait_row 3 "Dear reader,"
done

# --- Block, and the numeric pad inside the menus ------------------------------
send_keys F10 Left Left Left
check "Left from Utility through Edit and File opens Block" wait_for "│ Set Begin     Shift-Ctrl-B ║"
send_keys KP8
check "the pad's 8 moves the bar up, to Print Block" wait_inverse 8 " Print Block   Shift-Ctrl-P "
send_keys Enter
escape_unseen
send_keys KP2
check "Enter and Esc do nothing in Block; the pad's 2 moves the bar down" wait_inverse 2 " Set Begin     Shift-Ctrl-B "
send_keys KP6
check "the pad's 6 opens File" wait_for "│ Load     F3 ║"
send_keys F10
check "F10 closes the menus" wait_gone "Load     F3"
check "no digit was typed" wait_row 4 "the menus work."

# --- New, Load and OS Shell ----------------------------------------------------
send_keys F10 Down Down Down Enter
check "New empties the document" wait_for "Total 1     │ Line 1     Col 1"
check "... keeping the file's name" wait_row 24 "LETTER.TXT"
check "... and what is on disk" wait_file_is "$docs/LETTER.TXT" "$LETTER"
send_keys F10 Enter
check "Load shows the Load dialog" wait_for "┌─Load File──────────────────╖"
check "... listing the two files" wait_for "NONAME.DOC"
send_keys Enter
check "Enter loads the file under the bar" wait_row 3 "Dear reader,"
check "... the menus closed" wait_gone "Load File"
check "... and the name line shows its path" wait_row 24 "${shown_path%NONAME.DOC}LETTER.TXT"
check "... and the cursor is at the text" wait_until cursor_position "0,3"
send_keys F10 Up Up Enter
check "OS Shell closes the menus" wait_gone "Load     F3"

# --- Exit: nothing asked, nothing saved, the terminal as it was --------------
send_keys -l "changes never saved"
wait_for "changes never saved" || fail "the text was not typed"
send_keys F10 Up Enter
check "Exit leaves the farewell on the screen" wait_for "Thanks for Using this Editor !!!"
# The changes were not saved: a line under the farewell says where they
# are kept, then comes the prompt.
check "... with the prompt after the line that says the changes are kept" \
    wait_until "tm capture-pane -p -J | grep -A2 -F 'Thanks for Using this Editor !!!' | tr '\n' '|'" \
    "that were not saved are kept; quire --recover lists them|e2e\$"
check "... on the normal screen" wait_until alternate_on 0
check "... with the cursor shown" wait_until cursor_flag 1
send_line "stty -g > '$E2E_DIR/after'; echo stty-\"\"saved"
wait_for "stty-saved" || fail "no shell after Exit"
check "the terminal's settings are as before" diff "$E2E_DIR/before" "$E2E_DIR/after"
check "Exit wrote nothing beside the documents" test "$(ls -A "$docs" | tr '\n' ' ')" = "LETTER.TXT NONAME.DOC "
check "... and left the saved files as they were" \
    file_is "$docs/LETTER.TXT" "$LETTER" && file_is "$docs/NONAME.DOC" "$LETTER"

# The shell reads lines as it did: the terminal echoes and edits them.
send_line "clear; echo cat-\"\"runs; cat"
wait_for "cat-runs" || fail "no cat"
send_keys -l "helo"
send_keys BSpace BSpace
send_keys -l "llo"
send_keys Enter
check "the terminal echoes typed text and erases with Backspace" wait_until "screen_text | grep -c -x 'hello'" 2
send_keys C-d
send_keys -l "echo shell-works"
send_keys Enter
check "the shell runs commands after Exit" wait_for "shell-works"

e2e_finish
