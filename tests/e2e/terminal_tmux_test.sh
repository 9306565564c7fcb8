#!/bin/bash
# quire in tmux at 80x25: the start-up screen with its colours and cursor,
# the notice in a small window, and the terminal given back intact however
# the program is ended.
source "$(dirname "$0")/lib.sh"

e2e_start_shell 80 25
send_line "ulimit -c 0"

# --- start-up screen, 16 colours -------------------------------------------
run_quire COLORTERM=
check "menu bar on row 0" wait_until "screen_text | sed -n 1p" "    File     Edit     Utility     Block"
check "separator with the title on row 1" wait_until "screen_text | sed -n 2p" "═══╡ Editor ╞═══"
check "top sentinel on row 2" wait_until "screen_text | sed -n 3p" "===== Top of File ======"
check "bottom sentinel on row 4" wait_until "screen_text | sed -n 5p" "==== Bottom of File ===="
check "status line on row 23" wait_until "screen_text | sed -n 24p" " F1-Help  F2-Save  F3-Load  F10-Menu"
check "cursor at row 3, column 0" wait_until cursor_position "0,3"
check "cursor shown" wait_until cursor_flag "1"
check "alternate screen in use" wait_until alternate_on "1"
check "status line black on light grey" wait_until "screen_row_sgr 23" $'\e[30m\e[47m F1-Help'
check "title bright white on black" wait_until "screen_row_sgr 1" $'\e[97mEditor\e[37m'
check "text window light grey on black" wait_until "screen_row_sgr 2" $'\e[37m\e[40m===== Top of File'
before_resize=$(screen_text)

# --- a window too small, then large enough again ----------------------------
tm resize-window -x 60 -y 20
check "small window shows the notice" wait_for "quire needs a window of at least 80x25; this one is 60x20"
tm resize-window -x 100 -y 30
check "larger window shows the screen again" wait_for "Top of File"
[[ "$(screen_text | head -25)" == "$before_resize" ]] && pass "at the top left, nothing lost" || fail "larger window shows a different screen"
tm resize-window -x 80 -y 25
check "screen at 80x25 as before the resize" wait_until "screen_text" "$before_resize"
[[ "$(screen_text)" == "$before_resize" ]] && pass "identical after resizing back" || fail "screen changed by resizing"
kill -TERM "$(quire_pid)"
wait_for "quire-exit-143" || fail "quire did not end on SIGTERM"

# --- 24-bit colour where COLORTERM says so ----------------------------------
send_line "clear"
run_quire COLORTERM=truecolor
check "status line in CGA 24-bit colours" wait_until "screen_row_sgr 23" $'\e[38;2;0;0;0m\e[48;2;170;170;170m F1-Help'
check "title in CGA bright white" wait_until "screen_row_sgr 1" $'\e[38;2;255;255;255mEditor\e[38;2;170;170;170m'
kill -TERM "$(quire_pid)"
wait_for "quire-exit-143" || fail "quire did not end on SIGTERM"

# --- started in a window too small ------------------------------------------
send_line "clear"
tm resize-window -x 70 -y 20
send_line "$(quire_command)"
check "started small: the notice" wait_for "this one is 70x20"
tm resize-window -x 80 -y 25
check "made large enough: the start-up screen" wait_for "Top of File"
check "made large enough: the cursor in place" wait_until cursor_position "0,3"
kill -TERM "$(quire_pid)"
wait_for "quire-exit-143" || fail "quire did not end on SIGTERM"

