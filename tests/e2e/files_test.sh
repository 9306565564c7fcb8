#!/bin/bash
# Saving in a real terminal: the name line shows the full path of NONAME.DOC
# in the working directory, F2 writes the typed lines there with CR LF
# between them, and a save that cannot be made shows the ERROR banner and
# leaves what is on disk alone.
source "$(dirname "$0")/lib.sh"

# A directory whose name the editor shows as it is (at most 12 characters).
docs=$(mktemp -d /tmp/qfe-XXXXXX)
E2E_CLEANUP+=("rm -rf '$docs'")
shown_dir="C:$(echo "$docs" | tr / '\\')"

e2e_start_shell
send_line "cd '$docs'"
run_quire

check "the name line shows the full path of NONAME.DOC" \
    wait_until name_line "$shown_dir\\NONAME.DOC"

# Insert mode, so that Enter opens a new line.
send_keys IC
wait_for Insert || fail "Ins did not turn insert mode on"
send_keys -l hello
send_keys Enter
send_keys -l world
wait_for world || fail "the typed text did not appear"
send_keys F2

saved_as() { [[ -f $docs/NONAME.DOC ]] && [[ $(od -An -c "$docs/NONAME.DOC" | tr -s ' \n' ' ') == "$1" ]]; }
wait_saved() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until saved_as "$1"; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}
check "F2 writes the two lines with CR LF between them" \
    wait_saved " h e l l o \r \n w o r l d "
check "saving leaves nothing else in the directory" \
    test "$(ls -A "$docs")" = NONAME.DOC

# The name is now taken by a directory: the save is refused and says so.
rm "$docs/NONAME.DOC"
mkdir "$docs/NONAME.DOC"
send_keys F2
check "a save that cannot be made shows the ERROR banner" wait_for "ERROR!"
send_keys Escape
check "a key takes the banner away" wait_gone "ERROR!"
check "the directory in the file's place is untouched" \
    test -d "$docs/NONAME.DOC" -a -z "$(ls -A "$docs/NONAME.DOC")"

# A file size limit (ulimit -f) stops a save part way: that is a failed
# write like a full disk, shown as the ERROR banner; it does not end the
# editor with the terminal left raw.
kill -TERM "$(quire_pid)"
wait_for "quire-exit-143" || fail "quire did not end on SIGTERM"
limited=$(mktemp -d /tmp/qfl-XXXXXX)
E2E_CLEANUP+=("rm -rf '$limited'")
send_line "cd '$limited'"
send_line "bash -c 'ulimit -f 1; \"$QUIRE\"; echo quire-exit-\$?'"
wait_for 'Top of File' || fail "quire did not start under a file size limit"
send_keys IC
wait_for Insert || fail "Ins did not turn insert mode on"
for _ in 1 2 3 4 5 6; do
    send_keys -l "$(printf 'x%.0s' {1..200})"
    send_keys Enter
done
wait_for "Total 7" || fail "the lines were not typed"
send_keys F2
check "a save cut short by the file size limit shows the ERROR banner" wait_for "ERROR!"
check "the editor is still running" test -n "$(quire_pid)"
send_keys Escape
check "a key takes that banner away" wait_gone "ERROR!"
check "nothing is left of the cut-short save" test -z "$(ls -A "$limited")"

e2e_finish
