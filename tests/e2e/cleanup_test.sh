#!/bin/bash
# What an end-to-end script leaves behind when one of its checks fails:
# nothing. A small script on the same helpers starts an editor in a tmux
# shell and another in xterm on a private Xvfb, fails a check and ends;
# then its tmux server and socket, its X server, its terminal, the editors
# and its scratch folder must all be gone.
source "$(dirname "$0")/lib.sh"
LIB=$(realpath "$(dirname "$0")/lib.sh")
# A process by its id and start time, so that an id used again meanwhile
# is not taken for it.
started_at() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }

child=$E2E_DIR/child.sh
cat >"$child" <<EOF
source '$LIB'
$(declare -f started_at)
started() { for pid in "\$@"; do echo "pid \$pid \$(started_at \$pid)"; done; }
E2E_TIMEOUT=5
e2e_start_shell
run_quire
echo "socket \$E2E_SOCKET"
echo "folder \$E2E_DIR"
started \$(quire_pid)
if command -v xterm >/dev/null && command -v Xvfb >/dev/null && command -v script >/dev/null; then
    e2e_start_xvfb
    started \$E2E_XVFB_PID
    (cd "\$E2E_DIR" && exec xterm -geometry 80x25 -e script -q -f -c "\$QUIRE" "\$E2E_DIR/x.log") >/dev/null 2>&1 &
    started \$!
    wait_for_editor "\$E2E_DIR/x.log" '^[[>4;2m' || echo "no editor in xterm"
    started \$(e2e_in_scratch)
fi
fail "a check that fails"
e2e_finish
EOF
bash "$child" "$QUIRE" >"$E2E_DIR/child.out" 2>&1
status=$?
check "the failed check fails the script" test "$status" -ne 0
require "the script said what it started" grep -q '^pid [0-9]' "$E2E_DIR/child.out"
grep -q '^no editor' "$E2E_DIR/child.out" && fail "the editor in xterm did not start"

socket=$(sed -n 's/^socket //p' "$E2E_DIR/child.out")
folder=$(sed -n 's/^folder //p' "$E2E_DIR/child.out")
mapfile -t processes < <(sed -n 's/^pid //p' "$E2E_DIR/child.out" | sort -u)
no_server() { ! tmux -L "$socket" list-sessions >/dev/null 2>&1; }
check "its tmux server has ended" no_server
check "its tmux socket is gone" test ! -e "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
check "its scratch folder is gone" test ! -e "$folder"
left=()
for p in "${processes[@]}"; do
    read -r pid at <<<"$p"
    e2e_alive "$pid" && [[ $(started_at "$pid") == "$at" ]] && left+=("$pid $(tr '\0' ' ' <"/proc/$pid/cmdline")")
done
check "every process it started has ended" test "${#left[@]}" -eq 0
for l in "${left[@]}"; do echo "| left: $l"; done
e2e_finish
