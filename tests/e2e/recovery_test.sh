#!/bin/bash
# Work kept when the editor is ended from outside: a recovery file that is
# whole or absent, sent elsewhere by a full file system; none for a saved
# document; two termination signals while the editor is busy still keep
# the document, a crash too while the terminal takes no output; an idle
# snapshot survives kill -9, quire --recover lists it, and File -> Exit
# removes it.
source "$(dirname "$0")/lib.sh"

state="$E2E_DIR/.local/state/quire"  # the panes' HOME is the scratch directory
e2e_start_shell
# The crash signals would leave core dumps in the scratch directory.
send_line "ulimit -c 0"

# Starts quire in a window of its own in `dir`, its standard error to
# NAME.err; closing the window hangs its terminal up.
start_window() {
    local name=$1 dir=$2
    mkdir -p "$dir"
    tm new-window -d -n "$name" -c "$dir" \
        "env -i HOME='$E2E_DIR' PATH='$PATH' TERM=screen LANG=C.UTF-8 '$QUIRE' 2>'$E2E_DIR/$name.err'"
    wait_until "tm capture-pane -p -t $name" "Top of File" || fail "$name: quire did not start"
}
window_quire() { pgrep -t "$(tm display -p -t "$1" '#{pane_tty}' | sed 's|/dev/||')" -x quire | head -1; }
gone() { kill -0 "$1" 2>/dev/null || echo gone; }
recovery_files() { find "$E2E_DIR" -name '*.save*' | sort; }

# --- a hang-up on a full file system ----------------------------------------
full="$E2E_DIR/full"
mkdir -p "$full"
if mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
    E2E_CLEANUP=("umount -l '$full'" "${E2E_CLEANUP[@]}")
    head -c 1M /dev/zero >"$full/filler" 2>/dev/null
    start_window fullfs "$full"
    tm send-keys -t fullfs -l "a word"
    wait_until "tm capture-pane -p -t fullfs" "a word" || fail "full: typed text did not show"
    pid=$(window_quire fullfs)
    tm kill-window -t fullfs
    wait_until "gone $pid" gone || fail "full: quire did not end"
    check "full file system: nothing is left on it, not even an empty file" \
        test "$(ls -A "$full")" == "filler"
    # There its name holds the document's whole path.
    kept="$state/$(escaped "$full/NONAME.DOC").save"
    check "full file system: the document went to the state directory" \
        test "$(cat "$kept" 2>/dev/null)" == "a word"
    check "full file system: standard error names the file" \
        grep -qF "quire: the document was saved in $kept" "$E2E_DIR/fullfs.err"
    check "full file system: the file is its owner's alone" test "$(stat -c %a "$kept")" == 600
    check "full file system: --recover lists it with its document" \
        bash -c "XDG_STATE_HOME='$E2E_DIR/.local/state' '$QUIRE' --recover | grep -qF 'recovery file of $full/NONAME.DOC'"
    check "the state directory is its owner's alone" test "$(stat -c %a "$state")" == 700
    rm -f "$kept"
else
    echo "skipped: no tmpfs can be mounted here, so no full file system to hang up on"
fi

# file_is, saying what the file holds when it does not.
holds() { file_is "$1" "$2" || { echo "$1 holds:"; od -c "$1" 2>&1 | head -5; return 1; }; }

