#!/bin/bash
# A file the editor writes is on the disk before it takes its name: F2, the
# idle snapshot and the recovery file of a hang-up each write a temporary
# file, flush it (fsync or fdatasync) after its last write, and only then
# rename or link it to its name; the directory is flushed after that. Read
# from the system calls the editor really makes, traced with strace.
source "$(dirname "$0")/lib.sh"
e2e_need strace

calls="$E2E_DIR/calls"
printf 'first line\r\n' >"$E2E_DIR/DOC.TXT"
e2e_start_shell
# -y: every descriptor shown with the file it is open on.
send_line "strace -f -qq -y -o '$calls' -e trace=write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2,link,linkat '$QUIRE' DOC.TXT; echo quire-exit-\$?"
require "quire starts under strace" wait_for "Top of File" 30
pid=$(quire_pid)

send_keys IC
send_keys -l "saved "
wait_for "saved first line" || fail "the typed text did not show"
send_keys F2
check "F2 saves" wait_until "file_text '$E2E_DIR/DOC.TXT'" "saved first line"
send_keys -l "kept "
wait_for "saved kept first" || fail "the second text did not show"
state="$E2E_DIR/.local/state/quire"  # the panes' HOME is the scratch directory
snapshot_written() { ls "$state" 2>/dev/null | grep -v '^\.quire-'; }
check "an idle snapshot is written" wait_until snapshot_written "DOC.TXT"
kill -HUP "$pid"
check "a hang-up writes the recovery file" wait_until "file_text '$E2E_DIR/DOC.TXT.save'" "saved kept first line"
check "and ends the editor" wait_for "quire-exit-"

# For each temporary file that got a name: the last thing done to it before
# that was a flush, and a flush of its directory came before anything more
# was written to a file. One line for each name given, "ok" or what was wrong.
published() {
    awk '
        # A temporary file named to its place: rename(old, new), renameat*(dir, old, dir, new), link.
        match($0, /(rename|renameat2?|link|linkat)\(/) && /\.quire-/ && / = 0$/ {
            n = split($0, q, "\"")
            old = q[2]; new = q[4]
            if (old !~ /\/\.quire-[^\/]*$/) next
            dir = new; sub(/\/[^\/]*$/, "", dir)
            if (last[old] != "sync") { print new ": named after " (last[old] == "" ? "nothing" : "a " last[old]) " of " old; next }
            pending[new] = dir
            next
        }
        /^[0-9]+ +(write|pwrite64|writev)\(/ {
            if (!match($0, /<[^>]*>/)) next
            f = substr($0, RSTART + 1, RLENGTH - 2)
            last[f] = "write"
            if (f !~ /^\//) next  # a pipe or a socket
            if (f ~ /^\/dev\//) next  # the terminal
            for (p in pending) { print p ": its directory was not flushed before the next write"; delete pending[p] }
            next
        }
        /^[0-9]+ +(fsync|fdatasync)\(/ && / = 0$/ {
            if (!match($0, /<[^>]*>/)) next
            f = substr($0, RSTART + 1, RLENGTH - 2)
            last[f] = "sync"
            for (p in pending) if (pending[p] == f) { print p ": ok"; delete pending[p] }
        }
        END { for (p in pending) print p ": its directory was not flushed after" }
    ' "$calls" | sort -u
}
what=$(published)
echo "$what" | sed 's/^/  /'
for name in DOC.TXT DOC.TXT.save; do
    check "$name: flushed before it took its name, its directory after" \
        grep -qxF "$E2E_DIR/$name: ok" <<<"$what"
done
check "the snapshot: flushed before it took its name, its directory after" \
    grep -qE "^$state/[^/]*DOC\.TXT[^/]*: ok\$" <<<"$what"
check "every file named: flushed first" test -z "$(grep -v ': ok$' <<<"$what")"
e2e_finish
