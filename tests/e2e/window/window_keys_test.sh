#!/bin/bash
# quire-window under Xvfb, driven by real X key events as a new user would
# type them: the Load dialog, typing, Ctrl-letters as glyphs, the Shift-Ctrl
# line and block commands and their Alt forms, Ctrl-PgUp/PgDn, the pad's 8
# with and without Num Lock, F2 and the menus' Save; the saved file is
# compared byte for byte. Closing the window keeps the unsaved document in a
# recovery file; the File menu's Exit ends the program with its farewell.
# Usage: window_keys_test.sh path/to/quire-window path/to/start_picture
#        [path/to/close_window]
source "$(dirname "$0")/../lib.sh"
START_PICTURE=$(realpath "${2:?usage: $0 quire-window start_picture [close_window]}")
CLOSE_WINDOW=${3:-}

e2e_start_xvfb
work="$E2E_DIR/work"
mkdir "$work"
printf 'alpha\r\nbeta' >"$work/in.txt"

# Starts the window in the work directory with the arguments given; sets
# window_pid and window.
runs=0
start_window() {
    runs=$((runs + 1))
    # Each run's output apart, shown should a check fail.
    ln -sf "window.$runs.out" "$E2E_DIR/window.out"
    ln -sf "window.$runs.err" "$E2E_DIR/window.err"
    (cd "$work" && exec "$QUIRE" "$@" >"$E2E_DIR/window.$runs.out" 2>"$E2E_DIR/window.$runs.err") &
    window_pid=$!
    E2E_CLEANUP+=("kill $window_pid")
    window=$(e2e_focus_window quire-window "$window_pid")
    require "the window opens" test -n "$window"
}
wait_ended() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while kill -0 "$window_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
    ! kill -0 "$window_pid" 2>/dev/null
}
start_window

# The window's pixels on the X server are the start-up screen's picture
# (the cursor in either half of its blink), once the first frame is out.
shows_start_picture() {
    (cd "$work" && "$START_PICTURE" "$E2E_DIR/start" 1) || return 1
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS < deadline)); do
        xwd -silent -id "$window" | convert xwd:- -depth 8 rgb:"$E2E_DIR/shown.rgb" 2>/dev/null
        cmp -s "$E2E_DIR/shown.rgb" "$E2E_DIR/start.on.rgb" && return 0
        cmp -s "$E2E_DIR/shown.rgb" "$E2E_DIR/start.off.rgb" && return 0
        sleep 0.1
    done
    return 1
}
if command -v xwd >/dev/null && command -v convert >/dev/null; then
    check "the window shows the start-up screen pixel for pixel" shows_start_picture
else
    echo "SKIPPED: the window's pixels (needs xwd and convert)"
fi

keys() { xdotool key --delay 15 "$@"; }
text() { xdotool type --delay 15 "$1"; }
# file_is FILE PRINTF-FORMAT: waits until the file holds exactly those bytes.
file_is() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    printf "$2" >"$E2E_DIR/expected"
    until cmp -s "$1" "$E2E_DIR/expected"; do
        ((SECONDS >= deadline)) && { echo "have:"; od -c "$1" 2>&1 | head; return 1; }
        sleep 0.05
    done
}

# F3 lists the one file; Enter loads it. Ins: insert mode.
keys F3 Return Insert
# Ctrl-PgDn to the last line; a new line typed; Ctrl-N types its glyph (0x0E).
keys ctrl+Next End Return
text gamma
keys ctrl+n
# Alt-N inserts a line at the cursor, as Shift-Ctrl-N does.
keys alt+n Home
text delta
keys shift+ctrl+n Home
text eps
# Lines 1-2 marked with Shift-Ctrl-B and -K from Ctrl-PgUp, copied before
# the last line with Shift-Ctrl-O; the pad's 8 without Num Lock goes up a
# line, where Shift-Ctrl-M moves the copy. F10, Right, Left and Down choose
# File's Save.
keys ctrl+Prior shift+ctrl+b Down Down shift+ctrl+k ctrl+Next shift+ctrl+o KP_Up shift+ctrl+m
keys F10 Right Left Down Return
check "typing, Ctrl-N, Alt-N, Shift-Ctrl-N/B/K/O/M, Ctrl-PgUp/PgDn, the pad's Up and the menus' Save" \
    file_is "$work/in.txt" 'alpha\r\nbeta\r\neps\r\nalpha\r\nbeta\r\ndelta\r\ngamma\016'

# Shift-Ctrl-D deletes the moved block; with Num Lock the pad's 8 types 8.
keys shift+ctrl+d Home KP_8
keys Num_Lock KP_Up End
text '!'
keys F2
check "Shift-Ctrl-D, the pad's 8 with Num Lock and without it" \
    file_is "$work/in.txt" 'alpha\r\nbeta\r\neps!\r\n8delta\r\ngamma\016'

