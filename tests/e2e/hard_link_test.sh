#!/bin/bash
# F2 on a file with a second hard link: both names show the new text, the
# file keeps its inode and mode, and nothing is left beside it.
source "$(dirname "$0")/lib.sh"

printf 'old text\r\n' >"$E2E_DIR/DOC.TXT"
chmod 640 "$E2E_DIR/DOC.TXT"
ln "$E2E_DIR/DOC.TXT" "$E2E_DIR/OTHER.TXT"
inode=$(stat -c %i "$E2E_DIR/DOC.TXT")

e2e_start_shell
run_quire DOC.TXT
send_keys -l "NEW "
wait_for "NEW text" || fail "the typed text did not show"
send_keys F2
check "the other name shows the saved text" wait_until "file_text '$E2E_DIR/OTHER.TXT'" "NEW text"
check "the file is the same file" test "$(stat -c %i "$E2E_DIR/DOC.TXT")" == "$inode"
check "it still has two names" test "$(stat -c %h "$E2E_DIR/DOC.TXT")" == 2
check "its mode is kept" test "$(stat -c %a "$E2E_DIR/DOC.TXT")" == 640
# (The scratch directory is the panes' HOME too: .local holds the state
# directory, where the old bytes were kept while the file was written.)
check "nothing is left beside it" \
    test "$(cd "$E2E_DIR" && ls -A | grep -v -e '^\.bash' -e '^\.local$' | tr '\n' ' ')" == "DOC.TXT OTHER.TXT "
check "the old bytes' copy went once the save was done" \
    test -z "$(find "$E2E_DIR/.local" -type f 2>/dev/null)"
e2e_finish