# --- every signal that ends the process keeps the document ------------------
# Those from outside (termination) beside the file, as a hang-up does; a
# crash, or SIGQUIT, from its handler into the state directory. 32 and 33
# are real-time signals that the C library keeps for itself and will not
# let a program handle the usual way.
for sig in HUP INT TERM USR1 USR2 ALRM VTALRM PROF XCPU IO PWR STKFLT RTMIN RTMAX 32 33 \
    SEGV BUS FPE ILL ABRT TRAP SYS QUIT; do
    dir="$E2E_DIR/by-$sig"
    mkdir -p "$dir"
    send_line "clear; cd '$dir'"
    run_quire
    send_keys -l "kept by $sig"
    wait_for "kept by $sig" || { fail "SIG$sig: typed text did not show"; continue; }
    kill "-$sig" "$(quire_pid)"
    wait_until "tm capture-pane -p -J" "quire-exit-" || fail "SIG$sig: quire did not end"
    case $sig in
    SEGV | BUS | FPE | ILL | ABRT | TRAP | SYS | QUIT) kept="$state/$(escaped "$dir/NONAME.DOC").save" ;;
    *) kept="$dir/NONAME.DOC.save" ;;
    esac
    check "SIG$sig: the document is kept" holds "$kept" "kept by $sig"
    check "SIG$sig: and standard error says where" wait_until "tm capture-pane -p -J" "saved in $kept"
    rm -f "$kept"
done
send_line "clear; cd '$E2E_DIR'"

# --- a crash while the terminal takes no output -----------------------------
# With output stopped (flow control, as Ctrl-S stops it), giving the
# terminal back blocks until it flows again: the copy is written first.
dir="$E2E_DIR/stopped"
mkdir -p "$dir"
send_line "clear; cd '$dir'"
run_quire
send_keys -l "kept while stopped"
wait_for "kept while stopped" || fail "stopped: typed text did not show"
pane_tty=$(tm display -p '#{pane_tty}')
flow() {
    python3 -c 'import os, sys, termios
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
termios.tcflow(fd, getattr(termios, sys.argv[2]))' "$pane_tty" "$1"
}
E2E_CLEANUP=("flow TCOON" "${E2E_CLEANUP[@]}")
pid=$(quire_pid)
flow TCOOFF
kill -SEGV "$pid"
kept="$state/$(escaped "$dir/NONAME.DOC").save"
check "stopped output: the crash copy is written all the same" wait_file_is "$kept" "kept while stopped"
flow TCOON
check "stopped output: quire ends once it flows again" wait_until "tm capture-pane -p -J" "quire-exit-139"
check "stopped output: and says where the copy went" wait_until "tm capture-pane -p -J" "saved in $kept"
rm -f "$kept"
send_line "clear; cd '$E2E_DIR'"

# --- a hang-up with nothing unsaved -----------------------------------------
start_window saved "$E2E_DIR/saved"
tm send-keys -t saved -l "typed and saved"
wait_until "tm capture-pane -p -t saved" "typed and saved" || fail "saved: typed text did not show"
tm send-keys -t saved F2
wait_until "cat '$E2E_DIR/saved/NONAME.DOC'" "typed and saved" || fail "saved: F2 did not save"
tm send-keys -t saved Right Home
pid=$(window_quire saved)
tm kill-window -t saved
wait_until "gone $pid" gone || fail "saved: quire did not end"
check "nothing unsaved: no recovery file anywhere" test -z "$(recovery_files)"
check "nothing unsaved: nothing said" test ! -s "$E2E_DIR/saved.err"

# --- two termination signals while the editor is busy ----------------------
# Stopped, it is as busy as can be: both signals arrive before it can look
# at either.
mkdir -p "$E2E_DIR/busy"
send_line "cd '$E2E_DIR/busy'"
run_quire
send_keys -l "busy text"
wait_for "busy text" || fail "busy: typed text did not show"
pid=$(quire_pid)
kill -STOP "$pid"
kill -HUP "$pid"
kill -TERM "$pid"
kill -CONT "$pid"
check "two signals: quire ends" wait_for "quire-exit-"
check "two signals: the document is in the recovery file" \
    test "$(cat "$E2E_DIR/busy/NONAME.DOC.save" 2>/dev/null)" == "busy text"
check "two signals: says where" wait_for "saved in $E2E_DIR/busy/NONAME.DOC.save"
check "two signals: the terminal is given back" wait_until alternate_on 0