# Closing the window is a hang-up: the changed document is kept.
text 'Q?'
if [[ -n "$CLOSE_WINDOW" ]]; then
    "$CLOSE_WINDOW" "$window"
    check "closing the window keeps the document in a recovery file" \
        file_is "$work/in.txt.save" 'alpha\r\nbeta\r\neps!Q?\r\n8delta\r\ngamma\016'
    check "and the program ends" wait_ended
    check "saying where the document went" grep -qF "the document was saved in" "$E2E_DIR/window.err"
else
    echo "SKIPPED: closing the window (no close_window helper)"
    kill "$window_pid"
    wait_ended
fi

# Exit: Up from Load wraps to the File menu's last item. Nothing is asked
# and nothing saved; the farewell goes to standard output.
start_window
text 'unsaved'
keys F10 Up Return
if wait_ended; then
    pass "Exit ends the program"
    wait "$window_pid"
    check "with status 0" test $? -eq 0
else
    fail "Exit ends the program"
fi
check "and its farewell" grep -qF "Thanks for Using this Editor !!! " "$E2E_DIR/window.out"
check "nothing saved of the new document" test ! -e "$work/NONAME.DOC"
check "leaving the file as it was saved" \
    file_is "$work/in.txt" 'alpha\r\nbeta\r\neps!\r\n8delta\r\ngamma\016'

# FILE and +N on the command line: the file opened at its fourth line.
start_window in.txt +4
keys Insert
text 'X'
keys F2
check "FILE +N opens the file at line N" \
    file_is "$work/in.txt" 'alpha\r\nbeta\r\neps!\r\nX8delta\r\ngamma\016'
kill "$window_pid"
wait_ended || fail "the window did not end on SIGTERM"

# The display going away (the X server ending with the session) is a
# hang-up too: the document is kept.
e2e_new_xvfb second_display
second_xvfb=$E2E_XVFB_PID
DISPLAY=$second_display start_window
DISPLAY=$second_display xdotool type --delay 15 'kept'
DISPLAY=$second_display xdotool key F2
file_is "$work/NONAME.DOC" 'kept' || fail "F2 did not save on the second display"
DISPLAY=$second_display xdotool type --delay 15 ' too'
# The window has taken every key once its idle snapshot holds them all.
snapshot_holds() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) f
    while ((SECONDS < deadline)); do
        for f in "$XDG_STATE_HOME"/quire/*NONAME.DOC@*; do
            [[ -f "$f" && "$(cat "$f")" == "$1" ]] && return 0
        done
        sleep 0.05
    done
    return 1
}
snapshot_holds 'kept too' || fail "no idle snapshot of the typed text"
kill "$second_xvfb"
check "the display going away keeps the document" file_is "$work/NONAME.DOC.save" 'kept too'
check "and ends the program" wait_ended

# A German layout, loaded into this test's own X server: its keys type its
# characters, AltGr and the dead keys included, as their code page 437 bytes
# (ê 0x88, ä 0x84, ß 0xE1, é 0x82). Each keysym below is on a key of that
# layout, so xdotool presses the real key and never binds a spare one; each
# step is saved and waited for before the next.
german_loaded() {
    # The key left of X types y in this layout: the map is in the server.
    xkbcomp -w 0 "$DISPLAY" - 2>/dev/null | grep -A2 'key <AB01>' | grep -q 'symbols\[Group1\]= \[ *y, *Y'
}
if command -v setxkbmap >/dev/null && command -v xkbcomp >/dev/null && [[ -f /usr/share/X11/xkb/symbols/de ]]; then
    setxkbmap -layout de
    require "the German layout is loaded into the X server" german_loaded
    work="$E2E_DIR/german"
    mkdir "$work"
    start_window
    typed=''
    for step in 'z|z' 'y|y' 'ISO_Level3_Shift+q|@' 'dead_circumflex e|\210' 'adiaeresis|\204' 'ssharp|\341' \
        'dead_acute e|\202'; do
        typed+=${step#*|}
        keys ${step%|*} F2
        check "a German layout types its own characters: $typed" file_is "$work/NONAME.DOC" "$typed"
    done
else
    echo "SKIPPED: another keyboard layout (needs setxkbmap, xkbcomp and the German layout)"
fi
if ((E2E_FAILURES > 0)); then
    for ((i = 1; i <= runs; ++i)); do
        echo "--- run $i: standard output, then standard error ---"
        cat "$E2E_DIR/window.$i.out" "$E2E_DIR/window.$i.err"
    done
fi
e2e_finish