# --- TERM=linux: the console's ways, and still restored -----------------------
send_line "clear; stty -g > before.linux"
send_line "$(quire_command TERM=linux --keys)"
check "TERM=linux: the console's own keys, no protocol asked for" wait_for "(Linux console): press keys"
send_keys KP8
# No console keyboard state to read here: the pad is left numeric, so its 8
# is the digit rather than a guess at the console's Num Lock.
check "TERM=linux without the console's Num Lock light: the pad stays numeric" wait_for "scan 09 char 38 shift 00 bytes 38"
send_keys F1
check "TERM=linux in tmux: tmux's F1 is F1" wait_for "scan 3B char 00 shift 00 bytes 1b 4f 50"
send_keys Escape Escape
check "TERM=linux: the key viewer ends" wait_for "quire-exit-0"
send_line "$(quire_command TERM=linux)"
check "TERM=linux: the editor starts" wait_for "Top of File"
kill -TERM "$(quire_pid)"
check "TERM=linux: ends on SIGTERM" wait_for "quire-exit-143"
check "TERM=linux: the screen is cleared on the way out" wait_gone "Top of File"
send_line "stty -g > after.linux; echo stty-linux-\"\"saved"
wait_for "stty-linux-saved" || fail "no shell after TERM=linux"
check "TERM=linux: tty settings as before" diff "$E2E_DIR/before.linux" "$E2E_DIR/after.linux"