# A third says the editor is not coming back: it ends at once.
send_line "clear; rm -f NONAME.DOC.save"
run_quire
send_keys -l "stuck"
wait_for "stuck" || fail "three signals: typed text did not show"
pid=$(quire_pid)
kill -STOP "$pid"
kill -HUP "$pid"
kill -TERM "$pid"
kill -INT "$pid"
kill -CONT "$pid"
check "three signals: quire ends" wait_for "quire-exit-"
check "three signals: the terminal is given back" wait_until alternate_on 0

# --- names that hold control characters reach the terminal escaped --------
# A directory whose name clears the screen and retitles the window, were it
# printed as it is.
send_line "clear; echo still-here; d=\"\$(printf '$E2E_DIR/\\033[2J\\033]0;pwned\\007')\"; mkdir \"\$d\"; cd \"\$d\""
wait_for "still-here" || fail "names: the shell did not echo"
shown_dir="$E2E_DIR"'/\033[2J\033]0;pwned\007'
untouched() { screen_text | grep -q still-here && [[ "$(tm display -p '#{pane_title}')" != pwned ]]; }
run_quire
send_keys -l "kept"
wait_for "kept" || fail "names: typed text did not show"
odd_snapshot() { find "$state" -name '*pwned*@*' 2>/dev/null | head -1; }
check "names: a snapshot once idle" wait_until odd_snapshot "pwned" 6
kill -9 "$(quire_pid)"
wait_until "tm capture-pane -p -J" "quire-exit-137" || fail "names: kill -9 did not end quire"
# kill -9 leaves the terminal as the editor had it.
send_line "reset; clear; echo still-here; '$QUIRE' --recover"
check "names: --recover names the document with its controls escaped" \
    wait_until "tm capture-pane -p -J" "snapshot of $shown_dir/NONAME.DOC"
check "names: --recover cleared nothing and retitled nothing" untouched
rm -f "$(odd_snapshot)"
run_quire
send_keys -l "kept"
wait_for "kept" || fail "names: typed text did not show"
kill -HUP "$(quire_pid)"
check "names: quire ends" wait_for "quire-exit-129"
check "names: the hang-up names the file with its controls escaped" \
    wait_until "tm capture-pane -p -J" "saved in $shown_dir/NONAME.DOC.save"
check "names: the hang-up cleared nothing and retitled nothing" untouched
send_line "'$QUIRE' \"\$(printf 'gone\\033[2J')/new\"; echo refused-\$?"
check "names: a refused FILE is named escaped" wait_for "'gone\033[2J/new'"
check "names: the refusal cleared nothing and retitled nothing" untouched
send_line "cd '$E2E_DIR'"

# --- kill -9 after a pause ---------------------------------------------------
mkdir -p "$E2E_DIR/killed"
send_line "clear; cd '$E2E_DIR/killed'"
run_quire
typed_at=$(date +%s%N)
send_keys -l "typed before kill -9"
wait_for "typed before kill -9" || fail "kill -9: typed text did not show"
snapshot() { find "$state" -name '*NONAME.DOC@*' 2>/dev/null | head -1; }
# Unless this machine took two seconds to show the text.
early=$(snapshot)
check "no snapshot before the pause is over" \
    test -z "$early" -o $((($(date +%s%N) - typed_at) / 1000000)) -ge 2000
check "a snapshot once the editor has been idle" wait_until snapshot "NONAME.DOC@" 6
kill -9 "$(quire_pid)"
check "kill -9: quire ends" wait_for "quire-exit-137"
check "kill -9: the snapshot holds the document" test "$(cat "$(snapshot)")" == "typed before kill -9"
check "kill -9: nothing was written beside the document" test -z "$(ls -A "$E2E_DIR/killed")"
send_line "reset; clear; '$QUIRE' --recover"
check "--recover names the document" wait_until "tm capture-pane -p -J" "snapshot of $E2E_DIR/killed/NONAME.DOC"
check "--recover names the snapshot file" wait_until "tm capture-pane -p -J" "$(basename "$(snapshot)")"

