#!/bin/bash
# quire in a real xterm under Xvfb, with keys pressed through the X server:
# xterm's own encodings of Shift-Ctrl letters (modifyOtherKeys), Alt, the
# grey keys and the keypad in application mode, first as decoded and then
# by their effect on a saved document.
source "$(dirname "$0")/lib.sh"
e2e_need xterm xdotool script
e2e_start_xvfb

XTERM=(xterm -fa "DejaVu Sans Mono" -fs 10 -geometry 80x25 -xrm "XTerm*allowSendEvents: false")

# --- as decoded ----------------------------------------------------------------
log="$E2E_DIR/keys.log"
# Starts an xterm running the given command and sets `window` to its
# window and `xterm_pid` to its process. On a busy machine xterm has been
# seen to come up without a window; then it gets a second try, and what it
# said is shown if that fails too.
open_xterm() {
    local try
    for try in 1 2; do
        "${XTERM[@]}" -e "$@" >/dev/null 2>>"$E2E_DIR/xterm.err" &
        xterm_pid=$!
        E2E_CLEANUP+=("kill $xterm_pid")
        window=$(e2e_focus_window xterm "$xterm_pid") && return 0
        kill "$xterm_pid" 2>/dev/null
    done
    sed 's/^/  xterm: /' "$E2E_DIR/xterm.err" >&2
    return 1
}
open_xterm script -q -f -c "$QUIRE --keys" "$log" || { fail "no xterm window"; e2e_finish; }
require "xterm answers the probe: modifyOtherKeys" wait_for_file "$log" "(xterm modifyOtherKeys): press keys"
# xdotool key | what quire reads
while read -r key expected; do
    xdotool key "$key"
    check "$key reads as $expected" wait_for_file "$log" "$expected"
done <<'KEYS'
ctrl+shift+n  scan 31 char 0E shift 06 bytes 1b 5b 32 37 3b 36 3b 37 38 7e
ctrl+shift+p  scan 19 char 10 shift 06 bytes 1b 5b 32 37 3b 36 3b 38 30 7e
ctrl+n        scan 31 char 0E shift 04 bytes 1b 5b 32 37 3b 35 3b 31 31 30 7e
alt+m         scan 32 char 0D shift 06 bytes 1b 5b 32 37 3b 33 3b 31 30 39 7e
ctrl+Next     scan 76 char E0 shift 04 bytes 1b 5b 36 3b 35 7e
ctrl+Prior    scan 84 char E0 shift 04 bytes 1b 5b 35 3b 35 7e
Insert        scan 52 char E0 shift 00 bytes 1b 5b 32 7e
KP_8          scan 48 char 38 shift 00 bytes 1b 4f 78
8             scan 09 char 38 shift 00 bytes 38
ctrl+KP_8     scan 8D char 00 shift 04 bytes 1b 4f 35 78
KP_Enter      scan 1C char 0D shift 00 bytes 1b 4f 4d
KP_Add        scan 4E char 2B shift 00 bytes 1b 4f 6b
F10           scan 44 char 00 shift 00 bytes 1b 5b 32 31 7e
KEYS
xdotool key Escape Escape
check "Esc twice ends the key viewer and its xterm" wait_exited "$xterm_pid"
grep -q $'\e\[>4m\e\[?1035h\e>\e\[?2004l' "$log" && pass "the protocols are turned off on the way out" ||
    fail "no protocol reset in the output"

# --- by effect: a document typed, edited with those keys and saved -----------
mkdir "$E2E_DIR/doc"
cd "$E2E_DIR/doc"
open_xterm script -q -f -c "$QUIRE" "$E2E_DIR/editor.log" || { fail "no xterm window for the editor"; e2e_finish; }
cd - >/dev/null
require "the editor is up with modifyOtherKeys" wait_for_editor "$E2E_DIR/editor.log" '^[[>4;2m'
xdotool key Insert
xdotool type --delay 20 "one"
xdotool key Return
xdotool type --delay 20 "two"
xdotool key Return
xdotool type --delay 20 "three"
xdotool key ctrl+Prior ctrl+shift+n   # an empty line above line 1
xdotool key ctrl+Next Up alt+y        # Alt-Y deletes "two"
xdotool key Down Home KP_1 KP_Add     # pad keys type their characters
xdotool key Up ctrl+shift+b Down ctrl+shift+k  # the block: line "one"
xdotool key ctrl+Prior alt+m          # moved above line 1
xdotool key F2
check "Ins, Shift-Ctrl-N/B/K, Alt-Y/M, Ctrl-PgUp/PgDn and the pad, saved with F2" \
    wait_until "cat -v '$E2E_DIR/doc/NONAME.DOC' | tr -d '\\n'" "one^M^M1+three"
[[ "$(cat -v "$E2E_DIR/doc/NONAME.DOC")" == $'one^M\n^M\n1+three' ]] && pass "exactly that document" ||
    fail "saved '$(cat -v "$E2E_DIR/doc/NONAME.DOC")'"

e2e_finish
