#!/bin/bash
# quire in xfce4-terminal under Xvfb, with the terminal's default settings:
# it keeps F1 (its help) and F10 (its menu) for itself, so the editor's help,
# menus and Exit are reached through Esc and a digit, pressed as real X keys.
source "$(dirname "$0")/lib.sh"
e2e_need xfce4-terminal xdotool script
e2e_start_xvfb

# No settings of the user's: the terminal's defaults, in a home of its own.
export HOME="$E2E_DIR/home" XDG_CONFIG_HOME="$E2E_DIR/home/.config"
mkdir -p "$XDG_CONFIG_HOME" "$E2E_DIR/doc"
log="$E2E_DIR/editor.log"
cd "$E2E_DIR/doc"
xfce4-terminal --disable-server --geometry=80x25 -x script -q -f -c "$QUIRE" "$log" \
    >/dev/null 2>"$E2E_DIR/terminal.err" &
terminal_pid=$!
E2E_CLEANUP+=("kill $terminal_pid")
cd - >/dev/null
e2e_focus_window xfce4-terminal "$terminal_pid" >/dev/null || {
    sed 's/^/  xfce4-terminal: /' "$E2E_DIR/terminal.err" >&2
    fail "no xfce4-terminal window"
    e2e_finish
}
require "the editor is up, with modifyOtherKeys asked for" wait_for_editor "$log" '^[[>4;2m'

# Each step shows itself in what the editor draws: the help's heading, the
# File menu's items, the farewell.
xdotool key Escape 1
check "Esc then 1 shows the help" wait_for_file "$log" "Define Key"
xdotool key Return   # any key takes the help away
xdotool key Escape 0
check "Esc then 0 opens the menus" wait_for_file "$log" "OS Shell"
xdotool key Up Return  # from Load, Up wraps round to Exit
check "File -> Exit leaves" wait_for_file "$log" "Thanks for Using this Editor"
check "and the editor ends" wait_exited "$terminal_pid"
[[ ! -e "$E2E_DIR/doc/NONAME.DOC" ]] && pass "nothing was saved on the way" || fail "a file was written"

e2e_finish
