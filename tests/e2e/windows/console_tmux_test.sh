#!/bin/bash
# quire.exe in Wine's console inside tmux, used as a user would: the
# start-up screen, typing, F3 over a directory whose long names show as
# the file system's own 8.3 names, a file loaded and saved back through its
# short name, Change Drive over the real drives, File -> Exit with the
# terminal given back; and Ctrl-Break's way (kill -INT) keeping an unsaved
# document in a recovery file.
# Usage: console_tmux_test.sh quire.exe inject_keys.exe WINE-PREFIX
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/wine_lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/A long directory name"
printf 'first\r\nsecond' >"$work/A long file name.txt"
printf 'x' >"$work/short.txt"
short_of() { bash "$WINE_RUN" "$PREFIX" "$INJECT" --short "$(windows_path "$1")" | tr -d '\r'; }
long_file=$(short_of "$work/A long file name.txt")
long_dir=$(short_of "$work/A long directory name")
require "the file system gives the long names short ones" test -n "$long_file" -a -n "$long_dir"
# A directory as the name line says it: each component by its own name
# where that fits in 12 characters, else by its short name.
shown_path() {
    local path="" part shown="Z:"
    IFS=/ read -ra parts <<<"${1#/}"
    for part in "${parts[@]}"; do
        path="$path/$part"
        if ((${#part} <= 12)); then shown="$shown\\$part"; else shown="$shown\\$(short_of "$path")"; fi
    done
    echo "$shown"
}
shown_work=$(shown_path "$work")

# The Load dialog's first rows, in one piece.
list_rows() {
    local rows
    rows=$(for i in 1 2 3 4 5 6 7 8; do list_row "$i"; done)
    echo "$rows"
}

# Runs quire.exe in the pane's shell with its arguments; the shell then
# says how it ended and whether the terminal's modes are as before.
run_quire_exe() {
    send_line "cd '$work' && before=\$(stty -g); CUPS_SERVER='$E2E_DIR/no-cups' bash '$WINE_RUN' '$PREFIX' '$QUIRE' $*; echo \"ended \$?\"; [ \"\$(stty -g)\" = \"\$before\" ] && echo 'terminal as it was'"
}

e2e_start_shell
run_quire_exe
require "quire.exe shows its start-up screen" wait_for "==== Bottom of File ====" 60
check "... with the menu bar" wait_for "    File     Edit     Utility     Block"
check "... the status line" wait_until status_line "F1-Help  F2-Save  F3-Load  F10-Menu"
check "... and the unnamed document's path on its drive" wait_until name_line "$shown_work\\NONAME.DOC"

send_keys Hello
check "typing shows in the text window" wait_until "screen_text | sed -n 4p" "Hello"

send_keys F3
require "F3 opens the Load dialog" wait_for "Load File"
list=$(list_rows)
check "the long file name shows as its 8.3 name" grep -qxF "$long_file" <<<"$list"
check "the long directory name shows as its 8.3 name" grep -qxF "►$long_dir" <<<"$list"
check "a name that fits shows as itself" grep -qxF "short.txt" <<<"$list"
row=$(grep -nxF "$long_file" <<<"$list" | cut -d: -f1)
for ((i = 1; i < row; i++)); do send_keys Down; done
send_keys Enter
require "Enter loads the file listed under its short name" wait_until "screen_text | sed -n 4p" "first"
check "... and the name line names it by that name" wait_until name_line "$shown_work\\$long_file"

send_keys FIRST F2
check "F2 saves it back to the long-named file" wait_file_is "$work/A long file name.txt" 'FIRST\r\nsecond'
check "... with no file of the short name beside it" test ! -e "$work/$long_file"

# Utility, Change Drive: C: is a real drive of Wine's, Q: is none.
send_keys F10 Right Right Down Enter
require "Change Drive shows the current drive" wait_for "Change Disk-Drive From [Z] to [ ]"
send_keys q
check "a letter with no drive closes the window" wait_gone "Change Disk-Drive"
send_keys F10 Down Enter
require "Change Drive opens again from Utility" wait_for "Change Disk-Drive From [Z] to [ ]"
send_keys c
check "C: is chosen" wait_gone "Change Disk-Drive"
send_keys F3
require "F3 on C: opens the Load dialog" wait_for "Load File"
check "... listing the root of Wine's C:" wait_until list_rows "►windows"
send_keys Escape
check "Esc closes it" wait_gone "Load File"
check "the name line still names the file on Z:" wait_until name_line "$shown_work\\$long_file"

# File, Exit: File is two menus left of Utility; Up from its first item is Exit.
send_keys F10
require "F10 opens the menus again" wait_for "Change Drive"
send_keys Left Left Up Enter
check "File, Exit says farewell" wait_for "Thanks for Using this Editor !!!"
check "... and ends with status 0" wait_for "ended 0" 30
check "... the terminal as it was" wait_for "terminal as it was"

# Told to end (Ctrl-Break, here kill -INT), it keeps the unsaved text.
send_keys C-l
run_quire_exe notes.txt
require "quire.exe starts on a new file" wait_until name_line "$shown_work\\notes.txt" 60
send_keys 'unsaved words'
check "the words show" wait_until "screen_text | sed -n 4p" "unsaved words"
pid=$(pgrep -f '^[^ ]*quire\.exe notes\.txt$' | head -1)
require "quire.exe's process is found" test -n "$pid"
kill -INT "$pid"
check "the document goes to a recovery file" wait_file_is "$work/notes.txt.save" 'unsaved words'
check "... which it names" wait_for "quire: the document was saved in Z:"
check "... and it ends" wait_for "ended " 30
check "... with the terminal as it was" wait_for "terminal as it was"
e2e_finish
