#!/bin/bash
# The command line: --help, --version, unknown options, and no terminal.
source "$(dirname "$0")/lib.sh"

out=$("$QUIRE" --version); rc=$?
[[ $rc -eq 0 && "$out" == "quire 1.0.0" ]] && pass "--version" || fail "--version gave '$out', status $rc"

out=$("$QUIRE" --help); rc=$?
[[ $rc -eq 0 && "$out" == usage:* && "$out" == *--keys* ]] && pass "--help" || fail "--help gave status $rc"

err=$("$QUIRE" --frobnicate 2>&1 >/dev/null); rc=$?
[[ $rc -eq 2 && "$err" == *usage:* ]] && pass "unknown option: usage on stderr, status 2" || fail "unknown option: status $rc, '$err'"

# Without a terminal: one line on stderr, status 1, never a hang.
for redirect in "</dev/null" ">/dev/null" "</dev/null >/dev/null"; do
    err=$(eval "timeout 10 \"$QUIRE\" $redirect" 2>&1 >/dev/null </dev/null); rc=$?
    [[ $rc -eq 1 && $(printf '%s\n' "$err" | wc -l) -eq 1 && "$err" == quire:* ]] &&
        pass "no terminal ($redirect): one line, status 1" || fail "no terminal ($redirect): status $rc, '$err'"
    err=$(eval "timeout 10 \"$QUIRE\" --keys $redirect" 2>&1 >/dev/null </dev/null); rc=$?
    [[ $rc -eq 1 ]] && pass "--keys without a terminal: status 1" || fail "--keys without a terminal: status $rc"
done

e2e_finish