# --- every way out gives the terminal back ----------------------------------
# (stty -g: every termios setting; the window size is not one of them)
# signal and the exit status the shell must see (128 + signal number): every
# signal whose default action ends the process
for case in TERM:143 HUP:129 INT:130 SEGV:139 ABRT:134 BUS:135 FPE:136 ILL:132 QUIT:131 TRAP:133 SYS:159 \
    USR1:138 USR2:140 ALRM:142 VTALRM:154 PROF:155 XCPU:152 IO:157 PWR:158 STKFLT:144 RTMIN:162 RTMAX:192; do
    sig=${case%%:*} status=${case##*:}
    send_line "clear; stty -g > before.$sig"
    wait_for "e2e\$" || fail "no prompt before SIG$sig"
    send_line "$(quire_command); stty -g > after.$sig; echo stty-$sig-\"\"saved"
    wait_for "Top of File" || { fail "quire did not start before SIG$sig"; continue; }
    pid=$(quire_pid)
    kill "-$sig" "$pid"
    check "SIG$sig ends quire with the default action" wait_for "quire-exit-$status"
    check "SIG$sig leaves the alternate screen" wait_until alternate_on "0"
    check "SIG$sig shows the cursor again" wait_until cursor_flag "1"
    wait_for "stty-$sig-saved" 5 >/dev/null
    check "SIG$sig restores the tty settings" diff "$E2E_DIR/before.$sig" "$E2E_DIR/after.$sig"
    send_line "echo prompt-works-$sig"
    check "SIG$sig leaves a working shell" wait_for "prompt-works-$sig"
done

# --- a stop gives the terminal back, and fg brings the screen back ----------
send_line "clear; stty -g > before.TSTP; $QUIRE; echo quire-exit-\$?"
wait_for "Top of File" || fail "quire did not start before SIGTSTP"
send_keys -l "kept"
pid=$(quire_pid)
kill -TSTP "$pid"
check "SIGTSTP: the job stops" wait_for "Stopped"
check "SIGTSTP: the normal screen is back" wait_until alternate_on "0"
send_line "stty -g > after.TSTP; echo stty-TSTP-\"\"saved"
wait_for "stty-TSTP-saved" || fail "no shell after SIGTSTP"
check "SIGTSTP: tty settings as before" diff "$E2E_DIR/before.TSTP" "$E2E_DIR/after.TSTP"
send_line "fg"
check "fg: the editor's screen is back" wait_for "Top of File"
check "fg: with what was typed" wait_until "screen_text | sed -n 4p" "kept"
check "fg: on the alternate screen" wait_until alternate_on "1"
kill -TERM "$pid"
wait_for "Terminated" || fail "quire did not end after fg"
send_line "rm -f NONAME.DOC.save"

# --- told to end while stopped, as kill %1 does (SIGTERM, then SIGCONT): it
# ends from the background, the document kept, instead of stopping again ---
send_line "clear; $QUIRE; echo quire-exit-\$?"
wait_for "Top of File" || fail "quire did not start before the second SIGTSTP"
send_keys -l "kept stopped"
wait_for "kept stopped" || fail "typed text did not show before the second SIGTSTP"
pid=$(quire_pid)
kill -TSTP "$pid"
wait_for "Stopped" || fail "quire did not stop"
kill -TERM "$pid"
kill -CONT "$pid"
if wait_exited "$pid"; then
    pass "stopped, then SIGTERM and SIGCONT: quire ends"
else
    fail "stopped, then SIGTERM and SIGCONT: quire is still there, $(ps -o stat= -p "$pid")"
    kill -9 "$pid"
fi
check "stopped, then SIGTERM and SIGCONT: the recovery file holds the document" \
    wait_file_is "$E2E_DIR/NONAME.DOC.save" "kept stopped"
send_line "stty -g > after.TERMSTOP; echo stty-TERMSTOP-\"\"saved"
wait_for "stty-TERMSTOP-saved" || fail "no shell after the stopped quire ended"
check "stopped, then ended: tty settings as before" diff "$E2E_DIR/before.TSTP" "$E2E_DIR/after.TERMSTOP"
send_line "rm -f NONAME.DOC.save"

# --- the document is kept when the terminal goes away -----------------------
for sig in HUP TERM; do
    send_line "clear; rm -f NONAME.DOC.save"
    run_quire
    send_keys IC
    wait_for "Insert" || fail "Ins did not turn insert mode on"
    send_keys -l "hello $sig"
    send_keys Enter
    send_keys -l "second line"
    wait_for "second line" || fail "typed text did not show"
    kill "-$sig" "$(quire_pid)"
    check "SIG$sig: quire ends" wait_for "quire-exit-"
    check "SIG$sig: says where the document went" wait_for "saved in $E2E_DIR/NONAME.DOC.save"
    [[ "$(cat "$E2E_DIR/NONAME.DOC.save" 2>/dev/null)" == "hello $sig"$'\r\n'"second line" ]] &&
        pass "SIG$sig: recovery file holds the document" ||
        fail "SIG$sig: recovery file is '$(cat -v "$E2E_DIR/NONAME.DOC.save" 2>&1)'"
done

# A second hang-up finds the first one's file: it is kept, and the document
# goes to a numbered name.
send_line "clear"
run_quire
send_keys -l "third"
wait_for "third" || fail "typed text did not show"
kill -HUP "$(quire_pid)"
check "existing recovery file: numbered name told" wait_for "NONAME.DOC.save2"
[[ "$(cat "$E2E_DIR/NONAME.DOC.save")" == "hello TERM"$'\r\n'"second line" ]] &&
    pass "existing recovery file kept" || fail "existing recovery file overwritten"
[[ "$(cat "$E2E_DIR/NONAME.DOC.save2")" == "third" ]] && pass "numbered recovery file" || fail "no numbered recovery file"
send_line "rm -f NONAME.DOC.save2"

# The window itself closed: the kernel hangs the terminal up.
mkdir -p "$E2E_DIR/closed"
tm new-window -d -n closing -c "$E2E_DIR/closed" "$QUIRE"
wait_until "tm capture-pane -p -t closing" "Top of File" || fail "quire did not start in a new window"
tm send-keys -t closing -l "typed before the window closed"
wait_until "tm capture-pane -p -t closing" "typed before" || fail "typed text did not show"
closing_pid=$(tm display -p -t closing '#{pane_pid}')
tm kill-window -t closing
check "window closed: the document is in the recovery file" \
    wait_until "cat '$E2E_DIR/closed/NONAME.DOC.save'" "typed before the window closed"
check "window closed: quire is gone" wait_until "kill -0 $closing_pid 2>/dev/null || echo gone" "gone"

# An untouched document writes nothing.
send_line "clear; rm -f NONAME.DOC.save"
run_quire
kill -HUP "$(quire_pid)"
wait_for "quire-exit-129" || fail "quire did not end on SIGHUP"
[[ ! -e "$E2E_DIR/NONAME.DOC.save" ]] && pass "empty document: no recovery file" || fail "empty document wrote a recovery file"

e2e_finish
