#!/bin/bash
# Keys sent as the bytes of each terminal protocol reach the editor as the
# same PC keys: the built editor runs in tmux, the bytes go in with
# send-keys -H, and the typed text is read back from the screen.
source "$(dirname "$0")/lib.sh"

CSI=$'\e['

# Row 3 shows the document's first line.
first_line() { screen_text | sed -n 4p; }
wait_first_line() {
    local want=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    while [[ "$(first_line)" != "$want" ]]; do
        ((SECONDS >= deadline)) && return 1
        sleep 0.05
    done
}

e2e_start_shell
run_quire
send_bytes "${CSI}2~"  # Ins: insert mode
wait_for 'Insert' || fail "Ins did not turn insert mode on"

# The same letters in plain bytes, kitty's CSI u with alternate keys and
# text, xterm's modifyOtherKeys, a pad digit with Num Lock on, and UTF-8.
send_bytes "a${CSI}98u${CSI}99:67;2u${CSI}27;2;68~${CSI}101;;101u"
send_bytes "${CSI}57407;129;56u"$'\xc3\xa9\xe2\x96\x91\xe2\x82\xac'
check "text arrives in every form" wait_first_line "abCDe8é░"

# Cursor keys in legacy, application and kitty keypad forms; a release
# event is no key.
send_bytes "${CSI}D"$'\eOD'"${CSI}57417u${CSI}1;1:3D"
send_bytes "x"
check "cursor keys move left in every form" wait_first_line "abCDex8é░"

# Home by its tilde form, then a paste: the control codes in it (two of
# them block commands when typed) type nothing and run nothing.
send_bytes "${CSI}1~"
send_bytes "${CSI}200~p"$'\x0e\x19'"q${CSI}201~"
check "a paste types only its text" wait_first_line "pqabCDex8é░"

# Esc alone resolves after the wait: it closes the menu F10 opened (an Esc
# taken with what follows it would be Alt with that), and only then does
# the next letter go, to be a letter; replies from the terminal type nothing.
send_keys F10
wait_for "Load     F3" || fail "F10 opened no menu"
send_bytes $'\e'
check "Esc alone is Esc once the wait is over" wait_gone "Load     F3"
send_bytes "${CSI}?1u${CSI}?62;22cz"
check "replies are no keys" wait_first_line "pqzabCDex8é░"

# Insert 1 line in every form a terminal may send Shift-Ctrl-N in, and as
# Alt-N; each adds one line.
total=1
for form in $'\x0e' "${CSI}27;6;78~" "${CSI}110;6u" "${CSI}78;6u" "${CSI}110:78;6u" \
    $'\en' $'\eN' "${CSI}110;3u" "${CSI}27;3;110~" "${CSI}110;4u"; do
    total=$((total + 1))
    send_bytes "$form"
    check "Shift-Ctrl-N as $(printf '%q' "$form") inserts a line" wait_for "Total $total "
done
# A release, and Ctrl-N without Shift, insert none.
send_bytes "${CSI}110;6:3u${CSI}110;5u"
send_bytes $'\x19'  # Shift-Ctrl-Y: Delete 1 line
total=$((total - 1))
check "only the delete changed the line count" wait_for "Total $total "

e2e_finish
