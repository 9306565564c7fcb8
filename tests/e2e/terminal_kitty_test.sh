#!/bin/bash
# quire in a real kitty under Xvfb: the kitty keyboard protocol is found
# (kitty answers late while it starts up) and every key is told apart,
# keypad from top row and Shift-Ctrl from Ctrl included; then, with kitty's
# default shortcuts, the Alt forms of the line commands edit a saved
# document.
source "$(dirname "$0")/lib.sh"
e2e_need kitty xdotool script
e2e_start_xvfb

KITTY=(kitty -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no)
# start_kitty LOGNAME ARGS...: kitty's own messages go to the log; its
# process id goes to kitty_pid.
start_kitty() {
    local log="$E2E_DIR/$1"
    shift
    "${KITTY[@]}" "$@" >"$log" 2>&1 &
    kitty_pid=$!
    E2E_CLEANUP+=("kill $kitty_pid")
    if ! e2e_focus_window kitty "$kitty_pid" >/dev/null; then
        fail "kitty opened no window under Xvfb; it said:"
        sed 's/^/  /' "$log"
        e2e_finish
    fi
}

# --- as decoded, with kitty's shortcuts cleared ------------------------------
log="$E2E_DIR/keys.log"
start_kitty kitty1.out --config NONE -o clear_all_shortcuts=yes -e script -q -f -c "$QUIRE --keys" "$log"
require "the key viewer starts" wait_for_file "$log" "press keys; Esc twice ends"
# kitty may answer the start-up query only after the wait for it: then the
# switch shows with the next key. The keys below are read as kitty sends
# them once it has taken the push of the flags: x comes as CSI 120;...u.
kitty_keys_on() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until xdotool key x && wait_until "cat '$log'" "char 78 shift 00 bytes 1b 5b 31 32 30 3b" 2; do
        ((SECONDS >= deadline)) && return 1
    done
    return 0
}
require "kitty's answer turns the kitty protocol on" kitty_keys_on
check "the viewer says so" wait_for_file "$log" "kitty keyboard protocol"
# xdotool key | what quire reads | a part of what kitty sent (hex, a regex)
# xdotool types a keysym that no key has (é on a US map) by binding it to a
# spare key for the one press and taking the binding back at once; a busy
# kitty has looked the key up after that and sent nothing. A press that
# brought no key at all is pressed again; anything it brought is checked.
press() {
    local before deadline=$((SECONDS + E2E_TIMEOUT))
    before=$(grep -c "^scan" "$log")
    until xdotool key "$1" && wait_until "grep -c '^scan' '$log' | grep -vx '$before'" "" 2; do
        ((SECONDS >= deadline)) && return 1
    done
    return 0
}
while IFS='|' read -r key decoded sent; do
    key=$(xargs <<<"$key") decoded=$(xargs <<<"$decoded") sent=$(xargs <<<"$sent")
    press "$key"
    check "$key reads as $decoded" wait_until "grep -E '$decoded bytes.*$sent' '$log'" "scan"
done <<'KEYS'
ctrl+shift+n  | scan 31 char 0E shift 06 | 31 31 30 3a 37 38 3b 36 75
ctrl+n        | scan 31 char 0E shift 04 | 31 31 30 3b 35 75
ctrl+shift+h  | scan 23 char 08 shift 06 | 31 30 34 3a 37 32 3b 36 75
alt+m         | scan 32 char 0D shift 06 | 31 30 39 3b 33 75
ctrl+Next     | scan 76 char E0 shift 04 | 36 3b 35 7e
Insert        | scan 52 char E0 shift 00 | 1b 5b 32 7e
KP_8          | scan 48 char 38 shift 00 | 35 37 34 30 37
8             | scan 09 char 38 shift 00 | 35 36 3b
ctrl+KP_8     | scan 8D char 00 shift 04 | .
KP_Enter      | scan 1C char 0D shift 00 | 35 37 34 31 34 75
shift+a       | scan 1E char 41 shift 02 | 39 37 3a 36 35
eacute        | scan 00 char 82 shift 00 | 32 33 33 3b 75
KEYS
# What a stand-in stands for is said whatever form kitty sends its key in.
press Escape && press 1
check "Esc then 1 reads as F1, and the viewer says so" \
    wait_until "cat '$log'" "scan 3B char 00 shift 00 bytes 1b 5b 34 39 3b 3b 34 39 75 = F1 (Esc, then 1)"
press alt+r
check "Alt-R reads as redo, and the viewer says so" \
    wait_until "grep -E 'scan 0E char 00 shift 0A bytes .*31 31 34 3b 33 75 = redo \(Alt-R\)' '$log'" "scan"
xdotool key Escape Escape
check "Esc twice ends the key viewer" wait_until "cat -v '$log'" "^[[<u^[[?2004l"
check "and its kitty closes" wait_exited "$kitty_pid"

# --- by effect, with kitty's default shortcuts -------------------------------
mkdir "$E2E_DIR/doc"
cd "$E2E_DIR/doc" || exit 1
start_kitty kitty2.out --config NONE script -q -f -c "$QUIRE" "$E2E_DIR/editor.log"
cd "$E2E_DIR" || exit 1
require "the editor is up with the kitty protocol" wait_for_editor "$E2E_DIR/editor.log" '^[[>29u'
xdotool key Insert
xdotool type --delay 20 "one"
xdotool key Return
xdotool type --delay 20 "two"
xdotool key Return
xdotool type --delay 20 "three"
xdotool key ctrl+Prior alt+n      # kitty keeps Shift-Ctrl-N; Alt-N inserts a line
xdotool key ctrl+Next Up alt+y    # Alt-Y deletes "two"
xdotool key Down Home KP_1 KP_Add
xdotool key Up alt+b Down alt+k      # the block: line "one"
xdotool key ctrl+Prior ctrl+shift+m  # not a kitty shortcut: moved above line 1
xdotool key F2
check "Alt-N/Y/B/K, Shift-Ctrl-M, Ctrl-PgUp/PgDn and the pad, saved with F2" \
    wait_until "cat -v '$E2E_DIR/doc/NONAME.DOC' | tr -d '\\n'" "one^M^M1+three"
[[ "$(cat -v "$E2E_DIR/doc/NONAME.DOC")" == $'one^M\n^M\n1+three' ]] && pass "exactly that document" ||
    fail "saved '$(cat -v "$E2E_DIR/doc/NONAME.DOC" 2>&1)'"

e2e_finish
