#!/bin/bash
# A save that must write its file where it is (a hard-linked file; another
# user's file in a sticky directory, which refuses the replacement; a file
# in a directory that takes no new file) first keeps the file's old bytes,
# whole and flushed, in the state directory, where quire --recover lists
# them: a save killed at its first write to the file (strace kills it there)
# leaves the file as it was and the old bytes listed. What such a killed
# save leaves beside the file goes with the next save there, but for a
# whole copy of the old bytes.
source "$(dirname "$0")/lib.sh"
e2e_need strace setpriv

state="$E2E_DIR/.local/state/quire"  # the panes' HOME is the scratch directory
# Another user, to whom the sticky directory refuses the replacement; its
# state directory is its own.
chmod 711 "$E2E_DIR"
other_state="$E2E_DIR/other-state"
mkdir -p "$other_state"
chown 65534:65534 "$other_state"
other="setpriv --reuid=65534 --regid=65534 --clear-groups"
as_other="env XDG_STATE_HOME='$other_state' $other"

OLD='the old text\r\nits second line\r\n'
e2e_start_shell
send_line "ulimit -c 0"

# quire [as USER] on FILE, killed by strace at its first write to FILE (or,
# with WHERE "any", at its first positioned write of all: the copy's).
# killed_save CASE FILE [PREFIX [WHERE]]
killed_save() {
    local name=$1 file=$2 prefix=${3:-} where="-P '$2'"
    [[ ${4:-} == any ]] && where=""
    send_line "clear; cd '$(dirname "$file")'; strace -f -qq -o /dev/null $where -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL $prefix '$QUIRE' '$(basename "$file")'; echo quire-exit-\$?"
    wait_for "Top of File" 30 || { fail "$name: quire did not start under strace"; return 1; }
    send_keys IC
    send_keys -l "NEW "
    wait_for "NEW the old text" || { fail "$name: the typed text did not show"; return 1; }
    send_keys F2
    wait_until "tm capture-pane -p -J" "quire-exit-137" || { fail "$name: the save was not killed"; return 1; }
    send_line "reset; clear"
    wait_for 'e2e$' || fail "$name: no prompt after reset"
}
# The old-bytes copy of FILE in the state directory STATE.
old_copy() { find "$2" -name ".quire-*-$(escaped "$1").old" 2>/dev/null | head -1; }
# After the killed save: the file untouched, its old bytes whole in the
# state directory and on quire --recover's list.
# old_bytes_kept CASE FILE STATE [PREFIX]: PREFIX runs --recover as the user
# whose the state directory is.
old_bytes_kept() {
    local name=$1 file=$2 dir=$3 prefix=${4:-}
    check "$name: the file is as it was" file_is "$file" "$OLD"
    check "$name: its old bytes are kept whole in the state directory" file_is "$(old_copy "$file" "$dir")" "$OLD"
    check "$name: quire --recover lists them" \
        bash -c "XDG_STATE_HOME='$(dirname "$dir")' $prefix '$QUIRE' --recover | tr -d '\n' | grep -qF 'old bytes of $file, before a save that did not complete'"
}

# --- a hard-linked file -------------------------------------------------------
mkdir -p "$E2E_DIR/linked"
printf "$OLD" >"$E2E_DIR/linked/DOC.TXT"
ln "$E2E_DIR/linked/DOC.TXT" "$E2E_DIR/linked/OTHER.TXT"
killed_save linked "$E2E_DIR/linked/DOC.TXT"
old_bytes_kept linked "$E2E_DIR/linked/DOC.TXT" "$state"
check "linked: so is its other name" file_is "$E2E_DIR/linked/OTHER.TXT" "$OLD"

# The old bytes are put back from the list: F2 writes them over the file,
# in place, for both names; the copy goes once saved.
kept=$(old_copy "$E2E_DIR/linked/DOC.TXT" "$state")
number=$(XDG_STATE_HOME="$E2E_DIR/.local/state" "$QUIRE" --recover | grep -F "old bytes of $E2E_DIR/linked/DOC.TXT" |
    awk '{print $1}')
