#!/bin/bash
# The command line of the real program: a FILE that cannot be edited is
# refused with one line on standard error and exit status 2 before the
# terminal is touched; FILE and +N open the file on its line; a new FILE is
# created by F2; --unix keeps a Unix file's line ends.
source "$(dirname "$0")/lib.sh"

# A directory whose name the editor shows as it is (at most 12 characters),
# that an unprivileged user may enter.
docs=$(mktemp -d /tmp/qcl-XXXXXX)
chmod 755 "$docs"
E2E_CLEANUP+=("rm -rf '$docs'")
shown_dir="C:$(echo "$docs" | tr / '\\')"

mkdir "$docs/sub"
mkfifo "$docs/pipe"
printf 'secret\r\n' >"$docs/locked.txt"
chmod 000 "$docs/locked.txt"
printf 'one\ntwo\n' >"$docs/unix.txt"
awk 'BEGIN { for (i = 0; i < 40000; ++i) printf "%060d\r\n", i }' >"$docs/huge.txt"
lines=""
for i in $(seq 1 30); do lines+="line $i"$'\r\n'; done
printf '%s' "$lines" >"$docs/doc.txt"

# Runs quire with standard input and output not a terminal, so that a
# refusal that came after the terminal check would say so instead. Passes
# when the status is 2, nothing went to standard output and standard error
# is exactly the expected line. An unprivileged run where root would read
# anything.
refused() {
    local expected=$1
    shift
    local run=()
    [[ $1 == as-nobody ]] && { shift; [[ $(id -u) -eq 0 ]] && run=(setpriv --reuid=65534 --regid=65534 --clear-groups); }
    local out err status
    out=$(cd "$docs" && "${run[@]}" "$QUIRE" "$@" 2>"$E2E_DIR/err" </dev/null)
    status=$?
    err=$(cat "$E2E_DIR/err")
    [[ $status -eq 2 && -z $out && $err == "$expected" ]] && return 0
    echo "status $status, stdout '$out', stderr '$err'"
    return 1
}

check "a directory" refused "quire: 'sub' is a directory" sub
check "a special file" refused "quire: 'pipe' is not a regular file" pipe
check "an unreadable file" refused "quire: 'locked.txt' cannot be read: Permission denied" as-nobody locked.txt
check "a file too large for the pool" \
    refused "quire: 'huge.txt' is too large: the editor holds at most 65,535 blocks of text (1 to 1.9 MB)" huge.txt
check "a missing directory" refused "quire: 'gone/new.txt': there is no directory 'gone'" gone/new.txt
check "a file named as a directory" refused "quire: 'doc.txt/': 'doc.txt' is not a directory" doc.txt/
check "a second file" refused "quire: one file at a time: 'doc.txt' and 'unix.txt' were given"$'\n'"Try 'quire --help' for more information." doc.txt unix.txt
check "Unix line ends without --unix or --dos" \
    refused "quire: 'unix.txt' line 1 ends in LF without CR: use --unix to keep LF line ends, or --dos to read LF as text" \
    unix.txt

e2e_start_shell
send_line "cd '$docs'"
wait_for "e2e\$ " || fail "no prompt"

# In a terminal the refusal leaves its settings and screen alone.
send_line "stty -g >'$E2E_DIR/before'; $(quire_command sub); stty -g >'$E2E_DIR/after'"
check "refused in a terminal: exit status 2" wait_for "quire-exit-2"
check "the refusal is on the normal screen" wait_until alternate_on 0
check "the terminal's settings are as they were" cmp -s "$E2E_DIR/before" "$E2E_DIR/after"
check "only the refusal is shown" wait_for "quire: 'sub' is a directory"
send_line clear

row() { screen_text | sed -n "$(($1 + 1))p"; }

# An existing file, relative, on line 25: the cursor keys' place.
send_line "$(quire_command +25 doc.txt)"
check "FILE is read" wait_for "line 25"
check "+N: the status line shows line 25" wait_until status_line "Total 31    │ Line 25"
check "the name line shows the file's full path" wait_until name_line "$shown_dir\\doc.txt"
check "line 25 is in the window's last row" wait_until "row 22" "line 25"
send_keys F10
wait_for Exit || fail "no File menu"
send_keys Up Enter
check "Exit leaves with status 0" wait_for "quire-exit-0"
send_line clear

# A new file in a directory given by absolute path: F2 creates it.
send_line "$(quire_command "$docs/sub/fresh.txt")"
check "a new file: its name on the name line" wait_until name_line "$shown_dir\\sub\\fresh.txt"
check "nothing is created before F2" test ! -e "$docs/sub/fresh.txt"
send_keys -l "new"
send_keys F2
check "F2 creates the new file" wait_for_file "$docs/sub/fresh.txt" "new"
send_keys F10
wait_for Exit || fail "no File menu"
send_keys Up Enter
wait_for "quire-exit-0" || fail "quire did not exit"
send_line clear

# --unix: the edited Unix file differs from the original only by the edit.
send_line "$(quire_command --unix unix.txt)"
check "--unix: LF ends the lines" wait_until "row 4" "two"
send_keys -l "O"
send_keys F2
unix_saved() { [[ $(od -An -c "$docs/unix.txt" | tr -s ' \n' ' ') == " O n e \n t w o \n " ]]; }
check "--unix: saved with LF line ends, only the edit changed" wait_true unix_saved
send_keys F10
wait_for Exit || fail "no File menu"
send_keys Up Enter
wait_for "quire-exit-0" || fail "quire did not exit"

e2e_finish
