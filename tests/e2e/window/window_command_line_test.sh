#!/bin/bash
# quire-window's command line, with no desktop at all: what it refuses is
# said in one line on standard error with status 2 before a window is
# looked for (a refusal that came after would end with status 1 instead),
# the terminal program's own options included; what prints exits 0.
# Usage: window_command_line_test.sh path/to/quire-window [...]
source "$(dirname "$0")/../lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/sub"
version=$("$(dirname "$QUIRE")/quire" --version 2>/dev/null)

# outcome STATUS EXPECTED-STDERR ARGS...: passes when the window program
# ends with STATUS and exactly EXPECTED-STDERR, with no desktop to open on.
outcome() {
    local status=$1 expected=$2
    shift 2
    local err rc
    err=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$QUIRE" "$@" 2>&1 >/dev/null </dev/null)
    rc=$?
    [[ $rc -eq $status && $err == "$expected" ]] && return 0
    echo "status $rc, stderr '$err'"
    return 1
}

try="Try 'quire-window --help' for more information."
while IFS='|' read -r args status expected; do
    read -ra argv <<<"$args"
    check "quire-window $args: status $status, '${expected//\\n/ }'" outcome "$status" "$(printf '%b' "$expected")" "${argv[@]}"
done <<EOF
--keys|2|quire-window: --keys is an option of the terminal program: quire --keys
--recover|2|quire-window: --recover is an option of the terminal program: quire --recover
--recover 1|2|quire-window: --recover is an option of the terminal program: quire --recover
--frobnicate|2|quire-window: unknown option '--frobnicate'\n$try
--unix --dos|2|quire-window: --unix and --dos exclude each other\n$try
sub|2|quire-window: 'sub' is a directory
--help|0|
--version|0|
EOF

# The usage's second line names the options that stand alone: each is the
# window program's own, not one it then refuses.
standalone=$("$QUIRE" --help | sed -n 2p)
[[ $standalone == *"quire-window --help"* ]] || fail "no stand-alone options in the usage: '$standalone'"
for option in $(grep -o -- '--[a-z]*' <<<"$standalone"); do
    err=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$QUIRE" "$option" 2>&1 >/dev/null </dev/null); rc=$?
    [[ $rc -ne 2 ]] && pass "the usage's $option is taken" || fail "the usage shows $option, which is refused: '$err'"
done

check "quire-window --version names the terminal program's version" \
    test "$("$QUIRE" --version)" = "quire-window ${version#quire }"
err=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$QUIRE" 2>&1 >/dev/null </dev/null); rc=$?
[[ $rc -eq 1 && -n $err ]] && pass "no desktop: status 1 and a reason" || fail "no desktop: status $rc, '$err'"

e2e_finish