send_line "clear; $(quire_command --recover "${number:-0}")"
check "linked: --recover N opens the old bytes" wait_for "its second line"
send_keys IC
send_keys -l "BACK "
send_keys F2
check "linked: F2 puts them back under both names" \
    wait_file_is "$E2E_DIR/linked/OTHER.TXT" 'BACK the old text\r\nits second line\r\n'
check "linked: still one file" test "$(stat -c %h "$E2E_DIR/linked/DOC.TXT")" == 2
check "linked: the copy is gone once saved" wait_until "test -e '$kept' || echo gone" gone
send_keys F10 Up Enter
wait_for "quire-exit-0" || fail "linked: Exit did not end quire"

# A whole save, traced: the copy is flushed, then takes the name the list
# of kept copies knows, before the file's first byte changes, and goes
# after its last.
calls="$E2E_DIR/calls"
send_line "clear; cd '$E2E_DIR/linked'; strace -f -qq -y -o '$calls' -e trace=fsync,fdatasync,pwrite64,rename,renameat2,link,unlink,unlinkat '$QUIRE' DOC.TXT; echo quire-exit-\$?"
wait_for "Top of File" 30 || fail "traced: quire did not start"
send_keys IC
send_keys -l "X"
send_keys F2
check "traced: the save goes through" wait_until "file_text '$E2E_DIR/linked/OTHER.TXT'" "XBACK"
send_keys F10 Up Enter
wait_for "quire-exit-0" || fail "traced: Exit did not end quire"
order=$(grep -E 'fsync\(|fdatasync\(|pwrite64\(|rename|link' "$calls" |
    sed -nE "s/.*(fsync|fdatasync)\([0-9]+<[^>]*\.old~?>\).*/sync-copy/p;
             s/.*(rename(at2)?|link)\(.*\.old~\".*\.old\".*/name-copy/p;
             s/.*pwrite64\([0-9]+<$(printf '%s' "$E2E_DIR/linked/DOC.TXT" | sed 's/[.\/]/\\&/g')>.*/write-file/p;
             s/.*unlink(at)?\(.*\.old\".*/remove-copy/p" | uniq | tr '\n' ' ')
check "traced: the copy is flushed and named, then the file written, then the copy removed" \
    test "$order" == "sync-copy name-copy write-file remove-copy "
[[ "$order" == "sync-copy name-copy write-file remove-copy " ]] || echo "  the order was: $order"

# Killed while the old bytes are being copied: the file was not touched,
# so the half copy is no copy of unsaved text and --recover must not offer
# it (taken back, it would empty the file); the next save in place there
# clears it away.
mkdir -p "$E2E_DIR/halfway"
printf "$OLD" >"$E2E_DIR/halfway/DOC.TXT"
ln "$E2E_DIR/halfway/DOC.TXT" "$E2E_DIR/halfway/OTHER.TXT"
killed_save halfway "$E2E_DIR/halfway/DOC.TXT" "" any
check "halfway: the file is as it was" file_is "$E2E_DIR/halfway/DOC.TXT" "$OLD"
listed=$(XDG_STATE_HOME="$E2E_DIR/.local/state" "$QUIRE" --recover | tr -d '\n')
check "halfway: --recover offers no old bytes of it" \
    test -z "$(grep -F "old bytes of $E2E_DIR/halfway/DOC.TXT" <<<"$listed")"
send_line "clear; cd '$E2E_DIR/halfway'; '$QUIRE' DOC.TXT; echo quire-exit-\$?"
wait_for "Top of File" || fail "halfway: quire did not start again"
send_keys IC
send_keys -l "AGAIN "
send_keys F2
check "halfway: the next save goes through" wait_until "file_text '$E2E_DIR/halfway/OTHER.TXT'" "AGAIN the old"
check "halfway: and leaves nothing of the file in the state directory" \
    wait_until "find '$state' -name '*halfway*' | wc -l" 0
send_keys F10 Up Enter
wait_for "quire-exit-0" || fail "halfway: Exit did not end quire"

# --- another user's file in a sticky directory ---------------------------------
mkdir -p "$E2E_DIR/shared"
chmod 1777 "$E2E_DIR/shared"
printf "$OLD" >"$E2E_DIR/shared/notes.txt"
chmod 666 "$E2E_DIR/shared/notes.txt"
killed_save sticky "$E2E_DIR/shared/notes.txt" "$as_other"
old_bytes_kept sticky "$E2E_DIR/shared/notes.txt" "$other_state/quire" "$as_other"
check "sticky: the killed save left its temporary beside the file" \
    test -n "$(find "$E2E_DIR/shared" -name '.quire-??????')"
# The next save there clears it away.
send_line "clear; cd '$E2E_DIR/shared'; $as_other '$QUIRE' notes.txt; echo quire-exit-\$?"
wait_for "Top of File" || fail "sticky: quire did not start again"
send_keys IC
send_keys -l "AGAIN "
send_keys F2
check "sticky: the next save goes through" wait_until "file_text '$E2E_DIR/shared/notes.txt'" "AGAIN the old"
check "sticky: and removes what the killed one left" \
    wait_until "find '$E2E_DIR/shared' -name '.quire-*' | wc -l" 0
check "sticky: the file stays its owner's" test "$(stat -c %u "$E2E_DIR/shared/notes.txt")" == 0
send_keys F10 Up Enter
wait_for "quire-exit-0" || fail "sticky: Exit did not end quire"

# --- a directory that takes no new file ----------------------------------------
mkdir -p "$E2E_DIR/shut"
printf "$OLD" >"$E2E_DIR/shut/doc.txt"
chmod 666 "$E2E_DIR/shut/doc.txt"
chmod 555 "$E2E_DIR/shut"
killed_save shut "$E2E_DIR/shut/doc.txt" "$as_other"
old_bytes_kept shut "$E2E_DIR/shut/doc.txt" "$other_state/quire" "$as_other"
check "shut: nothing was made beside the file" test "$(ls -A "$E2E_DIR/shut")" == doc.txt
chmod 755 "$E2E_DIR/shut"

# --- no state directory: the old bytes beside the file -------------------------
# XDG_STATE_HOME names a file, so the copy can only go beside the file. A
# save killed while copying leaves a half copy under a save's temporary
# name; one killed at its first write to the file leaves the whole copy
# under a name of its own, maybe the one whole old version there is: the
# next save there clears the first and keeps the second.
# Short names for the path come from listing each folder on the way, when
# no state directory remembers them: the other user must list this one.
chmod 755 "$E2E_DIR"
# CASE DIR FILE PREFIX
while read -r name dir file prefix <&3; do
    mkdir -p "$E2E_DIR/$dir"
    printf "$OLD" >"$E2E_DIR/$dir/$file"
    if [[ $name == linked ]]; then
        ln "$E2E_DIR/$dir/$file" "$E2E_DIR/$dir/OTHER.TXT"
    else
        chmod 1777 "$E2E_DIR/$dir" && chmod 666 "$E2E_DIR/$dir/$file"
    fi
    # The environment is set before the change of user: what runs after it
    # may not reach a quire built inside root's own home.
    prefix="env XDG_STATE_HOME=/dev/null ${prefix//AS_OTHER/$other}"
    killed_save "$name, no state" "$E2E_DIR/$dir/$file" "$prefix" any
    killed_save "$name, no state" "$E2E_DIR/$dir/$file" "$prefix"
    check "$name, no state: the file is as it was" file_is "$E2E_DIR/$dir/$file" "$OLD"
    kept=$(find "$E2E_DIR/$dir" -name ".quire-??????-$file.old")
    check "$name, no state: its old bytes are whole beside it, under their own name" file_is "$kept" "$OLD"
    send_line "clear; cd '$E2E_DIR/$dir'; $prefix '$QUIRE' $file; echo quire-exit-\$?"
    wait_for "Top of File" || fail "$name, no state: quire did not start again"
    send_keys IC
    send_keys -l "AGAIN "
    send_keys F2
    check "$name, no state: the next save goes through" wait_until "file_text '$E2E_DIR/$dir/$file'" "AGAIN the old"
    check "$name, no state: and clears the half copy" \
        wait_until "find '$E2E_DIR/$dir' -name '.quire-??????' | wc -l" 0
    check "$name, no state: but keeps the whole one" file_is "$kept" "$OLD"
    send_keys F10 Up Enter
    wait_for "quire-exit-0" || fail "$name, no state: Exit did not end quire"
done 3<<'CASES'
linked nostate-linked DOC.TXT
sticky nostate-sticky notes.txt AS_OTHER
CASES

e2e_finish
