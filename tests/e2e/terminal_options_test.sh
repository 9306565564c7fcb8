#!/bin/bash
# The command line: --help, --version, mistakes in the command line, and no
# terminal.
source "$(dirname "$0")/lib.sh"

# --version names the version the screen shows: the menu bar's badge and the
# help window's credits.
version=$("$QUIRE" --version); rc=$?
[[ $rc -eq 0 && "$version" =~ ^quire\ [0-9][0-9.]*$ ]] && pass "--version: one line, status 0" ||
    fail "--version gave '$version', status $rc"
version=${version#quire }
e2e_start_shell
run_quire
check "the menu bar's badge shows the version --version prints" \
    wait_until "screen_text | sed -n 1p" "quire text editor $version ▓▒░"
send_keys F1
check "the help window shows the version --version prints" wait_for "│ Version : $version "
send_keys Escape
wait_gone "│ Version : " || fail "the help window stayed"
send_keys F10
wait_for Exit || fail "no File menu"
send_keys Up Enter
wait_for "quire-exit-0" || fail "quire did not exit"

# --help: on standard output, status 0, and it says what a user needs before
# starting: how lines end and how long they may be, that Exit saves nothing,
# where unsaved text is kept, how the --recover list reads, the statuses.
help=$("$QUIRE" --help 2>"$E2E_DIR/help-err"); rc=$?
[[ $rc -eq 0 && "$help" == usage:* && ! -s "$E2E_DIR/help-err" ]] && pass "--help: usage first, status 0" ||
    fail "--help gave status $rc, stderr '$(cat "$E2E_DIR/help-err")'"
flat=$(printf '%s' "$help" | tr -s ' \n' '  ')
for claim in \
    "--keys" "--recover" "--unix" "--dos" "+N" \
    "Ins switches to insert mode" \
    "at most 255 characters: a longer one is read as two or more lines" \
    "CR and Ctrl-Z bytes are dropped" \
    "Exit ends the editor at once: it asks nothing and saves nothing" \
    "the file's name with .save added" \
    "numbered, newest first: the time, what it is, the document and the file" \
    "Exit status: 0 after Exit" \
    "1 when standard input or output is not a terminal, the terminal cannot be set up or --recover cannot read" \
    "2 when the command line cannot be followed or FILE is refused" \
    "man -l man/quire.1"; do
    [[ "$flat" == *"$claim"* ]] && pass "--help says: $claim" || fail "--help does not say: $claim"
done

# A mistake in the command line: what is wrong and where to read more, on
# standard error, status 2, nothing on standard output.
for args in "--frobnicate|unknown option '--frobnicate'" "+0 a.txt|not a line number: '+0'" \
    "--help a.txt|this option stands alone: '--help'"; do
    read -ra argv <<<"${args%%|*}"
    expected="quire: ${args#*|}"$'\n'"Try 'quire --help' for more information."
    out=$("$QUIRE" "${argv[@]}" 2>"$E2E_DIR/err" </dev/null); rc=$?
    err=$(cat "$E2E_DIR/err")
    [[ $rc -eq 2 && -z "$out" && "$err" == "$expected" ]] && pass "quire ${args%%|*}: two lines, status 2" ||
        fail "quire ${args%%|*}: status $rc, stdout '$out', stderr '$err'"
done

# Without a terminal: one line on stderr, status 1, never a hang.
for redirect in "</dev/null" ">/dev/null" "</dev/null >/dev/null"; do
    err=$(eval "timeout 10 \"$QUIRE\" $redirect" 2>&1 >/dev/null </dev/null); rc=$?
    [[ $rc -eq 1 && $(printf '%s\n' "$err" | wc -l) -eq 1 && "$err" == quire:* ]] &&
        pass "no terminal ($redirect): one line, status 1" || fail "no terminal ($redirect): status $rc, '$err'"
    err=$(eval "timeout 10 \"$QUIRE\" --keys $redirect" 2>&1 >/dev/null </dev/null); rc=$?
    [[ $rc -eq 1 ]] && pass "--keys without a terminal: status 1" || fail "--keys without a terminal: status $rc"
done

e2e_finish