# --- snapshots go after 30 days ---------------------------------------------
# Planted as runs long gone would have left them (process ids above any
# the kernel gives), and as one still running (this script) would; the next
# run's first snapshot clears the old ones of runs that are gone, and only
# those.
old_doc=$(escaped "/home/ann/NOTES.TXT")
mkdir -p "$state"
for name in "$old_doc@4999999-1" ".quire-AbC123-$old_doc@4999998-2" "$old_doc@4999997-3" "$old_doc.save" \
    ".quire-Xy9876-$old_doc.old" "$old_doc@$$-$(date +%s)"; do
    echo old >"$state/$name"
done
touch -d '31 days ago' "$state/$old_doc@4999999-1" "$state/.quire-AbC123-$old_doc@4999998-2" "$state/$old_doc.save" \
    "$state/.quire-Xy9876-$old_doc.old" "$state/$old_doc@$$-"*
touch -d '29 days ago' "$state/$old_doc@4999997-3"
mkdir -p "$E2E_DIR/pruning"
send_line "clear; cd '$E2E_DIR/pruning'"
run_quire
send_keys -l "new"
wait_for "new" || fail "pruning: typed text did not show"
check "pruning: a snapshot of this run" wait_until "ls '$state'" "pruning%2FNONAME.DOC@" 6
# The old ones go once the new snapshot is in place: waited for.
check "pruning: snapshots of more than 30 days are gone, unfinished ones too" \
    wait_until "test -e '$state/$old_doc@4999999-1' -o -e '$state/.quire-AbC123-$old_doc@4999998-2' || echo gone" gone 6
check "pruning: one of 29 days stays, and recovery files and old bytes stay whatever their age" \
    test -e "$state/$old_doc@4999997-3" -a -e "$state/$old_doc.save" -a -e "$state/.quire-Xy9876-$old_doc.old"
check "pruning: the snapshot of a process still running stays whatever its age" \
    bash -c "ls '$state' | grep -q '^$old_doc@$$-'"
send_keys F2
wait_file_is "$E2E_DIR/pruning/NONAME.DOC" "new" || fail "pruning: F2 did not save"
send_keys F10 Up Enter
wait_for "quire-exit-0" || fail "pruning: Exit did not end quire"
rm -f "$state/$old_doc"* "$state/.quire-Xy9876-$old_doc.old"

# --- typing that never pauses still gets its snapshot ----------------------
# A key every half second, never the two seconds' pause: the snapshot comes
# two seconds after the first key all the same.
mkdir -p "$E2E_DIR/steady"
send_line "clear; cd '$E2E_DIR/steady'"
run_quire
steady_snapshot() { find "$state" -name '*steady%2FNONAME.DOC@*' 2>/dev/null | head -1; }
for key in a b c d e f; do
    send_keys -l "$key"
    sleep 0.5
