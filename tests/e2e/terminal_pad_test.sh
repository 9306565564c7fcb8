#!/bin/bash
# The numeric pad in rxvt-unicode and mlterm under Xvfb, pressed as real X
# keys (by keycode, so that Num Lock decides what they are): with Num Lock
# off the pad's arrows move, with it on the pad types digits, and in the
# menus its arrows move the bar with Num Lock on too. What the keys did is
# read from the document they leave, saved from the menus.
source "$(dirname "$0")/lib.sh"
e2e_need xdotool script
e2e_start_xvfb

# The pad's keys, by their keycodes on the server's keyboard.
KP_UP=80 KP_LEFT=83 KP_RIGHT=85 KP_DOWN=88

no_keypad_request() { ! grep -qF $'\e=' "$1"; }
# saved_is FILE BYTES: wait_file_is, saying what was saved when it fails.
saved_is() {
    wait_file_is "$1" "$2" && return 0
    echo "saved: $(cat -v "$1" 2>/dev/null || echo nothing)"
    return 1
}

# Runs the editor in the terminal given (its command line, up to the option
# that runs a program) and presses the keys. pad_in NAME CLASS COMMAND...
pad_in() {
    local name=$1 class=$2
    shift 2
    local dir="$E2E_DIR/$name" log="$E2E_DIR/$name.log"
    mkdir -p "$dir"
    # No settings of the user's: the terminal's defaults, in a home of its own.
    (cd "$dir" && HOME="$dir" exec "$@" script -q -f -c "$QUIRE" "$log") >/dev/null 2>"$E2E_DIR/$name.err" &
    local terminal_pid=$!
    E2E_CLEANUP+=("kill $terminal_pid")
    if ! e2e_focus_window "$class" "$terminal_pid" >/dev/null; then
        sed "s/^/  $name: /" "$E2E_DIR/$name.err" >&2
        fail "$name: no window"
        return
    fi
    if ! wait_for_editor "$log" '^[[>4;2m'; then
        fail "$name: the editor is not up"
        return
    fi
    pass "$name: the editor is up"
    # Its application keypad would send xterm's digit codes for the arrows.
    check "$name: the application keypad is not asked for" no_keypad_request "$log"

    xdotool key Insert
    xdotool type --delay 20 "one"
    xdotool key Return
    xdotool type --delay 20 "two"
    xdotool key Up Home
    # Num Lock is off on a new server: the pad's Down moves, typing nothing.
    xdotool key "$KP_DOWN"
    xdotool type "x"
    xdotool key Num_Lock "$KP_DOWN"   # Num Lock on: the pad's 2
    # The menus, with Num Lock still on: the pad's Right and Left come back
    # to File with the bar on Load, and its Down takes the bar to Save.
    xdotool key F10 "$KP_RIGHT" "$KP_LEFT" "$KP_DOWN" Return
    check "$name: the pad's Down with Num Lock off moved, on typed 2; its arrows moved the menu bar to Save" \
        saved_is "$dir/NONAME.DOC" 'one\r\nx2two'
    # And its Up, from Load round to Exit.
    xdotool key F10 "$KP_UP" Return
    xdotool key Num_Lock  # off again, for the next terminal
    check "$name: the pad's Up took the bar to Exit" wait_for_file "$log" "Thanks for Using this Editor"
    check "$name: the terminal closes with the editor" wait_exited "$terminal_pid"
}

if command -v urxvt >/dev/null 2>&1; then
    pad_in urxvt URxvt urxvt -geometry 80x25 -e
else
    echo "SKIPPED: urxvt is not installed (scripts/ensure-deps.sh --test installs rxvt-unicode)"
fi
if command -v mlterm >/dev/null 2>&1; then
    pad_in mlterm mlterm mlterm --geometry 80x25 -e
else
    echo "SKIPPED: mlterm is not installed (scripts/ensure-deps.sh --test installs it)"
fi

e2e_finish
