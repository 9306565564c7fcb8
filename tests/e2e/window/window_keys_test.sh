#!/bin/bash
# quire-window under Xvfb, driven by real X key events as a new user would
# type them: the Load dialog, typing, Ctrl-letters as glyphs, the Shift-Ctrl
# line and block commands and their Alt forms, Ctrl-PgUp/PgDn, the pad's 8
# with and without Num Lock, F2; the saved file is compared byte for byte.
# Closing the window keeps the unsaved document in a recovery file.
# Usage: window_keys_test.sh path/to/quire-window [path/to/close_window]
source "$(dirname "$0")/../lib.sh"
CLOSE_WINDOW=${2:-}

e2e_start_xvfb
work="$E2E_DIR/work"
mkdir "$work"
printf 'alpha\r\nbeta' >"$work/in.txt"

(cd "$work" && exec "$QUIRE" >"$E2E_DIR/window.out" 2>"$E2E_DIR/window.err") &
window_pid=$!
E2E_CLEANUP+=("kill $window_pid")
window=$(e2e_focus_window quire-window)
require "the window opens" test -n "$window"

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
# line, where Shift-Ctrl-M moves the copy.
keys ctrl+Prior shift+ctrl+b Down Down shift+ctrl+k ctrl+Next shift+ctrl+o KP_Up shift+ctrl+m F2
check "typing, Ctrl-N, Alt-N, Shift-Ctrl-N/B/K/O/M, Ctrl-PgUp/PgDn, the pad's Up and F2" \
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
    deadline=$((SECONDS + E2E_TIMEOUT))
    while kill -0 "$window_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
    check "and the program ends" bash -c "! kill -0 $window_pid 2>/dev/null"
    check "saying where the document went" grep -qF "the document was saved in" "$E2E_DIR/window.err"
else
    echo "SKIPPED: closing the window (no close_window helper)"
fi
e2e_finish