done
pid=$(quire_pid)
kill -9 "$pid"
wait_exited "$pid" || fail "steady typing: kill -9 did not end quire"
check "steady typing: a snapshot was taken while the keys kept coming" test -n "$(steady_snapshot)"
held=$(cat "$(steady_snapshot)" 2>/dev/null)
[[ ${#held} -ge 4 && "abcdef" == "$held"* ]] && pass "steady typing: it holds the first two seconds' keys" ||
    fail "steady typing: the snapshot holds '$held'"
rm -f "$(steady_snapshot)"
send_line "reset; clear; cd '$E2E_DIR/killed'"
wait_for 'e2e$' || fail "steady typing: no prompt after reset"

# --- quire --recover N puts it back -----------------------------------------
kept=$(snapshot)
send_line "clear; $(quire_command --recover 1)"
check "--recover 1: the copy's text" wait_for "typed before kill -9"
# (the scratch directory's own name has an alias there)
check "--recover 1: row 24 names the document" wait_until "name_line | grep -x 'C:\\\\.*\\\\killed\\\\NONAME.DOC'" NONAME.DOC
check "--recover 1: nothing written before F2" test ! -e "$E2E_DIR/killed/NONAME.DOC"
send_keys F2
check "--recover 1: F2 writes it back" wait_file_is "$E2E_DIR/killed/NONAME.DOC" "typed before kill -9"
check "--recover 1: the copy is gone once saved" wait_until "test -e '$kept' || echo gone" gone
send_keys F10 Up Enter
wait_for "quire-exit-0" || fail "--recover 1: Exit did not end quire"

# --- File -> Exit keeps what was not saved, and says so ----------------------
# Nothing is asked and nothing saved, but nothing is thrown away either.
mkdir -p "$E2E_DIR/left"
send_line "clear; cd '$E2E_DIR/left'"
run_quire
send_keys -l "left behind"
wait_for "left behind" || fail "exit: typed text did not show"
left_row24=$(name_line)
# Straight away: no snapshot has been taken yet.
send_keys F10 Down Down Down Down Down Enter
check "exit: the farewell" wait_for "Thanks for Using this Editor"
check "exit: under it, one line says the changes are kept" \
    wait_until "tm capture-pane -p -J | grep -A1 -F 'Thanks for Using this Editor !!!' | tail -1" \
    "quire: the changes to $left_row24 that were not saved are kept; quire --recover lists them"
check "exit: and that is all it says" \
    wait_until "tm capture-pane -p -J | grep -A2 -F 'Thanks for Using this Editor !!!' | tail -1" 'quire-exit-0'
check "exit: nothing was written beside the document" test -z "$(ls -A "$E2E_DIR/left")"
send_line "clear; $(quire_command --recover 1)"
check "exit, then --recover 1: the text is back" wait_for "left behind"
send_keys F2
check "exit, then --recover 1: F2 writes it where it belongs" wait_file_is "$E2E_DIR/left/NONAME.DOC" "left behind"
send_keys F10 Up Enter
check "exit after the save: nothing more to keep, nothing said" \
    wait_until "screen_text | grep -A1 -F 'Thanks for Using this Editor !!!' | tail -1" 'quire-exit-0'

# With the state directory out of reach (to be made under a device), Exit
# keeps the changes as a hang-up does and says where; on a read-only file
# system, with the temporary directory out of reach too, nowhere can take
# them, and it says so instead of saying nothing.
# exit_over_change CASE DIRECTORY EXPECTED-LINE-END
exit_over_change() {
    local name=$1 dir=$2 said=$3
    send_line "clear; cd '$dir'"
    send_line "clear; $(quire_command XDG_STATE_HOME=/dev/null/state TMPDIR=/dev/null/tmp)"
    wait_for "Top of File" || { fail "$name: quire did not start"; return 1; }
    send_keys -l "$name text"
    wait_for "$name text" || { fail "$name: typed text did not show"; return 1; }
    local row24
    row24=$(name_line)
    send_keys F10 Down Down Down Down Down Enter
    check "$name: Exit says what became of the changes" \
        wait_until "tm capture-pane -p -J | grep -A1 -F 'Thanks for Using this Editor !!!' | tail -1" \
        "quire: the changes to $row24 that were not saved $said"
}
mkdir -p "$E2E_DIR/stateless"
exit_over_change "no state directory" "$E2E_DIR/stateless" "are kept in $E2E_DIR/stateless/NONAME.DOC.save"
check "no state directory: the recovery file holds them" holds "$E2E_DIR/stateless/NONAME.DOC.save" "no state directory text"
shut="$E2E_DIR/read-only"
mkdir -p "$shut"
if mount -t tmpfs -o ro tmpfs "$shut" 2>/dev/null; then
    E2E_CLEANUP=("umount -l '$shut'" "${E2E_CLEANUP[@]}")
    exit_over_change "nowhere" "$shut" "could not be kept anywhere: they are lost"
else
    echo "skipped: no read-only file system can be mounted here"
fi
send_line "clear; cd '$E2E_DIR'"

e2e_finish
